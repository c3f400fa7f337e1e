// libFuzzer target for the patch reader: any text as a patch file, and a patch that reads
// well opened and rendered for a few blocks. Bad input must end as a PatchError or LoadError.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "host/library.h"
#include "host/patch/patch.h"
#include "host/patch/file.h"
#include "host/patch/values.h"

namespace {

constexpr int64_t kMostSamples = 8192;

// Held for the whole run: a module library that the reader loaded and let go would be
// unloaded, and the fuzzer would then read the coverage counters of a library that is gone.
std::vector<std::shared_ptr<modhost::ModuleLibrary>> g_kept_loaded;

// Every output buffer starts as the fuzz host's unwritten pattern, which only a sample no
// process call wrote can still hold.
void FillOutputs(modhost::Patch& patch) {
    float unwritten;
    std::memcpy(&unwritten, &fuzz::kUnwrittenBits, sizeof unwritten);
    for (int node = 0; node < patch.ModuleCount(); ++node) {
        modhost::Instance& instance = patch.Module(node);
        for (const modhost::PinDescription* pin : instance.AudioPins())
            if (pin->direction == DR_OUT && pin->pin_number < instance.PinCount())
                std::fill_n(instance.Buffer(pin->pin_number), instance.BlockSize(), unwritten);
    }
}

// After a block, the block's samples of every output were written. A module may hold what
// its buffer held (switched off or held from the start) if it sleeps by the end of the
// next block; one still awake then has left its output unwritten. `unwritten` keeps, by
// module, the first such sample found and not yet excused.
void CheckOutputsWritten(modhost::Patch& patch, int32_t count, std::vector<std::string>& unwritten) {
    for (int node = 0; node < patch.ModuleCount(); ++node) {
        modhost::Instance& instance = patch.Module(node);
        if (instance.Sleeping()) {
            unwritten[node].clear();
            continue;
        }
        if (!unwritten[node].empty()) fuzz::Broken(unwritten[node]);
        for (const modhost::PinDescription* pin : instance.AudioPins()) {
            if (pin->direction != DR_OUT || pin->pin_number >= instance.PinCount()) continue;
            const float* samples = instance.Buffer(pin->pin_number);
            const float* found = std::find_if(samples, samples + count, fuzz::Unwritten);
            if (found != samples + count && unwritten[node].empty())
                unwritten[node] = patch.ModuleName(node) + "." + pin->name + " sample " +
                                  std::to_string(found - samples) + " never written";
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* name : {"mod_osc", "x_mix", "time_to_osc_pitch", "unit_delay"})
        g_kept_loaded.push_back(modhost::ModuleLibrary::Load(std::string(FUZZ_MODULE_DIR) + "/" + name + ".so"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    modhost::PatchOverrides overrides;
    overrides.module_dir = FUZZ_MODULE_DIR;
    try {
        modhost::LoadedPatch loaded = modhost::LoadPatchText(text, "fuzz.json", FUZZ_PATCH_DIR, overrides);
        modhost::Patch& patch = *loaded.patch;
        patch.Open();
        FillOutputs(patch);
        std::vector<std::string> unwritten(patch.ModuleCount());
        const int64_t length = std::min(loaded.length, kMostSamples);
        for (int64_t done = 0; done < length;) {
            const int32_t count = static_cast<int32_t>(std::min<int64_t>(patch.BlockSize(), length - done));
            patch.RenderBlock(count);
            CheckOutputsWritten(patch, count, unwritten);
            done += count;
        }
    } catch (const modhost::PatchError&) {
    } catch (const modhost::LoadError&) {
    }
    return 0;
}
