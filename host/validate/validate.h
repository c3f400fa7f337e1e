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

// Runs one check on the library in a child process, at a level from kLowestLevel to
// kHighestLevel: higher levels run longer and with more seeds. Its random choices follow
// from the seed, the level and the check's name only, so the same three replay it exactly.
Outcome RunCheck(const std::string& path, const std::string& check, uint64_t seed, int level,
                 double timeout_seconds);

}  // namespace modhost::validate
