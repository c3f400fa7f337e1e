// Base of every audio-side module object: the host record, dispatch, pins, events, routines.
#pragma once

#include <cstdint>

#include "se_sdk2/SEPin.h"
#include "se_sdk2/fp_state.h"
#include "se_sdk2/se_interface.h"

class SEModule_base {
public:
    SEModule_base(HostCallback callback, void* host_value);
    virtual ~SEModule_base();
    SEModule_base(const SEModule_base&) = delete;
    SEModule_base& operator=(const SEModule_base&) = delete;

    // Called by a pin whose status the host changed; `pin->m_status` holds the new status.
    virtual void OnPinStatusChange(SEPin* pin);
    // Serves one host event; its time stamp must equal the current sample clock.
    virtual void HandleEvent(HostEvent* e);
    // Answers one dispatcher opcode (MD_).
    virtual intptr_t Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float number);
    // MD_OPEN: creates the pins. Overrides call this first.
    virtual void Open();
    // MD_CLOSE, just before the object destroys itself.
    virtual void Close();
    virtual void SetSampleRate(float rate);
    virtual void SetBlockSize(int32_t size);
    virtual float SampleRate();
    virtual int32_t BlockSize();
    // Describes pin `index` into a record; false past the last pin (and for negative ones).
    virtual bool GetPinProperties(int32_t index, SEPinProperties* properties);
    virtual void OnReset();
    virtual void OnResetWithIndex(int32_t index);
    virtual void OnDataEvent(int32_t time_stamp, int32_t value, int16_t extra);
    virtual void OnHostRequest(int32_t value, int32_t index, void* ptr);

    // Calls the host with this object's record; 0 when there is no host callback.
    intptr_t CallHost(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                      float number = 0.0f);
    int32_t SampleClock();
    // The pin object of that number; a number outside the host's pin count is a contract failure.
    SEPin* GetPin(int32_t index);
    // Installs a routine; the host hears of it only when it differs from the current one.
    void SetProcessRoutine(const ProcessRoutineRef& routine);
    // Clears the record, then asks GetPinProperties.
    bool ReadPinProperties(int32_t index, SEPinProperties* properties);

    ModuleHostRecord* Record() { return &m_record; }
    const ProcessRoutineRef& CurrentProcessRoutine() const { return m_process_routine; }

protected:
    // The described pins up to the last float pin, which a host must hold.
    int32_t SamplePins();

    HostCallback m_host_callback;
    ModuleHostRecord m_record;
    float m_host_sample_rate;
    int32_t m_host_block_size;
    SEPin* m_pins;
    int32_t m_pin_count;  // pin objects in m_pins
    ProcessRoutineRef m_process_routine;
};

namespace se {

// Runs a routine as the host would: its plain entry with the object.
inline void CallProcessRoutine(SEModule_base* module, const ProcessRoutineRef& routine,
                               int32_t buffer_offset, int32_t sample_count) {
    routine.entry(module, buffer_offset, sample_count);
}

inline bool SameRoutine(const ProcessRoutineRef& a, const ProcessRoutineRef& b) {
    return a.entry == b.entry && a.adjust_1 == b.adjust_1 && a.adjust_2 == b.adjust_2;
}

template <auto Routine>
struct ProcessRoutineBinding;

// The plain entry of a member routine: the host passes the record's object word, which is
// the SEModule_base subobject's address. The routine runs in the module's floating-point
// state.
template <class M, void (M::*Routine)(int32_t, int32_t)>
struct ProcessRoutineBinding<Routine> {
    static void SE_CALL Entry(void* object, int32_t buffer_offset, int32_t sample_count) {
        const SseState state;
        M* module = static_cast<M*>(static_cast<SEModule_base*>(object));
        (module->*Routine)(buffer_offset, sample_count);
    }
};

// The plain entry of a member routine that sets its floating-point states itself: it gets
// the host's state as the entry found it and must hand exactly that back before it returns
// (se::HostSseState). For routines whose every computation runs under a switch of their
// own, which then goes straight from the host's state and back.
template <class M, void (M::*Routine)(int32_t, int32_t, const HostSseState&)>
struct ProcessRoutineBinding<Routine> {
    static void SE_CALL Entry(void* object, int32_t buffer_offset, int32_t sample_count) {
        const HostSseState host;
        M* module = static_cast<M*>(static_cast<SEModule_base*>(object));
        (module->*Routine)(buffer_offset, sample_count, host);
    }
};

// A routine reference for a member routine `void M::R(int32_t offset, int32_t count)` (or
// one that also takes the host's state, above), usable in constant tables:
// MakeProcessRoutine<&Module::RenderBlock>().
template <auto Routine>
constexpr ProcessRoutineRef MakeProcessRoutine() {
    return ProcessRoutineRef{&ProcessRoutineBinding<Routine>::Entry, 0, 0};
}

// The routine every object starts with: returns at once and writes nothing.
ProcessRoutineRef ProcessNothing();

}  // namespace se
