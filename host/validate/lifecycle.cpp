// Checks reset, descriptions and leaks: what the module is across the life of its objects.
// A reset that changes the output returns it to a fresh object's; what it says of itself
// does not change once an object exists or opens; closing an object frees what it took.
#include <sstream>

#include "host/names.h"
#include "host/validate/checks.h"
#include "host/validate/heap_growth.h"

namespace modhost::validate {

namespace {

constexpr int32_t kResetRunLength = 2048;

// The part of `whole` from sample `from` on, as a fresh object would be given it.
Scenario TailOf(const ModulePins& pins, const Scenario& whole, int32_t from) {
    // Changes before `from` are folded into the starting values and later ones are moved. With
    // `from` at 1000, a change at 400 becomes the pin's starting signal and one at 1500 comes at
    // 500. The last earlier entry for a pin wins, so the list must be in time order.
    Scenario tail = whole;
    tail.reset_at = -1;
    tail.length = whole.length - from;
    // The sample position goes on from where the whole run stood, so a module that reads it sees
    // the same positions in both runs.
    tail.first_position = whole.first_position + static_cast<uint32_t>(from);
    tail.changes.clear();
    for (const Change& change : whole.changes) {
        if (change.at >= from) {
            Change moved = change;
            moved.at -= from;
            tail.changes.push_back(moved);
        } else if (pins.pins[change.pin].datatype == DT_FSAMPLE) {
            tail.floats[change.pin] = change.signal;
        } else {
            tail.choices[change.pin] = change.choice;
        }
    }
    return tail;
}

// Copies the outputs alone, and `from` must not exceed their length. A run of 2048 samples cut at
// 768 leaves 1280, and index 0 is then the first sample after the reset.
Run TailRun(const Run& run, int32_t from) {
    Run tail;
    for (const std::vector<float>& samples : run.outputs) tail.outputs.emplace_back(samples.begin() + from, samples.end());
    return tail;
}

// Holds its own copies of the texts, so an earlier answer can still be compared after the library
// has been asked again or has changed its strings.
struct Properties {
    std::string name, unique_id, description;
    int32_t flags = 0;
    int32_t answer = 0;
};

// The record starts zeroed, so a field the module leaves alone reads as null or 0. A null text
// becomes "(null)", which keeps it distinct from an empty one in the comparison.
Properties ReadProperties(const ModuleLibrary& library) {
    ModuleProperties record{};
    Properties properties;
    properties.answer = library.GetModuleProperties()(0, &record);
    auto text = [](const char* value) { return value == nullptr ? std::string("(null)") : std::string(value); };
    properties.name = text(record.name);
    properties.unique_id = text(record.unique_id);
    properties.description = text(record.description);
    properties.flags = record.flags;
    return properties;
}

// Throws at the first difference, the return value before the fields. Numbers are compared as text
// so that one lambda serves every field.
void RequireSameProperties(const Properties& before, const Properties& after, const std::string& when) {
    auto differ = [&](const char* field, const std::string& a, const std::string& b) {
        if (a != b)
            throw CheckFailure("getModuleProperties(0) gives " + std::string(field) + " \"" + a + "\" at first and \"" +
                               b + "\" " + when);
    };
    differ("the answer", std::to_string(before.answer), std::to_string(after.answer));
    differ("the name", before.name, after.name);
    differ("the identifier", before.unique_id, after.unique_id);
    differ("the description", before.description, after.description);
    differ("the flags", std::to_string(before.flags), std::to_string(after.flags));
}

std::vector<PinDescription> Describe(Instance& instance) {
    return ReadPinDescriptions(instance.Record()->dispatcher, instance.Record());
}

// `same_object`: the variables' addresses must match too.
void RequireSameDescriptions(const std::vector<PinDescription>& before, const std::vector<PinDescription>& after,
                             bool same_object, const std::string& when) {
    if (before.size() != after.size())
        throw CheckFailure("the module describes " + Counted(static_cast<int64_t>(before.size()), "pin") + " at first and " +
                           std::to_string(after.size()) + " " + when);
    for (size_t k = 0; k < before.size(); ++k) {
        const PinDescription& a = before[k];
        const PinDescription& b = after[k];
        std::string field;
        if (a.name != b.name) field = "its name";
        else if (a.direction != b.direction) field = "its direction";
        else if (a.datatype != b.datatype) field = "its data type";
        else if (a.default_value != b.default_value) field = "its default";
        else if (a.datatype_extra != b.datatype_extra) field = "its choice list or range";
        else if (a.flags != b.flags) field = "its flags";
        else if (same_object && a.variable_address != b.variable_address) field = "its variable";
        if (!field.empty())
            throw CheckFailure("description " + std::to_string(k) + " (\"" + a.name + "\") changes " + field + " " + when);
    }
}

// What a reset starts need not be what an open starts (a new random sequence, which the
// interface allows): what the reset leaves is compared with a fresh object reset alike.
void ResetTwice(Instance& instance) {
    instance.Reset(0);
    instance.Reset(3);
}

// One object's whole life, as a host gives it.
void Cycle(CheckContext& context, const Scenario& scenario) {
    // The driver lives only for this call, so what its object takes and gives back falls between
    // the two heap readings of CheckLeaks.
    Driver driver(context.library);
    driver.Play(scenario);
}

// A long run through every choice, held and streaming inputs and calls of any length
// leaves every state a module has disturbed; MD_RESET and MD_OPEN then give a fresh
// object's samples.
void RequireResetAndOpenRestart(CheckContext& context) {
    Driver probe(context.library);
    const ModulePins& pins = probe.Pins();
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 1, kMinimumRuns, context.random);
    for (size_t k = 0; k < rows.size(); ++k) {
        // Each row's object has been reset as often as the fresh one it is compared with.
        Driver used(context.library);
        Scenario disturbing = RandomScenario(pins, rows[k], InputRange::Moderate, 12, 4 * kResetRunLength, context.random);
        disturbing.block_size = 1 + context.random.Below(512);
        disturbing.split_seed = context.random.Next();
        const Scenario scenario = RandomScenario(pins, rows[(k + 1) % rows.size()], InputRange::Moderate, 3,
                                                 kResetRunLength, context.random);
        Driver fresh(context.library);
        context.Announce(fresh, scenario, "a fresh object, reset (MD_RESET 0 and 3) after its open");
        const Run expected = fresh.Play(scenario, ResetTwice);
        context.Announce(used, disturbing, "a long run before the reset");
        used.Play(disturbing);
        ResetTwice(used.Object());
        context.Announce(used, scenario, "MD_RESET 0 and 3, then MD_OPEN, after a long run");
        RequireSame(pins, expected, used.Play(scenario), 0.0,
                    "after a long run, MD_RESET and MD_OPEN, the object gives other samples than a fresh one");
    }
}

}  // namespace

void CheckReset(CheckContext& context) {
    Driver probe(context.library);
    const ModulePins& pins = probe.Pins();
    for (const std::vector<int16_t>& row : ChoiceRows(pins, 2, kMinimumRuns, context.random)) {
        // Fresh for each row: a reset in an earlier row may have started a new random sequence.
        Driver driver(context.library);
        // Streaming inputs, so that the module keeps working: what a settled module leaves in
        // its buffer is not a fresh object's start.
        Scenario whole = RandomScenario(pins, row, InputRange::Moderate, 4, kResetRunLength, context.random);
        for (int32_t pin : pins.float_inputs)
            if (!whole.floats[pin].Streaming()) whole.floats[pin] = Signal::Noise(0.5f, context.random.Next());
        for (Change& change : whole.changes)
            if (pins.pins[change.pin].datatype == DT_FSAMPLE && !change.signal.Streaming())
                change.signal = Signal::Stream(change.signal.value);
        KeepInsideDeclaredRanges(pins, whole, context.random);
        whole.reset_at = whole.block_size * (4 + context.random.Below(kResetRunLength / whole.block_size - 8));
        Scenario plain = whole;
        plain.reset_at = -1;
        context.Announce(driver, plain, "without a reset");
        const Run without_reset = driver.Play(plain);
        context.Announce(driver, whole, "with a reset");
        const Run with_reset = driver.Play(whole);
        const Run tail = TailRun(with_reset, whole.reset_at);
        // A module whose reset changes nothing keeps no state a reset is meant to clear.
        if (!Difference(pins, TailRun(without_reset, whole.reset_at), tail, 0.0)) continue;
        Driver fresh(context.library);
        const Scenario fresh_scenario = TailOf(pins, whole, whole.reset_at);
        context.Announce(fresh, fresh_scenario, "a fresh object, reset after its open, given what followed the reset");
        RequireSame(pins, fresh.Play(fresh_scenario, ResetTwice), tail, 0.0,
                    "after MD_RESET at sample " + std::to_string(whole.reset_at) +
                        " the module changes its output, but not to a fresh object's (sample numbers from the reset)");
    }
    RequireResetAndOpenRestart(context);
}

void CheckDescriptions(CheckContext& context) {
    context.reporter.Scenario("getModuleProperties(0) twice");
    // Read before this check makes an object; the later answers are all compared with this one.
    const Properties first = ReadProperties(*context.library);
    RequireSameProperties(first, ReadProperties(*context.library), "when asked again");

    context.reporter.Scenario("pin descriptions of one object before and after MD_OPEN, and of a second object");
    Instance one(context.library);
    // Taken before MD_OPEN, as the reference for both objects.
    const std::vector<PinDescription> before = Describe(one);
    RequireSameDescriptions(before, Describe(one), true, "when asked again");
    RequireSameProperties(first, ReadProperties(*context.library), "once an object exists");
    one.SetSampleRate(48000.0f);
    one.SetBlockSize(256);
    one.Open();
    one.SendInitialStatus();
    RequireSameDescriptions(before, Describe(one), true, "once the object has opened");
    RequireSameProperties(first, ReadProperties(*context.library), "once an object has opened");
    // Made while the first object is still open, so that descriptions which depend on how many
    // objects exist show up.
    Instance two(context.library);
    RequireSameDescriptions(before, Describe(two), false, "for a second object");
    two.Open();
    RequireSameDescriptions(before, Describe(two), false, "for a second object, opened");
    // Closing the first object while the second lives shows whether the second's descriptions rest
    // on something the first one owned and freed.
    one.Close();
    RequireSameDescriptions(before, Describe(two), false, "for a second object once the first has closed");
}

void CheckLeaks(CheckContext& context) {
    Driver probe(context.library);
    const ModulePins& pins = probe.Pins();
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 1, 1, context.random);
    std::vector<Scenario> scenarios;
    for (const std::vector<int16_t>& row : rows)
        scenarios.push_back(RandomScenario(pins, row, InputRange::Moderate, 2, 256, context.random));
    size_t next = 0;
    const HeapGrowth growth = HeapGrowthPerCycle([&] {
        const Scenario& scenario = scenarios[next++ % scenarios.size()];
        context.Announce(probe, scenario, "objects made, opened, run and closed, the heap measured");
        Cycle(context, scenario);
    });
    if (growth.Leaks())
        throw CheckFailure("each object leaves " + growth.Describe("objects made, opened, run and closed"));
}

}  // namespace modhost::validate
