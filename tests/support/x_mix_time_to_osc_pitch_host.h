// Test driver shared by the cross mixer's and the period-to-pitch converter's module tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/instance.h"

namespace module_test {

inline constexpr float kGuard = 12345.0f;  // marks output samples a call must not touch

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line, '\n');) lines.push_back(line);
    return lines;
}

struct ExpectedPin {
    const char* name;
    int32_t direction;
    int32_t datatype;
    std::optional<std::string> default_value;
    std::optional<std::string> extra;
};

// The pins as the host read them, which also shows that the description after the last
// pin was refused.
inline void ExpectPins(const std::vector<modhost::PinDescription>& pins, const std::vector<ExpectedPin>& expected) {
    ASSERT_EQ(pins.size(), expected.size());
    for (size_t i = 0; i < pins.size(); ++i) {
        EXPECT_EQ(pins[i].name, expected[i].name);
        EXPECT_EQ(pins[i].pin_number, static_cast<int32_t>(i)) << pins[i].name;
        EXPECT_EQ(pins[i].direction, expected[i].direction) << pins[i].name;
        EXPECT_EQ(pins[i].datatype, expected[i].datatype) << pins[i].name;
        EXPECT_EQ(pins[i].default_value, expected[i].default_value) << pins[i].name;
        EXPECT_EQ(pins[i].datatype_extra, expected[i].extra) << pins[i].name;
        EXPECT_EQ(pins[i].flags, 0) << pins[i].name;
        EXPECT_NE(pins[i].variable_address, nullptr) << pins[i].name;
    }
}

// One opened instance of a built library, driven a block at a time.
class ModuleHost {
public:
    ModuleHost(const std::string& file, int32_t out_pin, int32_t block)
        : library_(modhost::ModuleLibrary::Load(std::string(MODHOST_MODULE_DIR) + "/" + file)),
          host_(std::make_unique<modhost::Instance>(library_)),
          out_pin_(out_pin),
          block_(block) {
        host_->SetSampleRate(48000.0f);
        host_->SetBlockSize(block);
        host_->Open();
    }

    modhost::Instance& Host() { return *host_; }
    const modhost::ModuleDescription& Description() const { return library_->Description(); }

    // One whole block, the output first filled with guards.
    std::vector<float> RunBlock() {
        host_->StartBlock();
        std::fill_n(host_->Buffer(out_pin_), block_, kGuard);
        host_->Process(block_);
        return Out();
    }

    std::vector<float> Out() { return {host_->Buffer(out_pin_), host_->Buffer(out_pin_) + block_}; }

    // The output status reports since the log was last cleared, as (status, time stamp).
    std::vector<std::pair<int32_t, intptr_t>> OutStatusReports() const {
        std::vector<std::pair<int32_t, intptr_t>> reports;
        for (const modhost::HostCall& call : host_->Calls())
            if (call.opcode == HC_SET_PIN_STATUS && call.index == out_pin_) reports.emplace_back(call.value, call.ptr);
        return reports;
    }

private:
    std::shared_ptr<modhost::ModuleLibrary> library_;
    std::unique_ptr<modhost::Instance> host_;
    int32_t out_pin_;
    int32_t block_;
};

}  // namespace module_test
