// Reports a broken contract and stops the process.
#include "se_sdk2/se_contract.h"

#include <cstdio>
#include <cstdlib>

namespace se {

void ContractFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "contract failed: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace se
