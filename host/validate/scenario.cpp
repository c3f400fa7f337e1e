// Playing a scenario: buffers against guard pages, first statuses, changes at their sample,
// calls cut as the scenario says, and the host's watch on every call the module makes.
#include "host/validate/scenario.h"

#include "host/names.h"

#include <dlfcn.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>

#include "host/validate/audio_thread_watch.h"
#include "host/validate/crash_report.h"
#include "host/validate/isolation.h"

namespace modhost::validate {

namespace {

// A quiet NaN whose payload no arithmetic produces.
constexpr uint32_t kCanaryBits = 0x7FC5A5A5u;

// Judge asks this before it looks at the index. A new host opcode has to be added here and, if it
// names a pin, to the switch in Judge, or it passes there with its index unread.
bool KnownOpcode(int32_t opcode) {
    switch (opcode) {
        case HC_SET_PIN_STATUS:
        case HC_GET_SAMPLE_CLOCK:
        case HC_GET_PIN_BUFFER:
        case HC_GET_BLOCK_START_CLOCK:
        case HC_SLEEP:
        case HC_GET_PIN_COUNT:
        case HC_PROCESS_ROUTINE_CHANGED:
            return true;
        default:
            return false;
    }
}

// Comparing bit patterns tells 0.0 from -0.0 and lets a NaN match itself, which == on floats does
// not. The canary and input comparisons rely on both.
uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Looser than comparing Bits: 0.0 equals -0.0, and two NaNs are the same whatever their payloads,
// so a held output may change between those without counting as moved.
bool SameSample(float a, float b) { return a == b || Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }

const char* StatusName(int32_t status) {
    switch (status) {
        case PS_STATIC: return "PS_STATIC";
        case PS_CHANGED_ONCE: return "PS_CHANGED_ONCE";
        case PS_STREAMING: return "PS_STREAMING";
        default: return "an unknown status";
    }
}

// A routine as a module author finds it: the library and the offset in it, and the symbol
// when the library exports one there.
std::string RoutineName(ProcessEntry entry) {
    Dl_info info{};
    void* address = reinterpret_cast<void*>(entry);
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "at an unknown address";
    // Without a slash, find_last_of gives npos, and adding 1 wraps it to 0, so the whole name is
    // kept.
    std::string file = info.dli_fname;
    file = file.substr(file.find_last_of('/') + 1);
    std::ostringstream text;
    // The offset is taken from the library's load base, so it stays the same from one process to
    // the next, where the address itself may not.
    text << file << "+0x" << std::hex
         << (reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase));
    if (info.dli_sname != nullptr) text << " (" << info.dli_sname << ")";
    return text.str();
}

// MXCSR's flush-to-zero and denormals-are-zero bits.
constexpr unsigned kFlushSubnormals = 0x8040u;

// Watches allocations, locks and blocking calls while the module runs one call, in the
// floating-point state the host chose for its audio thread.
class AudioThreadScope {
public:
    // The flush bits are added to the saved register, which keeps its rounding mode and exception
    // masks. The watch is entered last and left first, so that it spans just what the scope's
    // owner runs inside.
    explicit AudioThreadScope(bool flush_subnormals) : m_saved(_mm_getcsr()), m_flush(flush_subnormals) {
        if (m_flush) _mm_setcsr(m_saved | kFlushSubnormals);
        modhost_watch_enter();
    }
    ~AudioThreadScope() {
        modhost_watch_leave();
        // Writing back the saved value also undoes changes the module made to MXCSR during the
        // call. Without m_flush the register is left as the module leaves it.
        if (m_flush) _mm_setcsr(m_saved);
    }
    // A copy would leave the watch a second time when it is destroyed.
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;

private:
    unsigned m_saved;
    bool m_flush;
};

}  // namespace

// Sees every host call as it happens, inside the module's process and event calls: it keeps
// the first broken rule in plain fields, since it must not allocate there.
struct Driver::CallWatch {
    // See keeps the first of these along with the call that caused it; turning them into text is
    // left to Describe, once the run is over.
    enum class Fault { None, UnknownOpcode, FromProcess, BadPin, NotOutput, BadStatus, PastStamp };
    const ModulePins* pins = nullptr;
    bool in_process = false;
    // CallProcess sets this to zero before a process call and reads it afterwards: above zero, the
    // output buffers must be fit for a sleeping host.
    int32_t sleeps_this_call = 0;
    Fault fault = Fault::None;
    HostCall call{};
    bool call_in_process = false;

    // What the module has said of one output: statuses waiting for their time stamp, and
    // what is in force.
    struct Pending {
        int32_t stamp;
        int32_t status;
    };
    // A fixed array keeps Queue free of allocation while the module is inside a watched call. Once
    // 16 statuses wait, a further one is a status fault and is not stored.
    static constexpr int kMaxPending = 16;
    struct OutputStatus {
        Pending pending[kMaxPending];
        int pending_count = 0;
        bool reported = false;  // a status has taken effect
        int32_t status = 0;
        int32_t since = 0;      // the clock it took effect at
        // False from the moment a status takes effect until JudgeStatuses has taken the first
        // sample after it, with no other status waiting, as the value to hold.
        bool held_known = false;
        float held = 0.0f;
        std::optional<float> last;              // the sample before the one judged
        std::optional<EarlyMove> moved_early;   // under a held status, before the next one's stamp
    };
    std::vector<OutputStatus> outputs;  // by pin number
    // The start of the current block plus two blocks: with blocks of 64 starting at clock 0 it is
    // 128, so stamps up to 127 are accepted. Play moves it on at each StartBlock.
    int32_t horizon = 0;                // statuses are stamped before this clock
    bool status_fault = false;          // a status stamped beyond the horizon, or too many waiting
    HostCall status_call{};
    int32_t status_horizon = 0;
    ModuleHostRecord* record = nullptr;
    ProcessEntry cached = nullptr;      // the routine as a caching host knows it

    // Runs inside the module's own call. Valid statuses are queued even after a fault has been
    // recorded, since JudgeStatuses still needs them; the fault fields themselves keep the first
    // fault. A status sent from a process routine is judged FromProcess and so is not queued.
    void See(const HostCall& seen) {
        if (seen.opcode == HC_SLEEP && in_process) ++sleeps_this_call;
        // The routine is taken up only when the module announces it, so a swap made without the
        // announcement leaves cached at the old one. CallProcess uses that when cached_routine is
        // set.
        if (seen.opcode == HC_PROCESS_ROUTINE_CHANGED && record != nullptr) cached = record->process;
        if (seen.opcode == HC_SET_PIN_STATUS && Judge(seen) == Fault::None) Queue(seen);
        if (fault != Fault::None) return;
        const Fault found = Judge(seen);
        if (found == Fault::None) return;
        fault = found;
        call = seen;
        call_in_process = in_process;
    }

    // Expects a status that Judge has passed, since seen.index is used unchecked. The waiting
    // statuses stay in order of their stamps, because those at or after the new stamp are dropped
    // before it is appended: with 10, 20 and 30 waiting, a report for 20 leaves 10 and 20.
    void Queue(const HostCall& seen) {
        OutputStatus& output = outputs[seen.index];
        const int32_t stamp = static_cast<int32_t>(seen.ptr);
        // A later report supersedes what the module said before for the same time or after.
        int kept = 0;
        for (int p = 0; p < output.pending_count; ++p)
            if (SEClockDistance(output.pending[p].stamp, stamp) > 0) output.pending[kept++] = output.pending[p];
        output.pending_count = kept;
        // A positive distance means that the second clock lies after the first, so a stamp equal
        // to the horizon is already too far. The earlier statuses it supersedes have been dropped
        // by then.
        if (SEClockDistance(stamp, horizon) <= 0 || output.pending_count == kMaxPending) {
            if (!status_fault) {
                status_fault = true;
                status_call = seen;
                status_horizon = horizon;
            }
            return;
        }
        output.pending[output.pending_count++] = {stamp, static_cast<int32_t>(seen.value)};
    }

    std::string DescribeStatusFault() const {
        std::ostringstream text;
        const int32_t stamp = static_cast<int32_t>(status_call.ptr);
        text << StatusName(status_call.value) << " on output " << pins->Name(status_call.index) << " at clock "
             << status_call.clock << " is stamped " << stamp << ", ";
        // Both faults share status_call, so the stamp is measured again against the horizon saved
        // with it; a stamp inside the horizon means that the queue was full.
        if (SEClockDistance(stamp, status_horizon) <= 0)
            text << SEClockDistance(status_call.clock, stamp)
                 << " samples ahead: a status belongs to the call that reports it or the next block";
        else
            text << "while " << kMaxPending << " statuses of the pin wait for their time already";
        return text.str();
    }

    // The order of tests matters: the opcode first, then the place of the call, and the index
    // before it is used to look up a pin. It changes nothing, so See can call it twice for one
    // status.
    Fault Judge(const HostCall& seen) const {
        if (!KnownOpcode(seen.opcode)) return Fault::UnknownOpcode;
        if (in_process && seen.opcode != HC_SLEEP) return Fault::FromProcess;
        const int32_t pin_count = static_cast<int32_t>(pins->pins.size());
        const bool pin_valid = seen.index >= 0 && seen.index < pin_count;
        switch (seen.opcode) {
            case HC_GET_PIN_BUFFER:
            case HC_GET_BLOCK_START_CLOCK:
                return pin_valid ? Fault::None : Fault::BadPin;
            case HC_SET_PIN_STATUS:
                if (!pin_valid) return Fault::BadPin;
                if (pins->pins[seen.index].direction != DR_OUT) return Fault::NotOutput;
                // One range test does for the statuses because PS_STATIC and PS_STREAMING are
                // taken as the lowest and highest values.
                if (seen.value < PS_STATIC || seen.value > PS_STREAMING) return Fault::BadStatus;
                // The time stamp travels in the pointer argument. A stamp equal to the current
                // clock has distance 0 and is accepted.
                if (SEClockDistance(seen.clock, static_cast<int32_t>(seen.ptr)) < 0) return Fault::PastStamp;
                return Fault::None;
            default:
                return Fault::None;
        }
    }

    std::string Describe() const {
        std::ostringstream text;
        text << "host opcode " << call.opcode << " (index " << call.index << ", value " << call.value;
        if (call.opcode == HC_SET_PIN_STATUS) text << ", time stamp " << static_cast<int32_t>(call.ptr);
        text << ") at clock " << call.clock << (call_in_process ? " from a process routine" : "") << ": ";
        switch (fault) {
            case Fault::UnknownOpcode: text << "no such host opcode"; break;
            case Fault::FromProcess: text << "a process routine may call the host only to sleep"; break;
            case Fault::BadPin: text << "no pin " << call.index; break;
            case Fault::NotOutput: text << "a status is reported on output pins only"; break;
            case Fault::BadStatus: text << "no such pin status"; break;
            case Fault::PastStamp: text << "the time stamp lies before the current clock"; break;
            case Fault::None: break;
        }
        return text.str();
    }
};

// A pin's number is its position in AudioPins(), and the three lists hold such numbers, not
// positions among their own kind. With an enum input, a float input and a float output in that
// order, float_inputs is {1} and float_outputs is {2}.
ModulePins ModulePins::Of(Instance& instance) {
    ModulePins result;
    for (const PinDescription* pin : instance.AudioPins()) {
        const int32_t number = static_cast<int32_t>(result.pins.size());
        result.pins.push_back(*pin);
        if (pin->datatype == DT_FSAMPLE && pin->direction == DR_IN) result.float_inputs.push_back(number);
        if (pin->datatype == DT_FSAMPLE && pin->direction == DR_OUT) result.float_outputs.push_back(number);
        // An enum input without a variable or without choices is left out of enum_inputs, so no
        // choice is written to it at the start of a run. It stays in pins and still gets its first
        // status from Play.
        if (pin->datatype == DT_ENUM && pin->direction == DR_IN && pin->variable_address != nullptr &&
            !pin->choices.empty())
            result.enum_inputs.push_back(number);
    }
    return result;
}

Signal ModulePins::DefaultSignal(int32_t pin) const {
    // Defaults are written in volts; a sample of 1.0 is 10 V.
    return Signal::Held(static_cast<float>(pins[pin].DefaultVolts().value_or(0.0) / 10.0));
}

Scenario Scenario::Defaults(const ModulePins& pins) {
    Scenario scenario;
    // Both vectors have an entry for each pin, whatever its type, so that a pin number indexes
    // them directly; entries of the other type stay unused.
    scenario.floats.resize(pins.pins.size());
    scenario.choices.resize(pins.pins.size());
    for (int32_t pin : pins.float_inputs) scenario.floats[pin] = pins.DefaultSignal(pin);
    for (int32_t pin : pins.enum_inputs) scenario.choices[pin] = pins.pins[pin].DefaultChoice().value_or(0);
    return scenario;
}

// Keeps changes sorted by time, which Play needs because it walks the list once. upper_bound puts
// a new change after those of the same sample: added at 20 to changes at 10, 20 and 30, it lands
// third, so for one pin the change added last prevails.
void Scenario::Add(const Change& change) {
    const auto after = std::upper_bound(changes.begin(), changes.end(), change.at,
                                        [](int32_t at, const Change& other) { return at < other.at; });
    changes.insert(after, change);
}

bool Scenario::FiniteInputs(const ModulePins& pins) const {
    for (int32_t pin : pins.float_inputs)
        if (!floats[pin].Finite()) return false;
    // Changes to other pins are passed over, because their choice is what counts and their signal
    // is not used.
    for (const Change& change : changes)
        if (pins.pins[change.pin].datatype == DT_FSAMPLE && !change.signal.Finite()) return false;
    return true;
}

std::string Scenario::Describe(const ModulePins& pins) const {
    auto choice_name = [&pins](int32_t pin, int16_t choice) {
        const std::vector<std::string>& names = pins.pins[pin].choices;
        // A choice outside the list is shown as its number, which also keeps it from indexing
        // names. CheckChoicesOutOfList plays such scenarios on purpose.
        return choice >= 0 && choice < static_cast<int16_t>(names.size()) ? names[choice] : std::to_string(choice);
    };
    std::ostringstream text;
    text << FloatText(sample_rate) << " Hz, block " << block_size << ", " << length << " samples";
    if (start_clock != 0) text << " from clock " << start_clock;
    if (max_call > 0) text << ", calls of at most " << max_call;
    if (split_seed != 0) text << ", calls cut at random";
    if (honour_sleep) text << ", sleep honoured";
    if (reset_at >= 0) text << ", MD_RESET 0 and 3 at sample " << reset_at;
    if (first_position != 0) text << ", inputs from their sample " << first_position;
    for (int32_t pin : pins.enum_inputs) text << "; " << pins.Name(pin) << "=" << choice_name(pin, choices[pin]);
    for (int32_t pin : pins.float_inputs) text << "; " << pins.Name(pin) << " " << floats[pin].Describe();
    for (const Change& change : changes) {
        text << "; at sample " << change.at << " " << pins.Name(change.pin) << " ";
        if (pins.pins[change.pin].datatype == DT_FSAMPLE)
            text << change.signal.Describe();
        else
            text << "= " << choice_name(change.pin, change.choice);
    }
    return text.str();
}

Driver::Driver(std::shared_ptr<ModuleLibrary> library, Watch watch)
    : m_instance(std::make_unique<Instance>(std::move(library))), m_watch(watch),
      m_call_watch(std::make_shared<CallWatch>()) {
    m_pins = ModulePins::Of(*m_instance);
    // The watch points at this Driver's own m_pins, so the Driver has to stay in place for as long
    // as calls are observed.
    m_call_watch->pins = &m_pins;
    m_instance->SetLogging(false);
    // The observer shares ownership of the watch, so the watch lives as long as the observer does.
    // Play therefore resets the object in place; putting a new one in m_call_watch would leave the
    // observer writing to the old one.
    std::shared_ptr<CallWatch> call_watch = m_call_watch;
    m_instance->SetCallObserver([call_watch](const HostCall& call) { call_watch->See(call); });
}

// Gives the instance new buffers for a run. Play calls this before MD_OPEN, so that a module
// asking for buffer addresses while it opens gets those of this run. Pins that are not float keep
// a null entry, and the snapshots are sized here so that ArmCanary can copy into them without
// resizing.
void Driver::PrepareBuffers(int32_t block_size) {
    m_buffers.clear();
    m_buffers.resize(m_pins.pins.size());
    m_snapshots.assign(m_pins.pins.size(), std::vector<float>(block_size));
    std::vector<float*> given(m_pins.pins.size(), nullptr);
    for (size_t pin = 0; pin < m_pins.pins.size(); ++pin) {
        if (m_pins.pins[pin].datatype != DT_FSAMPLE) continue;
        m_buffers[pin] = std::make_unique<GuardedBuffer>(block_size, m_watch.flush, m_pins.pins[pin].name.c_str());
        std::fill(m_buffers[pin]->Samples(), m_buffers[pin]->Samples() + block_size, 0.0f);
        given[pin] = m_buffers[pin]->Samples();
    }
    m_instance->UseBuffers(std::move(given));
    m_block_size = block_size;
}

// first_sample is the signal's index at buffer sample 0, not at from: with first_sample 512 and
// from 10, samples[10] gets signal.At(522). The unsigned sum wraps past 2^32 without undefined
// behaviour.
void Driver::Fill(int32_t pin, const Signal& signal, uint32_t first_sample, int32_t from, int32_t to) {
    float* samples = m_buffers[pin]->Samples();
    for (int32_t k = from; k < to; ++k) samples[k] = signal.At(first_sample + static_cast<uint32_t>(k));
}

// Brings one change into force at buffer sample position. It updates state, from which Play fills
// later blocks, and rewrites the rest of the current block, leaving samples already played alone.
// Data is written before the status goes out, so the event routine finds the new value in place.
void Driver::Deliver(const Change& change, int32_t block_first, int32_t position, Scenario& state, Run& run) {
    const PinDescription& pin = m_pins.pins[change.pin];
    if (pin.datatype == DT_FSAMPLE) {
        const bool was_streaming = state.floats[change.pin].Streaming();
        // Must be worked out before state is overwritten below. Bits are compared, so a step from
        // 0.0 to -0.0 counts as a change.
        const bool value_changed = !change.signal.Streaming() && Bits(change.signal.value) != Bits(state.floats[change.pin].value);
        state.floats[change.pin] = change.signal;
        Fill(change.pin, change.signal, state.first_position + static_cast<uint32_t>(block_first), position,
             m_block_size);
        if (change.signal.Streaming() && was_streaming) return;  // still streaming: no news for the module
        // Held to held with the same bits is no news either. From streaming to held the status is
        // sent even if the value happens to be the same, since the module has to learn that the
        // input has stopped.
        if (!change.signal.Streaming() && !was_streaming && !value_changed) return;
        SendStatus(change.pin, change.signal.Streaming() ? PS_STREAMING : PS_CHANGED_ONCE, run);
    } else {
        state.choices[change.pin] = change.choice;
        m_instance->SetEnum(change.pin, change.choice);
        // Unlike a float input, an enum input gets its status even when the new choice equals the
        // old one.
        SendStatus(change.pin, PS_CHANGED_ONCE, run);
    }
}

// Marks the output samples that the coming call must leave alone. With a block of 64, offset 16
// and count 16, samples 0 to 15 and 32 to 63 get the canary. The snapshot is taken first, because
// CheckCanary puts those samples back from it.
void Driver::ArmCanary(int32_t offset, int32_t count) {
    float canary;
    std::memcpy(&canary, &kCanaryBits, sizeof canary);
    for (int32_t pin : m_pins.float_outputs) {
        float* samples = m_buffers[pin]->Samples();
        std::copy(samples, samples + m_block_size, m_snapshots[pin].begin());
        std::fill(samples, samples + offset, canary);
        std::fill(samples + offset + count, samples + m_block_size, canary);
    }
    // Inputs are only copied: they must keep their signal for the module to read, so a write to
    // them is found by comparison.
    for (int32_t pin : m_pins.float_inputs) {
        const float* samples = m_buffers[pin]->Samples();
        std::copy(samples, samples + m_block_size, m_snapshots[pin].begin());
    }
}

// Looks for writes outside the samples asked for, then restores what ArmCanary covered. The
// restoring is needed even when a fault is already known: CheckSleep and Play's copy into
// run.outputs read the whole block and would otherwise meet canaries.
void Driver::CheckCanary(int32_t offset, int32_t count, int32_t clock, Run& run) {
    for (int32_t pin : m_pins.float_outputs) {
        float* samples = m_buffers[pin]->Samples();
        for (int32_t k = 0; k < m_block_size; ++k) {
            // Jumps over the samples the call was asked to write; the next line ends the loop when
            // they reach the end of the block.
            if (k == offset) k += count;
            if (k >= m_block_size) break;
            if (Bits(samples[k]) != kCanaryBits && run.canary_fault.empty())
                run.canary_fault = "the call for samples " + std::to_string(offset) + " to " +
                                   std::to_string(offset + count - 1) + " at clock " + std::to_string(clock) +
                                   " wrote sample " + std::to_string(k) + " of output " + m_pins.Name(pin);
        }
        std::copy(m_snapshots[pin].begin(), m_snapshots[pin].begin() + offset, samples);
        std::copy(m_snapshots[pin].begin() + offset + count, m_snapshots[pin].end(), samples + offset + count);
    }
    for (int32_t pin : m_pins.float_inputs) {
        const float* samples = m_buffers[pin]->Samples();
        // The whole block is compared, the played part included. Comparing bits keeps a NaN input
        // from looking like a write.
        for (int32_t k = 0; k < m_block_size && run.canary_fault.empty(); ++k)
            if (Bits(samples[k]) != Bits(m_snapshots[pin][k]))
                run.canary_fault = "the call for samples " + std::to_string(offset) + " to " +
                                   std::to_string(offset + count - 1) + " at clock " + std::to_string(clock) +
                                   " wrote sample " + std::to_string(k) + " of input " + m_pins.Name(pin);
    }
}

void Driver::CheckSleep(int32_t clock, Run& run) {
    // A host that stops calling keeps showing the whole buffer: it must hold one value.
    for (int32_t pin : m_pins.float_outputs) {
        const float* samples = m_buffers[pin]->Samples();
        // The samples before this call count too: a call for samples 32 to 63 of a 64-sample block
        // that asks to sleep is at fault if samples 0 to 31 hold another value.
        for (int32_t k = 1; k < m_block_size; ++k) {
            if (Bits(samples[k]) == Bits(samples[0])) continue;
            run.sleep_fault = "asked to sleep at clock " + std::to_string(clock) + " while output " +
                              m_pins.Name(pin) + " holds " + FloatText(samples[0]) + " at buffer sample 0 and " +
                              FloatText(samples[k]) + " at buffer sample " + std::to_string(k);
            return;
        }
    }
}

// Sends one event to the module under the audio-thread watch. The inner block ends the watch
// before the message is built, because building strings allocates and would itself be seen as a
// violation.
void Driver::SendStatus(int32_t pin, int32_t status, Run& run) {
    {
        const AudioThreadScope scope(m_watch.flush_subnormals);
        const ModuleCall call("an event (EV_PIN_STATUS)");
        m_instance->SendStatus(pin, status);
    }
    if (run.realtime_fault.empty() && modhost_watch_violation(nullptr) != nullptr)
        NoteRealtimeFault("the event routine, for " + std::string(StatusName(status)) + " on input " +
                              m_pins.Name(pin) + " at clock " + std::to_string(m_instance->Clock()),
                          run);
}

// Needs a recorded violation, since a null call name cannot become a string; both callers test for
// one first. They also test that realtime_fault is empty, which keeps the first fault of the run.
void Driver::NoteRealtimeFault(const std::string& where, Run& run) {
    size_t bytes = 0;
    const char* call = modhost_watch_violation(&bytes);
    run.realtime_fault = std::string(call) + (bytes > 0 ? " of " + Counted(static_cast<int64_t>(bytes), "byte") : "") +
                         " in " + where;
}

std::string Driver::DescribeLateStamp(int32_t pin, const EarlyMove& move, int32_t status, int32_t stamp) const {
    std::ostringstream text;
    text << "output " << m_pins.Name(pin) << " moves from " << FloatText(move.from) << " to " << FloatText(move.to)
         << " at clock " << move.at << " while reported " << StatusName(move.status) << " from clock " << move.since
         << ", and the " << StatusName(status) << " reported for it takes effect only at clock " << stamp << ", ";
    const int32_t late = SEClockDistance(move.at, stamp);
    text << (late == 1 ? std::string("a sample") : std::to_string(late) + " samples")
         << " later: a status is stamped at the sample where the output changes";
    return text.str();
}

// Holds the samples just played against what the module reported of each output. Sample by sample,
// statuses whose stamp has come take effect first, then the sample is judged: an output needs a
// first status, one under PS_STREAMING may move freely, and one under another status must hold its
// value. Queue fills the list consumed here, and the per-output state carries over from call to
// call, so no played range may be left out or taken twice.
void Driver::JudgeStatuses(int32_t offset, int32_t count, int32_t clock, Run& run) {
    CallWatch& watch = *m_call_watch;
    for (int32_t pin : m_pins.float_outputs) {
        CallWatch::OutputStatus& output = watch.outputs[pin];
        const float* samples = m_buffers[pin]->Samples();
        for (int32_t k = offset; k < offset + count; ++k) {
            const int32_t now = SEClockAfter(clock, k - offset);
            const std::optional<float> previous = output.last;
            output.last = samples[k];
            int kept = 0;
            for (int p = 0; p < output.pending_count; ++p) {
                const CallWatch::Pending pending = output.pending[p];
                // A stamp equal to now has distance 0 and takes effect at this very sample, before
                // the sample is judged.
                if (SEClockDistance(pending.stamp, now) < 0) {
                    output.pending[kept++] = pending;
                    continue;
                }
                // The output moved before this stamp and does not move at it, so the stamp is
                // late. For example, an output held at 0 goes to 1 at clock 100 under a status
                // stamped 101: the move is noted at 100, and at 101 the sample equals the one
                // before. Had the output moved again at 101, the stamp would mark a real change
                // and pass.
                if (output.moved_early && pending.status != PS_STREAMING && previous &&
                    SameSample(*previous, samples[k])) {
                    run.status_fault = DescribeLateStamp(pin, *output.moved_early, pending.status, now);
                    return;
                }
                output.moved_early.reset();
                output.reported = true;
                output.status = pending.status;
                output.since = now;
                // The value to hold is taken afresh under the new status, from the first sample
                // with nothing waiting.
                output.held_known = false;
            }
            output.pending_count = kept;
            std::ostringstream text;
            if (!output.reported) {
                // A status may take effect a little later (a delay's output changes a sample
                // after its input did), but it must have been reported by the first sample.
                if (output.pending_count > 0) continue;
                text << "output " << m_pins.Name(pin) << " has no status at clock " << now
                     << ", its first sample: every output is reported by then";
            } else if (output.status != PS_STREAMING) {
                // Between a new status's report and its time stamp the output is on its way
                // to what the new status says (a delay's output follows a sample late).
                if (output.pending_count > 0) {
                    // Only the first move is noted, with the status then in force, so that the
                    // message names where the change began. Without exact_stamps such moves pass
                    // unnoted.
                    if (m_watch.exact_stamps && output.held_known && !output.moved_early &&
                        !SameSample(output.held, samples[k]))
                        output.moved_early = {now, output.held, samples[k], output.status, output.since};
                    continue;
                }
                if (!output.held_known) {
                    output.held = samples[k];
                    output.held_known = true;
                    continue;
                }
                if (SameSample(output.held, samples[k])) continue;
                text << "output " << m_pins.Name(pin) << " is reported " << StatusName(output.status)
                     << " from clock " << output.since << " but moves from " << FloatText(output.held) << " to "
                     << FloatText(samples[k]) << " at clock " << now;
            } else {
                continue;
            }
            run.status_fault = text.str();
            return;
        }
    }
}

// Makes one process call and runs the checks that follow it. While a module sleeps and the
// scenario honours it, the clock is moved on by Skip and nothing is judged, as the buffers are not
// written. now counts samples of the run, and clock is the module's own clock, which may start
// elsewhere.
void Driver::CallProcess(int32_t offset, int32_t count, int32_t now, Run& run, const Scenario& scenario) {
    if (scenario.honour_sleep && m_instance->Sleeping()) {
        m_instance->Skip(count);
        return;
    }
    // Read before the call, because JudgeStatuses and the messages count from the clock of the
    // call's first sample.
    const int32_t clock = m_instance->Clock();
    if (m_watch.canary) ArmCanary(offset, count);
    m_call_watch->in_process = true;
    m_call_watch->sleeps_this_call = 0;
    const ProcessEntry entry = m_watch.cached_routine ? m_call_watch->cached : m_instance->CurrentProcess();
    // A negative timed_from turns timing off; otherwise calls that start before that sample are
    // left out of process_seconds.
    const bool timed = m_watch.timed_from >= 0 && now >= m_watch.timed_from;
    const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    {
        const AudioThreadScope scope(m_watch.flush_subnormals);
        const ModuleCall call("the process routine");
        m_instance->ProcessWith(entry, count);
    }
    if (timed)
        run.process_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Cleared right after the call, since the event routine may report statuses, which Judge
    // refuses while this is set.
    m_call_watch->in_process = false;
    if (run.realtime_fault.empty() && modhost_watch_violation(nullptr) != nullptr)
        NoteRealtimeFault("the process routine " + RoutineName(entry) + ", called for samples " +
                              std::to_string(offset) + " to " + std::to_string(offset + count - 1) + " at clock " +
                              std::to_string(clock),
                          run);
    if (run.status_fault.empty()) JudgeStatuses(offset, count, clock, run);
    // Has to come before CheckSleep, which reads the whole buffer and would take the canaries for
    // differing samples.
    if (m_watch.canary) CheckCanary(offset, count, clock, run);
    if (m_call_watch->sleeps_this_call > 0) {
        ++run.sleep_requests;
        if (run.sleep_fault.empty()) CheckSleep(clock, run);
    }
}

// Opens the object and runs it through the scenario block by block, cutting calls so that a change
// arrives between two calls at its exact sample. Faults are gathered in the returned Run for the
// caller to judge, not thrown by the checks made here. The instance is kept between plays, so a
// second Play reopens the same object, which CheckRateChanges relies on.
Run Driver::Play(const Scenario& scenario, const std::function<void(Instance&)>& after_open) {
    ReportWork(scenario.length);
    Instance& instance = *m_instance;
    {
        const ModuleCall call("MD_SET_SAMPLE_RATE or MD_SET_BLOCK_SIZE");
        instance.SetSampleRate(scenario.sample_rate);
        instance.SetBlockSize(scenario.block_size);
    }
    PrepareBuffers(scenario.block_size);
    *m_call_watch = CallWatch{};
    // The reset has cleared pins, record and outputs, so they must be set again before MD_OPEN,
    // during which the module may already report statuses.
    CallWatch& watch = *m_call_watch;
    watch.pins = &m_pins;
    watch.record = instance.Record();
    watch.outputs.assign(m_pins.pins.size(), CallWatch::OutputStatus{});
    watch.horizon = SEClockAfter(0, 2 * scenario.block_size);
    {
        const ModuleCall call("MD_OPEN");
        instance.Open();
    }
    if (after_open) after_open(instance);
    // Set after MD_OPEN and after_open, so what the module reported until now was stamped by
    // another clock. That is why the waiting stamps are rewritten and the horizon is worked out
    // again from start_clock.
    instance.SetClock(scenario.start_clock);
    // What the module reported while it opened takes effect at the run's first sample.
    for (CallWatch::OutputStatus& output : watch.outputs)
        for (int p = 0; p < output.pending_count; ++p) output.pending[p].stamp = scenario.start_clock;
    watch.horizon = SEClockAfter(scenario.start_clock, 2 * scenario.block_size);
    watch.cached = instance.CurrentProcess();

    Run run;
    // A working copy that follows the changes as they arrive: Deliver writes into it, and later
    // blocks are filled from it. The list of changes is read from the scenario itself.
    Scenario state = scenario;
    for (int32_t pin : m_pins.enum_inputs) instance.SetEnum(pin, state.choices[pin]);
    // Choices and float buffers are set before the first status goes out, so the event for the
    // first pin already finds the others' values in place.
    for (int32_t pin : m_pins.float_inputs) Fill(pin, state.floats[pin], scenario.first_position, 0, m_block_size);
    for (size_t pin = 0; pin < m_pins.pins.size(); ++pin) {
        if (m_pins.pins[pin].direction != DR_IN) continue;
        const bool streaming = m_pins.pins[pin].datatype == DT_FSAMPLE && state.floats[pin].Streaming();
        SendStatus(static_cast<int32_t>(pin), streaming ? PS_STREAMING : PS_CHANGED_ONCE, run);
    }

    // Indexed by entry in float_outputs, not by pin number, as LevelWatch::See expects.
    run.outputs.assign(m_pins.float_outputs.size(), std::vector<float>(scenario.length));
    size_t next_change = 0;
    for (int32_t block_first = 0; block_first < scenario.length; block_first += scenario.block_size) {
        // The last block may be shorter: 1000 samples in blocks of 256 end with one of 232. The
        // buffers keep their full size.
        const int32_t block_length = std::min(scenario.block_size, scenario.length - block_first);
        if (block_first > 0) {
            instance.StartBlock();
            watch.horizon = SEClockAfter(instance.BlockStart(), 2 * scenario.block_size);
            for (int32_t pin : m_pins.float_inputs)
                Fill(pin, state.floats[pin], scenario.first_position + static_cast<uint32_t>(block_first), 0,
                     m_block_size);
        }
        // Compared with block starts only, so reset_at takes effect only when it is a multiple of
        // the block size and below the length.
        if (block_first == scenario.reset_at) {
            const ModuleCall call("MD_RESET");
            instance.Reset(0);
            instance.Reset(3);
        }
        int32_t position = 0;
        while (position < block_length) {
            const int32_t now = block_first + position;
            // Delivers what is due before the next call. The changes left lie after now, so the
            // count worked out below is at least 1 and the loop moves on. A change at or past the
            // scenario's length is not delivered.
            while (next_change < scenario.changes.size() && scenario.changes[next_change].at <= now)
                Deliver(scenario.changes[next_change++], block_first, position, state, run);
            int32_t count = block_length - position;
            if (next_change < scenario.changes.size())
                count = std::min(count, scenario.changes[next_change].at - now);
            if (scenario.max_call > 0) count = std::min(count, scenario.max_call);
            // The remainder is below count, so the result runs from 1 to count: with 64 samples
            // left, from 1 to 64. It comes after the other cuts and so cannot pass a change or
            // max_call.
            if (scenario.split_seed != 0)
                count = 1 + static_cast<int32_t>(MixBits(scenario.split_seed, static_cast<uint64_t>(now)) %
                                                 static_cast<uint64_t>(count));
            CallProcess(position, count, now, run, scenario);
            position += count;
        }
        // Copied at the end of the block, before the next block writes over the buffers. For a
        // block slept through, this takes the values the buffers still hold.
        for (size_t output = 0; output < m_pins.float_outputs.size(); ++output) {
            const float* samples = m_buffers[m_pins.float_outputs[output]]->Samples();
            std::copy(samples, samples + block_length, run.outputs[output].begin() + block_first);
        }
    }
    if (watch.fault != CallWatch::Fault::None) run.host_call_fault = watch.Describe();
    // A fault JudgeStatuses found in the samples takes precedence over one Queue found in a stamp.
    if (watch.status_fault && run.status_fault.empty()) run.status_fault = watch.DescribeStatusFault();
    return run;
}

}  // namespace modhost::validate
