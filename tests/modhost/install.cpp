// `cmake --install` into a fresh prefix gives a modhost that finds its own modules and
// renders the demo from any folder, with no module folder in the environment.
#include <gtest/gtest.h>

#include "tests/support/render_command.h"

namespace {

using render_test::ReadText;
using render_test::ShellWord;
using render_test::TempDir;

// Runs a shell command in `dir` with stdout and stderr in files there; the exit code.
int RunIn(const TempDir& dir, const std::string& command) {
    const std::string line = "cd " + ShellWord(dir.Path().string()) + " && " + command + " >out.txt 2>err.txt";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ModhostInstall, InstalledModhostRendersTheDemoFromAnotherFolder) {
    for (const char* name : {"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"})
        if (!std::filesystem::exists(std::string(MODHOST_MODULE_DIR) + "/" + name + ".so"))
            GTEST_SKIP() << name << " is not built";
    TempDir dir;
    const std::filesystem::path prefix = dir.Path() / "prefix";
    ASSERT_EQ(RunIn(dir, ShellWord(CMAKE_COMMAND) + " --install " + ShellWord(BUILD_DIR) + " --prefix " +
                             ShellWord(prefix.string())),
              0)
        << ReadText(dir.Path() / "err.txt");
    const std::string modhost = ShellWord((prefix / "bin" / "modhost").string());
    const std::string no_module_dir = "env -u MODHOST_MODULE_DIR ";

    ASSERT_EQ(RunIn(dir, no_module_dir + modhost + " list"), 0) << ReadText(dir.Path() / "err.txt");
    EXPECT_EQ(ReadText(dir.Path() / "out.txt").find("mod_osc            ZR_Mod_Osc"), 0u);
    EXPECT_EQ(RunIn(dir, no_module_dir + modhost + " render " + ShellWord(std::string(PATCHES_DIR) + "/demo.json") +
                             " -o x.wav"),
              0)
        << ReadText(dir.Path() / "err.txt");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "x.wav"));

    // The installed folder is the one it used, not the build's.
    ASSERT_EQ(RunIn(dir, no_module_dir + modhost + " info --json unit_delay"), 0);
    EXPECT_NE(ReadText(dir.Path() / "out.txt").find((prefix / "lib").string()), std::string::npos);
    for (const char* doc : {"share/doc/modhost/patches.md", "share/doc/modhost/modhost.md",
                            "share/doc/modhost/patches/demo.json", "share/doc/modhost/LICENSE",
                            "share/bash-completion/completions/modhost"})
        EXPECT_TRUE(std::filesystem::exists(prefix / doc)) << doc;
#ifdef MODHOST_MAN_PAGE
    for (const char* page : {"share/man/man1/modhost.1.gz", "share/man/man5/modhost-patch.5.gz"})
        EXPECT_TRUE(std::filesystem::exists(prefix / page)) << page;
    // The pages read as man pages, with the sections a user looks for.
    ASSERT_EQ(RunIn(dir, "man -l " + ShellWord((prefix / "share/man/man1/modhost.1.gz").string())), 0);
    const std::string page = ReadText(dir.Path() / "out.txt");
    for (const char* section : {"EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES", "MODHOST_MODULE_DIR"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
#endif
}

}  // namespace
