// The Windows DLLs, driven by the Windows build of the small C host under wine, render every
// fixed patch with the same bits as the native build under modhost.
#include <gtest/gtest.h>

#include "tests/target_render.h"

namespace {

// Quiet, with no display, in the test run's own prefix and its running wineserver.
std::string WineCommand() {
    std::string command = "WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY= WINEPREFIX=";
    command += render_test::ShellWord(WINE_PREFIX);
    for (const char* word : {WINE_PROGRAM, WINDOWS_C_HOST}) {
        command += ' ';
        command += render_test::ShellWord(word);
    }
    return command;
}

class WineDllRender : public ::testing::TestWithParam<std::string> {};

TEST_P(WineDllRender, SameBitsAsNativeModhost) {
    target_test::ExpectSameAsModhost(GetParam(), WineCommand(), WINDOWS_MODULE_DIR, "Z:");
}

INSTANTIATE_TEST_SUITE_P(Patches, WineDllRender, ::testing::ValuesIn(target_test::PatchNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
