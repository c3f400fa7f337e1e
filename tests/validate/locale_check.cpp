// The locale check on a machine without a locale with a decimal comma (LOCPATH unset, as
// a user runs it): it makes one for itself and removes it, and where it cannot, it skips
// the check, saying why, instead of failing the module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/validate/command.h"

namespace {

using validate_test::Probe;
using validate_test::RunModhost;

// The result word of the check's row in the table, and the rest of the row after it.
std::string RowOf(const std::string& table, const std::string& check) {
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  " + check + " ", 0) == 0) return line.substr(line.find_first_not_of(' ', 2 + check.size()));
    return "";
}

// A directory of the test's own for TMPDIR, so that what the check leaves there shows.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/validate-locale-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

TEST(ValidateLocale, CorrectLibrariesPassWithALocaleMadeForTheCheckAndRemoved) {
    const TemporaryDirectory tmp;
    ASSERT_FALSE(tmp.Path().empty());
    for (const std::string& library : {Probe("validate_probe"), std::string(MODULE_DIR) + "/x_mix.so"}) {
        const validate_test::Result result =
            RunModhost("validate --seed 3 --check locale " + library, "-u LOCPATH TMPDIR=" + tmp.Path());
        EXPECT_EQ(result.exit_code, 0) << result.out;
        EXPECT_EQ(RowOf(result.out, "locale"), "pass") << result.out;
        EXPECT_TRUE(std::filesystem::is_empty(tmp.Path())) << "left in " << tmp.Path();
    }
}

TEST(ValidateLocale, ProbeThatReadsTheLocaleIsCaughtWithALocaleMadeForTheCheck) {
    const validate_test::Result result =
        RunModhost("validate --seed 7 --check locale " + Probe("validate_probe_locale"), "-u LOCPATH");
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_EQ(RowOf(result.out, "locale").rfind("FAIL  ", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("under the locale de_DE.UTF-8 (a decimal comma): output Out sample 0 is 0 instead of "),
              std::string::npos)
        << result.out;
}

// Without localedef on PATH the check cannot make a locale: skipped, the machine named,
// and no failure in the exit code or the JSON.
TEST(ValidateLocale, SkippedWithTheReasonWhereNoLocaleCanBeMade) {
    const std::string library = Probe("validate_probe_locale");
    const validate_test::Result table =
        RunModhost("validate --seed 7 --check locale --check entry-points " + library, "-u LOCPATH PATH=/nonexistent");
    const std::string row = RowOf(table.out, "locale");
    if (row == "pass" || row.rfind("FAIL", 0) == 0) GTEST_SKIP() << "a locale with a decimal comma is installed";
    EXPECT_EQ(table.exit_code, 0) << table.out;
    EXPECT_EQ(row,
              "skip  no locale with a decimal comma is installed on this machine and none could be made: localedef "
              "could not be run (No such file or directory); the machine lacks it, not the module: Debian's "
              "locales package gives localedef and the sources it needs")
        << table.out;
    EXPECT_EQ(RowOf(table.out, "entry-points"), "pass") << table.out;
    EXPECT_EQ(table.out.find("replay:"), std::string::npos) << table.out;

    const validate_test::Result json =
        RunModhost("validate --json --seed 7 --check locale " + library, "-u LOCPATH PATH=/nonexistent");
    EXPECT_EQ(json.exit_code, 0) << json.out;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["passed"], true);
    const nlohmann::json& check = document["libraries"][0]["checks"][0];
    EXPECT_EQ(check["check"], "locale");
    EXPECT_EQ(check["passed"], false);
    EXPECT_EQ(check["skipped"], true);
    EXPECT_EQ(check["detail"].get<std::string>().rfind("no locale with a decimal comma is installed", 0), 0u);
    EXPECT_FALSE(check.contains("replay"));
}

}  // namespace
