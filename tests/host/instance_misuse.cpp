// Driving an instance wrongly is refused with a LoadError before it reaches the module.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/instance.h"

namespace {

using modhost::Instance;

// One unit_delay instance is taken from unopened through open to closed, and its position in the
// block carries over from step to step, so the order of the calls matters.
TEST(InstanceMisuse, IsRefusedBeforeTheModuleSeesIt) {
    const auto library = modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/unit_delay.so");
    Instance instance(library);
    EXPECT_THROW(instance.SetBlockSize(0), modhost::LoadError);
    EXPECT_THROW(instance.SendStatus(0, PS_STREAMING), modhost::LoadError);  // not open yet
    instance.SetBlockSize(8);
    instance.Open();
    // Nothing has been processed yet, so 9 samples overrun the block of 8 by one. The module
    // describes pins 0 to 2, which makes 3 the first number out of range.
    const std::pair<const char*, std::function<void()>> misuses[] = {
        {"no samples", [&] { instance.Process(0); }},
        {"past the block", [&] { instance.Process(9); }},
        {"enum of a sample pin", [&] { instance.SetEnum(0, 1); }},
        {"pin beyond the last", [&] { instance.SetEnum(3, 1); }},
        {"buffer of no pin", [&] { instance.Buffer(3); }},
        {"status of no pin", [&] { instance.SendStatus(3, PS_STREAMING); }},
        {"status of a negative pin", [&] { instance.SendStatus(-1, PS_STREAMING); }},
        {"buffer of a negative pin", [&] { instance.BindBuffer(-1, nullptr); }},
    };
    for (const auto& [what, misuse] : misuses) {
        SCOPED_TRACE(what);
        EXPECT_THROW(misuse(), modhost::LoadError);
    }
    instance.Process(5);
    EXPECT_THROW(instance.Process(4), modhost::LoadError);  // 5 + 4 samples overrun the block
    // The refusal counts in the right number, a single sample included.
    auto refusal = [&](int32_t count) -> std::string {
        try {
            instance.Process(count);
        } catch (const modhost::LoadError& error) {
            return error.what();
        }
        // Reached only when the call was accepted, so the comparison fails with readable text.
        return "not refused";
    };
    // The refused 4 samples left the offset at 5; these 2 bring it to 7, and 2 more would end at
    // 9.
    instance.Process(2);
    EXPECT_EQ(refusal(2), "process call of 2 samples at offset 7 does not fit a block of 8");
    // Fills the block exactly, 7 + 1 = 8, so without a new block even one sample is refused.
    instance.Process(1);
    EXPECT_EQ(refusal(1), "process call of 1 sample at offset 8 does not fit a block of 8");
    instance.Close();
    EXPECT_THROW(instance.Dispatch(MD_RESET), modhost::LoadError);
}

}  // namespace
