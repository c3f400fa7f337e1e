// Each check of `modhost validate` fails on a probe module broken in its one way, with the
// check's name, what broke and a replay command that gives the same failure; the unbroken
// probe passes them all.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/validate/command.h"

namespace {

using validate_test::Probe;
using validate_test::RunModhost;

struct BrokenProbe {
    const char* fault;  // the library validate_probe_<fault>
    const char* check;
    const char* detail;  // part of the failure's text
};

const BrokenProbe kBrokenProbes[] = {
    {"entry_points", "entry-points", "getModuleProperties(1) returns 1"},
    {"pin_descriptions", "pin-descriptions", "default \"3\" is not a choice of \"Plain,Inverted,Off\""},
    {"enum_choices", "enum-choices", "no answer within 3 s (hangs)"},
    {"special_inputs", "special-inputs", "contract failed: !std::isnan(in)"},
    {"finite_output", "finite-output", "although every input is finite"},
    {"sample_rates", "sample-rates", "at 16000 Hz, where the usual settings give finite samples"},
    {"block_sizes", "block-sizes", "in blocks of 1, where the usual settings give finite samples"},
    {"guard_pages", "guard-pages", "guard page hit: sample -1 of the "},
    {"canary", "canary", "wrote sample 0 of output Out"},
    {"host_calls", "host-calls", "the time stamp lies before the current clock"},
    {"sleep", "sleep", "asked to sleep at clock"},
    {"determinism", "determinism", "a second fresh object gives other samples"},
    {"block_split", "block-split", "instead of 64: output Out sample"},
    {"clock_wrap", "clock-wrap", "across the clock's wrap: output Out sample"},
    {"host_calls_unknown_status", "host-calls", "(index 2, value 3, time stamp"},
    {"host_calls_from_process", "host-calls", "from a process routine: a process routine may call the host only to sleep"},
    {"host_calls_input_status", "host-calls", "(index 0, value 1, time stamp 0) at clock 0: a status is reported on output pins only"},
    {"pin_descriptions_empty_name", "pin-descriptions", "description 0 (\"\"): the pin has no name"},
};

// The table row of a check: its name, then FAIL or pass.
std::string Row(const std::string& table, const std::string& check) {
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  " + check + " ", 0) != 0) continue;
        const size_t result = line.find_first_not_of(' ', 2 + check.size());
        return result == std::string::npos ? std::string() : line.substr(result, 4);
    }
    return "";
}

class BrokenProbeTest : public testing::TestWithParam<BrokenProbe> {};

TEST_P(BrokenProbeTest, FailsItsCheckWithAReplayThatFailsAlike) {
    const BrokenProbe& probe = GetParam();
    const std::string library = Probe(std::string("validate_probe_") + probe.fault);
    const validate_test::Result result =
        RunModhost("validate --seed 7 --timeout 3 --check " + std::string(probe.check) + " " + library);
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_EQ(Row(result.out, probe.check), "FAIL") << result.out;
    EXPECT_NE(result.out.find(probe.detail), std::string::npos) << result.out;
    const std::string replay = "modhost validate --seed 7 --check " + std::string(probe.check) + " --timeout 3 " + library;
    ASSERT_NE(result.out.find("replay: " + replay + "\n"), std::string::npos) << result.out;

    const validate_test::Result replayed = RunModhost(replay.substr(std::string("modhost ").size()));
    EXPECT_EQ(replayed.exit_code, 1);
    // The same failure, scenario and all; only a hang's timing may vary, not its text.
    EXPECT_EQ(replayed.out, result.out);
}

INSTANTIATE_TEST_SUITE_P(EachCheck, BrokenProbeTest, testing::ValuesIn(kBrokenProbes),
                         [](const testing::TestParamInfo<BrokenProbe>& info) { return std::string(info.param.fault); });

TEST(ValidateProbe, PassesEveryCheckUnderSeveralSeeds) {
    for (const char* seed : {"1", "2", "3"}) {
        const validate_test::Result result = RunModhost(std::string("validate --seed ") + seed + " " + Probe("validate_probe"));
        EXPECT_EQ(result.exit_code, 0) << result.out;
        EXPECT_EQ(result.out.find("FAIL"), std::string::npos) << result.out;
    }
}

// A source without inputs that sleeps once its buffer is full: the checks that reopen it
// (determinism) and that stop calling it (sleep) must call it after each open.
TEST(ValidateProbe, ASourceWithoutInputsThatSleepsAtOncePasses) {
    const validate_test::Result result =
        RunModhost("validate --seed 1 --check sleep --check determinism " SLEEPING_SOURCE_PATH);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(result.out.find("FAIL"), std::string::npos) << result.out;
}

}  // namespace
