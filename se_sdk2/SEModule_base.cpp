// The audio-side object's side of the host interface: record, dispatch, pins and events.
#include "se_sdk2/SEModule_base.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "se_sdk2/se_contract.h"

namespace {

// One per library: each answer to MD_GET_PROCESS_INFO overwrites it for the asking object.
ProcessRoutineInfo g_process_routine_info;

// Opening, events and the rest compute in the module's floating-point state too: the
// oscillator's rate values and increments are worked out there.
intptr_t SE_CALL DispatcherEntry(ModuleHostRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* ptr, float number) {
    const se::SseState state;
    return static_cast<SEModule_base*>(record->object)->Dispatch(opcode, index, value, ptr, number);
}

void SE_CALL EventEntryPoint(void* object, HostEvent* event) {
    const se::SseState state;
    static_cast<SEModule_base*>(object)->HandleEvent(event);
}

void SE_CALL ProcessNothingEntry(void*, int32_t, int32_t) {}

// "no pins", "1 pin", "3 pins": what a host holds, for contract messages.
struct PinsText {
    char text[32];
    explicit PinsText(int32_t count) {
        if (count <= 0) {
            std::snprintf(text, sizeof text, "no pins");
        } else {
            std::snprintf(text, sizeof text, "%ld pin%s", static_cast<long>(count), count == 1 ? "" : "s");
        }
    }
};

}  // namespace

ProcessRoutineRef se::ProcessNothing() { return ProcessRoutineRef{&ProcessNothingEntry, 0, 0}; }

SEModule_base::SEModule_base(HostCallback callback, void* host_value)
    : m_host_callback(callback),
      m_record{},
      m_host_sample_rate(44100.0f),
      m_host_block_size(1024),
      m_pins(nullptr),
      m_pin_count(0),
      m_process_routine(se::ProcessNothing()) {
    m_record.magic = SE_MODULE_MAGIC;
    m_record.version = 1;
    m_record.host_value = host_value;
    m_record.object = static_cast<SEModule_base*>(this);
    m_record.dispatcher = &DispatcherEntry;
    m_record.process = m_process_routine.entry;
    m_record.event = &EventEntryPoint;
}

SEModule_base::~SEModule_base() { delete[] m_pins; }

void SEModule_base::OnPinStatusChange(SEPin*) {}

void SEModule_base::HandleEvent(HostEvent* e) {
    const int32_t clock = SampleClock();
    SE_CHECK_HOST(e->time_stamp == clock, "the host sent an event stamped %ld at sample clock %ld",
                  static_cast<long>(e->time_stamp), static_cast<long>(clock));
    switch (e->event_type) {
        case EV_PIN_STATUS: {
            const intptr_t number = e->ptr_value;
            SE_CHECK_HOST(number >= 0 && number < m_pin_count, "the host sent a status for pin %ld and holds %s",
                          static_cast<long>(number), PinsText(m_pin_count).text);
            SEPin* pin = GetPin(static_cast<int32_t>(number));
            // A pin the host holds beyond the described ones (without IO_REPEAT_LAST) was
            // never bound: it stands for nothing, so its events change nothing.
            if (pin->m_module != nullptr) pin->OnStatusChange(e->int_value);
            break;
        }
        case EV_DATA:
            OnDataEvent(e->time_stamp, e->int_value, e->short_value);
            break;
        case EV_CALL:
            // The host's routine takes the object as the record's object word names it.
            reinterpret_cast<EventCallRoutine>(e->ptr_value)(static_cast<SEModule_base*>(this));
            break;
        default:
            break;
    }
}

intptr_t SEModule_base::Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float number) {
    switch (opcode) {
        case MD_OPEN:
            Open();
            return 0;
        case MD_CLOSE:
            Close();
            delete this;
            return 1;
        case MD_SET_SAMPLE_RATE:
            SetSampleRate(number);
            return 0;
        case MD_SET_BLOCK_SIZE:
            SetBlockSize(value);
            return 0;
        case MD_GET_PIN_PROPERTIES: {
            const bool described = GetPinProperties(index, static_cast<SEPinProperties*>(ptr));
            SE_CHECK((((SEPinProperties*)ptr)->flags & IO_PATCH_STORE) == 0 || (((SEPinProperties*)ptr)->flags & IO_PRIVATE) != 0 || ((SEPinProperties*)ptr)->direction == DR_OUT || ( ( (SEPinProperties*)ptr)->flags & IO_UI_COMMUNICATION) != 0);
            return described ? 1 : 0;
        }
        case MD_REFUSED_7:
        case MD_REFUSED_10:
            SE_CHECK_HOST(false, "the host sent opcode %ld, which the interface refuses", static_cast<long>(opcode));
            return 0;
        case MD_RESET:
            OnReset();
            if (index > 0) OnResetWithIndex(index);
            return 0;
        case MD_HOST_REQUEST:
            OnHostRequest(value, index, ptr);
            return 0;
        case MD_GET_PROCESS_INFO:
            g_process_routine_info = ProcessRoutineInfo{1, static_cast<int32_t>(sizeof(ProcessRoutineRef)),
                                                        &m_process_routine, 0};
            return reinterpret_cast<intptr_t>(&g_process_routine_info);
        default:
            return 0;
    }
}

void SEModule_base::Open() {
    const int32_t pin_count = static_cast<int32_t>(CallHost(HC_GET_PIN_COUNT));
    // A host may open an object again (to hand it a new block size): the pins of the
    // earlier open are rebuilt, not leaked.
    delete[] m_pins;
    m_pins = nullptr;
    m_pin_count = 0;
    if (pin_count > 0) {
        m_pins = new SEPin[pin_count];
        m_pin_count = pin_count;
    }

    SEPinProperties properties;
    auto audio_side = [](const SEPinProperties& p) {
        return (p.flags & IO_UI_COMMUNICATION) == 0 || (p.flags & IO_AUDIO_SIDE) != 0;
    };
    int32_t pin = 0;
    int32_t description = 0;
    for (;;) {
        if (!ReadPinProperties(description, &properties)) break;
        if (pin >= pin_count) break;
        if (audio_side(properties)) {
            m_pins[pin].Init(this, pin, properties.datatype, properties.variable_address);
            ++pin;
        }
        ++description;
    }

    // The last description examined may stand for every further pin the host holds.
    const bool last_described = ReadPinProperties(description - 1, &properties);
    if (last_described && audio_side(properties) && (properties.flags & IO_REPEAT_LAST) != 0) {
        for (; pin < pin_count; ++pin) m_pins[pin].Init(this, pin, properties.datatype, nullptr);
    }
}

void SEModule_base::Close() {}
void SEModule_base::SetSampleRate(float rate) { m_host_sample_rate = rate; }
// Every process call handles at least one sample, so no block can be smaller: a host that
// sets one breaks the interface, and a module would index before its buffers.
void SEModule_base::SetBlockSize(int32_t size) {
    SE_CHECK_HOST(size >= 1, "the host set a block size of %ld; a process call has at least one sample",
                  static_cast<long>(size));
    m_host_block_size = size;
}
float SEModule_base::SampleRate() { return m_host_sample_rate; }
int32_t SEModule_base::BlockSize() { return m_host_block_size; }
bool SEModule_base::GetPinProperties(int32_t, SEPinProperties*) { return false; }
void SEModule_base::OnReset() {}
void SEModule_base::OnResetWithIndex(int32_t) {}
void SEModule_base::OnDataEvent(int32_t, int32_t, int16_t) {}
void SEModule_base::OnHostRequest(int32_t, int32_t, void*) {}

intptr_t SEModule_base::CallHost(int32_t opcode, int32_t index, int32_t value, void* ptr, float number) {
    if (m_host_callback == nullptr) return 0;
    return m_host_callback(&m_record, opcode, index, value, ptr, number);
}

int32_t SEModule_base::SampleClock() { return static_cast<int32_t>(CallHost(HC_GET_SAMPLE_CLOCK)); }

SEPin* SEModule_base::GetPin(int32_t index) {
    // A module asks only for pins it describes: a negative number is the module's own fault.
    SE_CHECK(index >= 0);
    // A host holding fewer pins than that breaks the interface; it is told how many the
    // module needs, or which pin it asked for past the sample pins.
    if (index >= m_pin_count) {
        const PinsText held(m_pin_count);
        const int32_t sample_pins = SamplePins();
        SE_CHECK_HOST(index >= sample_pins, "the host holds %s, the module needs %ld sample pin%s", held.text,
                      static_cast<long>(sample_pins), sample_pins == 1 ? "" : "s");
        SE_CHECK_HOST(index < m_pin_count, "the host holds %s, the module asks for pin %ld", held.text,
                      static_cast<long>(index));
    }
    return &m_pins[index];
}

void SEModule_base::SetProcessRoutine(const ProcessRoutineRef& routine) {
    if (se::SameRoutine(routine, m_process_routine)) return;
    m_process_routine = routine;
    m_record.process = routine.entry;
    CallHost(HC_PROCESS_ROUTINE_CHANGED);
}

// Counted only for a contract message: Open reads the descriptions in an order hosts see.
int32_t SEModule_base::SamplePins() {
    SEPinProperties properties;
    int32_t sample_pins = 0;
    for (int32_t description = 0, number = 0; ReadPinProperties(description, &properties); ++description) {
        if ((properties.flags & IO_UI_COMMUNICATION) != 0 && (properties.flags & IO_AUDIO_SIDE) == 0) continue;
        ++number;
        if (properties.datatype == DT_FSAMPLE) sample_pins = number;
    }
    return sample_pins;
}

bool SEModule_base::ReadPinProperties(int32_t index, SEPinProperties* properties) {
    std::memset(properties, 0, sizeof(SEPinProperties));
    return GetPinProperties(index, properties);
}
