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
};

// Every check, in the order they run.
const std::vector<CheckInfo>& Checks();
bool IsCheck(const std::string& name);

// Loads the library in a child process and answers its module's name; a library that
// does not load, or whose loading crashes, fails with the reason.
Outcome ProbeLibrary(const std::string& path, double timeout_seconds);

// Runs one check on the library in a child process. Its random choices follow from the seed
// and the check's name only, so the same seed and check replay it exactly.
Outcome RunCheck(const std::string& path, const std::string& check, uint64_t seed, double timeout_seconds);

}  // namespace modhost::validate
