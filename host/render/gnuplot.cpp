// gnuplot found on PATH before the render, run after it with its messages kept.
#include "host/render/gnuplot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/render/render.h"
#include "host/render/cleanup.h"

// Looks for gnuplot on PATH and runs it as a child process on a script, turning each failure it
// detects into a RenderError. RunGnuplot sends the child's standard error to a ScratchFile and
// reads the message for the exception from there. While the child runs its pid is registered with
// the signal cleanup, as each scratch file's path is for as long as the file exists.
extern char** environ;

namespace modhost {

namespace {

const char kMissing[] = "cannot run gnuplot: it is not on PATH (install gnuplot-nox)";

}  // namespace

ScratchFile::ScratchFile(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp creates the file as well as choosing its name, so the name is taken from here on.
    // The descriptor is closed at once because users open the file again by its path.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw RenderError(std::string("cannot create a temporary file: ") + std::strerror(errno));
    close(fd);
    m_path = name.data();
    m_registered = RemoveOnSignal(m_path.c_str());
}

ScratchFile::~ScratchFile() {
    // Removed before it is forgotten: a signal between the two steps still finds the path
    // registered, whereas the other order could leave the file behind.
    std::remove(m_path.c_str());
    if (m_registered) ForgetOnSignal(m_path.c_str());
}

void RequireGnuplot() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry stands for the current folder.
        const std::string program = (folder.empty() ? std::string(".") : folder) + "/gnuplot";
        if (access(program.c_str(), X_OK) == 0) return;
    }
    throw RenderError(kMissing);
}

void RunGnuplot(const std::string& script_path) {
    ScratchFile messages("modhost-gnuplot-log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, messages.Path().c_str(), O_WRONLY | O_TRUNC, 0);
    std::string program = "gnuplot";
    std::vector<char*> argv{program.data(), const_cast<char*>(script_path.c_str()), nullptr};
    // gnuplot gets the signal dispositions a program expects, not the ignored SIGPIPE and
    // SIGXFSZ: a plot cut short by a file-size limit ends gnuplot, which fails the plot.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "gnuplot", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw RenderError(kMissing);
    StopOnSignal(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    StopOnSignal(0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) throw RenderError(kMissing);
    // A file-size limit ends gnuplot by SIGXFSZ in the write that crosses it.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
        throw RenderError("gnuplot could not write the plot: " + std::string(std::strerror(EFBIG)));
    std::ifstream log(messages.Path());
    std::string line, last;
    // gnuplot echoes the offending script line before its complaint; the complaint says more.
    while (std::getline(log, line))
        if (!line.empty()) last = line;
    throw RenderError("gnuplot failed" + (last.empty() ? std::string() : ": " + last));
}

}  // namespace modhost
