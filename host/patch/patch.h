// Several instances wired into a patch and rendered block by block in dependency order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/instance.h"
#include "host/patch/values.h"

namespace modhost {

// One audio-side pin of one module of a patch.
struct PinRef {
    int node = -1;
    int32_t pin = -1;  // audio-side pin number
    bool operator==(const PinRef&) const = default;
};

class Patch {
public:
    Patch(float sample_rate, int32_t block_size);
    ~Patch();
    Patch(const Patch&) = delete;
    Patch& operator=(const Patch&) = delete;

    // --- building, before Open ---
    // Creates an instance; names are unique and hold no '.', which separates them from pins.
    int AddModule(const std::string& name, std::shared_ptr<ModuleLibrary> library);
    // The input's variable gets the output's buffer; one output may feed many inputs.
    // `entry` names the connection in messages about it at Open ("connections[2]").
    void Connect(PinRef from, PinRef to, std::string entry = {});
    // The value an unconnected input holds from clock 0 (a raw sample, or a choice index).
    void SetValue(PinRef input, float value);
    void SetChoice(PinRef input, int16_t choice);
    // Timed changes: from `time` on the input holds the new value. `entry` names the change
    // in messages about it at Open ("automation[3]").
    void SetValueAt(PinRef input, int64_t time, float value, std::string entry = {});
    void SetChoiceAt(PinRef input, int64_t time, int16_t choice, std::string entry = {});
    // A straight line from `from` (by default the value held when the ramp starts) at
    // `start` to `to` at `end`; the input streams in between.
    void Ramp(PinRef input, int64_t start, int64_t end, std::optional<float> from, float to,
              std::string entry = {});
    // Adds a DT_FSAMPLE pin to the recorded channels; returns its channel.
    int Record(PinRef pin);
    // Keeps every instance's log of host calls (off by default: long renders).
    void SetLogging(bool on) { m_logging = on; }

    // Refuses cycles, fixes the order, opens every instance, binds the connections and
    // writes the values. A refusal names the entries at fault, where they were named. Each module gets one status per input pin at clock 0, in its first
    // block, after the modules that feed it have rendered theirs.
    void Open();

    // --- rendering ---
    // Renders `count` samples (1 to the block size) from the current clock.
    void RenderBlock(int32_t count);
    int64_t Clock() const { return m_clock; }
    // The samples of a recorded channel for the block just rendered.
    const float* Recorded(int channel);

    // --- looking things up ---
    int ModuleCount() const { return static_cast<int>(m_nodes.size()); }
    int FindModule(std::string_view name) const;  // -1 if there is none
    const std::string& ModuleName(int node) const;
    Instance& Module(int node);
    // The audio-side pin of that name; PatchError listing the module's pins otherwise.
    PinRef FindPin(int node, std::string_view name);
    const PinDescription& Describe(PinRef pin);
    // "module.pin", as patch files write it.
    std::string Label(PinRef pin);
    bool IsConnected(PinRef input) const;
    int RecordCount() const { return static_cast<int>(m_recorded.size()); }
    PinRef RecordedPin(int channel) const { return m_recorded.at(channel); }
    // Module indexes in rendering order (valid after Open).
    const std::vector<int>& Order() const { return m_order; }
    float SampleRate() const { return m_sample_rate; }
    int32_t BlockSize() const { return m_block_size; }

private:
    struct Node;
    struct Event;
    struct Automation;
    struct Timeline;

    Node& NodeAt(int node);
    const PinDescription& RequireInput(PinRef pin, int32_t datatype, const char* what);
    void Automate(Automation item);
    void ComputeOrder();
    std::string ConnectionEntry(int from, int to) const;
    void BuildTimelines();
    void ReserveReported();
    void FillDriven(int64_t start, int32_t count, Node& n);
    void DeliverInitialStatus(Node& n);
    void RenderNode(Node& n, int32_t count);
    void OnStatusReported(int node, const HostCall& call);
    void Plan(int node, Event event);

    float m_sample_rate;
    int32_t m_block_size;
    bool m_logging = false;
    bool m_opened = false;
    int64_t m_clock = 0;
    std::vector<std::unique_ptr<Node>> m_nodes;
    std::vector<int> m_order;
    std::vector<Automation> m_automation;
    std::vector<Timeline> m_timelines;
    std::vector<PinRef> m_recorded;
};

}  // namespace modhost
