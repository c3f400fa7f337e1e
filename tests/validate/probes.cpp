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
    int level = 1;       // the level it is run at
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
    {"status_honesty", "status-honesty", "output Out is reported PS_CHANGED_ONCE from clock"},
    {"routine_changes", "routine-changes", "the routine the module last reported (HC_PROCESS_ROUTINE_CHANGED) gives"},
    {"long_run", "long-run", "after 10 s of slowly moving inputs: output Out is"},
    {"boundaries", "boundaries", "In exactly 1: output Out is"},
    {"reset", "reset", "after MD_RESET at sample"},
    {"descriptions", "descriptions", "the module describes 4 pins at first and 5 once the object has opened"},
    {"choices_out_of_list", "choices-out-of-list", "outside its 3 choices"},
    {"leaks", "leaks", "each object leaves 2"},
    {"realtime", "realtime-safety", "malloc of 4 bytes in the process routine validate_probe_realtime.so+0x"},
    {"cost", "cost", "with In held at +1.0 (10 V) the module costs"},
    {"threads", "threads", "made, opened and run on one of 4 threads at once, the object gives other samples than alone"},
    {"locale", "locale", " (a decimal comma): output Out sample 0 is 0 instead of "},
    {"small_stack", "small-stack", ": stack overflow, beyond its stack of 512 KiB"},
    {"fp_state", "fp-state", "after makeModule(0, 1), with the host's thread in the power-on settings, every status flag "
                             "raised: the MXCSR is 0x9fff instead of 0x1fbf (denormals-are-zero, flush-to-zero changed)"},
    {"pin_names", "pin-names", "description 0 is named \"Input 1\" but its name reads \"Input 2\" once description 1 has been read"},
    {"rate_changes", "rate-changes", "reopened at 22050 Hz, the object gives other samples than a fresh one there"},
    {"status_honesty_no_first_status", "status-honesty", "output Out has no status at clock 0, its first sample"},
    {"status_honesty_far_stamp", "status-honesty", "samples ahead: a status belongs to the call that reports it or the next block"},
    {"boundaries_half", "boundaries", "In exactly 0.5: output Out is"},
    {"boundaries_range_end", "boundaries", "Slew exactly 0.800000012: output Out is"},
    {"reset_after_long_run", "reset", "after a long run, MD_RESET and MD_OPEN, the object gives other samples than a fresh one"},
    {"descriptions_default_after_open", "descriptions", "description 1 (\"Slew\") changes its default once the object has opened"},
    {"choices_out_of_list_far", "choices-out-of-list", "Mode = 255, outside its 3 choices"},
    {"realtime_free", "realtime-safety", "free in the process routine validate_probe_realtime_free.so+0x"},
    {"events_streams", "events-streams", "In given as held values changed by events gives other samples than the same samples streaming: output Out sample"},
    {"error_path_leaks", "error-path-leaks", "each object opened at 0 Hz and closed leaves 4"},
    {"long_run_levels", "long-run", "output Out is 112.131813 V, beyond the +/-100 V it may carry and the 79.3317871 V it reached", 2},
    {"long_life", "long-life", "(sample 2147483648), output Out is 1306342.38 V, beyond the +/-100 V it may carry"},
    {"subnormal_cost", "subnormal-cost", "ns it costs with flush-to-zero and denormals-are-zero set by the host (more than 4 times)"},
    {"status_stamps", "status-stamps", "takes effect only at clock 699, a sample later: a status is stamped at the sample where the output changes"},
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

// The text with every run of digits and points made one '#'.
std::string WithoutFigures(const std::string& text) {
    std::string result;
    for (char c : text) {
        const bool figure = (c >= '0' && c <= '9') || c == '.';
        if (!figure) result += c;
        else if (result.empty() || result.back() != '#') result += '#';
    }
    return result;
}

class BrokenProbeTest : public testing::TestWithParam<BrokenProbe> {};

TEST_P(BrokenProbeTest, FailsItsCheckWithAReplayThatFailsAlike) {
    const BrokenProbe& probe = GetParam();
    const std::string library = Probe(std::string("validate_probe_") + probe.fault);
    const std::string level = probe.level == 1 ? "" : " --level " + std::to_string(probe.level);
    const validate_test::Result result =
        RunModhost("validate --seed 7" + level + " --timeout 3 --check " + std::string(probe.check) + " " + library);
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_EQ(Row(result.out, probe.check), "FAIL") << result.out;
    EXPECT_NE(result.out.find(probe.detail), std::string::npos) << result.out;
    const std::string replay =
        "modhost validate --seed 7" + level + " --check " + std::string(probe.check) + " --timeout 3 " + library;
    ASSERT_NE(result.out.find("replay: " + replay + "\n"), std::string::npos) << result.out;

    const validate_test::Result replayed = RunModhost(replay.substr(std::string("modhost ").size()));
    EXPECT_EQ(replayed.exit_code, 1);
    // The same failure, scenario and all; only a hang's timing may vary, not its text, and
    // only the figures of what the cost checks measured. A race is found again, but in the
    // trial, on the thread and at the sample where it strikes.
    if (std::string(probe.check) == "threads")
        EXPECT_NE(replayed.out.find(probe.detail), std::string::npos) << replayed.out;
    else if (std::string(probe.check) == "cost" || std::string(probe.check) == "subnormal-cost")
        EXPECT_EQ(WithoutFigures(replayed.out), WithoutFigures(result.out));
    else
        EXPECT_EQ(replayed.out, result.out);
}

INSTANTIATE_TEST_SUITE_P(EachCheck, BrokenProbeTest, testing::ValuesIn(kBrokenProbes),
                         [](const testing::TestParamInfo<BrokenProbe>& info) { return std::string(info.param.fault); });

// The unbroken probe, and its variant whose random sequence starts anew at each MD_RESET
// (which the interface allows), pass every check.
TEST(ValidateProbe, PassesEveryCheckUnderSeveralSeeds) {
    for (const char* probe : {"validate_probe", "validate_probe_random_reset"}) {
        for (const char* arguments :
             {"--seed 1", "--seed 2", "--seed 3", "--seed 1 --level 3 --check choices-out-of-list"}) {
            const validate_test::Result result = RunModhost(std::string("validate ") + arguments + " " + Probe(probe));
            EXPECT_EQ(result.exit_code, 0) << result.out;
            EXPECT_EQ(result.out.find("FAIL"), std::string::npos) << result.out;
        }
    }
}

struct Crash {
    const char* fault;
    const char* check;
    const char* place;  // the signal, the call and the routine
};

// A crash names the signal, the call into the module and the routine, by its library and
// offset, and by the module's routine that called the C library when it died there.
const Crash kCrashes[] = {
    {"guard_pages", "guard-pages", "crashed: SIGSEGV (Segmentation fault) in the process routine, at validate_probe_guard_pages.so+0x"},
    {"small_stack", "small-stack", "crashed: SIGSEGV (Segmentation fault) in MD_OPEN, at validate_probe_small_stack.so+0x"},
    {"special_inputs", "special-inputs", ", called from validate_probe_special_inputs.so+0x"},
    {"special_inputs", "special-inputs", "crashed: SIGABRT (Aborted) in the process routine, at "},
};

TEST(ValidateCrash, NamesTheSignalTheCallAndTheRoutine) {
    for (const Crash& crash : kCrashes) {
        const validate_test::Result result = RunModhost("validate --seed 7 --timeout 10 --check " +
                                                        std::string(crash.check) + " " +
                                                        Probe(std::string("validate_probe_") + crash.fault));
        EXPECT_NE(result.out.find(crash.place), std::string::npos) << result.out;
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
