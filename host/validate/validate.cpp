// The table of checks and running one of them on a library in a child process.
#include "host/validate/validate.h"

#include <fnmatch.h>

#include <algorithm>

#include "host/guarded_buffer.h"
#include "host/validate/checks.h"
#include "host/validate/crash_report.h"

namespace modhost::validate {

namespace {

// One row of the table: what callers may see of a check, and the function that carries it out.
// Checks() hands out only the `info` half; RunChecks looks a row up by name and calls `run` inside
// the child process.
struct CheckEntry {
    CheckInfo info;
    // Answers nothing: a check passes by returning and fails by throwing, so an exception must be
    // let out of it to count.
    void (*run)(CheckContext&);
};

// The one list the lookups below read, so a new check becomes known to all of them by its row
// here. The order of the rows is the order Checks() and MatchingChecks() answer in.
const std::vector<CheckEntry>& Entries() {
    // Built on the first call and constant afterwards, which is why EntryNamed may hand out
    // pointers into it that stay valid for later use.
    static const std::vector<CheckEntry> entries = {
        {{"entry-points", "entry points and records, bad indexes and kinds, no callback, ignored opcodes", 1},
         &CheckEntryPoints},
        {{"pin-descriptions", "directions, data types, names, choice lists and defaults, flags, variables", 1},
         &CheckPinDescriptions},
        {{"enum-choices", "every choice of every enum pin, with every other pin's choices, survived", 1}, &CheckEnumChoices},
        {{"special-inputs", "0, subnormals, +/-inf, NaN, 1e30 and the largest floats on every float input survived", 1},
         &CheckSpecialInputs},
        {{"finite-output", "finite inputs give finite outputs: all within +/-10, or one at an edge of the float range", 1}, &CheckFiniteOutput},
        {{"sample-rates", "8 kHz to 192 kHz as finite as 44.1 kHz; 0, negative and NaN too, and a valid reopen recovers", 1},
         &CheckSampleRates},
        {{"block-sizes", "block sizes 1 to 4096, odd ones among them, calls cut anywhere, as finite as blocks of 64", 1}, &CheckBlockSizes},
        {{"guard-pages", "no access outside any buffer, with guard pages after and before them", 1}, &CheckGuardPages},
        {{"canary", "writes only the call's samples of its outputs, never an input", 1}, &CheckCanary},
        {{"host-calls", "only known host opcodes, only sleep from process routines, statuses on outputs, "
                        "time stamps not in the past", 1},
         &CheckHostCalls},
        {{"sleep", "after a sleep request the output holds one value, called on or not", 1}, &CheckSleep},
        {{"determinism", "a fresh object, a reset and a reopen give the same samples", 1}, &CheckDeterminism},
        {{"block-split", "the same input in blocks of 1, 7 and 64 gives the same output within 1e-5", 1},
         &CheckBlockSplit},
        {{"clock-wrap", "across the 32-bit sample clock's wrap, the same samples and valid time stamps", 1},
         &CheckClockWrap},
        {{"status-honesty", "every output reported by its first sample, held while reported static or changed once, "
                            "stamps within the call or the next block", 1},
         &CheckStatusHonesty},
        {{"status-stamps", "each status stamped at the sample where its output changes, neither earlier nor later", 1},
         &CheckStatusStamps},
        {{"routine-changes", "a host that caches the process routine until told of a change gets the same samples", 1},
         &CheckRoutineChanges},
        {{"events-streams", "a held input changed by events and the same samples streaming give the same output", 1},
         &CheckEventsStreams},
        {{"long-run", "10 s and more at 48 kHz of slowly moving inputs inside each pin's range stay finite", 1},
         &CheckLongRun},
        {{"boundaries", "exactly 0, +/-0.5, +/-1.0, the smallest normal float and the ends of declared ranges "
                        "give finite outputs", 1},
         &CheckBoundaries},
        {{"reset", "a reset that changes the output gives a fresh object's samples; so do MD_RESET and MD_OPEN "
                   "after a long run", 1},
         &CheckReset},
        {{"descriptions", "module properties and pin descriptions the same across calls, objects and MD_OPEN", 1},
         &CheckDescriptions},
        {{"pin-names", "every pin's name its own: no two alike, none rewritten by a later call", 1}, &CheckPinNames},
        {{"rate-changes", "reopened at a second and a third sample rate, a fresh object's samples at each", 1},
         &CheckRateChanges},
        {{"fp-state", "the x87 control word, the MXCSR and the host's status flags as the host left them after "
                      "every call", 1},
         &CheckFpState},
        {{"small-stack", "MD_OPEN, events and process on a 512 KiB stack with a guard below it", 1}, &CheckSmallStack},
        {{"threads", "objects made, opened, run and closed on 4 threads at once give what they give alone", 1},
         &CheckThreads},
        {{"locale", "the same samples and descriptions under a locale with a decimal comma", 1}, &CheckLocale},
        {{"choices-out-of-list", "a choice outside its list (an older patch's) neither crashes nor gives non-finite "
                                 "output", 3},
         &CheckChoicesOutOfList},
        {{"long-life", "past 2^31 samples in large blocks, outputs finite and within their limits and early levels",
          3},
         &CheckLongLife},
        {{"leaks", "no memory left behind by make, open, run and close, in bytes per object", 1}, &CheckLeaks},
        {{"error-path-leaks", "no memory left behind by opens at invalid rates, reopens after them and refused "
                              "choices", 1},
         &CheckErrorPathLeaks},
        {{"realtime-safety", "no allocation, free, lock or blocking call inside a process or event call", 1},
         &CheckRealtimeSafety},
        {{"cost", "nanoseconds per sample for each scenario; no input of the checks costs 4 times the ordinary", 1},
         &CheckCost},
        {{"subnormal-cost", "no scenario costs 4 times as much as with flush-to-zero and denormals-are-zero set by the "
                            "host", 1},
         &CheckSubnormalCost},
    };
    return entries;
}

// The seed of one check: the run's seed and the check's name, nothing else.
uint64_t CheckSeed(uint64_t seed, const std::string& check) {
    // Name and seed are mixed instead of the row's position, so moving a row keeps a check's
    // random choices while renaming it changes them.
    uint64_t hash = 1469598103934665603ull;
    // Order matters, since each byte is folded in before the multiplication. Unsigned bytes keep
    // values above 127 from being sign-extended, and the product wraps modulo 2^64 by the rules of
    // unsigned arithmetic.
    for (unsigned char c : check) hash = (hash ^ c) * 1099511628211ull;
    return MixBits(seed, hash);
}

// An exact, case-sensitive comparison of the whole name; null when no row has it, which the caller
// has to test for.
const CheckEntry* EntryNamed(const std::string& name) {
    for (const CheckEntry& entry : Entries())
        if (name == entry.info.name) return &entry;
    return nullptr;
}

// The checks that take longest at the higher levels.
bool StartsEarly(const std::string& check) {
    // Names are matched as text against the table's. One that is misspelt or missing here costs
    // that check only its head start, never its result.
    static const char* const kLongest[] = {"long-life", "long-run", "cost", "subnormal-cost"};
    return std::find(std::begin(kLongest), std::end(kLongest), check) != std::end(kLongest);
}

// Higher levels run each check again with other seeds.
int Passes(int level) {
    static const int kPasses[] = {1, 3, 8};
    // Level 1 gives 1 pass, level 2 gives 3 and level 3 gives 8. There is no bounds check here:
    // RunChecks refuses other levels before any child gets this far.
    return kPasses[level - kLowestLevel];
}

}  // namespace

const std::vector<CheckInfo>& Checks() {
    // Copied out of the table once, on the first call; later calls return the same vector, so a
    // caller may keep the reference.
    static const std::vector<CheckInfo> checks = [] {
        std::vector<CheckInfo> infos;
        for (const CheckEntry& entry : Entries()) infos.push_back(entry.info);
        return infos;
    }();
    return checks;
}

// Takes a literal name, not a pattern: true for exactly the names that RunChecks accepts in a job.
bool IsCheck(const std::string& name) {
    for (const CheckEntry& entry : Entries())
        if (name == entry.info.name) return true;
    return false;
}

std::vector<std::string> MatchingChecks(const std::string& pattern) {
    std::vector<std::string> names;
    // fnmatch answers 0 for a match, and the pattern has to cover the whole name: `*leaks` gives
    // leaks and error-path-leaks, while `leak` gives nothing. No match leaves the list empty,
    // which is not an error here.
    for (const CheckEntry& entry : Entries())
        if (fnmatch(pattern.c_str(), entry.info.name, 0) == 0) names.push_back(entry.info.name);
    return names;
}

Outcome ProbeLibrary(const std::string& path, double timeout_seconds) {
    return RunIsolated(
        [&path](const Reporter& reporter) {
            reporter.Scenario("loading the library");
            // The module's name leaves the child as a note, since the library is loaded there and
            // not in this process.
            reporter.Note(ModuleLibrary::Load(path)->Description().name);
        },
        timeout_seconds);
}

std::vector<Outcome> RunChecks(const std::vector<CheckJob>& jobs, uint64_t seed, int level, size_t parallel) {
    // Passes() indexes its array by level, so this has to come before any job is built.
    if (level < kLowestLevel || level > kHighestLevel) throw std::invalid_argument("no level " + std::to_string(level));
    // The longest checks start first, so that the others fill the processors beside them.
    std::vector<size_t> order(jobs.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Only the two groups are ordered; within each, the stable sort keeps the jobs' own order.
    // Jobs sleep, cost, leaks, long-run give the order 1, 3, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&jobs](size_t a, size_t b) {
        return StartsEarly(jobs[a].check) && !StartsEarly(jobs[b].check);
    });
    std::vector<IsolatedJob> isolated;
    for (size_t k : order) {
        const CheckJob& job = jobs[k];
        const CheckEntry* entry = EntryNamed(job.check);
        // Thrown while the list is still being built, so one unknown name means that no job runs
        // at all.
        if (entry == nullptr) throw std::invalid_argument("no check named " + job.check);
        // Captured by value, the job's strings included, because the closure runs after this
        // loop's variables are gone. The entry's pointer is fine to copy, as the table outlives
        // every job.
        isolated.push_back({[entry, job, seed, level](const Reporter& reporter) {
                                GuardedBuffer::ReportFaults();
                                reporter.Scenario("loading the library");
                                const std::shared_ptr<ModuleLibrary> library = ModuleLibrary::Load(job.path);
                                NoteModuleLibrary(reinterpret_cast<const void*>(library->MakeModule()));
                                // All passes share the library loaded above. A pass that throws
                                // ends the job, so the later ones do not run.
                                for (int pass = 0; pass < Passes(level); ++pass) {
                                    // The first pass is the default level's run, so that a
                                    // failure there replays at every level.
                                    const uint64_t check_seed = CheckSeed(seed, job.check);
                                    // A fresh context for each pass: its random sequence starts
                                    // from that pass's own seed, however much the pass before it
                                    // drew. Pass 2 starts from the same seed at level 2 and at
                                    // level 3.
                                    CheckContext context{library,
                                                         Random(pass == 0 ? check_seed : MixBits(check_seed, pass)),
                                                         reporter, level, pass};
                                    entry->run(context);
                                }
                            },
                            job.limit});
    }
    const std::vector<Outcome> ran = RunIsolatedAll(isolated, parallel);
    std::vector<Outcome> outcomes(jobs.size());
    // Undoes the sort: ran[k] belongs to job order[k]. With the order 1, 3, 0, 2, the first
    // outcome goes to place 1 and the third to place 0.
    for (size_t k = 0; k < order.size(); ++k) outcomes[order[k]] = ran[k];
    return outcomes;
}

}  // namespace modhost::validate
