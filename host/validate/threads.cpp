// Check threads: objects of one library made, opened, run and closed on several threads at
// once, as a host with several audio threads or a parallel plug-in scan does, each give
// what the same object gives alone. Every trial runs in a process of its own, forked before
// any object exists, so that what the first object sets up for all (a table built on first
// use) is set up anew in each trial, by threads that race for it.
#include <signal.h>
#include <sys/prctl.h>

#include <latch>
#include <thread>

#include "host/validate/checks.h"
#include "host/validate/crash_report.h"

namespace modhost::validate {

namespace {

constexpr int kThreads = 4;
constexpr int kTrials = 48;
constexpr int32_t kRunLength = 2048;
constexpr int kTrialRuns = 5;  // at once, alone, and twice plus once more where they differ
constexpr double kTrialTimeoutSeconds = 60.0;

// What one thread plays, from its own seed once its object tells it the pins.
Scenario ThreadScenario(const ModulePins& pins, float sample_rate, uint64_t seed) {
    Random random(seed);
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 1, 1, random);
    Scenario scenario = RandomScenario(pins, rows[static_cast<size_t>(random.Below(static_cast<int32_t>(rows.size())))],
                                       InputRange::Moderate, 3, kRunLength, random);
    static const int32_t kBlocks[] = {16, 64, 128, 512};
    scenario.block_size = random.Pick(kBlocks);
    scenario.sample_rate = sample_rate;
    KeepInsideDeclaredRanges(pins, scenario, random);
    return scenario;
}

struct ThreadRun {
    Scenario scenario;
    Run run;
    std::exception_ptr failure;
};

// One trial, in its own process: the threads start together, make their objects together
// and open them together.
void Trial(const std::shared_ptr<ModuleLibrary>& library, const Reporter& reporter, float sample_rate,
           uint64_t seed) {
    // A trial whose parent is gone (killed at its own deadline) ends too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    reporter.Scenario(std::to_string(kThreads) + " threads making, opening, running and closing objects at once");
    std::vector<ThreadRun> runs(kThreads);
    std::latch made(kThreads);
    std::latch ready(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const AlternateSignalStack signal_stack;
            ThreadRun& mine = runs[static_cast<size_t>(t)];
            try {
                made.arrive_and_wait();
                Driver driver(library);
                mine.scenario = ThreadScenario(driver.Pins(), sample_rate, MixBits(seed, static_cast<uint64_t>(t)));
                ready.arrive_and_wait();
                mine.run = driver.Play(mine.scenario);
            } catch (...) {
                mine.failure = std::current_exception();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (ThreadRun& mine : runs)
        if (mine.failure) std::rethrow_exception(mine.failure);

    for (int t = 0; t < kThreads; ++t) {
        const ThreadRun& mine = runs[static_cast<size_t>(t)];
        Driver alone(library);
        const ModulePins& pins = alone.Pins();
        const std::string label = mine.scenario.Describe(pins);
        reporter.Scenario("thread " + std::to_string(t) + "'s run, on one object alone: " + label);
        const std::optional<std::string> difference = Difference(pins, alone.Play(mine.scenario), mine.run, 0.0);
        if (!difference) continue;
        // A module may share a state between its objects by design (one random sequence for
        // all, restarted by every open): another object opened and run in between changes
        // its samples on one thread as well, and threads tell nothing more.
        Driver first(library);
        Driver between(library);
        reporter.Scenario("thread " + std::to_string(t) + "'s run with another object given the same opened and run "
                          "after its open, on one thread: " + label);
        const Run interleaved = first.Play(mine.scenario, [&](Instance&) { between.Play(mine.scenario); });
        Driver again(library);
        if (Difference(pins, again.Play(mine.scenario), interleaved, 0.0)) continue;
        throw CheckFailure("made, opened and run on one of " + std::to_string(kThreads) +
                           " threads at once, the object gives other samples than alone: " + *difference + " (in: " +
                           label + ")");
    }
}

}  // namespace

void CheckThreads(CheckContext& context) {
    static const float kRates[] = {44100.0f, 48000.0f, 96000.0f};
    for (int trial = 0; trial < kTrials; ++trial) {
        const float sample_rate = context.random.Pick(kRates);
        const uint64_t seed = context.random.Next();
        context.reporter.Scenario("trial " + std::to_string(trial + 1) + " of " + std::to_string(kTrials) + ": " +
                                  std::to_string(kThreads) + " threads at " + FloatText(sample_rate) + " Hz");
        // The trial's process reports its runs to this one, not to the parent that keeps
        // this check's time: the trial's work is announced here, at most five runs a thread.
        ReportWork(static_cast<double>(kThreads) * kTrialRuns * kRunLength);
        const Outcome outcome = RunIsolated(
            [&](const Reporter& reporter) { Trial(context.library, reporter, sample_rate, seed); },
            kTrialTimeoutSeconds);
        if (outcome.passed) continue;
        context.reporter.Scenario("trial " + std::to_string(trial + 1) + ": " + outcome.scenario);
        throw CheckFailure("in trial " + std::to_string(trial + 1) + " of " + std::to_string(kTrials) + ": " +
                           outcome.detail);
    }
}

}  // namespace modhost::validate
