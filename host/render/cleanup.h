// Temporary files that a signal ending the render removes before the process ends (exit 128 + the signal).
#pragma once

#include <sys/types.h>

namespace modhost {

// Handlers for the signals that would end the process (SIGHUP, SIGINT, SIGQUIT, SIGTERM,
// SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2) that remove the registered files, stop the registered
// helper process and end the process with 128 + the signal's number. SIGPIPE and SIGXFSZ
// are ignored, so that the write they stand for fails as an error instead.
void InstallSignalCleanup();

// Registers a file for removal on a signal; `path` must stay valid until it is forgotten.
// Returns false when every slot is taken (the file is then only removed the usual way).
bool RemoveOnSignal(const char* path);
void ForgetOnSignal(const char* path);

// A child process (gnuplot) that a signal stops too; 0 for none.
void StopOnSignal(pid_t child);

// Called with a failed write's descriptor and errno: when it is stdout and its reader has
// gone (EPIPE), the process ends as a filter in a pipeline does, quietly by SIGPIPE, after
// removing the registered files and stopping the helper process. Returns otherwise.
void EndIfStdoutClosed(int fd, int error);

}  // namespace modhost
