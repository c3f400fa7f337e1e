// One run of a module as the validating host plays it: settings, inputs, timed changes and
// how the samples are cut into calls; and the driver that plays it and watches the module.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/guarded_buffer.h"
#include "host/instance.h"
#include "host/validate/signal.h"

namespace modhost::validate {

// The audio-side pins of a module, sorted by what the host does with them.
struct ModulePins {
    std::vector<PinDescription> pins;  // by pin number
    std::vector<int32_t> float_inputs;
    std::vector<int32_t> enum_inputs;  // with a variable the host can write and a choice list
    std::vector<int32_t> float_outputs;

    static ModulePins Of(Instance& instance);
    const std::string& Name(int32_t pin) const { return pins[pin].name; }
    // A float input's default, as the host writes it before the first status.
    Signal DefaultSignal(int32_t pin) const;
};

// A new signal or choice for one input at one sample of the run.
struct Change {
    int32_t at = 0;  // sample index from the start of the run
    int32_t pin = 0;
    Signal signal;   // float inputs
    int16_t choice = 0;  // enum inputs
};

struct Scenario {
    float sample_rate = 44100.0f;
    int32_t block_size = 64;
    int32_t length = 1024;     // samples in the run
    int32_t start_clock = 0;   // the sample clock of the first sample
    int32_t max_call = 0;      // no call holds more samples; 0: the block is the limit
    uint64_t split_seed = 0;   // nonzero: calls of random lengths up to the limit
    bool honour_sleep = false; // a module that asked to sleep is not called until an event
    int32_t reset_at = -1;     // a block start where the host sends MD_RESET 0 and 3; -1: none
    uint32_t first_position = 0;  // where in its input signals the run starts
    std::vector<Signal> floats;    // by pin number; used for float inputs
    std::vector<int16_t> choices;  // by pin number; used for enum inputs
    std::vector<Change> changes;   // in time order

    // Every input at its default.
    static Scenario Defaults(const ModulePins& pins);
    // Adds a change after those at the same sample or earlier, keeping them in time order.
    void Add(const Change& change);
    // True when every float input, before and after every change, gives finite samples.
    bool FiniteInputs(const ModulePins& pins) const;
    std::string Describe(const ModulePins& pins) const;
};

// How closely the host watches a run.
struct Watch {
    GuardedBuffer::Flush flush = GuardedBuffer::Flush::After;
    // Before each call, fill every output buffer outside the call's samples with a canary and
    // look for it afterwards; compare the input buffers with what the host wrote.
    bool canary = false;
    // Call the routine the module last reported (HC_PROCESS_ROUTINE_CHANGED) or had at its
    // open, as a host that caches it does, instead of reading the record before each call.
    bool cached_routine = false;
    // Time each process call from this sample of the run on; -1: none.
    int32_t timed_from = -1;
    // A status stamped after the change it reports fails: the output moved while a held
    // status was in force and the next status was reported, and no longer changes at its
    // stamp. (A move that the stamp's own change follows is the way a delay leaves a held
    // value; it passes.)
    bool exact_stamps = false;
    // The host runs its process and event calls with flush-to-zero and denormals-are-zero
    // set, as hosts do that keep subnormal numbers off their audio thread.
    bool flush_subnormals = false;
};

struct Run {
    // By entry of ModulePins::float_outputs: every sample of the run as the host saw it.
    std::vector<std::vector<float>> outputs;
    std::string host_call_fault;  // the first host call that broke the interface
    std::string canary_fault;     // the first write outside a call's samples
    std::string sleep_fault;      // the first sleep request with an output still changing
    int32_t sleep_requests = 0;   // calls that asked to sleep
    std::string status_fault;     // the first status that did not tell the truth about its output
    std::string realtime_fault;   // the first allocation, lock or blocking call in a process or event call
    double process_seconds = 0.0; // time spent inside process calls (Watch::timed_from)
};

class Driver {
public:
    explicit Driver(std::shared_ptr<ModuleLibrary> library, Watch watch = {});
    const ModulePins& Pins() const { return m_pins; }
    Instance& Object() { return *m_instance; }
    // Sets the scenario's sample rate and block size, opens the object (again, if it was
    // open), runs `after_open` if given, delivers the first statuses and plays the run.
    Run Play(const Scenario& scenario, const std::function<void(Instance&)>& after_open = {});

private:
    struct CallWatch;
    void PrepareBuffers(int32_t block_size);
    void Deliver(const Change& change, int32_t block_first, int32_t position, Scenario& state, Run& run);
    void Fill(int32_t pin, const Signal& signal, uint32_t first_sample, int32_t from, int32_t to);
    void CallProcess(int32_t offset, int32_t count, int32_t now, Run& run, const Scenario& scenario);
    void ArmCanary(int32_t offset, int32_t count);
    void CheckCanary(int32_t offset, int32_t count, int32_t clock, Run& run);
    void CheckSleep(int32_t clock, Run& run);
    void SendStatus(int32_t pin, int32_t status, Run& run);
    void NoteRealtimeFault(const std::string& where, Run& run);
    void JudgeStatuses(int32_t offset, int32_t count, int32_t clock, Run& run);
    // An output that moved while a held status was in force and the next was already reported.
    struct EarlyMove {
        int32_t at;
        float from, to;
        int32_t status, since;  // the held status in force then
    };
    std::string DescribeLateStamp(int32_t pin, const EarlyMove& move, int32_t status, int32_t stamp) const;

    // The buffers outlive the object, which may touch them until it is closed.
    std::vector<std::unique_ptr<GuardedBuffer>> m_buffers;  // by pin number; null for other pins
    std::unique_ptr<Instance> m_instance;
    ModulePins m_pins;
    Watch m_watch;
    std::vector<std::vector<float>> m_snapshots;            // by pin number, for the canary
    std::shared_ptr<CallWatch> m_call_watch;
    int32_t m_block_size = 0;
};

}  // namespace modhost::validate
