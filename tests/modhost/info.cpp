// `modhost info` shows what a patch author needs: defaults in volts and by choice name,
// readable ranges; `--json` carries the same facts; a module is named as patches name it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/render_command.h"

namespace {

using render_test::RunModhost;
using render_test::TempDir;

// Modules are looked up in the folder fixed at build time, so "mod_osc" becomes MODHOST_MODULE_DIR
// followed by "/mod_osc.so".
std::string ModulePath(const std::string& name) { return std::string(MODHOST_MODULE_DIR) + "/" + name + ".so"; }

// Lets a test skip, rather than fail, in a build that left out a module it needs.
bool Built(const std::string& name) { return std::filesystem::exists(ModulePath(name)); }

TEST(ModhostInfo, ByNameAsByPath) {
    if (!Built("mod_osc")) GTEST_SKIP() << "mod_osc.so is not built";
    TempDir dir;
    const auto by_name = RunModhost(dir, {"info", "mod_osc"});
    const auto by_path = RunModhost(dir, {"info", ModulePath("mod_osc")});
    ASSERT_EQ(by_name.exit_code, 0) << by_name.err;
    ASSERT_EQ(by_path.exit_code, 0) << by_path.err;
    // The whole text is compared, so anything printed about where the module lies must also read
    // the same for a bare name and a full path.
    EXPECT_EQ(by_name.out, by_path.out);
}

TEST(ModhostInfo, DefaultsInVoltsAndByChoiceName) {
    if (!Built("mod_osc") || !Built("x_mix")) GTEST_SKIP() << "mod_osc.so or x_mix.so is not built";
    TempDir dir;
    const auto osc = RunModhost(dir, {"info", "mod_osc"});
    ASSERT_EQ(osc.exit_code, 0) << osc.err;
    // Row by row: the Pitch default is 5 V, not a bare 5.000; enums show their names; each
    // pin's symbol follows its name.
    for (const char* row : {"Pitch                  Pitch                 in   float samples  5 V",
                            "Waveform               Waveform              in   enum           Sine",
                            "Active                 Active                in   enum           OFF",
                            "Pitch Volt Mode        Pitch_Volt_Mode       in   enum           Oct"})
        EXPECT_NE(osc.out.find(row), std::string::npos) << row << "\n" << osc.out;
    // Searches the whole output, so a bare 5.000 on a row not listed above fails too.
    EXPECT_EQ(osc.out.find("5.000"), std::string::npos) << osc.out;
    // The value and its bits must agree: 2 + 4 + 16 + 32 + 128 + 2048 = 2230, which are bits 1, 2,
    // 4, 5, 7 and 11. The closing bracket is left out of the match, so text may follow the 11.
    EXPECT_NE(osc.out.find("Flags:       2230 (bits 1 2 4 5 7 11"), std::string::npos) << osc.out;

    const auto mix = RunModhost(dir, {"info", "x_mix"});
    ASSERT_EQ(mix.exit_code, 0) << mix.err;
    EXPECT_NE(mix.out.find("-5 V to +5 V"), std::string::npos) << mix.out;
    // The range must appear only in its readable form, never as this raw list.
    EXPECT_EQ(mix.out.find("5,-5,5,-5"), std::string::npos) << mix.out;
}

TEST(ModhostInfo, JsonCarriesTheSameFacts) {
    if (!Built("mod_osc") || !Built("x_mix")) GTEST_SKIP() << "mod_osc.so or x_mix.so is not built";
    TempDir dir;
    const auto osc = RunModhost(dir, {"info", "--json", "mod_osc"});
    // Stops here on failure, because parse throws on output that is not JSON.
    ASSERT_EQ(osc.exit_code, 0) << osc.err;
    const nlohmann::json facts = nlohmann::json::parse(osc.out);
    EXPECT_EQ(facts["name"], "ZR_Mod_Osc");
    EXPECT_EQ(facts["id"], "Mod_Osc_ZR2003a");
    EXPECT_EQ(facts["flags"]["value"], 2230);
    // An assertion, not an expectation: facts is const, and indexing a const JSON array past its
    // end is undefined, so the size must hold before pins 0, 3 and 4 are read.
    ASSERT_EQ(facts["pins"].size(), 11u);
    const nlohmann::json& pitch = facts["pins"][0];
    EXPECT_EQ(pitch["number"], 0);
    EXPECT_EQ(pitch["name"], "Pitch");
    EXPECT_EQ(pitch["direction"], "in");
    EXPECT_EQ(pitch["default"], "5 V");
    EXPECT_EQ(pitch["default_value"], 5.0);
    const nlohmann::json& waveform = facts["pins"][3];
    EXPECT_EQ(waveform["default"], "Sine");
    // For an enum, default gives the choice's name and default_value keeps its number.
    EXPECT_EQ(waveform["default_value"], 1);
    ASSERT_EQ(waveform["choices"].size(), 20u);
    EXPECT_EQ(waveform["choices"][19], "Pulse2");
    EXPECT_TRUE(facts["pins"][4]["default"].is_null());  // the output has none

    const auto mix = RunModhost(dir, {"info", "--json", "x_mix"});
    ASSERT_EQ(mix.exit_code, 0) << mix.err;
    const nlohmann::json mix_facts = nlohmann::json::parse(mix.out);
    EXPECT_EQ(mix_facts["pins"][2]["range"]["low"], -5.0);
    EXPECT_EQ(mix_facts["pins"][2]["range"]["high"], 5.0);
    // Punctuation does not survive into a symbol: the space and signs of a name like "Mix +/-5"
    // shrink to one underscore.
    EXPECT_EQ(mix_facts["pins"][2]["symbol"], "Mix_5");
    EXPECT_EQ(mix_facts["pins"][4]["symbol"], "Mix_Mode");
}

TEST(ModhostInfo, UnknownModuleNamesTheFolderAndItsModules) {
    if (!Built("unit_delay")) GTEST_SKIP() << "unit_delay.so is not built";
    TempDir dir;
    const auto run = RunModhost(dir, {"info", "no_such_module"});
    EXPECT_EQ(run.exit_code, 2);
    // With a start position of 0, rfind can match only at the very beginning, so the message must
    // open with this text; otherwise the result is npos.
    EXPECT_EQ(run.err.rfind("modhost info: unknown module \"no_such_module\"", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("unit_delay"), std::string::npos) << run.err;
    // Exactly one newline keeps the whole error, module list included, on a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
