// The patch level of the host: connections, values, timed changes, events and sleep.
#include "host/patch/patch.h"

#include "host/names.h"

#include <algorithm>
#include <limits>

namespace modhost {

namespace {

constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

// "connections[2]: WHAT" for an entry the patch file named, else WHAT alone.
std::string AtEntry(const std::string& entry, const std::string& what) {
    return entry.empty() ? what : entry + ": " + what;
}

}  // namespace

// A status (and for an enum pin possibly a new choice) due for one input at a clock time.
struct Patch::Event {
    int64_t time = 0;
    int32_t pin = 0;
    int32_t status = PS_CHANGED_ONCE;
    int32_t choice = -1;  // >= 0: written into the enum variable just before the status
};

// One timed change as the patch asked for it; a ramp has an end.
struct Patch::Automation {
    PinRef pin;
    int64_t time = 0;
    int64_t end = -1;
    std::optional<float> from;
    float value = 0.0f;
    int32_t choice = -1;
    std::string entry;
};

// The samples of one automated DT_FSAMPLE input over the whole render, piece by piece.
struct Patch::Timeline {
    struct Segment {
        int64_t start;
        int64_t end;  // exclusive
        double from;
        double to;    // equal to `from` for a held value
    };
    PinRef pin;
    std::vector<Segment> segments;
    size_t cursor = 0;
};

struct Patch::Node {
    // While the module sleeps: the time of its next event, before which rendering it is
    // skipped; otherwise the start of time. First, so the block loop reads one word per module.
    int64_t asleep_until = std::numeric_limits<int64_t>::min();
    std::string name;
    std::unique_ptr<Instance> instance;
    std::vector<std::vector<PinRef>> fanout;          // by output pin: the inputs it feeds
    std::vector<PinRef> source;                       // by input pin: its output, or none
    std::vector<std::string> source_entry;            // by input pin: its connection's entry
    std::vector<std::optional<float>> values;         // by pin
    std::vector<std::optional<int16_t>> choices;      // by pin
    std::vector<int> timelines;                       // indexes into m_timelines
    // The patch's own timed changes, fixed at open and sorted by time; the next at `next_planned`.
    std::vector<Event> planned;
    size_t next_planned = 0;
    // Statuses reported by the modules feeding this one, sorted by time; the next at
    // `next_reported`. Room is made at open, so the block loop does not allocate.
    std::vector<Event> reported;
    size_t next_reported = 0;
    std::vector<int32_t> first_status;                // by pin: the status delivered at open
    bool started = false;                             // the open-time statuses went out

    int64_t NextPlanned() const { return next_planned < planned.size() ? planned[next_planned].time : kForever; }
    int64_t NextReported() const { return next_reported < reported.size() ? reported[next_reported].time : kForever; }
    int64_t NextEvent() const { return std::min(NextPlanned(), NextReported()); }
    // Takes the next event, the patch's own first at equal times; there must be one.
    Event TakeNext() {
        return NextPlanned() <= NextReported() ? planned[next_planned++] : reported[next_reported++];
    }

    // The descriptions by pin number, as the instance holds them.
    const std::vector<const PinDescription*>& AudioPins() const { return instance->AudioPins(); }
};

Patch::Patch(float sample_rate, int32_t block_size) : m_sample_rate(sample_rate), m_block_size(block_size) {
    if (!(sample_rate > 0.0f)) throw PatchError("the sample rate must be above 0");
    if (block_size < 1) throw PatchError("the block size must be at least 1");
}

Patch::~Patch() = default;

int Patch::AddModule(const std::string& name, std::shared_ptr<ModuleLibrary> library) {
    if (m_opened) throw PatchError("modules are added before the patch opens");
    if (name.empty() || name.find('.') != std::string::npos)
        throw PatchError("module name \"" + name + "\" must be non-empty and hold no '.'");
    if (FindModule(name) >= 0) throw PatchError("two modules are named \"" + name + "\"");
    auto node = std::make_unique<Node>();
    node->name = name;
    node->instance = std::make_unique<Instance>(std::move(library));
    const size_t count = node->AudioPins().size();
    node->fanout.resize(count);
    node->source.resize(count);
    node->source_entry.resize(count);
    node->values.resize(count);
    node->choices.resize(count);
    m_nodes.push_back(std::move(node));
    return static_cast<int>(m_nodes.size()) - 1;
}

Patch::Node& Patch::NodeAt(int node) {
    if (node < 0 || node >= ModuleCount()) throw PatchError("no module " + std::to_string(node));
    return *m_nodes[node];
}

int Patch::FindModule(std::string_view name) const {
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i]->name == name) return static_cast<int>(i);
    return -1;
}

const std::string& Patch::ModuleName(int node) const { return m_nodes.at(node)->name; }

Instance& Patch::Module(int node) { return *NodeAt(node).instance; }

PinRef Patch::FindPin(int node, std::string_view name) {
    Node& n = NodeAt(node);
    std::vector<std::string> names;
    for (const PinDescription* pin : n.AudioPins()) {
        if (pin->name == name) return PinRef{node, pin->pin_number};
        names.push_back("\"" + pin->name + "\"");
    }
    throw PatchError("module \"" + n.name + "\" (" + n.instance->Library()->Description().name +
                     ") has no pin \"" + std::string(name) + "\"; pins: " + JoinNames(names));
}

const PinDescription& Patch::Describe(PinRef pin) {
    Node& n = NodeAt(pin.node);
    if (pin.pin < 0 || pin.pin >= static_cast<int32_t>(n.AudioPins().size()))
        throw PatchError("module \"" + n.name + "\" has no pin " + std::to_string(pin.pin));
    return *n.AudioPins()[pin.pin];
}

std::string Patch::Label(PinRef pin) { return NodeAt(pin.node).name + "." + Describe(pin).name; }

bool Patch::IsConnected(PinRef input) const {
    return m_nodes.at(input.node)->source.at(input.pin).node >= 0;
}

const PinDescription& Patch::RequireInput(PinRef pin, int32_t datatype, const char* what) {
    if (m_opened) throw PatchError("the patch is open; " + Label(pin) + " can no longer be changed");
    const PinDescription& description = Describe(pin);
    if (description.direction != DR_IN)
        throw PatchError(Label(pin) + " is an output; " + what + " go to inputs");
    if (description.datatype != datatype)
        throw PatchError(Label(pin) + " is a pin of type " + DataTypeName(description.datatype) + "; " +
                         what + " need " + DataTypeName(datatype));
    return description;
}

void Patch::Connect(PinRef from, PinRef to, std::string entry) {
    if (m_opened) throw PatchError("connections are made before the patch opens");
    const PinDescription& out = Describe(from);
    const PinDescription& in = Describe(to);
    if (out.direction != DR_OUT)
        throw PatchError("cannot connect from " + Label(from) + ": it is an input");
    if (in.direction != DR_IN) throw PatchError("cannot connect to " + Label(to) + ": it is an output");
    if (out.datatype != DT_FSAMPLE || in.datatype != DT_FSAMPLE)
        throw PatchError("cannot connect " + Label(from) + " to " + Label(to) +
                         ": only float sample pins carry signals");
    Node& target = NodeAt(to.node);
    if (target.source[to.pin].node >= 0)
        throw PatchError(Label(to) + " is already fed by " + Label(target.source[to.pin]));
    target.source[to.pin] = from;
    target.source_entry[to.pin] = std::move(entry);
    NodeAt(from.node).fanout[from.pin].push_back(to);
}

void Patch::SetValue(PinRef input, float value) {
    RequireInput(input, DT_FSAMPLE, "values");
    NodeAt(input.node).values[input.pin] = value;
}

void Patch::SetChoice(PinRef input, int16_t choice) {
    const PinDescription& pin = RequireInput(input, DT_ENUM, "choices");
    ChoiceFromIndex(choice, pin.choices);
    NodeAt(input.node).choices[input.pin] = choice;
}

void Patch::SetValueAt(PinRef input, int64_t time, float value, std::string entry) {
    RequireInput(input, DT_FSAMPLE, "values");
    Automate(Automation{input, time, -1, std::nullopt, value, -1, std::move(entry)});
}

void Patch::SetChoiceAt(PinRef input, int64_t time, int16_t choice, std::string entry) {
    const PinDescription& pin = RequireInput(input, DT_ENUM, "choices");
    ChoiceFromIndex(choice, pin.choices);
    Automate(Automation{input, time, -1, std::nullopt, 0.0f, choice, std::move(entry)});
}

void Patch::Ramp(PinRef input, int64_t start, int64_t end, std::optional<float> from, float to,
                 std::string entry) {
    RequireInput(input, DT_FSAMPLE, "ramps");
    if (end <= start) throw PatchError("the ramp of " + Label(input) + " must end after it starts");
    Automate(Automation{input, start, end, from, to, -1, std::move(entry)});
}

void Patch::Automate(Automation item) {
    if (item.time < 0) throw PatchError("a change of " + Label(item.pin) + " lies before the start");
    if (item.time > std::numeric_limits<int32_t>::max() || item.end > std::numeric_limits<int32_t>::max())
        throw PatchError("a change of " + Label(item.pin) + " lies past the host's sample clock range");
    m_automation.push_back(item);
}

int Patch::Record(PinRef pin) {
    const PinDescription& description = Describe(pin);
    if (description.datatype != DT_FSAMPLE)
        throw PatchError("cannot record " + Label(pin) + ": only float sample pins can be recorded");
    m_recorded.push_back(pin);
    return RecordCount() - 1;
}

void Patch::ComputeOrder() {
    // Kahn's order, earliest-added module first among the ready ones.
    const int count = ModuleCount();
    std::vector<int> waiting(count, 0);
    for (const auto& node : m_nodes)
        for (const auto& inputs : node->fanout)
            for (const PinRef& input : inputs) ++waiting[input.node];
    m_order.clear();
    std::vector<bool> done(count, false);
    for (bool progress = true; progress;) {
        progress = false;
        for (int i = 0; i < count; ++i) {
            if (done[i] || waiting[i] > 0) continue;
            done[i] = true;
            progress = true;
            m_order.push_back(i);
            for (const auto& inputs : m_nodes[i]->fanout)
                for (const PinRef& input : inputs) --waiting[input.node];
            break;
        }
    }
    if (static_cast<int>(m_order.size()) == count) return;

    // Every module left over lies on a cycle or behind one: walk feeding modules backwards
    // from one of them until a module repeats; the repeated stretch is a cycle.
    int start = 0;
    while (done[start]) ++start;
    std::vector<int> path{start};
    std::vector<int> seen_at(count, -1);
    seen_at[start] = 0;
    for (;;) {
        const Node& node = *m_nodes[path.back()];
        int feeder = -1;
        for (const PinRef& source : node.source)
            if (source.node >= 0 && !done[source.node]) {
                feeder = source.node;
                break;
            }
        if (seen_at[feeder] >= 0) {
            // The path runs against the signal; name the cycle along it, from its
            // earliest-added module.
            std::vector<int> cycle(path.rbegin(), path.rend() - seen_at[feeder]);
            std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
            std::string names;
            std::string entries;
            for (size_t k = 0; k < cycle.size(); ++k) {
                names += m_nodes[cycle[k]]->name + " -> ";
                const std::string entry = ConnectionEntry(cycle[k], cycle[(k + 1) % cycle.size()]);
                if (!entry.empty()) entries += (entries.empty() ? "" : ", ") + entry;
            }
            throw PatchError(AtEntry(entries, "the connections form a cycle: " + names + m_nodes[cycle.front()]->name));
        }
        seen_at[feeder] = static_cast<int>(path.size());
        path.push_back(feeder);
    }
}

std::string Patch::ConnectionEntry(int from, int to) const {
    const Node& target = *m_nodes[to];
    for (size_t pin = 0; pin < target.source.size(); ++pin)
        if (target.source[pin].node == from) return target.source_entry[pin];
    return {};
}

void Patch::Open() {
    if (m_opened) throw PatchError("the patch is already open");
    ComputeOrder();
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        Node& node = *m_nodes[i];
        for (size_t pin = 0; pin < node.AudioPins().size(); ++pin) {
            const bool set = node.values[pin].has_value() || node.choices[pin].has_value();
            if (set && node.source[pin].node >= 0)
                throw PatchError(AtEntry(node.source_entry[pin],
                                         Label(PinRef{static_cast<int>(i), static_cast<int32_t>(pin)}) +
                                             " is connected; it takes no value of its own"));
        }
        Instance& instance = *node.instance;
        instance.SetLogging(m_logging);
        instance.SetSampleRate(m_sample_rate);
        instance.SetBlockSize(m_block_size);
        const int index = static_cast<int>(i);
        instance.SetCallObserver([this, index](const HostCall& call) { OnStatusReported(index, call); },
                                 HC_SET_PIN_STATUS);
        instance.Open();
        node.first_status.resize(node.AudioPins().size());
    }
    for (auto& node : m_nodes) {
        for (size_t pin = 0; pin < node->AudioPins().size(); ++pin) {
            const PinRef source = node->source[pin];
            const int32_t number = static_cast<int32_t>(pin);
            if (source.node >= 0)
                node->instance->BindBuffer(number, m_nodes[source.node]->instance->Buffer(source.pin));
            else if (node->values[pin])
                node->instance->SetValue(number, *node->values[pin]);
            else if (node->choices[pin])
                node->instance->SetEnum(number, *node->choices[pin]);
        }
    }
    BuildTimelines();
    ReserveReported();
    m_opened = true;
    m_clock = 0;
}

void Patch::ReserveReported() {
    // A module reports at the current clock or one sample later, once per change it sees,
    // and every report is taken within the block or the next: a few per connected input
    // is ample. A module reporting more only grows the queue once, to its high-water mark.
    constexpr size_t kPerInput = 16;
    for (auto& node : m_nodes) {
        size_t inputs = 0;
        for (const PinRef& source : node->source) inputs += source.node >= 0 ? 1 : 0;
        node->reported.reserve(kPerInput * (inputs + 1));
    }
}

void Patch::BuildTimelines() {
    std::stable_sort(m_automation.begin(), m_automation.end(),
                     [](const Automation& a, const Automation& b) {
                         if (a.pin.node != b.pin.node) return a.pin.node < b.pin.node;
                         if (a.pin.pin != b.pin.pin) return a.pin.pin < b.pin.pin;
                         return a.time < b.time;
                     });
    for (size_t i = 0; i < m_automation.size();) {
        const PinRef pin = m_automation[i].pin;
        size_t last = i;
        while (last < m_automation.size() && m_automation[last].pin == pin) ++last;
        Node& node = *m_nodes[pin.node];
        if (node.source[pin.pin].node >= 0)
            throw PatchError(AtEntry(m_automation[i].entry, Label(pin) + " is connected; it cannot be automated"));
        const bool samples = node.AudioPins()[pin.pin]->datatype == DT_FSAMPLE;
        Timeline timeline{pin, {}, 0};
        double held = samples ? node.instance->Buffer(pin.pin)[0] : 0.0;
        int64_t since = 0;
        for (size_t k = i; k < last; ++k) {
            const Automation& item = m_automation[k];
            if (k + 1 < last && item.end > m_automation[k + 1].time) {
                const Automation& next = m_automation[k + 1];
                const std::string other =
                    next.entry.empty() ? "the change at sample " + std::to_string(next.time) : next.entry;
                throw PatchError(AtEntry(item.entry, "the ramp of " + Label(pin) + " overlaps " + other));
            }
            if (!samples) {
                Plan(pin.node, Event{item.time, pin.pin, PS_CHANGED_ONCE, item.choice});
                continue;
            }
            timeline.segments.push_back({since, item.time, held, held});
            if (item.end < 0) {
                Plan(pin.node, Event{item.time, pin.pin, PS_CHANGED_ONCE, -1});
                held = item.value;
                since = item.time;
            } else {
                const double from = item.from ? *item.from : held;
                timeline.segments.push_back({item.time, item.end, from, item.value});
                Plan(pin.node, Event{item.time, pin.pin, PS_STREAMING, -1});
                Plan(pin.node, Event{item.end, pin.pin, PS_CHANGED_ONCE, -1});
                held = item.value;
                since = item.end;
            }
        }
        if (samples) {
            timeline.segments.push_back({since, kForever, held, held});
            node.timelines.push_back(static_cast<int>(m_timelines.size()));
            m_timelines.push_back(std::move(timeline));
        }
        i = last;
    }
    // Changes at the same time keep the order they were made in.
    for (auto& node : m_nodes)
        std::stable_sort(node->planned.begin(), node->planned.end(),
                         [](const Event& a, const Event& b) { return a.time < b.time; });
}

void Patch::FillDriven(int64_t start, int32_t count, Node& n) {
    for (int index : n.timelines) {
        Timeline& timeline = m_timelines[index];
        float* buffer = n.instance->Buffer(timeline.pin.pin);
        while (timeline.cursor > 0 && start < timeline.segments[timeline.cursor].start) --timeline.cursor;
        for (int32_t k = 0; k < count; ++k) {
            const int64_t t = start + k;
            while (t >= timeline.segments[timeline.cursor].end) ++timeline.cursor;
            const Timeline::Segment& s = timeline.segments[timeline.cursor];
            const double position = s.to == s.from ? 0.0 : double(t - s.start) / double(s.end - s.start);
            buffer[k] = static_cast<float>(s.from + (s.to - s.from) * position);
        }
    }
}

void Patch::Plan(int node, Event event) { m_nodes[node]->planned.push_back(event); }

void Patch::OnStatusReported(int node, const HostCall& call) {
    Node& n = *m_nodes[node];
    if (call.index < 0 || call.index >= static_cast<int32_t>(n.fanout.size())) return;
    // The module's time stamp is on the 32-bit clock, which wraps; the patch counts on from
    // the block being rendered.
    const int64_t time = m_clock + SEClockDistance(static_cast<int32_t>(m_clock), static_cast<int32_t>(call.ptr));
    for (const PinRef& input : n.fanout[call.index]) {
        Node& target = *m_nodes[input.node];
        const auto later = std::upper_bound(target.reported.begin() + static_cast<std::ptrdiff_t>(target.next_reported),
                                            target.reported.end(), time,
                                            [](int64_t t, const Event& e) { return t < e.time; });
        target.reported.insert(later, Event{time, input.pin, call.value, -1});
        target.asleep_until = std::min(target.asleep_until, time);
    }
}

void Patch::DeliverInitialStatus(Node& n) {
    // Changes due at clock 0 are folded into the one status each input gets at open.
    std::fill(n.first_status.begin(), n.first_status.end(), PS_CHANGED_ONCE);
    while (n.NextEvent() <= 0) {
        const Event event = n.TakeNext();
        n.first_status[event.pin] = event.status;
        if (event.choice >= 0) n.instance->SetEnum(event.pin, static_cast<int16_t>(event.choice));
    }
    for (const PinDescription* pin : n.AudioPins())
        if (pin->direction == DR_IN && pin->pin_number < n.instance->PinCount())
            n.instance->SendStatus(pin->pin_number, n.first_status[pin->pin_number]);
}

void Patch::RenderBlock(int32_t count) {
    if (!m_opened) throw PatchError("the patch is not open");
    if (count < 1 || count > m_block_size)
        throw PatchError("a block of " + Counted(count, "sample") + " does not fit the block size " +
                         std::to_string(m_block_size));
    const int64_t end = m_clock + count;
    for (int node : m_order) {
        Node& n = *m_nodes[node];
        // A sleeping module with nothing due in this block costs nothing: no buffer is
        // filled and its clock is set only when an event wakes it.
        if (n.asleep_until >= end) continue;
        RenderNode(n, count);
    }
    m_clock = end;
}

void Patch::RenderNode(Node& n, int32_t count) {
    Instance& instance = *n.instance;
    instance.SetClock(static_cast<int32_t>(m_clock));
    if (!n.timelines.empty()) FillDriven(m_clock, count, n);
    // The open-time statuses wait for the first block, when the modules feeding this one
    // have written their first samples: a module reading a settled input then reads them.
    if (!n.started) {
        DeliverInitialStatus(n);
        n.started = true;
    }
    const int64_t end = m_clock + count;
    for (int64_t now = m_clock; now < end;) {
        // Everything due by now; a time stamp in the past (a broken module) is served now.
        int64_t due = n.NextEvent();
        for (; due <= now; due = n.NextEvent()) {
            const Event event = n.TakeNext();
            if (event.choice >= 0) instance.SetEnum(event.pin, static_cast<int16_t>(event.choice));
            instance.SendStatus(event.pin, event.status);
        }
        const int64_t next = std::min(due, end);
        const int32_t span = static_cast<int32_t>(next - now);
        if (instance.Sleeping())
            instance.Skip(span);
        else
            instance.Process(span);
        now = next;
    }
    n.asleep_until = instance.Sleeping() ? n.NextEvent() : std::numeric_limits<int64_t>::min();
    // What is left is due in a later block; dropping what was taken keeps the room made at open.
    if (n.next_reported > 0) {
        n.reported.erase(n.reported.begin(), n.reported.begin() + static_cast<std::ptrdiff_t>(n.next_reported));
        n.next_reported = 0;
    }
}

const float* Patch::Recorded(int channel) {
    const PinRef pin = m_recorded.at(channel);
    const PinRef source = m_nodes[pin.node]->source[pin.pin];
    const PinRef holder = source.node >= 0 ? source : pin;
    return m_nodes[holder.node]->instance->Buffer(holder.pin);
}

}  // namespace modhost
