// One audio-side object driven exactly as the interface says, with a log of its host calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/library.h"
#include "host/realtime_call.h"
#include "se_sdk2/se_interface.h"

namespace modhost {

struct PinDescription {
    int32_t description_index = 0;  // position in the module's description list
    int32_t pin_number = -1;        // audio-side pin number; -1 for a GUI-only pin
    void* variable_address = nullptr;
    int32_t direction = DR_IN;
    int32_t datatype = DT_ENUM;
    std::string name;
    std::optional<std::string> default_value;
    std::optional<std::string> datatype_extra;
    int32_t flags = 0;
    std::vector<std::string> choices;  // DT_ENUM: datatype_extra split at commas

    bool AudioSide() const {
        return (flags & IO_UI_COMMUNICATION) == 0 || (flags & IO_AUDIO_SIDE) != 0;
    }
    // The default as the host writes it: volts for a DT_FSAMPLE pin, a choice index for a
    // DT_ENUM pin; none without a default text or for another data type.
    std::optional<double> DefaultVolts() const;
    std::optional<int16_t> DefaultChoice() const;
};

// One call that the module made to the host.
struct HostCall {
    int32_t opcode;
    int32_t index;
    int32_t value;
    intptr_t ptr;   // HC_SET_PIN_STATUS: the time stamp
    int32_t clock;  // the host's sample clock when the call was made
};

// Texts for a pin's data type and direction, as `modhost info` shows them.
std::string DataTypeName(int32_t datatype);
std::string DirectionName(int32_t direction);

// Reads every description with MD_GET_PIN_PROPERTIES from 0 until the module answers 0,
// numbering the audio-side pins as the framework does.
std::vector<PinDescription> ReadPinDescriptions(ModuleDispatcher dispatcher, ModuleHostRecord* record);

class Instance {
public:
    // makeModule(0, kind 1). Throws LoadError when it returns null.
    explicit Instance(std::shared_ptr<ModuleLibrary> library);
    // Closes the object (MD_CLOSE) unless Close ran.
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // --- before Open ---
    void SetSampleRate(float rate);
    void SetBlockSize(int32_t size);
    // The descriptions, read on first use.
    const std::vector<PinDescription>& Pins();
    // The audio-side descriptions by pin number (a GUI-only pin has none).
    const std::vector<const PinDescription*>& AudioPins() {
        Pins();
        return m_audio_pins;
    }
    // The count answered to HC_GET_PIN_COUNT; defaults to the audio-side descriptions.
    void SetPinCount(int32_t count);
    // Buffers, by pin number, that the host holds from the next Open on instead of its own
    // (null: its own); each holds at least block-size samples and outlives the object's use.
    void UseBuffers(std::vector<float*> buffers);
    // Allocates one buffer of block-size samples per pin, writes each DT_FSAMPLE
    // variable's buffer address and every pin's default value, then MD_OPEN: the object
    // is awake after it, whatever it asked before.
    void Open();

    // --- after Open, between process calls ---
    // Fills the whole buffer of a DT_FSAMPLE pin with one value (raw sample, 1.0 = 10 V).
    void SetValue(int32_t pin, float value);
    // Writes a DT_ENUM pin's 16-bit variable.
    void SetEnum(int32_t pin, int16_t value);
    int16_t Enum(int32_t pin) const;
    // The buffer the host holds for a pin (block-size samples).
    float* Buffer(int32_t pin);
    // Points a DT_FSAMPLE pin at another buffer (a connection), also for HC_GET_PIN_BUFFER.
    void BindBuffer(int32_t pin, float* buffer);
    // EV_PIN_STATUS for a pin at the current clock. Refused before Open and for a pin
    // number the object holds no pin for.
    void SendStatus(int32_t pin, int32_t status);
    // Status events for every input pin in index order: PS_CHANGED_ONCE each.
    void SendInitialStatus();
    // Any event, as given (its time stamp is not corrected).
    void SendEvent(HostEvent event);
    // Starts a new block: element 0 of every buffer is now the current clock.
    void StartBlock();
    // Calls the current process routine for `count` samples at the current clock and
    // advances the clock. The samples must fit in the block.
    void Process(int32_t count) { ProcessWith(m_record->process, count); }
    // The same with a routine the host read earlier, as a host that caches it until the
    // module reports a change.
    void ProcessWith(ProcessEntry entry, int32_t count) {
        // Inline, as the host's cost per call is measured: only the refusal is out of line.
        const int32_t offset = SEClockDistance(m_block_start, m_clock);
        if (count < 1 || offset < 0 || count > m_block_size - offset) RefuseProcess(count, offset);
        CallProcess(entry, m_record->object, offset, count);
        m_clock = SEClockAfter(m_clock, count);
    }
    // Advances the clock without calling the module (a sleeping module).
    void Skip(int32_t count);
    // Moves the clock, as a host finds it after running for hours, and starts a block there.
    // The clock wraps from INT32_MAX to INT32_MIN as the host's 32-bit count does.
    void SetClock(int32_t clock) {
        m_clock = clock;
        m_block_start = clock;
    }
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                      float number = 0.0f);
    void Reset(int32_t index = 0);
    void Close();

    // --- what the host sees ---
    int32_t Clock() const { return m_clock; }
    int32_t BlockStart() const { return m_block_start; }
    int32_t BlockSize() const { return m_block_size; }
    float SampleRate() const { return m_sample_rate; }
    int32_t PinCount() const;
    bool Opened() const { return m_opened; }
    ModuleHostRecord* Record() const { return m_record; }
    ProcessEntry CurrentProcess() const { return m_record->process; }
    // True from an HC_SLEEP until the next event delivered to the object.
    bool Sleeping() const { return m_sleeping; }
    const std::shared_ptr<ModuleLibrary>& Library() const { return m_library; }

    const std::vector<HostCall>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    // Number of logged calls with that opcode.
    int Count(int32_t opcode) const;
    // Logging every call costs memory on long renders; off leaves Calls() empty.
    void SetLogging(bool on) { m_logging = on; }
    // Told of every call the module makes, after the host answered it; or only of the
    // calls with opcode `only`, which spares the others the observer's cost.
    void SetCallObserver(std::function<void(const HostCall&)> observer, std::optional<int32_t> only = std::nullopt) {
        m_observer = std::move(observer);
        m_observed_opcode = only;
    }

private:
    static intptr_t SE_CALL HostEntry(ModuleHostRecord* record, int32_t opcode, int32_t index,
                                      int32_t value, void* ptr, float number);
    intptr_t Answer(int32_t opcode, int32_t index, int32_t value, void* ptr);
    [[noreturn]] void RefuseProcess(int32_t count, int32_t offset) const;
    const PinDescription& AudioPin(int32_t pin) const;
    void WriteDefault(const PinDescription& pin);

    std::shared_ptr<ModuleLibrary> m_library;
    ModuleHostRecord* m_record = nullptr;
    std::vector<PinDescription> m_pins;
    bool m_pins_read = false;
    std::vector<const PinDescription*> m_audio_pins;  // by pin number
    std::optional<int32_t> m_pin_count;
    std::vector<std::vector<float>> m_buffers;        // by pin number
    std::vector<float*> m_bound;                      // by pin number
    std::vector<float*> m_given_buffers;              // by pin number, from UseBuffers
    float m_sample_rate = 44100.0f;
    int32_t m_block_size = 1024;
    int32_t m_clock = 0;
    int32_t m_block_start = 0;
    bool m_opened = false;
    bool m_closed = false;
    bool m_sleeping = false;
    bool m_logging = true;
    std::vector<HostCall> m_calls;
    std::function<void(const HostCall&)> m_observer;
    std::optional<int32_t> m_observed_opcode;
};

}  // namespace modhost
