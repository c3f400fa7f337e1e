// The host library meets bad input with a LoadError that says what is wrong, never a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/instance.h"

namespace {

using modhost::Instance;
using modhost::LoadError;
using modhost::ModuleLibrary;

std::string TestLibrary(const std::string& name) { return std::string(TEST_MODULE_DIR) + "/" + name + ".so"; }

// The text of the LoadError that loading `path` throws, or "" if it loads.
std::string LoadFailure(const std::string& path) {
    try {
        // The returned library is dropped at once, since only the error matters. An exception of
        // another type is not caught and fails the test.
        ModuleLibrary::Load(path);
    } catch (const LoadError& error) {
        return error.what();
    }
    // An empty text contains none of the expected fragments, so a library that loads by mistake
    // fails the checks too.
    return "";
}

TEST(LoadLibrary, RefusesWhatIsNoModuleLibrary) {
    // Its own name: test programs run side by side.
    const std::string text_file = testing::TempDir() + std::to_string(getpid()) + "_not_a_library.so";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(text_file) << "not a shared library\n";
    struct Case {
        std::string path;
        std::string says;
    };
    const Case cases[] = {
        {"/no/such/library.so", "no such file"},
        {testing::TempDir(), "not a regular file"},
        {text_file, "not a loadable module library"},
        {TestLibrary("broken_no_entry_points"), "no entry point getModuleProperties"},
        {TestLibrary("broken_no_make_module"), "no entry point makeModule"},
        {TestLibrary("broken_refuses_module_0"), "getModuleProperties refused module 0"},
        {TestLibrary("broken_unresolved_symbol"), "brokenNowhereDefined"},
    };
    // Each message must name both the path and the reason, so a failure for some other reason does
    // not pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string failure = LoadFailure(c.path);
        EXPECT_NE(failure.find(c.path), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
    }
    std::remove(text_file.c_str());
}

TEST(LoadLibrary, ReadsTheDescriptionOfAWorkingLibrary) {
    // This library's makeModule returns null, but loading and reading the description succeed:
    // that error belongs to making an instance.
    const auto library = ModuleLibrary::Load(TestLibrary("broken_null_make_module"));
    EXPECT_EQ(library->Description().name, "Broken");
    EXPECT_EQ(library->Description().flags, SE_MODULE_FLAGS);
}

TEST(LoadLibrary, ANameWithoutAFolderIsLoadedFromTheWorkingFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder is shared by the whole process, so it is restored before the expectation
    // runs. The refusal of module 0 can only be reported once the library was found and its entry
    // point called.
    std::filesystem::current_path(TEST_MODULE_DIR);
    const std::string failure = LoadFailure("broken_refuses_module_0.so");
    std::filesystem::current_path(before);
    EXPECT_NE(failure.find("refused module 0"), std::string::npos) << failure;
}

TEST(MakeInstance, NullFromMakeModuleIsAnError) {
    const auto library = ModuleLibrary::Load(TestLibrary("broken_null_make_module"));
    try {
        Instance instance(library);
        // Reached only if the constructor did not throw; FAIL then ends the test.
        FAIL() << "an instance was made";
    } catch (const LoadError& error) {
        EXPECT_NE(std::string(error.what()).find("makeModule returned null"), std::string::npos) << error.what();
    }
}

}  // namespace
