// What the framework tests and the probe module say to each other through MD_HOST_REQUEST.
#pragma once

#include <cstdint>

#include "se_sdk2/se_interface.h"

namespace probe {

constexpr int32_t kMaxDescriptions = 16;
constexpr int32_t kMaxLog = 64;

// One pin the probe describes. The test sets the list before the host reads it.
struct PinPlan {
    int32_t direction;
    int32_t datatype;
    int32_t flags;
    int32_t bind_variable;  // nonzero: the description names one of the module's slots
};

// MD_HOST_REQUEST `value` codes; the request's `index` and `ptr` carry what each says.
enum Request : int32_t {
    kDescribePins = 1,   // ptr: PinPlan[index], the descriptions from now on
    kReportModule = 2,   // ptr: ModuleReport to fill
    kReportPin = 3,      // index: pin number; ptr: PinReport to fill
    kSetRoutine = 4,     // index: a Routine
    kCurrentSample = 5,  // index: pin number; ptr: float that receives CurrentSample()
    kGetPin = 6,         // index: pin number (only asks for it)
    kClearLogs = 7,
};

// The probe's routine table; kRoutineAAdjusted is routine A with a nonzero adjustment word.
enum Routine : int32_t {
    kRoutineNothing = 0,
    kRoutineA = 1,
    kRoutineB = 2,
    kRoutineAAdjusted = 3,
    kRoutineCount = 4,
};

template <class T>
struct Log {
    int32_t count;
    T items[kMaxLog];

    void Add(const T& item) {
        if (count < kMaxLog) items[count++] = item;
    }
};

struct StatusSeen {
    int32_t pin;
    int32_t status;  // m_status as OnPinStatusChange saw it
};

struct DataSeen {
    int32_t time_stamp;
    int32_t value;
    int16_t extra;
};

struct HostRequestSeen {
    int32_t value;
    int32_t index;
    void* ptr;
};

struct RoutineCall {
    int32_t routine;
    int32_t buffer_offset;
    int32_t sample_count;
};

// OnReset logs kResetPlain; OnResetWithIndex logs its index.
constexpr int32_t kResetPlain = -1;

struct ModuleReport {
    float sample_rate;
    int32_t block_size;
    int32_t has_pins;
    int32_t live_modules;  // audio-side objects of this library alive now
    int32_t live_guis;     // GUI-side objects of this library alive now
    const void* self;      // the SEModule_base the record's object word must name
    const ProcessRoutineRef* routine;
    void* slots[kMaxDescriptions];  // the variable of each description that binds one
    Log<int32_t> descriptions_read;  // every index GetPinProperties was asked for
    Log<StatusSeen> statuses;
    Log<DataSeen> data;
    Log<int32_t> resets;
    Log<HostRequestSeen> host_requests;  // requests other than the probe's own
    Log<RoutineCall> routine_calls;
};

struct PinReport {
    void* variable;
    const void* own_value;  // address of the pin's own storage
    uint64_t own_value_bits;
    const void* module;
    int32_t index;
    int32_t status;
    int32_t datatype;
};

}  // namespace probe
