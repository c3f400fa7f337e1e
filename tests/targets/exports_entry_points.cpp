// Every built module library: exactly the two entry points, and how each answers the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/library.h"

namespace {

// Checks each .so in the module folder from the outside: the symbols it exports, the record it
// fills for module 0, the requests it refuses and the objects it makes. ModuleLibraries supplies
// the parameter list, so each library gets its own run of every EveryLibrary test without being
// named here. SetUp loads the library before the test body calls its entry points directly, while
// the symbol check runs a separate program on the file.
std::vector<std::string> ModuleLibraries() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(MODHOST_MODULE_DIR))
        if (entry.path().extension() == ".so") paths.push_back(entry.path().string());
    // Directory order is unspecified; sorting keeps the test order stable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    const std::string command = std::string(NM_PROGRAM) + " -D --defined-only " + path;
    FILE* pipe = popen(command.c_str(), "r");
    std::set<std::string> symbols;
    // An empty set then fails the comparison with the two expected names.
    if (pipe == nullptr) return symbols;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
        std::istringstream fields(line.data());
        std::string address, type, name;
        // A defined symbol has three fields, as in "0000000000001139 T makeModule"; lines with
        // fewer are skipped.
        if (fields >> address >> type >> name) symbols.insert(name);
    }
    // The exit status is known only here, so a command that failed after printing some names is
    // still caught.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return symbols;
}

TEST(ModuleFolder, HoldsTheUnitDelay) {
    const std::vector<std::string> paths = ModuleLibraries();
    // Catches an empty or wrong folder, which would leave the parameterised tests without this
    // library to run on.
    EXPECT_NE(std::find(paths.begin(), paths.end(), std::string(MODHOST_MODULE_DIR) + "/unit_delay.so"), paths.end());
}

class EveryLibrary : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { library = modhost::ModuleLibrary::Load(GetParam()); }
    std::shared_ptr<modhost::ModuleLibrary> library;
};

TEST_P(EveryLibrary, ExportsExactlyTheTwoEntryPoints) {
    // Comparing whole sets makes an extra export fail just as a missing one does.
    EXPECT_EQ(DefinedDynamicSymbols(GetParam()), (std::set<std::string>{"getModuleProperties", "makeModule"}));
}

TEST_P(EveryLibrary, DescribesModuleZeroInItsFourFieldsOnly) {
    ModuleProperties properties;
    // With a nonzero pattern, a library that zeroes the host words is noticed; in cleared memory
    // that write would not show.
    std::memset(&properties, 0xA5, sizeof properties);
    ModuleProperties untouched;
    std::memcpy(&untouched, &properties, sizeof properties);
    ASSERT_EQ(library->GetModuleProperties()(0, &properties), 1);
    EXPECT_NE(properties.name, nullptr);
    EXPECT_NE(properties.unique_id, nullptr);
    EXPECT_NE(properties.description, nullptr);
    EXPECT_EQ(properties.flags, 2230);
    EXPECT_EQ(properties.host_word_12, untouched.host_word_12);
    EXPECT_EQ(properties.host_word_16, untouched.host_word_16);
}

TEST_P(EveryLibrary, OtherModuleIndicesLeaveTheRecordAsItWas) {
    for (int32_t index : {1, -1, 2, 1000}) {
        SCOPED_TRACE(index);
        ModuleProperties properties;
        std::memset(&properties, 0x5A, sizeof properties);
        unsigned char before[sizeof properties];
        std::memcpy(before, &properties, sizeof properties);
        EXPECT_EQ(library->GetModuleProperties()(index, &properties), 0);
        // Compares every byte, so a record partly filled before the refusal fails too.
        EXPECT_EQ(std::memcmp(before, &properties, sizeof properties), 0);
    }
}

TEST_P(EveryLibrary, MakesObjectsOnlyForModuleZeroAndKindsOneAndTwo) {
    const MakeModuleFn make = library->MakeModule();
    int host_value = 0;
    // Each of these four calls has one wrong argument, either the kind or the index, so a refusal
    // can be put down to that argument.
    EXPECT_EQ(make(0, 3, nullptr, &host_value), nullptr);
    EXPECT_EQ(make(0, 0, nullptr, &host_value), nullptr);
    EXPECT_EQ(make(1, SE_KIND_AUDIO, nullptr, &host_value), nullptr);
    EXPECT_EQ(make(-1, SE_KIND_GUI, nullptr, &host_value), nullptr);

    auto* audio = static_cast<ModuleHostRecord*>(make(0, SE_KIND_AUDIO, nullptr, &host_value));
    // Stops the test here on null, since the lines below dereference the record.
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->version, 1);
    EXPECT_EQ(audio->host_value, &host_value);
    EXPECT_NE(audio->object, nullptr);
    EXPECT_EQ(audio->dispatcher(audio, MD_CLOSE, 0, 0, nullptr, 0.0f), 1);

    auto* gui = static_cast<GuiHostRecord*>(make(0, SE_KIND_GUI, nullptr, &host_value));
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->magic, 0x5345504D);
    EXPECT_EQ(gui->version, 1);
    EXPECT_EQ(gui->host_value, &host_value);
    EXPECT_EQ(gui->dispatcher(gui, 1, 0, 0, 0, 0), 1);
}

// The list is built when the tests are registered, before any SetUp runs, so a library added to
// the folder joins the next run without a rebuild.
INSTANTIATE_TEST_SUITE_P(Modules, EveryLibrary, testing::ValuesIn(ModuleLibraries()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // unit_delay.so gives the suffix unit_delay. GoogleTest wants unique
                             // suffixes of letters, digits and underscores, which limits how
                             // libraries can be named.
                             return std::filesystem::path(info.param).stem().string();
                         });

}  // namespace
