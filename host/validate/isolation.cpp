// The child process of one check: pipes for its reports and its output, a deadline, its end.
#include "host/validate/isolation.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>

#include "host/validate/crash_report.h"

namespace modhost::validate {

namespace {

// Bytes of the child's stdout and stderr kept for the outcome. Anything later is still read from
// the pipe but dropped, so a talkative child does not block on a full pipe.
constexpr size_t kKeptOutput = 16384;
// A step's allowance: this many times what the calibration run took for as many samples,
// and this much more for loading, making objects and a busy machine's stalls.
constexpr double kPaceFactor = 100.0;
constexpr double kBaseAllowanceSeconds = 10.0;

// The child's report pipe, for ReportWork; -1 in the parent.
std::atomic<int> g_work_fd{-1};

// A pipe may take only part of the text, so the loop goes on from where the last write stopped. An
// interrupted write is tried again; any other error drops the rest silently, and the parent then
// judges by the lines it did get.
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
    // Set after the fork, so only the child's copy changes and ReportWork stays a no-op in the
    // parent.
    g_work_fd.store(report_fd, std::memory_order_relaxed);
    const Reporter reporter(report_fd);
    ReportCrashes(report_fd);
    // The end line is the child's verdict. It goes out once the work is over, so a child that dies
    // midway leaves no P, F or K line, and Finish takes that absence as a death.
    std::string end = "P\n";
    try {
        work(reporter);
    } catch (const CheckSkipped& reason) {
        // CheckSkipped is itself a std::exception, so its handler has to stand first; otherwise a
        // skip would be reported as a failure.
        end = "K " + std::string(reason.what()) + "\n";
    } catch (const std::exception& error) {
        end = "F " + std::string(error.what()) + "\n";
    }
    // The parent splits reports at newlines, so those inside the text become spaces and only the
    // last one stays: "F a\nb\n" is sent as "F a b\n". For "P\n" the loop does not run.
    for (size_t k = 2; k + 1 < end.size(); ++k)
        if (end[k] == '\n') end[k] = ' ';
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
    // When the summary is the only telling line, it is given once rather than twice.
    if (summary.empty() || summary == first) return shortened(first);
    return shortened(first) + " / " + shortened(summary);
}

std::string SignalName(int signal) {
    // sigabbrev_np gives the name without its prefix, "SEGV" for SIGSEGV, and null for a number it
    // does not know.
    const char* abbreviation = sigabbrev_np(signal);
    if (abbreviation == nullptr) return "signal " + std::to_string(signal);
    return std::string("SIG") + abbreviation + " (" + strsignal(signal) + ")";
}

// Turns the tagged lines into the outcome. A later S, N or X line replaces an earlier one, while C
// lines add up in order. `ended` becomes true only on a verdict line; W lines, which matter only
// to the deadline, fall through to the default.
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
                // strtod stops at the first space, so "12.5 long run" gives the cost 12.5 and the
                // scenario "long run", which may itself contain spaces.
                outcome.costs.push_back({text.substr(space + 1), std::strtod(text.c_str(), nullptr)});
                break;
            }
            case 'X': outcome.crash_place = text; break;
            case 'P': outcome.passed = true; ended = true; break;
            case 'F': outcome.detail = text; ended = true; break;
            case 'K': outcome.skipped = true; outcome.detail = text; ended = true; break;
            default: break;
        }
    }
}

}  // namespace

void Reporter::Line(char tag, const std::string& text) const {
    std::string line = std::string(1, tag) + " " + text + "\n";
    // Without this, a label with a newline in it would reach the parent as two reports, and the
    // second half's first letter would be taken for a tag, perhaps a verdict.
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

// A fixed time wins and ignores `samples`. Otherwise 48000 samples at 100 ns each take 0.0048 s,
// times 100 is 0.48 s, plus 10 makes 10.48 s.
double TimeLimit::Allowance(double samples) const {
    if (fixed_seconds > 0.0) return fixed_seconds;
    return kBaseAllowanceSeconds + kPaceFactor * samples * seconds_per_sample;
}

void ReportWork(double samples) {
    const int fd = g_work_fd.load(std::memory_order_relaxed);
    if (fd < 0) return;
    char line[48];
    const int length = std::snprintf(line, sizeof line, "W %.0f\n", samples);
    // One short write: the pipe keeps it whole beside other threads' lines.
    if (length > 0) WriteAll(fd, std::string(line, static_cast<size_t>(length)));
}

namespace {

// One child process and what the parent has read from it so far.
class IsolatedChild {
public:
    IsolatedChild(const IsolatedJob& job, const std::vector<int>& others_fds) : m_limit(job.limit) {
        int report_pipe[2];
        int output_pipe[2];
        if (pipe(report_pipe) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
        if (pipe(output_pipe) != 0) {
            close(report_pipe[0]);
            close(report_pipe[1]);
            throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
        }
        m_pid = fork();
        if (m_pid < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
        if (m_pid == 0) {
            for (int fd : others_fds) close(fd);
            close(report_pipe[0]);
            close(output_pipe[0]);
            // RunChild ends the process, so the child does not go on into the parent's code below.
            RunChild(job.work, report_pipe[1], output_pipe[1]);
        }
        // The parent gives up the write ends at once. While it held them, read would not see the
        // end of the pipes after the child's exit, and children forked later would inherit them
        // too.
        close(report_pipe[1]);
        close(output_pipe[1]);
        m_fds[0] = report_pipe[0];
        m_fds[1] = output_pipe[0];
        m_started = std::chrono::steady_clock::now();
        // Until the first report arrives, the child has the fixed time or the allowance of a step
        // without samples.
        m_allowed = m_limit.Allowance(0.0);
        m_deadline = m_started + Seconds(m_allowed);
    }

    const int* Fds() const { return m_fds; }
    // True until both pipes have ended or Expire has closed them; RunIsolatedAll calls Finish only
    // after that.
    bool Reading() const { return m_fds[0] >= 0 || m_fds[1] >= 0; }
    std::chrono::steady_clock::time_point Deadline() const { return m_deadline; }

    void Read(int fd) {
        char chunk[4096];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) return;
        // The slot, not just the number, is needed: it is set to -1 at the end of the pipe, which
        // takes it out of the next poll.
        int& own = fd == m_fds[0] ? m_fds[0] : m_fds[1];
        if (got <= 0) {
            close(own);
            own = -1;
            return;
        }
        if (&own == &m_fds[0]) {
            m_reports.append(chunk, static_cast<size_t>(got));
            FollowWork();
        } else if (m_output.size() < kKeptOutput) {
            // The size is tested before appending, so the last chunk can overshoot by up to 4095
            // bytes; Finish cuts that off.
            m_output.append(chunk, static_cast<size_t>(got));
        }
    }

    // Past its deadline: the child is killed and counts as hanging.
    void Expire() {
        m_timed_out = true;
        kill(m_pid, SIGKILL);
        // Closing both ends makes Reading false, so the same pass of RunIsolatedAll goes straight
        // on to Finish.
        for (int& fd : m_fds)
            if (fd >= 0) {
                close(fd);
                fd = -1;
            }
    }

    Outcome Finish() {
        int status = 0;
        // Waits for the child's exit status and reaps it; a signal to the parent only restarts the
        // wait.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        Outcome outcome;
        bool ended = false;
        ReadReports(m_reports, outcome, ended);
        if (m_output.size() > kKeptOutput) m_output.resize(kKeptOutput);
        outcome.child_output = m_output;
        const bool clean_exit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // A failure or skip reported in good order is not a death. A pass counts only with a
        // verdict line and exit status 0, so work that calls exit(0) itself is still a death.
        outcome.died = m_timed_out || !ended || !clean_exit;
        if (m_timed_out) {
            outcome.passed = false;
            std::ostringstream text;
            // The precision switches to 9 for the sample count because at 3 digits 48000 would
            // print as 4.8e+04.
            if (m_limit.fixed_seconds > 0.0)
                text << "no answer within " << m_limit.fixed_seconds << " s (hangs)";
            else
                text << "no answer within " << std::setprecision(3) << m_allowed << " s of its last step ("
                     << std::setprecision(9) << m_last_work << " samples at a calibrated " << std::setprecision(3)
                     << m_limit.seconds_per_sample * 1e9 << " ns each: " << kBaseAllowanceSeconds << " s and "
                     << kPaceFactor << " times as long) (hangs)";
            outcome.detail = text.str();
        } else if (!ended || !clean_exit) {
            outcome.passed = false;
            // The child's own report names the signal even when a sanitizer ended it by exit.
            std::string what;
            if (!outcome.crash_place.empty()) {
                const size_t place = outcome.crash_place.find(' ');
                // The crash report starts with the signal's number, where atoi stops. "11 process"
                // becomes "crashed: SIGSEGV (Segmentation fault) process" on Linux, as the
                // substring keeps its leading space.
                what = "crashed: " + SignalName(std::atoi(outcome.crash_place.c_str())) +
                       (place == std::string::npos ? "" : outcome.crash_place.substr(place));
            } else {
                what = WIFSIGNALED(status) ? "crashed: " + SignalName(WTERMSIG(status))
                                           : "the check process ended with exit status " +
                                                 std::to_string(WEXITSTATUS(status));
            }
            const std::string telling = TellingLine(m_output);
            outcome.detail = telling.empty() ? what : what + ": " + telling;
        }
        return outcome;
    }

private:
    static std::chrono::steady_clock::duration Seconds(double seconds) {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }

    // Each piece of work the child starts gets its own allowance from now on; any other
    // report shows it alive, and gets at least the allowance of a step without samples.
    void FollowWork() {
        // A fixed time covers the whole child, so no report may move its deadline.
        if (m_limit.fixed_seconds > 0.0) return;
        size_t end;
        // Only whole lines are followed. A line cut off by the end of a chunk stays at m_followed
        // until a later read completes it.
        while ((end = m_reports.find('\n', m_followed)) != std::string::npos) {
            const auto now = std::chrono::steady_clock::now();
            if (m_reports.compare(m_followed, 2, "W ") == 0) {
                m_last_work = std::strtod(m_reports.c_str() + m_followed + 2, nullptr);
                m_allowed = m_limit.Allowance(m_last_work);
                m_deadline = now + Seconds(m_allowed);
            } else if (now + Seconds(m_limit.Allowance(0.0)) > m_deadline) {
                m_last_work = 0.0;
                m_allowed = m_limit.Allowance(0.0);
                m_deadline = now + Seconds(m_allowed);
            }
            m_followed = end + 1;
        }
    }

    TimeLimit m_limit;
    pid_t m_pid = -1;
    int m_fds[2] = {-1, -1};  // reports, output
    std::string m_reports;
    std::string m_output;
    size_t m_followed = 0;  // the reports read for work so far
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_deadline;
    double m_allowed = 0.0;
    double m_last_work = 0.0;
    bool m_timed_out = false;
};

}  // namespace

std::vector<Outcome> RunIsolatedAll(const std::vector<IsolatedJob>& jobs, size_t parallel) {
    // With 0, no child would start and the loop below would not end.
    parallel = std::max<size_t>(parallel, 1);
    std::vector<Outcome> outcomes(jobs.size());
    std::vector<std::pair<size_t, std::unique_ptr<IsolatedChild>>> running;
    size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && running.size() < parallel) {
            // A new child closes the pipes of those running, which belong to the parent.
            std::vector<int> others;
            for (const auto& [index, child] : running)
                for (int k = 0; k < 2; ++k)
                    if (child->Fds()[k] >= 0) others.push_back(child->Fds()[k]);
            // The job's index travels with its child, since children finish in any order but
            // outcomes keep the jobs' order.
            running.emplace_back(next, std::make_unique<IsolatedChild>(jobs[next], others));
            ++next;
        }
        std::vector<pollfd> fds;
        std::vector<IsolatedChild*> owners;
        auto soonest = std::chrono::steady_clock::time_point::max();
        for (const auto& [index, child] : running) {
            for (int k = 0; k < 2; ++k) {
                if (child->Fds()[k] < 0) continue;
                fds.push_back({child->Fds()[k], POLLIN, 0});
                owners.push_back(child.get());
            }
            soonest = std::min(soonest, child->Deadline());
        }
        const auto now = std::chrono::steady_clock::now();
        // The cast drops the fraction, so 1 ms is added to wake after the deadline, not just
        // before it: 2.7 ms left gives a wait of 3. A deadline already past is clamped to 0.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - now).count() + 1;
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(wait, 0, 1000)));
        if (ready < 0 && errno != EINTR) throw std::runtime_error("poll: " + std::string(std::strerror(errno)));
        // `owners` runs parallel to `fds`. Any event counts, since a closed pipe may show as
        // POLLHUP without POLLIN, and Read must then see its end.
        for (size_t k = 0; ready > 0 && k < fds.size(); ++k)
            if (fds[k].revents != 0) owners[k]->Read(fds[k].fd);
        // Taken after the reads, which may have moved a deadline, so that a report just received
        // still counts in the child's favour.
        const auto after = std::chrono::steady_clock::now();
        for (auto entry = running.begin(); entry != running.end();) {
            IsolatedChild& child = *entry->second;
            if (child.Reading() && after >= child.Deadline()) child.Expire();
            if (child.Reading()) {
                ++entry;
                continue;
            }
            outcomes[entry->first] = child.Finish();
            entry = running.erase(entry);
        }
    }
    return outcomes;
}

size_t AvailableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the processors this process is allowed, which can be fewer
    // than the machine has. If it cannot be read, the online count serves, and 1 as a last resort.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<size_t>(CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<size_t>(online) : 1;
}

Outcome RunIsolated(const std::function<void(const Reporter&)>& work, double timeout_seconds) {
    TimeLimit limit;
    // A timeout of 0 or less is no fixed time: with no calibrated pace either, each step then gets
    // the base allowance of 10 s.
    limit.fixed_seconds = timeout_seconds;
    return RunIsolatedAll({{work, limit}}, 1).front();
}

}  // namespace modhost::validate
