// libFuzzer target for the patch reader: any text as a patch file, and a patch that reads
// well opened and rendered for a few blocks. Bad input must end as a PatchError or LoadError.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/library.h"
#include "host/patch/patch.h"
#include "host/patch/file.h"
#include "host/patch/values.h"

namespace {

constexpr int64_t kMostSamples = 8192;

// Held for the whole run: a module library that the reader loaded and let go would be
// unloaded, and the fuzzer would then read the coverage counters of a library that is gone.
std::vector<std::shared_ptr<modhost::ModuleLibrary>> g_kept_loaded;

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
        const int64_t length = std::min(loaded.length, kMostSamples);
        for (int64_t done = 0; done < length;) {
            const int32_t count = static_cast<int32_t>(std::min<int64_t>(patch.BlockSize(), length - done));
            patch.RenderBlock(count);
            done += count;
        }
    } catch (const modhost::PatchError&) {
    } catch (const modhost::LoadError&) {
    }
    return 0;
}
