// The child process of one check: pipes for its reports and its output, a deadline, its end.
#include "host/validate/isolation.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <sstream>

#include "host/validate/crash_report.h"

namespace modhost::validate {

namespace {

constexpr size_t kKeptOutput = 16384;

void WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

[[noreturn]] void RunChild(const std::function<void(const Reporter&)>& work, int report_fd, int output_fd) {
    dup2(output_fd, STDOUT_FILENO);
    dup2(output_fd, STDERR_FILENO);
    close(output_fd);
    const Reporter reporter(report_fd);
    ReportCrashes(report_fd);
    std::string end = "P\n";
    try {
        work(reporter);
    } catch (const std::exception& error) {
        end = "F " + std::string(error.what()) + "\n";
        for (size_t k = 2; k + 1 < end.size(); ++k)
            if (end[k] == '\n') end[k] = ' ';
    }
    WriteAll(report_fd, end);
    // No exit handlers: they belong to the parent, whose state the child only copied.
    _exit(0);
}

// The first line the child wrote says what it saw (a contract check, a guard page, a
// sanitizer's error); a sanitizer's summary line adds where.
std::string TellingLine(const std::string& output) {
    std::istringstream lines(output);
    std::string first;
    std::string summary;
    for (std::string line; std::getline(lines, line);) {
        if (first.empty() && line.find_first_not_of(" \t") != std::string::npos) first = line;
        if (line.rfind("SUMMARY:", 0) == 0) summary = line;
    }
    auto shortened = [](const std::string& text) { return text.size() > 300 ? text.substr(0, 300) + "..." : text; };
    if (summary.empty() || summary == first) return shortened(first);
    return shortened(first) + " / " + shortened(summary);
}

std::string SignalName(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    if (abbreviation == nullptr) return "signal " + std::to_string(signal);
    return std::string("SIG") + abbreviation + " (" + strsignal(signal) + ")";
}

void ReadReports(const std::string& reports, Outcome& outcome, bool& ended) {
    std::istringstream lines(reports);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        const std::string text = line.size() > 2 ? line.substr(2) : std::string();
        switch (line[0]) {
            case 'S': outcome.scenario = text; break;
            case 'N': outcome.note = text; break;
            case 'C': {
                const size_t space = text.find(' ');
                if (space == std::string::npos) break;
                outcome.costs.push_back({text.substr(space + 1), std::strtod(text.c_str(), nullptr)});
                break;
            }
            case 'W': outcome.crash_place = text; break;
            case 'P': outcome.passed = true; ended = true; break;
            case 'F': outcome.detail = text; ended = true; break;
            default: break;
        }
    }
}

}  // namespace

void Reporter::Line(char tag, const std::string& text) const {
    std::string line = std::string(1, tag) + " " + text + "\n";
    for (size_t k = 2; k + 1 < line.size(); ++k)
        if (line[k] == '\n') line[k] = ' ';
    WriteAll(m_fd, line);
}

void Reporter::Scenario(const std::string& label) const { Line('S', label); }
void Reporter::Note(const std::string& text) const { Line('N', text); }
void Reporter::Cost(const std::string& scenario, double nanoseconds_per_sample) const {
    std::ostringstream text;
    text << nanoseconds_per_sample << " " << scenario;
    Line('C', text.str());
}

Outcome RunIsolated(const std::function<void(const Reporter&)>& work, double timeout_seconds) {
    int report_pipe[2];
    int output_pipe[2];
    if (pipe(report_pipe) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    if (pipe(output_pipe) != 0) {
        close(report_pipe[0]);
        close(report_pipe[1]);
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (child == 0) {
        close(report_pipe[0]);
        close(output_pipe[0]);
        RunChild(work, report_pipe[1], output_pipe[1]);
    }
    close(report_pipe[1]);
    close(output_pipe[1]);

    std::string reports;
    std::string output;
    bool timed_out = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    pollfd fds[2] = {{report_pipe[0], POLLIN, 0}, {output_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            kill(child, SIGKILL);
            break;
        }
        const int ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        for (pollfd& entry : fds) {
            if (entry.fd < 0 || entry.revents == 0) continue;
            char chunk[4096];
            const ssize_t got = read(entry.fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                close(entry.fd);
                entry.fd = -1;
                --open_fds;
                continue;
            }
            std::string& into = entry.fd == report_pipe[0] ? reports : output;
            if (&into == &reports || output.size() < kKeptOutput) into.append(chunk, static_cast<size_t>(got));
        }
    }
    for (pollfd& entry : fds)
        if (entry.fd >= 0) close(entry.fd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    Outcome outcome;
    bool ended = false;
    ReadReports(reports, outcome, ended);
    if (output.size() > kKeptOutput) output.resize(kKeptOutput);
    outcome.child_output = output;
    const bool clean_exit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.died = timed_out || !ended || !clean_exit;
    if (timed_out) {
        outcome.passed = false;
        std::ostringstream text;
        text << "no answer within " << timeout_seconds << " s (hangs)";
        outcome.detail = text.str();
    } else if (!ended || !clean_exit) {
        outcome.passed = false;
        // The child's own report names the signal even when a sanitizer ended it by exit.
        std::string what;
        if (!outcome.crash_place.empty()) {
            const size_t place = outcome.crash_place.find(' ');
            what = "crashed: " + SignalName(std::atoi(outcome.crash_place.c_str())) +
                   (place == std::string::npos ? "" : outcome.crash_place.substr(place));
        } else {
            what = WIFSIGNALED(status) ? "crashed: " + SignalName(WTERMSIG(status))
                                       : "the check process ended with exit status " + std::to_string(WEXITSTATUS(status));
        }
        const std::string telling = TellingLine(output);
        outcome.detail = telling.empty() ? what : what + ": " + telling;
    }
    return outcome;
}

}  // namespace modhost::validate
