// modhost's other commands and its command line: list, check, --version, the module folder,
// one-line errors and --set's one value per flag.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/render_command.h"

namespace {

using render_test::RunModhost;
using render_test::TempDir;

// Guards the tests that compare against the real module folder: the first of the four libraries
// that is absent gives false, and the caller then skips instead of failing. It only proves that
// these four exist, not that the folder holds nothing else.
bool AllBuilt() {
    for (const char* name : {"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"})
        if (!std::filesystem::exists(std::string(MODHOST_MODULE_DIR) + "/" + name + ".so")) return false;
    return true;
}

// The check command prints this path back as it was given, so the test of its success line builds
// the expected text from the same string.
std::string Demo() { return std::string(PATCHES_DIR) + "/demo.json"; }

TEST(ModhostList, NamesEveryModuleWithItsFirstLine) {
    if (!AllBuilt()) GTEST_SKIP() << "the modules are not built";
    TempDir dir;
    const auto run = RunModhost(dir, {"list"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Names are padded to a 19-character column, two more than the 17 characters of
    // time_to_osc_pitch: mod_osc is followed by 12 spaces and x_mix by 14. The trailing newline in
    // each expected text also pins the end of the summary.
    for (const char* line : {"mod_osc            ZR_Mod_Osc: Oscillator specifically for LFO & Modulators\n",
                             "unit_delay         ZR_Unit_Delay: Unit Delay : Z-1 : Single Sample Delay\n",
                             "x_mix              ZR_X_Mix: X-Mix : Signal Cross Mixing\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    // One newline per module and no heading. This is also the only check here that counts
    // time_to_osc_pitch, and a fifth library in the folder would break it.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4) << run.out;
}

// Separates three outcomes by exit code: an empty folder is a success with no output, a library
// that cannot be loaded gives 1, and a folder that does not exist gives 2. The empty case has to
// run before broken.so is written into the same folder. No built module is needed, so nothing is
// skipped.
TEST(ModhostList, AFolderGivenListsThatFolder) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "empty");
    const auto empty = RunModhost(dir, {"list", (dir.Path() / "empty").string()});
    EXPECT_EQ(empty.exit_code, 0) << empty.err;
    EXPECT_EQ(empty.out, "");
    dir.Write("empty/broken.so", "not a library");
    const auto broken = RunModhost(dir, {"list", (dir.Path() / "empty").string()});
    EXPECT_EQ(broken.exit_code, 1);
    // Searching backward from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(broken.err.rfind("modhost list: ", 0), 0u) << broken.err;
    EXPECT_NE(broken.err.find("broken.so"), std::string::npos) << broken.err;
    const auto missing = RunModhost(dir, {"list", (dir.Path() / "missing").string()});
    EXPECT_EQ(missing.exit_code, 2);
}

TEST(ModhostList, JsonHoldsTheSameModules) {
    if (!AllBuilt()) GTEST_SKIP() << "the modules are not built";
    TempDir dir;
    const auto run = RunModhost(dir, {"list", "--json"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    ASSERT_TRUE(json.is_array());
    // Must stop the test on a mismatch, because indexing a const JSON array past its end is
    // undefined behaviour. The checks below also rely on mod_osc being the first entry, as it is
    // in alphabetical order.
    ASSERT_EQ(json.size(), 4u);
    EXPECT_EQ(json[0]["name"], "mod_osc");
    EXPECT_EQ(json[0]["module"], "ZR_Mod_Osc");
    EXPECT_EQ(json[0]["summary"], "Oscillator specifically for LFO & Modulators");
    EXPECT_EQ(json[0]["library"], std::string(MODHOST_MODULE_DIR) + "/mod_osc.so");
    EXPECT_FALSE(json[0]["id"].get<std::string>().empty());
}

// A program copied away from its modules says which variable to set, for a name and a list.
TEST(ModhostModuleFolder, NoFolderNamesTheVariable) {
    TempDir dir;
    std::filesystem::copy_file(MODHOST_BINARY, dir.Path() / "modhost");
    const std::string copy = (dir.Path() / "modhost").string();
    for (const std::vector<std::string>& words : {std::vector<std::string>{copy, "list"},
                                                   std::vector<std::string>{copy, "info", "mod_osc"}}) {
        // The empty assignment keeps a value inherited from the test's own environment from
        // supplying a folder, which would hide the error.
        const auto run = render_test::RunCommand(dir, words, "MODHOST_MODULE_DIR=");
        EXPECT_EQ(run.exit_code, 2) << words[1];
        EXPECT_NE(run.err.find("set MODHOST_MODULE_DIR"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// The module folder beside the program wins over the variable, so a stale variable from
// another build cannot swap the modules under this one.
TEST(ModhostModuleFolder, BesideTheProgramBeforeTheVariable) {
    if (!AllBuilt()) GTEST_SKIP() << "the modules are not built";
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "elsewhere");
    const auto run = RunModhost(dir, {"list"}, "MODHOST_MODULE_DIR=" + (dir.Path() / "elsewhere").string());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The exit code alone would not tell the two folders apart: "elsewhere" exists but is empty,
    // and listing an empty folder succeeds with no output. Only a module name in the output shows
    // which folder was used.
    EXPECT_NE(run.out.find("mod_osc"), std::string::npos) << run.out;
}

TEST(ModhostCheck, ValidPatchIsOkAndNothingIsWritten) {
    if (!AllBuilt()) GTEST_SKIP() << "the modules are not built";
    TempDir dir;
    const auto run = RunModhost(dir, {"check", Demo(), "--seconds", "3"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The sample count is 3 seconds times 48000, or 144000. The module and pin counts come from
    // demo.json, so a change to that patch has to be carried over here.
    EXPECT_EQ(run.out, Demo() + ": ok; 6 modules, 144000 samples at 48000 Hz in blocks of 64, 5 recorded pins\n");
    EXPECT_EQ(run.err, "");
}

TEST(ModhostCheck, ErrorsFoundAtOpenNameTheFileLineAndEntry) {
    if (!AllBuilt()) GTEST_SKIP() << "the modules are not built";
    TempDir dir;
    const auto patch = dir.Write("loop.json", R"({"duration": 10,
      "modules": [{"name": "a", "module": "unit_delay"}, {"name": "b", "module": "unit_delay"}],
      "connections": [{"from": "a.Out", "to": "b.Signal In"}, {"from": "b.Out", "to": "a.Signal In"}],
      "record": ["a.Out"]})");
    const auto run = RunModhost(dir, {"check", patch.string()});
    EXPECT_EQ(run.exit_code, 2);
    // Position 3:23 is the opening brace of the first connection: on the third line of the raw
    // string, six spaces, the 14 characters of the key with its colon, a space and a bracket come
    // before it. Indenting the JSON differently changes the expected column.
    EXPECT_EQ(run.err, "modhost check: " + patch.string() +
                           ":3:23: connections[0], connections[1]: the connections form a cycle: a -> b -> a\n");
}

// `--set a=1 PATCH`: one value per --set, so the patch path stays the patch path.
TEST(ModhostCommandLine, SetBeforeThePatchTakesOneValue) {
    if (!AllBuilt()) GTEST_SKIP() << "the modules are not built";
    TempDir dir;
    // The last --set stands directly before the path, where an option taking several values would
    // swallow it. Giving the flag twice is accepted, unlike --output.
    const auto run = RunModhost(dir, {"check", "--set", "lfo.Waveform=Saw", "--set", "osc_a.Pitch=3", Demo()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

TEST(ModhostCommandLine, VersionAndHelp) {
    TempDir dir;
    const auto version = RunModhost(dir, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("modhost ", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
    // Every subcommand answers the same, even without the arguments it requires.
    for (const char* command : {"info", "list", "check", "render", "validate"}) {
        const auto sub = RunModhost(dir, {command, "--version"});
        EXPECT_EQ(sub.exit_code, 0) << command << ": " << sub.err;
        EXPECT_EQ(sub.out, version.out) << command;
    }
    const auto help = RunModhost(dir, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    // The spaces around the name match an entry in the list of subcommands, not the same word
    // inside a sentence.
    for (const char* command : {"info", "list", "check", "render"})
        EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << help.out;
}

// The parser's own complaints become one line, prefixed with the subcommand.
TEST(ModhostCommandLine, MistakesGiveOneLineAndExitCode2) {
    // Each start is only a prefix of the expected error, so the rest of the line may change
    // freely. The test creates none of the named files, so these complaints must come before a
    // patch or library is opened. Options given in short form are reported by their long names, as
    // -o is by --output.
    const struct {
        std::vector<std::string> args;
        std::string start;
    } cases[] = {
        {{}, "modhost: a subcommand is required"},
        {{"bogus"}, "modhost: bogus: unknown subcommand"},
        {{"--bogus"}, "modhost: --bogus: unknown option"},
        {{"info"}, "modhost info: MODULE: missing"},
        {{"render"}, "modhost render: PATCH: missing"},
        {{"check", "a.json", "b.json"}, "modhost check: b.json: not expected"},
        {{"render", "p.json", "-o", "x.wav", "--set"}, "modhost render: --set: needs a value"},
        {{"check", "p.json", "--seconds", "soon"}, "modhost check: --seconds: expected a time in seconds"},
        {{"check", "p.json", "--rate", "fast"}, "modhost check: --rate: expected a sample rate"},
        {{"render", "p.json", "-o", "a.wav", "-o", "b.wav"}, "modhost render: --output: given more than once"},
        {{"render", "p.json", "-o", "a.wav", "-t", "mp3"}, "modhost render: --type: expected wav, flac"},
        {{"render", "p.json", "--bits", "x"}, "modhost render: --bits: expected 16, 24 or 32, not \"x\""},
        {{"render", "p.json", "--null", "-q", "-V"},
         "modhost render: --quiet and --verbose: conflicting options; give one of them"},
        {{"validate", "x.so", "--seed", "abc"}, "modhost validate: --seed: cannot read \"abc\" as its value"},
        {{"validate", "x.so", "--timeout", "0"}, "modhost validate: --timeout: expected a number of seconds above 0, not \"0\""},
    };
    for (const auto& c : cases) {
        // Adds the expected message to any failure below, which shows which row of the table it
        // belongs to.
        SCOPED_TRACE(c.start);
        TempDir dir;
        const auto run = RunModhost(dir, c.args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err.rfind(c.start, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
