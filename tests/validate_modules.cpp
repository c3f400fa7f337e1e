// `modhost validate` on the four module libraries: every check passes, but for the known
// failures listed below, each waiting for a named fix or a decision on the module.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/validate_command.h"

namespace {

using validate_test::RunModhost;

struct KnownFailure {
    const char* library;
    const char* check;
    const char* why;
};

// A known failure may pass (its fix has landed) or fail; every other check must pass.
const KnownFailure kKnownFailures[] = {
    {"mod_osc", "finite-output",
     "Pulse2's slew above 2.0 and Rnd2's glide above a Phase of 2.19 diverge; a huge finite Phase or "
     "Pitch gives +/-inf"},
    {"mod_osc", "sample-rates", "a sample rate of 0, negative or NaN makes the increment NaN"},
    {"mod_osc", "clock-wrap", "the framework reads a streaming input 2^32 samples off across the wrap"},
    {"mod_osc", "clock-wrap", "the host's clock overflows a signed int across the wrap"},
    {"unit_delay", "clock-wrap", "SampleClock() + 1 overflows at INT32_MAX; the host's clock overflows too"},
    {"x_mix", "clock-wrap", "the host's clock overflows a signed int across the wrap"},
    {"time_to_osc_pitch", "clock-wrap", "the host's clock overflows a signed int across the wrap"},
    // As the modules are specified: the Khz and Hz laws divide by the Time input, so a Time
    // of 0 gives an infinite pitch; the mixer's gains grow with the square of an unclamped
    // control, so an extreme Mix or signal overflows to infinity.
    {"time_to_osc_pitch", "finite-output", "Khz and Hz at a Time of 0 give +/-inf, as specified"},
    {"x_mix", "finite-output", "an extreme finite input overflows the unclamped gains, as specified"},
};

bool Known(const std::string& library, const std::string& check) {
    for (const KnownFailure& known : kKnownFailures)
        if (library == known.library && check == known.check) return true;
    return false;
}

class ModuleLibraryTest : public testing::TestWithParam<const char*> {};

TEST_P(ModuleLibraryTest, PassesEveryCheck) {
    const std::string library = GetParam();
    const std::string path = std::string(MODULE_DIR) + "/" + library + ".so";
    for (const char* seed : {"1", "2"}) {
        const validate_test::Result result = RunModhost(std::string("validate --json --seed ") + seed + " " + path);
        ASSERT_NE(result.exit_code, 2) << result.out;
        const nlohmann::json document = nlohmann::json::parse(result.out);
        for (const nlohmann::json& check : document["libraries"][0]["checks"]) {
            const std::string name = check["check"];
            if (check["passed"] == true) continue;
            if (Known(library, name)) {
                std::cout << "known failure: " << library << " " << name << ": " << check["detail"].get<std::string>()
                          << "\n";
                continue;
            }
            ADD_FAILURE() << library << " " << name << ": " << check["detail"].get<std::string>() << "\n  in: "
                          << check["scenario"].get<std::string>() << "\n  replay: " << check["replay"].get<std::string>();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, ModuleLibraryTest, testing::Values("mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"));

}  // namespace
