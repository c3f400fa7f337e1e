// The framework's contract checks: a broken contract names what broke, the file and the line.
#pragma once

namespace se {
[[noreturn]] void ContractFailed(const char* condition, const char* file, int line);
// A contract the host broke: `format` (printf style) says what the host did, in its terms.
[[noreturn]] void HostBrokeContract(const char* condition, const char* file, int line, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;
}  // namespace se

// Active in every build type: a broken host contract must never run on silently.
#define SE_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::se::ContractFailed(#condition, __FILE__, __LINE__))
// The same for a condition a host can break: the message says what the host did.
#define SE_CHECK_HOST(condition, ...) \
    ((condition) ? static_cast<void>(0) : ::se::HostBrokeContract(#condition, __FILE__, __LINE__, __VA_ARGS__))
