// The signal handlers touch only lock-free atomics and call only async-signal-safe functions.
#include "host/render/cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace modhost {

namespace {

// Outputs, the plot's scratch files and gnuplot's log: a handful at a time.
constexpr int kSlots = 32;
std::atomic<const char*> g_files[kSlots];
std::atomic<pid_t> g_child{0};

// Every signal a render can meet whose default action ends the process: a closed terminal,
// an interrupt or quit key, kill's default, a CPU-time limit, an alarm and the user signals.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2};

void RemoveAndStop() {
    const pid_t child = g_child.load();
    if (child > 0) kill(child, SIGTERM);
    for (std::atomic<const char*>& slot : g_files) {
        const char* path = slot.load();
        if (path != nullptr) unlink(path);
    }
}

void RemoveAndExit(int signal_number) {
    RemoveAndStop();
    _exit(128 + signal_number);
}

}  // namespace

void InstallSignalCleanup() {
    struct sigaction action {};
    action.sa_handler = RemoveAndExit;
    sigemptyset(&action.sa_mask);
    // One handler at a time: a second signal waits instead of racing the first.
    for (int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
    for (int signal_number : kEndingSignals) sigaction(signal_number, &action, nullptr);
    // A reader that goes away fails its output with EPIPE, and a file-size limit fails the
    // write that crosses it with EFBIG: the render reports that output as not written,
    // removes its temporary file and still writes the others.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool RemoveOnSignal(const char* path) {
    for (std::atomic<const char*>& slot : g_files) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, path)) return true;
    }
    return false;
}

void ForgetOnSignal(const char* path) {
    for (std::atomic<const char*>& slot : g_files) {
        const char* expected = path;
        if (slot.compare_exchange_strong(expected, nullptr)) return;
    }
}

void StopOnSignal(pid_t child) { g_child.store(child); }

void EndIfStdoutClosed(int fd, int error) {
    if (fd != STDOUT_FILENO || error != EPIPE) return;
    RemoveAndStop();
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
    raise(SIGPIPE);
    _exit(128 + SIGPIPE);  // only reached if SIGPIPE could not end the process
}

}  // namespace modhost
