// The validate tests run the locale check: where the machine has no locale with a decimal
// comma, one is made under the build tree and named to the validator by LOCPATH.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>

namespace {

constexpr const char* kLocale = "de_DE.UTF-8";

bool HasCommaLocale() {
    locale_t locale = newlocale(LC_ALL_MASK, kLocale, nullptr);
    if (locale == nullptr) return false;
    const bool comma = std::strcmp(nl_langinfo_l(RADIXCHAR, locale), ",") == 0;
    freelocale(locale);
    return comma;
}

class CommaLocale : public testing::Environment {
public:
    void SetUp() override {
        if (HasCommaLocale()) return;
        const std::string directory = VALIDATE_LOCALE_DIR;
        setenv("LOCPATH", directory.c_str(), 1);
        // Told by its files: the C library keeps what it reads under LOCPATH to the end.
        const std::string numeric = directory + "/" + kLocale + "/LC_NUMERIC";
        if (access(numeric.c_str(), R_OK) == 0) return;
        // Made aside and renamed into place, since the tests run in parallel processes.
        const std::string made = directory + ".making." + std::to_string(getpid());
        const std::string command = "mkdir -p '" + made + "' && localedef -i de_DE -f UTF-8 '" + made + "/" + kLocale +
                                    "' >/dev/null 2>&1; mkdir -p '" + directory + "' && mv -T '" + made + "/" + kLocale +
                                    "' '" + directory + "/" + kLocale + "' 2>/dev/null; rm -rf '" + made + "'";
        const int ignored = std::system(command.c_str());
        (void)ignored;
        ASSERT_EQ(access(numeric.c_str(), R_OK), 0) << "no locale " << kLocale << " could be made in " << directory
                                      << " (localedef and the locales package's sources are needed)";
    }
};

const testing::Environment* const kCommaLocale = testing::AddGlobalTestEnvironment(new CommaLocale);

}  // namespace
