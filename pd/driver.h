// One Pd object's module, driven block by block exactly as a `modhost` patch drives it for
// the same wiring: Pd's block is the module's block, a connected inlet streams, an
// unconnected one holds its value, changes reach the module at the next block's start.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/instance.h"
#include "pd/class_pins.h"

namespace modhost::pd {

class Driver {
public:
    // Holds the pins' values from now on; the module is made and opened by Prepare.
    Driver(std::shared_ptr<ModuleLibrary> library, const ClassPins& pins);

    // Not real-time (Pd's dsp method): opens the module at this rate and block size unless
    // it is open at them already, so that DSP switched off and on again goes on where it
    // stopped; `connected` holds one flag per signal input. A change of wiring reaches the
    // module at the next block as a status: streaming for a connected inlet, a value that
    // changed once for one left unconnected. Throws LoadError when the module cannot be made
    // or opened.
    void Prepare(float sample_rate, int32_t block_size, const std::vector<bool>& connected);

    // A value for a pin from the next block on; before the first Prepare, from the start.
    void Apply(const Setting& setting);

    // One block after Prepare: `inlets` holds one block per signal input, `outlets` one per
    // output. Allocates nothing. The module reads each input's value plus its signal (its
    // value alone when unconnected, its signal alone at 0 V); a sleeping module is not called
    // and its outputs give what its buffers hold, as in a patch. The outlets may share
    // memory with the inlets.
    void Run(const float* const* inlets, float* const* outlets);

    bool Opened() const { return m_instance != nullptr; }

private:
    struct Input {
        int32_t pin = 0;
        float value = 0.0f;          // a sample (1.0 = 10 V)
        bool connected = false;
        std::vector<float> summed;   // the value plus the signal, as the module reads it
    };

    void Open(float sample_rate, int32_t block_size);
    void SendStatuses();

    std::shared_ptr<ModuleLibrary> m_library;
    const ClassPins& m_pins;
    std::unique_ptr<Instance> m_instance;
    std::vector<Input> m_inputs;       // by signal input
    std::vector<size_t> m_connected;   // the connected signal inputs, read every block
    std::vector<const float*> m_written;  // by output: the module's buffer, never rebound
    std::vector<int16_t> m_choices;    // by choice input
    std::vector<int32_t> m_pending;    // by pin number: the status due at the next block, or none
    bool m_any_pending = false;
    bool m_started = false;            // the first statuses went out
    int32_t m_clock = 0;
};

}  // namespace modhost::pd
