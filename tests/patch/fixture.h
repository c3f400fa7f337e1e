// Shared pieces of the patch tests: the probe library, real modules, short renders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/library.h"
#include "host/patch/patch.h"
#include "host/render/render.h"

namespace patch_test {

// Probe modes (the probe's "Mode" choices).
enum ProbeMode : int16_t { kClock = 0, kStamp = 1, kCalls = 2, kIdle = 3 };

inline std::shared_ptr<modhost::ModuleLibrary> Probe() {
    static const std::shared_ptr<modhost::ModuleLibrary> library = modhost::ModuleLibrary::Load(PATCH_PROBE_PATH);
    return library;
}

inline std::string RealModulePath(const std::string& name) {
    return std::string(MODHOST_MODULE_DIR) + "/" + name + ".so";
}

inline bool HaveRealModules(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (!std::filesystem::exists(RealModulePath(name))) return false;
    return true;
}

// Adds a probe in the given mode.
inline int AddProbe(modhost::Patch& patch, const std::string& name, ProbeMode mode) {
    const int node = patch.AddModule(name, Probe());
    patch.SetChoice(patch.FindPin(node, "Mode"), mode);
    return node;
}

inline modhost::PinRef Pin(modhost::Patch& patch, const std::string& module, const std::string& pin) {
    return patch.FindPin(patch.FindModule(module), pin);
}

// Opens the patch and renders `length` samples of the recorded pins.
inline modhost::Recording OpenAndRender(modhost::Patch& patch, int64_t length) {
    patch.Open();
    return modhost::Render(patch, length);
}

}  // namespace patch_test
