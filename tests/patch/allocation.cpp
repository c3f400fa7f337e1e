// The host stands in for a real-time host: once a patch is open its block loop allocates
// nothing, however its modules report statuses, sleep and wake.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/patch/patch.h"
#include "host/patch/file.h"
#include "tests/support/allocation_counter.h"

namespace {

TEST(PatchAllocation, TheDemoPatchRendersWithoutAllocating) {
    modhost::LoadedPatch loaded = modhost::LoadPatchFile(std::string(PATCHES_DIR) + "/demo.json");
    modhost::Patch& patch = *loaded.patch;
    patch.Open();
    allocation_counter::Scope scope;
    for (int64_t done = 0; done < loaded.length;) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(patch.BlockSize(), loaded.length - done));
        patch.RenderBlock(count);
        done += count;
    }
    EXPECT_EQ(scope.Count(), 0);
}

}  // namespace
