// Runs a piece of validation work in a child process, so that a crash, an abort or a hang
// inside a module is reported, not suffered.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace modhost::validate {

// Thrown by a check when the module breaks one of its rules; the text says which and where.
class CheckFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by a check that cannot run on this machine (it lacks what the check needs); the
// text says what, and the row is neither a pass nor the module's fault.
class CheckSkipped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the work tells the parent while it runs, one line at a time.
class Reporter {
public:
    explicit Reporter(int fd) : m_fd(fd) {}
    // What runs now; named in the result if the child dies during it.
    void Scenario(const std::string& label) const;
    // Something to hand back, such as the module's name.
    void Note(const std::string& text) const;
    // What one scenario cost, in nanoseconds per sample.
    void Cost(const std::string& scenario, double nanoseconds_per_sample) const;

private:
    void Line(char tag, const std::string& text) const;
    int m_fd;
};

struct Outcome {
    bool passed = false;
    bool skipped = false;      // not run, since the machine lacks what it needs (detail: what)
    bool died = false;         // crashed, hung or exited before it could report
    std::string detail;        // why not, in one line
    std::string scenario;      // the last scenario announced
    std::string note;          // the last note
    std::string crash_place;   // from the child, on a crash: the signal's number, the call, the routine
    std::string child_output;  // the start of what the child wrote to stdout and stderr
    struct Cost {
        std::string scenario;
        double nanoseconds_per_sample;
    };
    std::vector<Cost> costs;   // what the work measured, in the order it reported
};

// How long a child may run before it counts as hanging: a fixed time for the whole child,
// or, without one, time in proportion to each piece of work it starts (ReportWork) at the
// pace a calibration run measured, so that a long check on a slow or busy machine is not
// taken for a hang while a call that never returns still is.
struct TimeLimit {
    double fixed_seconds = 0.0;       // above 0: the whole child gets this long
    double seconds_per_sample = 0.0;  // otherwise: the calibrated pace of one played sample
    // What a piece of work of `samples` played samples may take.
    double Allowance(double samples) const;
};

// In a child: tells the parent that work of `samples` played samples starts now; its time
// allowance starts again with it. Driver::Play reports each run; a check that runs the
// module otherwise reports its steps itself (any other report only shows the child alive,
// for the allowance of a step without samples). Nothing outside a child. Safe from any thread.
void ReportWork(double samples);

struct IsolatedJob {
    std::function<void(const Reporter&)> work;
    TimeLimit limit;
};

// Forks; the child runs `work` and ends. A return is a pass, an exception a failure with
// its text (CheckSkipped: a skip); death by a signal, a nonzero exit or running past its time
// limit is a failure too.
Outcome RunIsolated(const std::function<void(const Reporter&)>& work, double timeout_seconds);
// The same for every job, up to `parallel` children at a time, started in the jobs' order;
// the outcomes in that order too.
std::vector<Outcome> RunIsolatedAll(const std::vector<IsolatedJob>& jobs, size_t parallel);

// The processors this process may run on: the default of children at a time.
size_t AvailableProcessors();

}  // namespace modhost::validate
