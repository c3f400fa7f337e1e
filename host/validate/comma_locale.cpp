// Finding a locale with a decimal comma, or making one in a private directory: a minimal
// machine has only the C locale, and the locale check must not blame its modules for that.
#include "host/validate/comma_locale.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

extern char** environ;

namespace modhost::validate {

namespace {

const char* const kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "es_ES.UTF-8",
                                     "it_IT.UTF-8", "nl_NL.UTF-8", "pt_BR.UTF-8", "ru_RU.UTF-8", "de_DE",
                                     "fr_FR", "de_DE@euro"};

constexpr const char* kLocaledefCommand = "localedef -i de_DE -f UTF-8";
// A localedef still running after this long is taken to hang; it takes about 2 s.
constexpr auto kLocaledefLimit = std::chrono::seconds(120);

// A directory only this user may enter, removed with what it holds at the end of the scope.
class PrivateDirectory {
public:
    PrivateDirectory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/modhost-locale-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
        else m_error = "no private directory could be made as " + pattern + ": " + std::strerror(errno);
    }
    ~PrivateDirectory() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    const std::string& Path() const { return m_path; }  // empty when it could not be made
    const std::string& Error() const { return m_error; }

private:
    std::string m_path;
    std::string m_error;
};

CommaLocale MakeCommaLocale(const Reporter& reporter) {
    const std::string missing = "no locale with a decimal comma is installed on this machine and none could be made: ";
    const std::string remedy = "; the machine lacks it, not the module: Debian's locales package gives localedef "
                               "and the sources it needs";
    reporter.Scenario(std::string("making a locale with a decimal comma: ") + kLocaledefCommand);
    const PrivateDirectory directory;
    if (directory.Path().empty()) return {nullptr, "", missing + directory.Error() + remedy};
    // A sign of life to the parent, so that a slow localedef on a busy machine is not a hang.
    const std::string made = RunLocaledef(directory.Path() + "/" + kMadeCommaLocale, [&] {
        reporter.Scenario(std::string("making a locale with a decimal comma: ") + kLocaledefCommand);
    });
    // The C library reads LOCPATH at each newlocale and keeps the files it has loaded, so
    // the variable and the directory may go as soon as the locale is open.
    const char* before = std::getenv("LOCPATH");
    const std::optional<std::string> previous = before == nullptr ? std::nullopt : std::optional<std::string>(before);
    setenv("LOCPATH", directory.Path().c_str(), 1);
    locale_t locale = OpenCommaLocale(kMadeCommaLocale);
    if (previous) setenv("LOCPATH", previous->c_str(), 1);
    else unsetenv("LOCPATH");
    if (locale != nullptr) return {locale, kMadeCommaLocale, ""};
    return {nullptr, "", missing + (made.empty() ? "localedef made no " + std::string(kMadeCommaLocale) +
                                                       " locale with a decimal comma"
                                                 : made) +
                             remedy};
}

CommaLocale FindOrMakeCommaLocale(const Reporter& reporter) {
    reporter.Scenario("looking for a locale with a decimal comma");
    for (const char* name : kCommaLocales)
        if (locale_t locale = OpenCommaLocale(name)) return {locale, name, ""};
    return MakeCommaLocale(reporter);
}

}  // namespace

const CommaLocale& ProcessCommaLocale(const Reporter& reporter) {
    static const CommaLocale comma = FindOrMakeCommaLocale(reporter);
    return comma;
}

locale_t OpenCommaLocale(const char* name) {
    locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (locale == nullptr) return nullptr;
    if (std::strcmp(nl_langinfo_l(RADIXCHAR, locale), ",") == 0) return locale;
    freelocale(locale);
    return nullptr;
}

std::string RunLocaledef(std::string target, const std::function<void()>& alive) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Not the check's report pipe: a parent waits for its end.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    char program[] = "localedef";
    char input_option[] = "-i";
    char input[] = "de_DE";
    char charmap_option[] = "-f";
    char charmap[] = "UTF-8";
    char* const arguments[] = {program, input_option, input, charmap_option, charmap, target.data(), nullptr};
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::string("localedef could not be run (") + std::strerror(error) + ")";

    const auto started = std::chrono::steady_clock::now();
    auto announced = started;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0 && errno != EINTR) return std::string("localedef could not be waited for (") + std::strerror(errno) + ")";
        const auto now = std::chrono::steady_clock::now();
        if (now - started > kLocaledefLimit) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return "localedef did not finish within 120 s";
        }
        if (now - announced >= std::chrono::seconds(1)) {
            alive();
            announced = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    if (WIFEXITED(status))
        return std::string(kLocaledefCommand) + " ended with exit status " + std::to_string(WEXITSTATUS(status));
    return std::string(kLocaledefCommand) + " was ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace modhost::validate
