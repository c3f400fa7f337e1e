// `modhost validate`: the checks a host developer runs on a module library before loading
// it, each in a child process of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/validate/isolation.h"

namespace modhost::validate {

struct CheckInfo {
    const char* name;
    const char* summary;
    int level;  // the lowest level that runs it unasked
};

constexpr int kLowestLevel = 1;
constexpr int kDefaultLevel = 1;
constexpr int kHighestLevel = 3;

// Every check, in the order they run.
const std::vector<CheckInfo>& Checks();
bool IsCheck(const std::string& name);
// The checks whose names match a pattern (`*` any run of characters, `?` one, `[...]` a
// set), in the order they run.
std::vector<std::string> MatchingChecks(const std::string& pattern);

// Loads the library in a child process and answers its module's name; a library that
// does not load, or whose loading crashes, fails with the reason.
Outcome ProbeLibrary(const std::string& path, double timeout_seconds);

// The pace of the library's module under the validating host, in seconds per played
// sample, measured on a plain run in a child process: the time limit of its checks. A
// library whose calibration run fails gets a slow pace, so that its checks report the fault.
TimeLimit CalibratedLimit(const std::string& path);

struct CheckJob {
    std::string path;
    std::string check;
    TimeLimit limit;
};

// Runs each check on its library in a child process of its own, `parallel` at a time, at a
// level from kLowestLevel to kHighestLevel: higher levels run longer and with more seeds.
// A check's random choices follow from the seed, the level and its name only, so the same
// three replay it exactly. A check the machine cannot run (the locale check where no locale
// with a decimal comma is installed nor can be made) is skipped, with the reason. The
// outcomes come in the jobs' order.
std::vector<Outcome> RunChecks(const std::vector<CheckJob>& jobs, uint64_t seed, int level, size_t parallel);

}  // namespace modhost::validate
