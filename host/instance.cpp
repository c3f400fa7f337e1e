// The host side of one audio-side object: buffers, clock, events, process calls, call log.
#include "host/instance.h"

#include "host/names.h"

#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>


namespace modhost {

namespace {

constexpr int32_t kMaxDescriptions = 4096;  // a module that never answers 0 is broken

// Splits on commas only and keeps spaces: "a,,b" gives three choices with an empty one in the
// middle, while "a,b," gives two, since getline yields nothing after a final comma.
std::vector<std::string> SplitChoices(const std::string& text) {
    std::vector<std::string> choices;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) choices.push_back(item);
    return choices;
}

// Keeps a null pointer distinct from any text, so that a pin without a default is left alone by
// WriteDefault.
std::optional<std::string> OptionalText(const char* text) {
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::string DataTypeName(int32_t datatype) {
    switch (datatype) {
        case DT_ENUM: return "enum";
        case DT_FSAMPLE: return "float samples";
        default: return "type " + std::to_string(datatype);
    }
}

std::string DirectionName(int32_t direction) {
    return direction == DR_OUT ? "out" : direction == DR_IN ? "in" : "dir " + std::to_string(direction);
}

// Asks for index 0, 1, 2 and so on until the module answers 0. Two numberings come out:
// description_index counts every description, pin_number only the audio-side ones. If the second
// of three descriptions is not audio-side, the first and third get pin numbers 0 and 1.
std::vector<PinDescription> ReadPinDescriptions(ModuleDispatcher dispatcher, ModuleHostRecord* record) {
    std::vector<PinDescription> pins;
    int32_t pin_number = 0;
    for (int32_t index = 0; index < kMaxDescriptions; ++index) {
        // Zeroed afresh for each index, so that a field the module leaves alone reads as null or
        // 0, not as the previous pin's.
        SEPinProperties properties{};
        if (dispatcher(record, MD_GET_PIN_PROPERTIES, index, 0, &properties, 0.0f) == 0) return pins;
        PinDescription pin;
        pin.description_index = index;
        pin.variable_address = properties.variable_address;
        pin.direction = properties.direction;
        pin.datatype = properties.datatype;
        pin.name = properties.name ? properties.name : "";
        pin.default_value = OptionalText(properties.default_value);
        pin.datatype_extra = OptionalText(properties.datatype_extra);
        pin.flags = properties.flags;
        if (pin.datatype == DT_ENUM && pin.datatype_extra) pin.choices = SplitChoices(*pin.datatype_extra);
        if (pin.AudioSide()) pin.pin_number = pin_number++;
        pins.push_back(std::move(pin));
    }
    throw LoadError("module describes more than " + std::to_string(kMaxDescriptions) + " pins");
}

// `this` goes along as the host value, which HostEntry reads back from the record to find its
// instance. If the constructor throws, the destructor does not run, so Close never meets a null
// record.
Instance::Instance(std::shared_ptr<ModuleLibrary> library) : m_library(std::move(library)) {
    void* record = m_library->MakeModule()(0, SE_KIND_AUDIO, &Instance::HostEntry, this);
    if (record == nullptr) throw LoadError(m_library->Path() + ": makeModule returned null");
    m_record = static_cast<ModuleHostRecord*>(record);
}

// Members are destroyed after this body, so the instance's share in the library still holds while
// MD_CLOSE runs.
Instance::~Instance() { Close(); }

void Instance::SetSampleRate(float rate) {
    m_sample_rate = rate;
    Dispatch(MD_SET_SAMPLE_RATE, 0, 0, nullptr, rate);
}

// Own buffers get their length only in Open, so a new size needs another Open before SetValue
// fills a block again.
void Instance::SetBlockSize(int32_t size) {
    if (size < 1) throw LoadError("block size must be at least 1");
    m_block_size = size;
    Dispatch(MD_SET_BLOCK_SIZE, 0, size);
}

// Reads the descriptions once. m_audio_pins points into m_pins, which must therefore not change
// afterwards, and since pin numbers are handed out in order, a pin's position in m_audio_pins is
// its pin number.
const std::vector<PinDescription>& Instance::Pins() {
    if (!m_pins_read) {
        m_pins = ReadPinDescriptions(m_record->dispatcher, m_record);
        m_pins_read = true;
        m_audio_pins.clear();
        for (const PinDescription& pin : m_pins)
            if (pin.pin_number >= 0) m_audio_pins.push_back(&pin);
    }
    return m_pins;
}

void Instance::SetPinCount(int32_t count) { m_pin_count = count; }

// Indexed by pin number and taken up by the next Open. A null or missing entry leaves that pin on
// the instance's own buffer; the others stay the caller's and must hold a whole block.
void Instance::UseBuffers(std::vector<float*> buffers) { m_given_buffers = std::move(buffers); }

// A count set by SetPinCount wins, and may be above or below the number described. Without one,
// the answer is 0 until Pins() has run.
int32_t Instance::PinCount() const {
    return m_pin_count ? *m_pin_count : static_cast<int32_t>(m_audio_pins.size());
}

void Instance::Open() {
    Pins();
    const int32_t count = std::max(PinCount(), 0);
    // Replaces the own buffers on each open, so addresses from an earlier open are stale and the
    // module's variables have to be written again below.
    m_buffers.assign(count, std::vector<float>(m_block_size, 0.0f));
    m_bound.resize(count);
    for (int32_t pin = 0; pin < count; ++pin) {
        const bool given = pin < static_cast<int32_t>(m_given_buffers.size()) && m_given_buffers[pin] != nullptr;
        m_bound[pin] = given ? m_given_buffers[pin] : m_buffers[pin].data();
    }
    for (const PinDescription* pin : m_audio_pins) {
        // The pins are in pin number order, so the first one past the count ends the loop.
        if (pin->pin_number >= count) break;
        if (pin->datatype == DT_FSAMPLE && pin->variable_address != nullptr)
            *static_cast<float**>(pin->variable_address) = m_bound[pin->pin_number];
        WriteDefault(*pin);
    }
    m_clock = 0;
    m_block_start = 0;
    // A freshly opened object is called, whatever it asked before: one without inputs
    // gets no event that could wake it.
    m_sleeping = false;
    // Comes after the buffers, defaults and clock are in place, because the module may ask for
    // them through HostEntry while it opens.
    Dispatch(MD_OPEN);
    m_opened = true;
}

std::optional<double> PinDescription::DefaultVolts() const {
    if (!default_value || datatype != DT_FSAMPLE) return std::nullopt;
    // Defaults are written with a decimal point whatever locale the host's thread runs under.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(default_value->c_str(), nullptr, c_locale);
}

std::optional<int16_t> PinDescription::DefaultChoice() const {
    if (!default_value || datatype != DT_ENUM) return std::nullopt;
    return static_cast<int16_t>(std::atoi(default_value->c_str()));
}

// An enum pin without a variable falls through to the second branch, where DefaultVolts gives
// nothing for it, so nothing is written.
void Instance::WriteDefault(const PinDescription& pin) {
    if (pin.direction != DR_IN) return;
    if (const std::optional<int16_t> choice = pin.DefaultChoice(); choice && pin.variable_address != nullptr) {
        *static_cast<int16_t*>(pin.variable_address) = *choice;
    } else if (const std::optional<double> volts = pin.DefaultVolts()) {
        // Defaults are written in volts; a sample of 1.0 is 10 V.
        float* buffer = m_bound[pin.pin_number];
        // A default of "5" fills the block with 0.5. This also overwrites what a caller's own
        // buffer held before Open.
        std::fill(buffer, buffer + m_block_size, static_cast<float>(*volts / 10.0));
    }
}

const PinDescription& Instance::AudioPin(int32_t pin) const {
    if (pin < 0 || pin >= static_cast<int32_t>(m_audio_pins.size()))
        throw LoadError("no pin " + std::to_string(pin));
    return *m_audio_pins[pin];
}

void Instance::SetValue(int32_t pin, float value) {
    float* buffer = Buffer(pin);
    std::fill(buffer, buffer + m_block_size, value);
}

// Writes straight into the module's variable, without checking the value against the pin's choices
// and without an event; SendStatus is what tells the module.
void Instance::SetEnum(int32_t pin, int16_t value) {
    const PinDescription& description = AudioPin(pin);
    if (description.datatype != DT_ENUM || description.variable_address == nullptr)
        throw LoadError("pin " + std::to_string(pin) + " is not an enum pin with a variable");
    *static_cast<int16_t*>(description.variable_address) = value;
}

int16_t Instance::Enum(int32_t pin) const {
    const PinDescription& description = AudioPin(pin);
    if (description.datatype != DT_ENUM || description.variable_address == nullptr)
        throw LoadError("pin " + std::to_string(pin) + " is not an enum pin with a variable");
    return *static_cast<const int16_t*>(description.variable_address);
}

float* Instance::Buffer(int32_t pin) {
    if (pin < 0 || pin >= static_cast<int32_t>(m_bound.size()))
        throw LoadError("no buffer for pin " + std::to_string(pin));
    return m_bound[pin];
}

// Null returns the pin to its own buffer. The module's pointer variable is updated at once, and
// HC_GET_PIN_BUFFER answers with the new address from then on.
void Instance::BindBuffer(int32_t pin, float* buffer) {
    if (pin < 0 || pin >= static_cast<int32_t>(m_bound.size()))
        throw LoadError("no buffer for pin " + std::to_string(pin));
    m_bound[pin] = buffer != nullptr ? buffer : m_buffers[pin].data();
    // A pin count above the number described gives buffers to pins that have no description.
    if (pin < static_cast<int32_t>(m_audio_pins.size())) {
        const PinDescription& description = *m_audio_pins[pin];
        if (description.datatype == DT_FSAMPLE && description.variable_address != nullptr)
            *static_cast<float**>(description.variable_address) = m_bound[pin];
    }
}

void Instance::SendStatus(int32_t pin, int32_t status) {
    // The framework takes the pin number on trust: a number it holds no pin for, or an
    // event before the pins exist, would reach outside its pin array.
    if (!m_opened) throw LoadError("pin status for pin " + std::to_string(pin) + " before the object is open");
    // Checks against what Open set up, not PinCount(), which SetPinCount may have changed since.
    if (pin < 0 || pin >= static_cast<int32_t>(m_bound.size()))
        throw LoadError("pin status for pin " + std::to_string(pin) + ", which the object does not have");
    HostEvent event{};
    event.time_stamp = m_clock;
    event.event_type = EV_PIN_STATUS;
    event.int_value = status;
    event.ptr_value = pin;
    SendEvent(event);
}

void Instance::SendInitialStatus() {
    for (const PinDescription* pin : m_audio_pins)
        if (pin->direction == DR_IN && pin->pin_number < PinCount()) SendStatus(pin->pin_number, PS_CHANGED_ONCE);
}

void Instance::SendEvent(HostEvent event) {
    // Cleared before the call, so that a module asking for HC_SLEEP while it handles the event
    // stays asleep.
    m_sleeping = false;
    CallEvent(m_record->event, m_record->object, &event);
}

void Instance::StartBlock() { m_block_start = m_clock; }

void Instance::RefuseProcess(int32_t count, int32_t offset) const {
    throw LoadError("process call of " + Counted(count, "sample") + " at offset " + std::to_string(offset) +
                    " does not fit a block of " + std::to_string(m_block_size));
}

// Moves the clock on without calling the module; the block start stays where StartBlock put it.
void Instance::Skip(int32_t count) { m_clock = SEClockAfter(m_clock, count); }

intptr_t Instance::Dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float number) {
    if (m_closed) throw LoadError("the object is closed");
    const intptr_t result = m_record->dispatcher(m_record, opcode, index, value, ptr, number);
    // Set here and not in Close, so that an MD_CLOSE dispatched directly also counts and the
    // destructor does not send a second one.
    if (opcode == MD_CLOSE) m_closed = true;
    return result;
}

void Instance::Reset(int32_t index) { Dispatch(MD_RESET, index); }

void Instance::Close() {
    if (m_closed) return;
    Dispatch(MD_CLOSE);
}

// Counts the module's calls to the host, and only those made while logging was on.
int Instance::Count(int32_t opcode) const {
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(),
                                          [opcode](const HostCall& call) { return call.opcode == opcode; }));
}

intptr_t SE_CALL Instance::HostEntry(ModuleHostRecord* record, int32_t opcode, int32_t index,
                                     int32_t value, void* ptr, float) {
    Instance* self = static_cast<Instance*>(record->host_value);
    // Answered before logging and observing, so an observer sees the state the call left, such as
    // m_sleeping after HC_SLEEP. Without a chosen opcode it sees every call.
    const intptr_t result = self->Answer(opcode, index, value, ptr);
    const bool observed = self->m_observer && (!self->m_observed_opcode || *self->m_observed_opcode == opcode);
    if (!self->m_logging && !observed) return result;
    const HostCall call{opcode, index, value, reinterpret_cast<intptr_t>(ptr), self->m_clock};
    if (self->m_logging) self->m_calls.push_back(call);
    if (observed) self->m_observer(call);
    return result;
}

intptr_t Instance::Answer(int32_t opcode, int32_t index, int32_t, void*) {
    switch (opcode) {
        case HC_GET_SAMPLE_CLOCK:
            return m_clock;
        case HC_GET_PIN_BUFFER:
            // Before the first Open there are no bound buffers, so every index gets 0.
            if (index < 0 || index >= static_cast<int32_t>(m_bound.size())) return 0;
            return reinterpret_cast<intptr_t>(m_bound[index]);
        case HC_GET_BLOCK_START_CLOCK:
            return m_block_start;
        case HC_GET_PIN_COUNT:
            return PinCount();
        case HC_SLEEP:
            // Only notes the request; SendEvent or Open clears it.
            m_sleeping = true;
            return 0;
        default:
            return 0;
    }
}

}  // namespace modhost
