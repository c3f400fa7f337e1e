// The framework's contract check: names the broken condition, the file and the line, then aborts.
#pragma once

namespace se {
[[noreturn]] void ContractFailed(const char* condition, const char* file, int line);
}

// Active in every build type: a broken host contract must never run on silently.
#define SE_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::se::ContractFailed(#condition, __FILE__, __LINE__))
