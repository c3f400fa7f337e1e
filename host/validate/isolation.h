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

// Forks; the child runs `work` and ends. A return is a pass, an exception a failure with
// its text; death by a signal, a nonzero exit or running past the timeout is a failure too.
Outcome RunIsolated(const std::function<void(const Reporter&)>& work, double timeout_seconds);

}  // namespace modhost::validate
