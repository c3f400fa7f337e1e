// The four module libraries in one table, for tests that hold every module to the same rule.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/instance.h"

namespace module_table {

struct ModuleCase {
    std::string name;  // the library file without ".so"
    int32_t out_pin;
    int32_t sample_pins;  // the pins up to the last float pin, which a host must hold
    int32_t described_pins;
    std::vector<std::pair<int32_t, int16_t>> switches;  // enum pins set before the first statuses
};

inline void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

// Each module switched on, with its other pins at their defaults.
inline const std::vector<ModuleCase>& Modules() {
    static const std::vector<ModuleCase> modules = {
        {"mod_osc", 4, 10, 11, {{7, 1}}},
        {"x_mix", 3, 4, 6, {}},
        {"time_to_osc_pitch", 1, 2, 4, {}},
        {"unit_delay", 1, 2, 3, {{2, 1}}},
    };
    return modules;
}

inline std::shared_ptr<modhost::ModuleLibrary> Load(const ModuleCase& c) {
    return modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/" + c.name + ".so");
}

inline std::string CaseName(const testing::TestParamInfo<ModuleCase>& info) { return info.param.name; }

// Every described float input gets a ramp through the block, so that a sample read at the
// wrong index shows.
inline void FillInputs(modhost::Instance& instance) {
    for (const modhost::PinDescription* pin : instance.AudioPins()) {
        if (pin->direction != DR_IN || pin->datatype != DT_FSAMPLE || pin->pin_number >= instance.PinCount()) continue;
        float* buffer = instance.Buffer(pin->pin_number);
        for (int32_t k = 0; k < instance.BlockSize(); ++k)
            buffer[k] = 0.01f * static_cast<float>(pin->pin_number + 1) + 0.001f * static_cast<float>(k);
    }
}

inline void SetSwitches(modhost::Instance& instance, const ModuleCase& c) {
    for (const auto& [pin, value] : c.switches)
        if (pin < instance.PinCount()) instance.SetEnum(pin, value);
}

}  // namespace module_table

namespace module_table {

// The output as bits, so that NaNs compare and a last-bit change shows.
inline std::vector<uint32_t> Bits(const float* samples, int32_t count) {
    std::vector<uint32_t> bits(count);
    std::memcpy(bits.data(), samples, sizeof(float) * count);
    return bits;
}

// Opens the instance as a host does (switches, ramps on every input, then one status per
// input) and runs whole blocks; the output bits of all of them.
inline std::vector<uint32_t> OpenAndRun(modhost::Instance& instance, const ModuleCase& c, int blocks) {
    instance.Open();
    SetSwitches(instance, c);
    FillInputs(instance);
    instance.SendInitialStatus();
    std::vector<uint32_t> out;
    for (int block = 0; block < blocks; ++block) {
        instance.StartBlock();
        instance.Process(instance.BlockSize());
        const std::vector<uint32_t> bits = Bits(instance.Buffer(c.out_pin), instance.BlockSize());
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

}  // namespace module_table
