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
    // and block size, reads its pins and opens it; its ports are those of the plug-in's
    // `form`. Throws when that fails.
    Bridge(const std::string& library_path, float sample_rate, int32_t block_size, PluginForm form);

    const std::vector<Port>& Ports() const { return m_ports; }
    int32_t BlockSize() const { return m_block_size; }

    // LV2 connect_port: remembers where the port's data lives; touches nothing else.
    void ConnectPort(uint32_t port, void* data);
    // LV2 activate: a module that has run since it was opened is replaced by a freshly
    // opened one, so that every activation starts from the module's initial state. The next
    // run tells the module every input's status, as a patch does at clock 0.
    void Activate();
    // LV2 run: every audio port connected; a control port a host never connected (or
    // connected to null) gives the pin's default. Allocates nothing and takes no lock. Each signal input
    // reaches the module as its control (volts) added to its signal port. While the signal
    // port has carried nothing but +0 since activation, the input is the control alone, a
    // value a patch sets: a change of it between runs reaches the module at the run's first
    // sample, as a timed change. From the first run whose signal carries anything else the
    // input is a wired one: it streams, as a connected pin of a patch does, whatever its
    // samples do from then on. Status changes reach the module at the run's first sample;
    // the run is processed in stretches of at most the block size; a sleeping module is not
    // called and its outputs hold the last value it wrote.
    void Run(uint32_t sample_count);

private:
    // How a signal input's buffer reaches the module during a run.
    enum class Feed { kHeld, kPassed, kSummed };

    // What the run reads and keeps of one port; the layout's own facts it needs are copied
    // in, so that a run touches nothing else.
    struct PortState {
        void* data = nullptr;
        int32_t pin = 0;             // the pin number behind the port
        uint32_t partner = 0;        // kAudioIn: its control's index
        const float* control_port = nullptr;  // kAudioIn: its control's data
        float default_volts = 0.0f;  // kAudioIn: its control's default
        int16_t last_choice = 0;     // kChoiceIn: the choices are 0 to this
        bool wired = false;          // kAudioIn: its signal port has carried more than +0
        uint32_t last_bits = 0;      // kAudioIn, not wired: the last run's control value;
                                     // kChoiceIn: the last run's control
        Feed feed = Feed::kPassed;   // kAudioIn: this run's
        uint32_t volts_bits = 0;     // kAudioIn: the control in volts that `control` was made of
        float control = 0.0f;        // kAudioIn: this run's control as a sample
        uint32_t filled_bits = 0;    // kAudioIn: the value its buffer holds, in its first
        uint32_t filled = 0;         // `filled` samples (0: none, the buffer was summed into)
        float* buffer = nullptr;     // kAudioIn: the bridge's own buffer for it
        const float* bound = nullptr;  // kAudioIn: what the module's pin points at now
        int16_t choice = 0;          // kChoiceIn: the choice the module holds
        float held = 0.0f;           // kAudioOut: the last sample the module wrote
        const float* written = nullptr;  // kAudioOut: the host library's buffer it writes into
        int32_t pending = 0;         // inputs: the status the run delivers, or none (set by the
                                     // reading of the input, cleared as it is sent)
    };

    std::unique_ptr<Instance> OpenInstance() const;
    void ResetStates();
    void ReadInputs(uint32_t sample_count);
    void ReadSignalInput(PortState& state, uint32_t sample_count);
    void ReadChoiceInput(PortState& state);
    void SendStatuses();
    void BindInputs(uint32_t first, int32_t count);
    void CopyOutputs(uint32_t first, int32_t count);
    void HoldOutputs(uint32_t first, int32_t count);

    PrivateLibrary m_library;
    float m_sample_rate;
    int32_t m_block_size;
    std::unique_ptr<Instance> m_instance;
    std::vector<Port> m_ports;
    std::vector<PortState> m_states;          // by port index
    std::vector<uint32_t> m_signal_inputs, m_choice_inputs, m_outputs;  // port indices, each in pin order
    std::vector<uint32_t> m_inputs_in_pin_order;  // both kinds of input
    std::vector<std::vector<float>> m_inputs; // by port index: a kAudioIn's block as the module reads it
    bool m_fresh = true;                      // no run since the module was opened
    bool m_statuses_pending = false;          // some input's `pending` holds a status
};

}  // namespace modhost::lv2
