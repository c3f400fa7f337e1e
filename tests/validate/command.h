// Running `modhost validate` from tests: its exit code and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace validate_test {

struct Result {
    int exit_code = -1;
    std::string out;  // stdout, then stderr
};

// Runs the command line through the shell: `modhost` stands for the built binary; with
// `environment`, env's arguments (such as "-u LOCPATH") run it.
inline Result RunModhost(const std::string& arguments, const std::string& environment = "") {
    const std::string command = (environment.empty() ? "" : "env " + environment + " ") + std::string(MODHOST_BINARY) +
                                " " + arguments + " 2>&1";
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) result.out.append(chunk, got);
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string Probe(const std::string& name) { return std::string(VALIDATE_PROBE_DIR) + "/" + name + ".so"; }

}  // namespace validate_test
