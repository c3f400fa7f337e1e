// Reports a broken contract and stops the process.
#include "se_sdk2/se_contract.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace se {

void ContractFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "contract failed: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

void HostBrokeContract(const char* condition, const char* file, int line, const char* format, ...) {
    // No allocation: the report must still come out when the heap is what broke.
    char what[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(what, sizeof what, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "contract failed: %s [%s] (%s:%d)\n", what, condition, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace se
