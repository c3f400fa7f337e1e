// A bare host for the fuzzers: one audio-side object driven through the C interface, its
// buffers and clock kept as the interface says, every promise of the module checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "se_sdk2/se_interface.h"

namespace fuzz {

// Stops the run as a finding, naming the promise a module broke.
[[noreturn]] void Broken(const std::string& what);

// What output buffers hold before a module first writes them: a signalling NaN, which no
// arithmetic gives (its results are quiet NaNs) and which inputs never carry, so only a
// sample the module never wrote can hold it.
constexpr uint32_t kUnwrittenBits = 0x7fa5a5a5u;
bool Unwritten(float sample);
// The sample with the unwritten pattern replaced, for values put into inputs.
float Writable(float sample);

struct FuzzPin {
    int32_t direction;
    int32_t datatype;
    void* variable;
    int32_t choices;  // DT_ENUM: entries in its list
};

class FuzzHost {
public:
    // makeModule(0, kind 1); null means no object (the caller gives up).
    FuzzHost(MakeModuleFn make_module);
    ~FuzzHost();  // MD_CLOSE
    FuzzHost(const FuzzHost&) = delete;
    FuzzHost& operator=(const FuzzHost&) = delete;

    bool Made() const { return m_record != nullptr; }
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr, float number = 0.0f);

    // Reads every description as a host does; pins are numbered over the audio-side ones.
    void ReadPins();
    const std::vector<FuzzPin>& Pins() const { return m_pins; }
    // The smallest pin count a host may give: every sample pin (output or input) held.
    int32_t FewestPins() const;

    // Buffers for `pin_count` pins of `block_size` samples, variables bound, outputs filled
    // with the unwritten pattern, then MD_OPEN.
    void Open(int32_t pin_count, int32_t block_size);
    int32_t PinCount() const { return m_pin_count; }
    int32_t BlockSize() const { return m_block_size; }

    void SetClock(int32_t clock);
    void StartBlock() { m_block_start = m_clock; }
    int32_t Offset() const { return SEClockDistance(m_block_start, m_clock); }
    float* Buffer(int32_t pin) { return m_buffers[pin].data(); }

    void SendEvent(int32_t type, int32_t int_value, int16_t short_value, intptr_t ptr_value);
    // Calls the current routine for `count` samples at the clock (or, asleep and honouring
    // it, only moves the clock) and checks that only the call's output samples changed,
    // and, while outputs are owed, that each of them has been written since the open
    // (unless the module sleeps, or asks to within a block, and so holds its buffer).
    void Process(int32_t count, bool honour_sleep);
    bool Sleeping() const { return m_sleeping; }
    // Whether the host has kept its side since the open (the first statuses delivered, no
    // choice outside its list ever written), so that the module owes every output sample
    // it is called for. Open clears it.
    void SetOutputsOwed(bool owed) { m_outputs_owed = owed; }
    // Every enum variable, the host's or the module's own, holds a choice of its list.
    bool ChoicesInLists() const;
    // The host wrote a choice pin: until its status event follows, the module runs on
    // what it was told before and owes nothing.
    void ChoiceWritten(int32_t pin);

private:
    static intptr_t SE_CALL Callback(ModuleHostRecord* record, int32_t opcode, int32_t index, int32_t value,
                                     void* ptr, float number);
    intptr_t Answer(int32_t opcode, int32_t index, int32_t value, void* ptr);

    ModuleHostRecord* m_record = nullptr;
    std::vector<FuzzPin> m_pins;
    std::vector<std::vector<float>> m_buffers;
    std::vector<std::vector<float>> m_before;  // the buffers as they were before a call
    int32_t m_pin_count = 0;
    int32_t m_block_size = 0;
    int32_t m_clock = 0;
    int32_t m_block_start = 0;
    bool m_sleeping = false;
    bool m_in_process = false;
    bool m_outputs_owed = false;
    std::vector<bool> m_changed;  // by pin: a choice written and not yet notified
    int32_t m_unnotified = 0;     // pins marked in m_changed
    std::string m_unwritten;      // the first unwritten output sample not yet excused by sleep
    int32_t m_unwritten_for = 0;  // samples processed since it was found
};

}  // namespace fuzz
