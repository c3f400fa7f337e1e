// The fuzzers' bare host: buffers, clock, events and checked process calls for one object.
#include "fuzz/fuzz_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fuzz/host_fp_state.h"

namespace fuzz {

namespace {

// Drives one module object through its C interface and aborts the run at the first broken rule.
// ReadPins must come before Open, which sizes, fills and binds buffers from the pin list;
// SendEvent and Process then work at a shared clock, whose distance from the block start is the
// offset into those buffers. Calls into the module go through CallStates(), which sets the
// floating-point state and checks it on return. Calls back from the module arrive in Callback and
// are answered from the same clock, buffers and sleep flag that Process uses.
constexpr int32_t kMaxDescriptions = 64;

bool AudioSide(const SEPinProperties& p) {
    return (p.flags & IO_UI_COMMUNICATION) == 0 || (p.flags & IO_AUDIO_SIDE) != 0;
}

// Entries are commas plus one, so "a,b,c" gives 3 and an empty list 1; a null list gives 0, which
// leaves no choice valid in ChoicesInLists.
int32_t ChoiceCount(const char* list) {
    if (list == nullptr) return 0;
    int32_t count = 1;
    for (const char* c = list; *c != '\0'; ++c) count += *c == ',' ? 1 : 0;
    return count;
}

// Compares bits because NaN differs from itself and -0 equals 0 as floats. An empty range counts
// as the same.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b, int32_t from, int32_t to) {
    return std::memcmp(a.data() + from, b.data() + from, sizeof(float) * static_cast<size_t>(to - from)) == 0;
}

}  // namespace

bool Unwritten(float sample) {
    uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    return bits == kUnwrittenBits;
}

// The replacement is still a NaN to the module, but can't be mistaken for an unwritten sample if
// it is copied to an output.
float Writable(float sample) { return Unwritten(sample) ? std::numeric_limits<float>::quiet_NaN() : sample; }

void Broken(const std::string& what) {
    std::fprintf(stderr, "module broke its promise: %s\n", what.c_str());
    std::abort();
}

FuzzHost::FuzzHost(MakeModuleFn make_module)
    : m_record(static_cast<ModuleHostRecord*>(CallStates().Run(
          "makeModule", [&] { return make_module(0, SE_KIND_AUDIO, &FuzzHost::Callback, this); }))) {}

FuzzHost::~FuzzHost() {
    if (m_record != nullptr && Dispatch(MD_CLOSE) != 1) Broken("MD_CLOSE did not answer 1");
}

intptr_t FuzzHost::Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float number) {
    return CallStates().Run("the dispatcher",
                            [&] { return m_record->dispatcher(m_record, opcode, index, value, ptr, number); });
}

void FuzzHost::ReadPins() {
    m_pins.clear();
    for (int32_t index = 0;; ++index) {
        // A module must refuse some index below 64; one that still answers at 63 stops the run
        // here instead of looping on.
        if (index == kMaxDescriptions) Broken("more pin descriptions than any module has");
        SEPinProperties p{};
        if (Dispatch(MD_GET_PIN_PROPERTIES, index, 0, &p) == 0) break;
        // Skipped descriptions take no number: if description 1 is for the UI only, description 2
        // becomes pin 1.
        if (AudioSide(p)) m_pins.push_back({p.direction, p.datatype, p.variable_address, ChoiceCount(p.datatype_extra)});
    }
}

// One past the last output or sample pin: for output, enum, sample, enum the answer is 3, as only
// trailing pins of other kinds may be left out.
int32_t FuzzHost::FewestPins() const {
    int32_t fewest = 0;
    for (size_t pin = 0; pin < m_pins.size(); ++pin)
        if (m_pins[pin].direction == DR_OUT || m_pins[pin].datatype == DT_FSAMPLE) fewest = static_cast<int32_t>(pin) + 1;
    return fewest;
}

void FuzzHost::Open(int32_t pin_count, int32_t block_size) {
    m_pin_count = pin_count;
    m_block_size = block_size;
    m_buffers.assign(pin_count, std::vector<float>(block_size, 0.0f));
    float unwritten;
    std::memcpy(&unwritten, &kUnwrittenBits, sizeof unwritten);
    for (int32_t pin = 0; pin < pin_count && pin < static_cast<int32_t>(m_pins.size()); ++pin)
        if (m_pins[pin].direction == DR_OUT) m_buffers[pin].assign(block_size, unwritten);
    m_before = m_buffers;
    // Pointers are bound before MD_OPEN so that the module finds its buffers while opening. They
    // hold until the next Open, since nothing else resizes the buffers.
    for (int32_t pin = 0; pin < pin_count && pin < static_cast<int32_t>(m_pins.size()); ++pin)
        if (m_pins[pin].datatype == DT_FSAMPLE && m_pins[pin].variable != nullptr)
            *static_cast<float**>(m_pins[pin].variable) = m_buffers[pin].data();
    m_sleeping = false;
    m_outputs_owed = false;
    m_changed.assign(m_pins.size(), false);
    m_unnotified = 0;
    m_unwritten.clear();
    Dispatch(MD_OPEN);
}

void FuzzHost::ChoiceWritten(int32_t pin) {
    // A pin written twice before its event counts once, which keeps the counter equal to the marks
    // in m_changed.
    if (!m_changed[pin]) ++m_unnotified;
    m_changed[pin] = true;
}

bool FuzzHost::ChoicesInLists() const {
    for (const FuzzPin& pin : m_pins) {
        if (pin.datatype != DT_ENUM || pin.variable == nullptr) continue;
        const int16_t choice = *static_cast<const int16_t*>(pin.variable);
        if (choice < 0 || choice >= pin.choices) return false;
    }
    return true;
}

void FuzzHost::SetClock(int32_t clock) {
    m_clock = clock;
    m_block_start = clock;
}

void FuzzHost::SendEvent(int32_t type, int32_t int_value, int16_t short_value, intptr_t ptr_value) {
    // After a full block the clock names the next block's first sample: that block starts
    // before anything happens at it.
    if (Offset() == m_block_size) StartBlock();
    HostEvent event{};
    event.time_stamp = m_clock;
    event.event_type = type;
    event.int_value = int_value;
    event.short_value = short_value;
    event.ptr_value = ptr_value;
    // An event wakes the module. Clearing the flag before the call lets a sleep request made while
    // handling the event stand.
    m_sleeping = false;
    if (type == EV_PIN_STATUS && ptr_value >= 0 && ptr_value < static_cast<intptr_t>(m_changed.size()) &&
        m_changed[ptr_value]) {
        m_changed[ptr_value] = false;
        --m_unnotified;
    }
    CallStates().Run("an event", [&] { m_record->event(m_record->object, &event); });
}

void FuzzHost::Process(int32_t count, bool honour_sleep) {
    const int32_t offset = Offset();
    if (!(honour_sleep && m_sleeping)) {
        // Taken before the call, so a sleep request made during it excuses missing samples only
        // from the next call on.
        const bool held = m_sleeping || !m_outputs_owed || m_unnotified > 0;
        if (held) m_unwritten.clear();
        for (int32_t pin = 0; pin < m_pin_count; ++pin) m_before[pin] = m_buffers[pin];
        m_in_process = true;
        CallStates().Run("a process call", [&] { m_record->process(m_record->object, offset, count); });
        m_in_process = false;
        CallStates().Outcome(m_sleeping, "a sleep request");
        // A module may hold what its buffer held (a hold switched on at once) if it asks
        // for sleep within a block; one that keeps running on without writing is broken.
        if (!m_unwritten.empty() && m_unwritten_for >= m_block_size) Broken(m_unwritten);
        if (!m_unwritten.empty()) m_unwritten_for += count;
        for (int32_t pin = 0; pin < m_pin_count; ++pin) {
            const bool output = pin < static_cast<int32_t>(m_pins.size()) && m_pins[pin].direction == DR_OUT;
            // Pins beyond the described ones count as inputs here, so their buffers must stay
            // untouched too.
            if (!output && !SameBits(m_buffers[pin], m_before[pin], 0, m_block_size))
                Broken("a process call wrote into the buffer of input pin " + std::to_string(pin));
            if (output && !(SameBits(m_buffers[pin], m_before[pin], 0, offset) &&
                            SameBits(m_buffers[pin], m_before[pin], offset + count, m_block_size)))
                Broken("a process call wrote outside its samples on pin " + std::to_string(pin));
            if (output) CallStates().Samples(m_buffers[pin].data() + offset, count, pin);
            if (!output || held || !m_unwritten.empty()) continue;
            const float* samples = m_buffers[pin].data();
            const float* unwritten = std::find_if(samples + offset, samples + offset + count, Unwritten);
            if (unwritten != samples + offset + count) {
                m_unwritten = "output pin " + std::to_string(pin) + " sample " + std::to_string(unwritten - samples) +
                              " never written since the open";
                m_unwritten_for = 0;
            }
        }
    }
    // Time passes even when a sleeping module is skipped.
    m_clock = SEClockAfter(m_clock, count);
}

intptr_t SE_CALL FuzzHost::Callback(ModuleHostRecord* record, int32_t opcode, int32_t index, int32_t value,
                                    void* ptr, float number) {
    FuzzHost* self = static_cast<FuzzHost*>(record->host_value);
    if (record != self->m_record) Broken("a host call with another object's record");
    if (number != 0.0f) Broken("a host call with a number other than 0");
    if (self->m_in_process && opcode != HC_SLEEP) Broken("a host call other than sleep from a process routine");
    return self->Answer(opcode, index, value, ptr);
}

intptr_t FuzzHost::Answer(int32_t opcode, int32_t index, int32_t value, void* ptr) {
    switch (opcode) {
        case HC_SET_PIN_STATUS: {
            if (value != PS_STATIC && value != PS_CHANGED_ONCE && value != PS_STREAMING)
                Broken("a pin status outside the known three: " + std::to_string(value));
            const int32_t stamp = static_cast<int32_t>(reinterpret_cast<intptr_t>(ptr));
            // The stamp travels in the pointer argument; one equal to the clock is accepted.
            if (SEClockDistance(m_clock, stamp) < 0) Broken("a status stamped before the current clock");
            if (index < 0 || index >= m_pin_count) Broken("a status for a pin the host does not hold");
            return 0;
        }
        case HC_GET_SAMPLE_CLOCK:
            return m_clock;
        case HC_GET_PIN_BUFFER:
            return index >= 0 && index < m_pin_count ? reinterpret_cast<intptr_t>(m_buffers[index].data()) : 0;
        case HC_GET_BLOCK_START_CLOCK:
            return m_block_start;
        case HC_SLEEP:
            m_sleeping = true;
            // A sleeping module may hold its buffer, so the pending gap is dropped.
            m_unwritten.clear();
            return 0;
        case HC_GET_PIN_COUNT:
            return m_pin_count;
        case HC_PROCESS_ROUTINE_CHANGED:
            return 0;
        default:
            Broken("an unknown host opcode " + std::to_string(opcode));
    }
}

}  // namespace fuzz
