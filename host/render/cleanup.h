// Temporary files that SIGINT and SIGTERM remove before the process ends (exit 130 or 143).
#pragma once

#include <sys/types.h>

namespace modhost {

// Handlers for SIGINT and SIGTERM that remove the registered files, stop the registered
// helper process and end the process with 128 + the signal's number. SIGPIPE is ignored.
void InstallSignalCleanup();

// Registers a file for removal on a signal; `path` must stay valid until it is forgotten.
// Returns false when every slot is taken (the file is then only removed the usual way).
bool RemoveOnSignal(const char* path);
void ForgetOnSignal(const char* path);

// A child process (gnuplot) that a signal stops too; 0 for none.
void StopOnSignal(pid_t child);

}  // namespace modhost
