// The outputs take each block without allocating: a sound file, a CSV file and a plot with
// its spectrogram, fed the demo patch's blocks once everything is open.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/patch/file.h"
#include "host/render/outputs.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/render_command.h"

namespace {

// Loads the demo patch, opens its outputs and then the patch itself, and renders it block by block
// to its full length, handing the recorded channels of each block to every sink. Counting starts
// only after this setup, so loading and opening may allocate; inside the loop the patch's own
// rendering is counted along with the sinks.
TEST(RenderAllocation, OutputsTakeEveryBlockWithoutAllocating) {
    render_test::TempDir dir;
    const std::string patch_path = std::string(PATCHES_DIR) + "/demo.json";
    modhost::LoadedPatch loaded = modhost::LoadPatchFile(patch_path);
    modhost::Patch& patch = *loaded.patch;
    const modhost::RenderSubject subject{patch_path, loaded.comment, loaded.change_times,
                                         modhost::DescribeChannels(patch), patch.SampleRate(), patch.BlockSize(),
                                         loaded.length};
    const modhost::OutputRequest request{(dir.Path() / "out.wav").string(), (dir.Path() / "out.png").string(),
                                         (dir.Path() / "out.csv").string(), 0, true, 0, loaded.length, "", false};
    modhost::RenderOutputs outputs(request, subject);
    loaded.Open();
    // Sized before counting starts, so the loop only overwrites pointers.
    std::vector<const float*> channels(static_cast<size_t>(patch.RecordCount()));

    allocation_counter::Scope scope;
    for (int64_t done = 0; done < loaded.length;) {
        // The last block is cut to what is left: 100 samples in blocks of 64 would give 64, then
        // 36.
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(patch.BlockSize(), loaded.length - done));
        patch.RenderBlock(count);
        for (size_t c = 0; c < channels.size(); ++c) channels[c] = patch.Recorded(static_cast<int>(c));
        for (modhost::RenderSink* sink : outputs.Sinks()) sink->Write(channels, count);
        done += count;
    }
    // Read while the outputs are still open, so closing them is not counted.
    EXPECT_EQ(scope.Count(), 0);
}

}  // namespace
