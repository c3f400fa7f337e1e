// What `modhost validate` answers to bad usage (exit 2, one line) and what its JSON says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/validate/command.h"

namespace {

using validate_test::Probe;
using validate_test::RunModhost;

TEST(ValidateUsage, BadUsageExitsWithTwoAndSaysWhere) {
    const std::string not_a_library = testing::TempDir() + "validate_not_a_library.so";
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
    };
    for (const Case& c : cases) {
        const validate_test::Result result = RunModhost(c.arguments);
        EXPECT_EQ(result.exit_code, 2) << c.arguments;
        EXPECT_EQ(result.out.rfind(c.message, 0), 0u) << c.arguments << "\n" << result.out;
    }
    std::remove(not_a_library.c_str());
}

TEST(ValidateUsage, JsonNamesEveryCheckAndTheFailuresReplay) {
    const std::string library = Probe("validate_probe_canary");
    const validate_test::Result result = RunModhost("validate --json --seed 5 " + library);
    EXPECT_EQ(result.exit_code, 1);
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["seed"], 5);
    EXPECT_EQ(document["passed"], false);
    ASSERT_EQ(document["libraries"].size(), 1u);
    const nlohmann::json& checks = document["libraries"][0]["checks"];
    EXPECT_EQ(document["libraries"][0]["module"], "Validate_Probe");
    EXPECT_EQ(checks.size(), 14u);
    bool canary_seen = false;
    for (const nlohmann::json& check : checks) {
        if (check["check"] != "canary") continue;
        canary_seen = true;
        EXPECT_EQ(check["passed"], false);
        EXPECT_EQ(check["replay"], "modhost validate --seed 5 --check canary " + library);
        EXPECT_FALSE(check["scenario"].get<std::string>().empty());
    }
    EXPECT_TRUE(canary_seen);
}

TEST(ValidateUsage, WithoutASeedOneIsChosenAndPrinted) {
    const validate_test::Result result = RunModhost("validate --check canary " + Probe("validate_probe_canary"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("), seed "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("replay: modhost validate --seed "), std::string::npos) << result.out;
}

}  // namespace
