// The validate tests run the locale check: where the machine has no locale with a decimal
// comma, one is made under the build tree, once for every test process, and named to the
// validator by LOCPATH, so that no check process has to make its own.
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/validate/comma_locale.h"

namespace {

using modhost::validate::kMadeCommaLocale;

class CommaLocale : public testing::Environment {
public:
    void SetUp() override {
        if (locale_t installed = modhost::validate::OpenCommaLocale(kMadeCommaLocale)) {
            freelocale(installed);
            return;
        }
        const std::filesystem::path directory = VALIDATE_LOCALE_DIR;
        setenv("LOCPATH", directory.c_str(), 1);
        // Told by its files: the C library keeps what it reads under LOCPATH to the end.
        const std::filesystem::path numeric = directory / kMadeCommaLocale / "LC_NUMERIC";
        if (access(numeric.c_str(), R_OK) == 0) return;
        // Made aside and renamed into place, since the tests run in parallel processes: the
        // first rename wins, a later one finds the locale there and fails harmlessly.
        const std::filesystem::path made = directory.string() + ".making." + std::to_string(getpid());
        std::error_code ignored;
        std::filesystem::create_directories(made, ignored);
        std::filesystem::create_directories(directory, ignored);
        const std::string error = modhost::validate::RunLocaledef((made / kMadeCommaLocale).string(), [] {});
        std::filesystem::rename(made / kMadeCommaLocale, directory / kMadeCommaLocale, ignored);
        std::filesystem::remove_all(made, ignored);
        ASSERT_EQ(access(numeric.c_str(), R_OK), 0)
            << "no locale " << kMadeCommaLocale << " could be made in " << directory << ": " << error
            << " (localedef and the locales package's sources are needed)";
    }
};

const testing::Environment* const kCommaLocale = testing::AddGlobalTestEnvironment(new CommaLocale);

}  // namespace
