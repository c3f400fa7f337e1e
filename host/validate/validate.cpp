// The table of checks and running one of them on a library in a child process.
#include "host/validate/validate.h"

#include "host/guarded_buffer.h"
#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

struct CheckEntry {
    CheckInfo info;
    void (*run)(CheckContext&);
};

const std::vector<CheckEntry>& Entries() {
    static const std::vector<CheckEntry> entries = {
        {{"entry-points", "entry points and records, bad indexes and kinds, no callback, ignored opcodes"},
         &CheckEntryPoints},
        {{"pin-descriptions", "directions, data types, names, choice lists and defaults, flags, variables"},
         &CheckPinDescriptions},
        {{"enum-choices", "every choice of every enum pin, with every other pin's choices, survived"}, &CheckEnumChoices},
        {{"special-inputs", "0, subnormals, +/-inf, NaN, 1e30 and the largest floats on every float input survived"},
         &CheckSpecialInputs},
        {{"finite-output", "finite inputs give finite outputs: all within +/-10, or one at an edge of the float range"}, &CheckFiniteOutput},
        {{"sample-rates", "8 kHz to 192 kHz as finite as 44.1 kHz; 0, negative and NaN too, and a valid reopen recovers"},
         &CheckSampleRates},
        {{"block-sizes", "block sizes 1 to 4096, odd ones among them, calls cut anywhere, as finite as blocks of 64"}, &CheckBlockSizes},
        {{"guard-pages", "no access outside any buffer, with guard pages after and before them"}, &CheckGuardPages},
        {{"canary", "writes only the call's samples of its outputs, never an input"}, &CheckCanary},
        {{"host-calls", "only known host opcodes, only sleep from process routines, statuses on outputs, "
                        "time stamps not in the past"},
         &CheckHostCalls},
        {{"sleep", "after a sleep request the output holds one value, called on or not"}, &CheckSleep},
        {{"determinism", "a fresh object, a reset and a reopen give the same samples"}, &CheckDeterminism},
        {{"block-split", "the same input in blocks of 1, 7 and 64 gives the same output within 1e-5"},
         &CheckBlockSplit},
        {{"clock-wrap", "across the 32-bit sample clock's wrap, the same samples and valid time stamps"},
         &CheckClockWrap},
    };
    return entries;
}

// The seed of one check: the run's seed and the check's name, nothing else.
uint64_t CheckSeed(uint64_t seed, const std::string& check) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : check) hash = (hash ^ c) * 1099511628211ull;
    return MixBits(seed, hash);
}

}  // namespace

const std::vector<CheckInfo>& Checks() {
    static const std::vector<CheckInfo> checks = [] {
        std::vector<CheckInfo> infos;
        for (const CheckEntry& entry : Entries()) infos.push_back(entry.info);
        return infos;
    }();
    return checks;
}

bool IsCheck(const std::string& name) {
    for (const CheckEntry& entry : Entries())
        if (name == entry.info.name) return true;
    return false;
}

Outcome ProbeLibrary(const std::string& path, double timeout_seconds) {
    return RunIsolated(
        [&path](const Reporter& reporter) {
            reporter.Scenario("loading the library");
            reporter.Note(ModuleLibrary::Load(path)->Description().name);
        },
        timeout_seconds);
}

Outcome RunCheck(const std::string& path, const std::string& check, uint64_t seed, double timeout_seconds) {
    for (const CheckEntry& entry : Entries()) {
        if (check != entry.info.name) continue;
        return RunIsolated(
            [&](const Reporter& reporter) {
                GuardedBuffer::ReportFaults();
                reporter.Scenario("loading the library");
                CheckContext context{ModuleLibrary::Load(path), Random(CheckSeed(seed, check)), reporter};
                entry.run(context);
            },
            timeout_seconds);
    }
    throw std::invalid_argument("no check named " + check);
}

}  // namespace modhost::validate
