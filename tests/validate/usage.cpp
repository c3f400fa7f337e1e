// What `modhost validate` answers to bad usage (exit 2, one line) and what its JSON says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "tests/validate/command.h"

namespace {

using validate_test::Probe;
using validate_test::RunModhost;

// Runs `modhost validate` with different argument strings and checks its exit code, its text and
// its JSON. Probe turns a library name into the path put on the command line, and RunModhost
// returns the exit code with the captured output. An exit code of 0 means the chosen checks
// passed, 1 that a check failed and 2 that the arguments were refused. The tests share no state;
// where they compare a full replay line or two whole outputs they fix --seed, since the command
// otherwise picks one itself.
TEST(ValidateUsage, BadUsageExitsWithTwoAndSaysWhere) {
    const std::string not_a_library = testing::TempDir() + "validate_not_a_library.so";
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before modhost tries to load it. The file has to exist, or its case would get
    // the "no such file" answer instead.
    std::ofstream(not_a_library) << "not a shared library\n";
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"validate", "modhost validate: LIBRARY: give at least one module library\n"},
        {"validate --check no-such-check " + Probe("validate_probe"),
         "modhost validate: --check: no check named \"no-such-check\" (see --list)\n"},
        {"validate /no/such/library.so", "modhost validate: /no/such/library.so: no such file\n"},
        {"validate " + not_a_library, "modhost validate: " + not_a_library + ": not a loadable module library"},
        {"validate --check 'zz*' " + Probe("validate_probe"), "modhost validate: --check: no check matches \"zz*\" (see --list)\n"},
        {"validate --level 4 " + Probe("validate_probe"),
         "modhost validate: --level: expected 1, 2, 3, standard, thorough or strict, not \"4\""},
    };
    for (const Case& c : cases) {
        const validate_test::Result result = RunModhost(c.arguments);
        EXPECT_EQ(result.exit_code, 2) << c.arguments;
        // rfind with position 0 can match only at the start, so this is a prefix test. Messages
        // that end in a newline pin the whole first line; those without one leave the rest of the
        // line open.
        EXPECT_EQ(result.out.rfind(c.message, 0), 0u) << c.arguments << "\n" << result.out;
    }
    // The checks in the loop are EXPECTs, which do not leave the test, so a failed case still
    // reaches this removal.
    std::remove(not_a_library.c_str());
}

TEST(ValidateUsage, JsonNamesEveryCheckAndTheFailuresReplay) {
    const std::string library = Probe("validate_probe_canary");
    const validate_test::Result result = RunModhost("validate --json --seed 5 " + library);
    EXPECT_EQ(result.exit_code, 1);
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["seed"], 5);
    EXPECT_EQ(document["passed"], false);
    // An ASSERT, because taking element 0 of an empty const array below would be undefined.
    ASSERT_EQ(document["libraries"].size(), 1u);
    const nlohmann::json& checks = document["libraries"][0]["checks"];
    EXPECT_EQ(document["libraries"][0]["module"], "Validate_Probe");
    EXPECT_EQ(document["level"], 1);
    // Every check of the default level, in the order --list gives them.
    std::vector<std::string> listed;
    const nlohmann::json list = nlohmann::json::parse(RunModhost("validate --list --json").out);
    // Only level 1 is kept because the run above gave no --level. The names go into vectors, so
    // the comparison also counts order and repeats.
    for (const nlohmann::json& check : list["checks"])
        if (check["level"] == 1) listed.push_back(check["name"]);
    std::vector<std::string> ran;
    for (const nlohmann::json& check : checks) ran.push_back(check["check"]);
    EXPECT_EQ(ran, listed);
    // Without this flag a report that lacks the canary entry would pass, as the loop would skip
    // everything in it.
    bool canary_seen = false;
    for (const nlohmann::json& check : checks) {
        if (check["check"] != "canary") continue;
        canary_seen = true;
        EXPECT_EQ(check["passed"], false);
        // The replay line repeats the seed and narrows the run to the failed check. It carries no
        // --level here, where the run used the default one.
        EXPECT_EQ(check["replay"], "modhost validate --seed 5 --check canary " + library);
        EXPECT_FALSE(check["scenario"].get<std::string>().empty());
    }
    EXPECT_TRUE(canary_seen);
}

TEST(ValidateUsage, WithoutASeedOneIsChosenAndPrinted) {
    const validate_test::Result result = RunModhost("validate --check canary " + Probe("validate_probe_canary"));
    EXPECT_EQ(result.exit_code, 1);
    // The chosen seed is not known to the test, so only the text in front of the number is
    // searched for.
    EXPECT_NE(result.out.find("), seed "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("replay: modhost validate --seed "), std::string::npos) << result.out;
}

}  // namespace

namespace {

TEST(ValidateUsage, ListJsonNamesEachCheckWithItsLevelAndWhatItLooksFor) {
    const validate_test::Result result = RunModhost("validate --list --json");
    ASSERT_EQ(result.exit_code, 0) << result.out;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["default_level"], 1);
    EXPECT_EQ(document["highest_level"], 3);
    std::set<std::string> names;
    for (const nlohmann::json& check : document["checks"]) {
        // insert returns false in second when the name is already in the set, so a repeated check
        // name fails here.
        EXPECT_TRUE(names.insert(check["name"].get<std::string>()).second) << check;
        EXPECT_GE(check["level"].get<int>(), 1) << check;
        EXPECT_LE(check["level"].get<int>(), 3) << check;
        EXPECT_FALSE(check["looks_for"].get<std::string>().empty()) << check;
    }
    EXPECT_EQ(names.count("choices-out-of-list"), 1u);
    EXPECT_EQ(names.count("status-honesty"), 1u);
}

TEST(ValidateUsage, CheckPatternsPickChecksAtAnyLevelAndTheReplayKeepsTheLevel) {
    struct Case {
        std::string arguments;
        std::vector<std::string> checks;
    };
    // The quotes keep a shell from expanding the patterns as file names. Several --check options
    // add up, and in the third case the pattern and the exact name lead to the same single check.
    const Case cases[] = {
        {"--check 'status-*' --check reset", {"status-honesty", "status-stamps", "reset"}},
        {"--check 'r*'", {"rate-changes", "realtime-safety", "reset", "routine-changes"}},
        {"--check '*-list' --check 'choices-out-of-list'", {"choices-out-of-list"}},
    };
    for (const Case& c : cases) {
        const validate_test::Result result =
            RunModhost("validate --json --seed 3 " + c.arguments + " " + Probe("validate_probe"));
        EXPECT_EQ(result.exit_code, 0) << c.arguments << "\n" << result.out;
        std::set<std::string> ran;
        const nlohmann::json document = nlohmann::json::parse(result.out);
        for (const nlohmann::json& check : document["libraries"][0]["checks"])
            ran.insert(check["check"].get<std::string>());
        // Compared as sets, so the order in which the checks ran is left open.
        EXPECT_EQ(ran, std::set<std::string>(c.checks.begin(), c.checks.end())) << c.arguments;
    }
    const std::string library = Probe("validate_probe_choices_out_of_list");
    const validate_test::Result strict =
        RunModhost("validate --seed 4 --level strict --check choices-out-of-list " + library);
    EXPECT_EQ(strict.exit_code, 1) << strict.out;
    // The level was given as a word but comes back as its number, 3, which is also the highest
    // level in the --list JSON.
    EXPECT_NE(strict.out.find("replay: modhost validate --seed 4 --level 3 --check choices-out-of-list " + library),
              std::string::npos)
        << strict.out;
}

TEST(ValidateUsage, CostJsonGivesNanosecondsPerSampleForEachScenario) {
    const validate_test::Result result =
        RunModhost("validate --json --seed 2 --check cost " + Probe("validate_probe"));
    ASSERT_EQ(result.exit_code, 0) << result.out;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    // --check cost selects a single check, so its entry is element 0.
    const nlohmann::json& check = document["libraries"][0]["checks"][0];
    ASSERT_FALSE(check["costs"].empty()) << check;
    EXPECT_EQ(check["costs"][0]["scenario"].get<std::string>().rfind("ordinary inputs: ", 0), 0u) << check;
    for (const nlohmann::json& cost : check["costs"]) {
        EXPECT_FALSE(cost["scenario"].get<std::string>().empty());
        EXPECT_GT(cost["ns_per_sample"].get<double>(), 0.0) << cost;
    }
}

}  // namespace

namespace {

// Without --timeout a check gets time in proportion to each step of its work, at the pace a
// calibration run measured: a call that never returns is still found, a long step on a busy
// machine is not taken for one.
TEST(ValidateUsage, WithoutATimeoutAHangIsFoundAtTheCalibratedPace) {
    const validate_test::Result result =
        RunModhost("validate --seed 7 --check enum-choices " + Probe("validate_probe_enum_choices"));
    EXPECT_EQ(result.exit_code, 1) << result.out;
    // The measured pace and time differ between machines, so only the fixed words around them are
    // searched for.
    EXPECT_NE(result.out.find("s of its last step (1024 samples at a calibrated "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("(hangs)"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("--timeout"), std::string::npos) << result.out;
}

// Checks run in parallel processes give the table one process at a time gives, in the same order.
TEST(ValidateUsage, ParallelChecksGiveTheSameTable) {
    const std::string libraries = Probe("validate_probe_canary") + " " + Probe("validate_probe");
    const validate_test::Result one = RunModhost("validate --seed 3 -j 1 " + libraries);
    const validate_test::Result many = RunModhost("validate --seed 3 --jobs 8 " + libraries);
    EXPECT_EQ(one.exit_code, 1) << one.out;
    EXPECT_EQ(many.exit_code, 1) << many.out;
    // The whole text can be compared only because both runs use the same seed. The pair also
    // covers the short and the long spelling of the jobs option.
    EXPECT_EQ(many.out, one.out);
    // Zero jobs is refused as bad usage, hence 2 and not the 1 of a failed check.
    const validate_test::Result none = RunModhost("validate -j 0 " + Probe("validate_probe"));
    EXPECT_EQ(none.exit_code, 2) << none.out;
}

}  // namespace
