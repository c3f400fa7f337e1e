// An open wakes the object: a module without inputs that slept in its first run gets no
// event, so only the open can make the host call it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/instance.h"

namespace {

using modhost::Instance;

constexpr int32_t kBlock = 64;

// Runs one block over a sentinel: the output must hold the source's 5 V in every sample.
void ExpectCalledAndWritten(Instance& instance) {
    ASSERT_FALSE(instance.Sleeping());
    float* out = instance.Buffer(0);
    std::fill_n(out, kBlock, 0.123f);
    instance.StartBlock();
    instance.Process(kBlock);
    EXPECT_EQ(std::count(out, out + kBlock, 0.5f), kBlock);
}

TEST(Reopen, WakesAModuleWithoutInputsThatSlept) {
    Instance instance(modhost::ModuleLibrary::Load(std::string(TEST_MODULE_DIR) + "/sleeping_source.so"));
    instance.SetBlockSize(kBlock);
    for (int open = 0; open < 3; ++open) {
        SCOPED_TRACE("open " + std::to_string(open));
        instance.Open();
        ExpectCalledAndWritten(instance);
        EXPECT_TRUE(instance.Sleeping());
    }
}

}  // namespace
