// The calibration run of a library: the pace of its module under the validating host, from
// which each check's time limit grows with its work.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <sstream>

#include "host/validate/checks.h"
#include "host/validate/validate.h"

namespace modhost::validate {

namespace {

// The calibration run: a plain run of the module, its best time of a few.
constexpr int32_t kCalibrationLength = 16384;
constexpr int kCalibrationRuns = 3;
constexpr double kCalibrationSeconds = 60.0;
// The pace of a library whose calibration run fails, and the fastest pace believed: a
// module faster than this still needs the host's time.
constexpr double kFallbackPace = 10e-6;
constexpr double kFastestPace = 20e-9;

}  // namespace

TimeLimit CalibratedLimit(const std::string& path) {
    TimeLimit limit;
    limit.seconds_per_sample = kFallbackPace;
    const Outcome outcome = RunIsolated(
        [&path](const Reporter& reporter) {
            reporter.Scenario("the calibration run");
            Driver driver(ModuleLibrary::Load(path));
            const ModulePins& pins = driver.Pins();
            Scenario scenario = Scenario::Defaults(pins);
            scenario.sample_rate = 48000.0f;
            scenario.length = kCalibrationLength;
            for (int32_t pin : pins.float_inputs) scenario.floats[pin] = Signal::Noise(0.5f, 1 + pin);
            Random random(1);
            KeepInsideDeclaredRanges(pins, scenario, random);
            double best = std::numeric_limits<double>::infinity();
            for (int k = 0; k < kCalibrationRuns; ++k) {
                const auto start = std::chrono::steady_clock::now();
                driver.Play(scenario);
                best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            std::ostringstream pace;
            pace << std::setprecision(17) << best / kCalibrationLength;
            reporter.Note(pace.str());
        },
        kCalibrationSeconds);
    if (outcome.passed) {
        const double pace = std::strtod(outcome.note.c_str(), nullptr);
        if (pace > 0.0) limit.seconds_per_sample = std::max(pace, kFastestPace);
    }
    return limit;
}

}  // namespace modhost::validate
