// Loading the probe module and talking to it: the framework tests' shared fixture.
#pragma once

#include <memory>
#include <vector>

#include "host/instance.h"
#include "tests/support/probe_module/probe_protocol.h"

namespace probe {

// The function-local static loads the library on the first call and keeps a reference until the
// program ends, so the tests share one loaded copy.
inline std::shared_ptr<modhost::ModuleLibrary> Library() {
    static std::shared_ptr<modhost::ModuleLibrary> library = modhost::ModuleLibrary::Load(PROBE_MODULE_PATH);
    return library;
}

// Answers come back through ptr, which must stay valid during the dispatch. It works before Open,
// which Describe relies on.
inline void Ask(modhost::Instance& instance, Request request, int32_t index = 0, void* ptr = nullptr) {
    instance.Dispatch(MD_HOST_REQUEST, index, request, ptr);
}

inline void Describe(modhost::Instance& instance, std::vector<PinPlan> layouts) {
    // The vector is gone once this returns, before a later Open uses the descriptions, so the
    // module cannot hold on to the pointer.
    Ask(instance, kDescribePins, static_cast<int32_t>(layouts.size()), layouts.data());
}

inline ModuleReport Report(modhost::Instance& instance) {
    // Zeroed first, so a field the module does not write reads as 0 or null.
    ModuleReport report{};
    Ask(instance, kReportModule, 0, &report);
    return report;
}

inline PinReport Pin(modhost::Instance& instance, int32_t pin) {
    PinReport report{};
    Ask(instance, kReportPin, pin, &report);
    return report;
}

template <class T>
std::vector<T> Items(const Log<T>& log) {
    return std::vector<T>(log.items, log.items + log.count);
}

// Comparing vectors of these structs in EXPECT_EQ needs equality operators in their own namespace.
inline bool operator==(const StatusSeen& a, const StatusSeen& b) { return a.pin == b.pin && a.status == b.status; }
inline bool operator==(const RoutineCall& a, const RoutineCall& b) {
    return a.routine == b.routine && a.buffer_offset == b.buffer_offset && a.sample_count == b.sample_count;
}

// The index argument of every host call of one opcode, in the order made.
inline std::vector<int32_t> IndicesOf(const modhost::Instance& instance, int32_t opcode) {
    std::vector<int32_t> indices;
    for (const modhost::HostCall& call : instance.Calls())
        if (call.opcode == opcode) indices.push_back(call.index);
    return indices;
}

}  // namespace probe
