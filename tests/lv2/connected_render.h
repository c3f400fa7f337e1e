// What the host library renders for a plug-in's settings, with sample inputs as connected
// pins: the reference the bridge's renders are held to, whatever a host feeds them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/instance.h"
#include "host/library.h"
#include "lv2/port_layout.h"

namespace lv2_test {

// The samples a module reads on an input, and the clock from which it is a connected pin
// (the start of the first run whose signal port carried more than +0); before it, the
// input is a set value.
struct FedInput {
    std::vector<float> samples;
    int64_t wired_from = 0;
};

// The first sample of the block of `block` in which `signal` first carries more than +0,
// or -1 when it never does.
inline int64_t WiredFrom(const std::vector<float>& signal, int32_t block) {
    for (size_t t = 0; t < signal.size(); ++t)
        if (signal[t] != 0.0f || std::signbit(signal[t]) || signal[t] != signal[t])
            return static_cast<int64_t>(t) / block * block;
    return -1;
}

// The module as a patch drives it in blocks of `block` samples for `length` samples: every
// input named in `fed` bound to its samples, streaming from its `wired_from` on; every
// other input at the value or choice of its plug-in control (`controls` by port symbol, or
// the port's default); one status per input at clock 0 in pin order. Returns each audio
// output's samples, in port order; a sleeping module's output holds its last sample.
inline std::vector<std::vector<float>> RenderConnected(const std::string& library_path, float rate, int32_t block,
                                                       int64_t length, const std::map<std::string, FedInput>& fed,
                                                       const std::map<std::string, float>& controls) {
    using modhost::lv2::Port;
    using modhost::lv2::PortKind;
    modhost::Instance instance(modhost::ModuleLibrary::Load(library_path));
    instance.SetLogging(false);
    instance.SetSampleRate(rate);
    instance.SetBlockSize(block);
    const std::vector<Port> ports = modhost::lv2::PortLayout(instance.AudioPins());
    instance.Open();
    struct Input {
        int32_t pin;
        const FedInput* fed;
    };
    std::vector<Input> inputs;
    std::vector<int32_t> outputs;
    for (const Port& port : ports) {
        const auto set = controls.find(port.symbol);
        if (port.kind == PortKind::kChoiceIn) {
            instance.SetEnum(port.pin.pin_number, static_cast<int16_t>(set != controls.end() ? set->second : port.default_choice));
            inputs.push_back({port.pin.pin_number, nullptr});
        }
        if (port.kind == PortKind::kAudioIn) {
            const auto samples = fed.find(port.pin.name);
            const auto volts = controls.find(ports[port.partner].symbol);
            const float value = volts != controls.end() ? volts->second : ports[port.partner].default_volts;
            instance.SetValue(port.pin.pin_number, static_cast<float>(static_cast<double>(value) / 10.0));
            inputs.push_back({port.pin.pin_number, samples != fed.end() ? &samples->second : nullptr});
        }
        if (port.kind == PortKind::kAudioOut) outputs.push_back(port.pin.pin_number);
    }
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.pin < b.pin; });
    std::vector<std::vector<float>> out(outputs.size(), std::vector<float>(static_cast<size_t>(length)));
    std::vector<float> held(outputs.size(), 0.0f);
    for (int64_t first = 0; first < length; first += block) {
        const auto count = static_cast<int32_t>(std::min<int64_t>(block, length - first));
        instance.StartBlock();
        for (const Input& input : inputs)
            if (input.fed != nullptr) instance.BindBuffer(input.pin, const_cast<float*>(input.fed->samples.data()) + first);
        for (const Input& input : inputs) {
            const bool wires = input.fed != nullptr && input.fed->wired_from == first;
            if (first == 0 && !wires) instance.SendStatus(input.pin, PS_CHANGED_ONCE);
            if (wires) instance.SendStatus(input.pin, PS_STREAMING);
        }
        if (instance.Sleeping()) {
            instance.Skip(count);
            for (size_t o = 0; o < outputs.size(); ++o) std::fill_n(out[o].begin() + first, count, held[o]);
            continue;
        }
        instance.Process(count);
        for (size_t o = 0; o < outputs.size(); ++o) {
            const float* written = instance.Buffer(outputs[o]);
            std::copy(written, written + count, out[o].begin() + first);
            held[o] = written[count - 1];
        }
    }
    return out;
}

}  // namespace lv2_test
