// One LV2 plug-in instance: a module object driven through the host library, with LV2's
// ports standing in for the pins a patch would wire.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/instance.h"
#include "lv2/port_layout.h"
#include "lv2/private_library.h"

namespace modhost::lv2 {

class Bridge {
public:
    // Loads a copy of the module library of its own, creates the module object, sets rate
    // and block size, reads its pins and opens it. Throws when that fails.
    Bridge(const std::string& library_path, float sample_rate, int32_t block_size);

    const std::vector<Port>& Ports() const { return m_ports; }
    int32_t BlockSize() const { return m_block_size; }

    // LV2 connect_port: remembers where the port's data lives; touches nothing else.
    void ConnectPort(uint32_t port, void* data);
    // LV2 activate: a module that has run since it was opened is replaced by a freshly
    // opened one, so that every activation starts from the module's initial state. The next
    // run tells the module every input's status, as a patch does at clock 0.
    void Activate();
    // LV2 run: every port connected. Allocates nothing and takes no lock. Each signal input
    // reaches the module as its control (volts) added to its signal port; status changes of
    // the inputs reach the module at the run's first sample, and a signal that holds one
    // value and then another is a change at the step, as a timed change in a patch; the run
    // is processed in stretches of at most the block size, cut at the steps; a sleeping
    // module is not called and its outputs hold the last value it wrote.
    void Run(uint32_t sample_count);

private:
    // How a signal input reaches the module during a run.
    enum class Feed { kHeld, kPassed, kSummed };

    struct PortState {
        void* data = nullptr;
        uint32_t last_bits = 0;  // kAudioIn: the value of the last run, when it held one
        bool streaming = false;  // kAudioIn: the last run's input varied
        uint32_t step = 0;       // kAudioIn: where this run's one step lies; past the run when none
        Feed feed = Feed::kHeld; // kAudioIn: this run's
        float control = 0.0f;    // kAudioIn: this run's control as a sample
        uint32_t filled_bits = 0;  // kAudioIn: the value its buffer holds, in its first
        uint32_t filled = 0;       // `filled` samples (0: none, the buffer was summed into)
        int16_t choice = 0;      // kChoiceIn: the choice the module holds
        float held = 0.0f;       // kAudioOut: the last sample the module wrote
        int32_t pending = 0;     // inputs: the status to deliver in this run, or none
    };

    std::unique_ptr<Instance> OpenInstance() const;
    void ResetStates();
    void ReadInputs(uint32_t sample_count);
    void SendStatuses();
    void SendSteps(uint32_t at);
    uint32_t NextStep(uint32_t after, uint32_t sample_count) const;
    void BindInputs(uint32_t first, int32_t count);
    void CopyOutputs(uint32_t first, int32_t count);
    void HoldOutputs(uint32_t first, int32_t count);

    PrivateLibrary m_library;
    float m_sample_rate;
    int32_t m_block_size;
    std::unique_ptr<Instance> m_instance;
    std::vector<Port> m_ports;
    std::vector<PortState> m_states;          // by port index
    std::vector<std::vector<float>> m_inputs; // by port index: a kAudioIn's block as the module reads it
    bool m_fresh = true;                      // no run since the module was opened
};

}  // namespace modhost::lv2
