// The oscillator as the host sees it: description, pins, routine choice, stops, status, sleep.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/mod_osc/oscillator_host.h"

namespace mod_osc_test {
namespace {

// Checks what the oscillator library tells its host: its description and pins, the render routine
// it picks, and its stop, status and sleep calls. Tests of a running oscillator open an Osc, let
// Start set the pins and announce the inputs, then alternate pin changes with Run calls and look
// at the samples or at the host's record of calls. The routine choice is inferred from a Saw,
// whose output shows the phase. The mode tests share a fixture at 10 kHz, where a Pitch sample of
// 0.01 moves the phase by 0.01 per sample.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(OscDescription, NamesTheModuleAndCarriesTheHelpTextLineForLine) {
    const modhost::ModuleDescription& d = OscLibrary()->Description();
    EXPECT_EQ(d.name, "ZR_Mod_Osc");
    EXPECT_EQ(d.unique_id, "Mod_Osc_ZR2003a");
    EXPECT_EQ(d.flags, 2230);
    // Calling back() on an empty string is undefined, so this has to end the test rather than only
    // record a failure.
    ASSERT_FALSE(d.description.empty());
    // Checked on the raw text because Lines cannot show it: getline yields no extra empty line
    // after a final newline.
    EXPECT_NE(d.description.back(), '\n');
    const std::vector<std::string> lines = Lines(d.description);
    ASSERT_GT(lines.size(), 26u);
    EXPECT_EQ(lines[0], "Oscillator specifically for LFO & Modulators");
    // A search from the end limited to position 0 can only match at the very start, so this tests
    // a prefix and leaves the rest of the line free.
    EXPECT_EQ(lines[1].rfind("Ver:2.0", 0), 0u);
    const std::vector<std::string> expected = {
        "",
        "Generates Pure Non-Bandlimited(*) waveforms",
        "(*)Which means:- Not suitable for Direct Audio (apart from Sine waveforms!)",
        "All waveforms are generated in realtime using math functions*",
        "Therefore, each waveform will use a slightly different amount of CPU",
        "",
        "Phase acts as PulseWidth for Pulse waveform",
        "Phase acts as Slew rate (slide) for Rnd2 waveform",
        "",
        "Pitch Mod Accuracy:",
        "   High: Realtime Modulation (Recommended)",
        "   Low: Block Accurate (ok for Slow modulation)",
        "Sync Accuracy:",
        "   High: Intra-Sample Precision (Recommended)",
        "   Low: Sample Accurate (Can cause noise)",
        "Active: Off,On ( When not used, set to Off to save CPU )",
        "Pulse2: Slew/Rounding: Smooths out the edges of Pulse2 wave (*)Block level mod only",
        "HOLD: Freezes the output when ON: Resumes when OFF",
        "",
        "*Notes:",
        "   PureSine: Generates perfect sine waves at All frequencies but is slow",
        "   Sine: Uses an interpolated wavetable for speed (low frequencies affected most)",
        "   Sinic: Similar in shape to Sine without interpolation errors",
        "",
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[2 + i], expected[i]) << "line " << 3 + i;
    EXPECT_FALSE(lines[26].empty());  // the terms of use follow
}

TEST(OscPins, ElevenPinsWithTheirTypesDefaultsAndChoices) {
    Osc osc;
    // The position in this list is the pin number that the other tests pass to the host, so the
    // order is checked as well: "Waveform" must be entry 3, which is kWaveform.
    const std::vector<modhost::PinDescription>& pins = osc.host->Pins();
    struct Expected {
        const char* name;
        int32_t direction;
        int32_t datatype;
        const char* default_value;  // null: none
        const char* choices;        // null: none
    } expected[] = {
        {"Pitch", DR_IN, DT_FSAMPLE, "5.000", nullptr},
        {"Phase:+/-10", DR_IN, DT_FSAMPLE, "0.0", nullptr},
        {"Sync", DR_IN, DT_FSAMPLE, "0.0", nullptr},
        {"Waveform", DR_IN, DT_ENUM, "1",
         "Off,Sine,Sinic,Tri,Peak,Dip,Hump,Saw,RipSaw1,RipSaw2,Ramp,RipRamp1,RipRamp2,SharkR,SharkL,"
         "Pulse,Rnd,Rnd2,PureSine,Pulse2"},
        {"Mod.Out", DR_OUT, DT_FSAMPLE, nullptr, nullptr},
        {"PitchMod Accuracy", DR_IN, DT_ENUM, "1", "Low,High"},
        {"Sync Accuracy", DR_IN, DT_ENUM, "1", "Low,High"},
        {"Active", DR_IN, DT_ENUM, "0", "OFF,ON"},
        {"Pitch Volt Mode", DR_IN, DT_ENUM, "0", "Oct,Khz,Hz"},
        {"Pulse2: Slew/Rounding", DR_IN, DT_FSAMPLE, "0.0", nullptr},
        {"HOLD: On/Off", DR_IN, DT_ENUM, "0", "OFF,ON"},
    };
    // The loop indexes both lists by the same number, so a difference in length must stop the test
    // here.
    ASSERT_EQ(pins.size(), std::size(expected));
    for (size_t i = 0; i < pins.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(pins[i].name, e.name);
        EXPECT_EQ(pins[i].direction, e.direction) << e.name;
        EXPECT_EQ(pins[i].datatype, e.datatype) << e.name;
        EXPECT_EQ(pins[i].flags, 0) << e.name;
        EXPECT_NE(pins[i].variable_address, nullptr) << e.name;
        // Presence is compared apart from content, so that a pin without a default, such as
        // Mod.Out, is told from one whose default is merely different.
        EXPECT_EQ(pins[i].default_value.has_value(), e.default_value != nullptr) << e.name;
        if (e.default_value) {
            EXPECT_EQ(*pins[i].default_value, e.default_value) << e.name;
        }
        EXPECT_EQ(pins[i].datatype_extra.has_value(), e.choices != nullptr) << e.name;
        if (e.choices) {
            EXPECT_EQ(*pins[i].datatype_extra, e.choices) << e.name;
        }
    }
}

// The two numbers lie just outside the valid range, 11 after kHold and -1 before kPitch. Both
// calls share one prefilled record, so a stray write by either of them is seen in the checks that
// follow.
TEST(OscPins, NoPinPastTheLastAndTheRecordStaysUntouched) {
    Osc osc;
    SEPinProperties record{};
    record.name = "untouched";
    record.direction = 77;
    EXPECT_EQ(osc.host->Dispatch(MD_GET_PIN_PROPERTIES, 11, 0, &record), 0);
    EXPECT_EQ(osc.host->Dispatch(MD_GET_PIN_PROPERTIES, -1, 0, &record), 0);
    EXPECT_STREQ(record.name, "untouched");
    EXPECT_EQ(record.direction, 77);
    EXPECT_EQ(record.variable_address, nullptr);
}

TEST(OscPins, TheGuiSideObjectIsTheFrameworksOwn) {
    void* made = OscLibrary()->MakeModule()(0, SE_KIND_GUI, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    GuiHostRecord* record = static_cast<GuiHostRecord*>(made);
    EXPECT_EQ(record->magic, SE_GUI_MAGIC);
    // This call must come before the closing one below, since the record is not used again after
    // that.
    EXPECT_EQ(record->dispatcher(record, 10, 0, 0, 0, 0), 0);
    EXPECT_EQ(record->dispatcher(record, 1, 0, 0, 0, 0), 1);  // closes it
}

// ---- routine choice ----
//
// A Saw shows the phase at every sample, so a render tells the routine apart: which
// increment it takes after the first sample, and what it does at a Sync edge.

enum class Render { kLinear, kOctave, kBlock };
// The Sync step goes from -1 to 1 and so crosses zero halfway between two samples. An intra-sample
// restart has therefore run for half an increment when sample 32 is written, while a restart to
// zero puts that sample at phase 0 exactly.
enum class SyncKind { kNone, kIntraSample, kToZero };

constexpr float kRate = 48000.0f;
constexpr float kFirstPitch = 0.1f;  // the Pitch buffer's first sample
constexpr float kLaterPitch = 0.3f;  // every later sample
constexpr int32_t kEdge = 32;        // the Sync buffer rises here

// A sample value of 0.1 stands for one volt, so the factors mean 1 kHz and 1 Hz per volt. In Khz
// mode 0.3 gives 3000 / 48000 = 0.0625 of a cycle per sample. For kOct the result is 0, which is
// far enough from the octave steps used here that Observe can try both formulas in any mode.
double LinearIncrement(int16_t volt_mode, float v) {
    const double per_unit = volt_mode == kKhz ? 10000.0 : volt_mode == kHz ? 10.0 : 0.0;
    return v * per_unit / kRate;
}

// One volt is one octave above 13.75 Hz at 0 V. A sample of 0.3 is 3 V, hence 110 Hz or about
// 0.0023 of a cycle per sample; 0.5 would be 440 Hz.
double OctaveIncrement(float v) { return 13.75 * std::exp2(v * 10.0) / kRate; }

double Increment(int16_t volt_mode, float v) {
    return volt_mode == kOct ? OctaveIncrement(v) : LinearIncrement(volt_mode, v);
}

struct Observed {
    Render render;
    SyncKind sync;
    bool operator==(const Observed&) const = default;
};

// Lets a failed comparison print words instead of bytes. The name arrays are indexed by enum
// value, so they must keep the order of Render and SyncKind.
std::ostream& operator<<(std::ostream& out, const Observed& o) {
    static const char* const kRender[] = {"linear", "octave", "block"};
    static const char* const kSync[] = {"no sync", "intra-sample sync", "sync to zero"};
    return out << kRender[static_cast<int>(o.render)] << " / " << kSync[static_cast<int>(o.sync)];
}

// The relative part scales with the expected value b, and the absolute part absorbs the float
// rounding of a Saw sample near -0.5. In Hz mode at 0.3 the step is 0.0000625 and the tolerance
// about 0.00000026, still far less than the distance to the step for 0.1.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-3 * std::fabs(b) + 2e-7; }

// Renders a single block of 64 samples and names the routine by its traces. Pitch and Sync are
// changed in their buffers after Start and without a notification, so a routine working per block
// keeps the first pitch, and one that does not follow Sync runs straight past the edge.
Observed Observe(const Settings& s) {
    Osc osc(kRate, 64);
    Settings start = s;
    start.waveform = kSaw;
    start.pitch = kFirstPitch;
    start.sync = -1.0f;
    osc.Start(start);
    float* pitch = osc.In(kPitch);
    std::fill(pitch + 1, pitch + 64, kLaterPitch);
    float* sync = osc.In(kSync);
    std::fill(sync + kEdge, sync + 64, 1.0f);
    const std::vector<float> out = osc.Run(64);

    // Samples 5 and 6 lie after the first increment and well before the edge at 32, so their
    // difference is one undisturbed step. Taking the fraction keeps it right if the Saw wraps in
    // between.
    const double step = Fraction(SawPhase(out[6]) - SawPhase(out[5]));
    Observed seen{Render::kBlock, SyncKind::kNone};
    if (Near(step, LinearIncrement(s.volt_mode, kLaterPitch))) seen.render = Render::kLinear;
    if (Near(step, OctaveIncrement(kLaterPitch))) seen.render = Render::kOctave;
    // kBlock is only the starting assumption, so it has to be confirmed: the step must then match
    // the first pitch sample. EXPECT is used because an ASSERT cannot return from a function that
    // yields a value.
    EXPECT_TRUE(seen.render != Render::kBlock || Near(step, Increment(s.volt_mode, kFirstPitch)))
        << "no routine's increment: " << step;

    const double at_edge = SawPhase(out[kEdge]);
    // Exact equality is sound here: the Saw at phase 0 is -0.5, and adding a half gives precisely
    // 0.
    if (at_edge == 0.0) seen.sync = SyncKind::kToZero;
    // The restart is measured with the later pitch in the block rows too, although their ordinary
    // steps follow the first sample. In Khz mode the expected phase is half of 0.0625, or 0.03125.
    if (Near(at_edge, 0.5 * Increment(s.volt_mode, kLaterPitch))) seen.sync = SyncKind::kIntraSample;
    return seen;
}

// The full choice for a running oscillator; a row with `any` stands for every value.
struct ChoiceRow {
    int sync_streams;    // 0, 1
    int sync_accuracy;   // 0 Low, 1 High, -1 any
    int per_sample;      // PitchMod High and Pitch streams: 1 yes, 0 otherwise
    int linear_volts;    // 1 Khz or Hz, 0 Oct, -1 any
    Observed expected;
};

// The rows do not overlap, so the search below finds the same row in whatever order they stand.
// The two rows for block rendering with intra-sample sync differ only in the volt mode and expect
// the same trace.
const ChoiceRow kChoice[] = {
    {0, -1, 1, 1, {Render::kLinear, SyncKind::kNone}},
    {0, -1, 1, 0, {Render::kOctave, SyncKind::kNone}},
    {0, -1, 0, -1, {Render::kBlock, SyncKind::kNone}},
    {1, 1, 1, 1, {Render::kLinear, SyncKind::kIntraSample}},
    {1, 1, 1, 0, {Render::kOctave, SyncKind::kIntraSample}},
    {1, 1, 0, 1, {Render::kBlock, SyncKind::kIntraSample}},
    {1, 1, 0, 0, {Render::kBlock, SyncKind::kIntraSample}},
    {1, 0, 1, 1, {Render::kLinear, SyncKind::kToZero}},
    {1, 0, 1, 0, {Render::kOctave, SyncKind::kToZero}},
    {1, 0, 0, -1, {Render::kBlock, SyncKind::kToZero}},
};

bool Matches(int row, int value) { return row == -1 || row == value; }

TEST(OscRoutineChoice, EveryCombinationRunsTheRoutineOfTheTable) {
    int combinations = 0;
    for (int sync_streams : {0, 1})
        for (int16_t sync_accuracy : {0, 1})
            for (int16_t pitch_accuracy : {0, 1})
                for (bool pitch_streams : {false, true})
                    for (int16_t volt_mode : {kOct, kKhz, kHz}) {
                        // Both conditions are needed: a streaming Pitch at Low accuracy and a
                        // static Pitch at High accuracy both land in the block rows.
                        const int per_sample = pitch_accuracy == 1 && pitch_streams ? 1 : 0;
                        const int linear = volt_mode != kOct ? 1 : 0;
                        const ChoiceRow* row = nullptr;
                        for (const ChoiceRow& r : kChoice)
                            if (r.sync_streams == sync_streams && Matches(r.sync_accuracy, sync_accuracy) &&
                                r.per_sample == per_sample && Matches(r.linear_volts, linear))
                                row = &r;
                        // Guards the dereference below and shows a gap in the table, should a new
                        // setting not be covered by a row.
                        ASSERT_NE(row, nullptr);
                        Settings s;
                        s.sync_streams = sync_streams == 1;
                        s.sync_accuracy = sync_accuracy;
                        s.pitch_accuracy = pitch_accuracy;
                        s.pitch_streams = pitch_streams;
                        s.volt_mode = volt_mode;
                        EXPECT_EQ(Observe(s), row->expected)
                            << "sync streams " << sync_streams << ", sync accuracy " << sync_accuracy
                            << ", pitch accuracy " << pitch_accuracy << ", pitch streams " << pitch_streams
                            << ", volt mode " << volt_mode;
                        ++combinations;
                    }
    // Two values for each of four switches times three volt modes: 16 x 3 = 48.
    EXPECT_EQ(combinations, 48);
}

// ---- stops, status reports and sleep ----

class OscModeControl : public ::testing::Test {
protected:
    // Start itself causes host calls, so the record is cleared afterwards and the tests count from
    // zero. Nothing has been rendered yet, so the clock still stands at 0.
    void SetUp() override {
        Settings s;
        s.pitch = 0.01f;
        osc.Start(s);
        osc.host->ClearCalls();
    }

    // Keeps only the status calls for the output pin, in the order they were made, as pairs of
    // status and the clock value at which the status holds.
    std::vector<std::pair<int32_t, intptr_t>> Reports() const {
        std::vector<std::pair<int32_t, intptr_t>> reports;
        for (const modhost::HostCall& call : osc.host->Calls())
            if (call.opcode == HC_SET_PIN_STATUS && call.index == kOut) reports.emplace_back(call.value, call.ptr);
        return reports;
    }

    bool Silent(const std::vector<float>& out) const {
        return std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; });
    }

    // Not a pure query: it renders four samples and moves the clock on. Two neighbouring samples
    // suffice, since a Saw at this pitch differs by 0.01 from one to the next.
    bool Running() {
        const std::vector<float> out = osc.Run(4);
        return out[1] != out[0];
    }

    Osc osc{10000.0f, 64};
};

TEST_F(OscModeControl, AFreshModuleIsOffUntilActiveIsSwitchedOn) {
    // The fixture's oscillator already has Active on, so a separate one is needed to see the state
    // before the switch.
    Osc fresh;
    Settings s;
    s.active = 0;
    s.pitch = 0.01f;
    fresh.Start(s);
    const std::vector<float> off = fresh.Run(8);
    EXPECT_TRUE(std::all_of(off.begin(), off.end(), [](float v) { return v == 0.0f; }));
    fresh.Choose(kActive, 1);
    const std::vector<float> out = fresh.Run(8);
    EXPECT_NE(out[0], out[7]);
}

TEST_F(OscModeControl, StopsReportChangedOnceAndStartsReportStreaming) {
    osc.Choose(kActive, 0);
    EXPECT_TRUE(Silent(osc.Run(4)));
    osc.Choose(kActive, 1);
    EXPECT_TRUE(Running());
    osc.Choose(kWaveform, kOff);
    EXPECT_TRUE(Silent(osc.Run(4)));
    osc.Choose(kWaveform, kSaw);
    EXPECT_TRUE(Running());
    // Four calls of four samples have been rendered, so this reads 16. The expected times 0, 4, 8
    // and 12 below are the clock values at which the earlier switches were made.
    const int32_t clock = osc.host->Clock();
    osc.Choose(kHold, 1);
    const std::vector<std::pair<int32_t, intptr_t>> expected = {
        {PS_CHANGED_ONCE, 0}, {PS_STREAMING, 4}, {PS_CHANGED_ONCE, 8}, {PS_STREAMING, 12}, {PS_CHANGED_ONCE, clock}};
    EXPECT_EQ(Reports(), expected);
}

TEST_F(OscModeControl, OnlyWaveformActiveAndHoldReport) {
    osc.Hold(kPitch, 0.02f);
    osc.Hold(kPhase, 0.1f);
    osc.Hold(kSync, 0.0f);
    osc.Choose(kPitchAccuracy, 0);
    osc.Choose(kSyncAccuracy, 0);
    osc.Choose(kVoltMode, kHz);
    osc.Hold(kSlew, 0.5f);
    osc.host->SendStatus(kOut, PS_CHANGED_ONCE);
    EXPECT_TRUE(Reports().empty());
    osc.Choose(kWaveform, kRamp);  // still running: reported anew, routine unchanged
    EXPECT_EQ(Reports().size(), 1u);
    // The count covers the accuracy, volt mode and pitch changes above as well: with no input
    // streaming, none of them leads to another routine.
    EXPECT_EQ(osc.host->Count(HC_PROCESS_ROUTINE_CHANGED), 0);
}

TEST_F(OscModeControl, HoldRepeatsTheLastSampleAndResumesWhereItStopped) {
    const std::vector<float> before = osc.Run(10);
    osc.Choose(kHold, 1);
    const std::vector<float> held = osc.Run(20);
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [&](float v) { return v == before.back(); }));
    osc.Choose(kHold, 0);
    const std::vector<float> resumed = osc.Run(2);
    // The phase did not move while held.
    EXPECT_NEAR(resumed[0], before.back() + 0.01f, 1e-6);
}

TEST_F(OscModeControl, HoldAtABlockStartRepeatsThePreviousBlocksLastSample) {
    osc.Run(64);  // a whole block: the next call starts a new one at offset 0
    // Read before Run(16), which opens a new block. At offset 0 there is no earlier sample in the
    // new block, so the held value has to come from the end of the old one.
    const float last = osc.host->Buffer(kOut)[63];
    osc.Choose(kHold, 1);
    const std::vector<float> held = osc.Run(16);
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [&](float v) { return v == last; }));
}

TEST_F(OscModeControl, WhichStopWinsWhenSeveralSwitchesAreOff) {
    struct Step {
        int32_t pin;
        int16_t value;
        const char* expect;  // "off", "hold" or "run"
    };
    // The results depend on the order of the notifications, not just on the final switch values.
    // In the fourth sequence switching Active on again leaves the output at zero while HOLD is
    // still on; in the last one a notification for HOLD at 0 while Active is off makes the output
    // repeat the sample before it.
    const std::vector<std::vector<Step>> sequences = {
        {{kHold, 1, "hold"}, {kWaveform, kOff, "off"}},
        {{kHold, 1, "hold"}, {kActive, 0, "off"}},
        {{kHold, 1, "hold"}, {kWaveform, kSaw, "hold"}, {kHold, 0, "run"}},
        {{kHold, 1, "hold"}, {kActive, 0, "off"}, {kActive, 1, "off"}, {kHold, 0, "run"}},
        {{kActive, 0, "off"}, {kHold, 0, "hold"}},
    };
    for (const std::vector<Step>& sequence : sequences) {
        Osc fresh(10000.0f, 64);
        Settings s;
        s.pitch = 0.01f;
        fresh.Start(s);
        // Some samples must exist before the first step, or the marker's index below would be -1.
        // Five samples plus at most four steps of three stay within one block of 64, so the marker
        // remains in the current block.
        fresh.Run(5);
        for (const Step& step : sequence) {
            // A marker in the sample before the call: held, it is repeated.
            constexpr float kMarker = 0.777f;
            fresh.host->Buffer(kOut)[fresh.host->Clock() - fresh.host->BlockStart() - 1] = kMarker;
            fresh.Choose(step.pin, step.value);
            const std::vector<float> out = fresh.Run(3);
            // The marker is a value the Saw does not produce at these phases, so repeating it
            // proves a hold. Whatever is neither marker nor zero counts as running.
            const std::string what = out[0] == kMarker && out[2] == kMarker ? "hold"
                                     : out[0] == 0.0f && out[2] == 0.0f     ? "off"
                                                                            : "run";
            EXPECT_EQ(what, step.expect) << "pin " << step.pin << " to " << step.value;
        }
    }
}

// The count runs in samples, not calls: with calls of 16 the fourth one completes 64 samples and
// brings the first request, and each later call brings another.
TEST_F(OscModeControl, SleepIsAskedOnceABlockOfConstantOutputIsWritten) {
    struct Case {
        int32_t stop_pin;
        int16_t value;
        int32_t call;
        std::vector<int> sleeps_after_each_call;
    } cases[] = {
        {kActive, 0, 64, {1, 2, 3}},
        {kActive, 0, 32, {0, 1, 2}},
        {kHold, 1, 32, {0, 1, 2}},
        {kHold, 1, 16, {0, 0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        Osc fresh(10000.0f, 64);
        Settings s;
        s.pitch = 0.01f;
        fresh.Start(s);
        fresh.Choose(c.stop_pin, c.value);
        for (size_t k = 0; k < c.sleeps_after_each_call.size(); ++k) {
            fresh.Run(c.call);
            EXPECT_EQ(fresh.host->Count(HC_SLEEP), c.sleeps_after_each_call[k]) << "call " << k;
        }
        // A new stop counts a whole block again.
        fresh.Choose(c.stop_pin, c.value);
        const int asked = fresh.host->Count(HC_SLEEP);
        fresh.Run(c.call);
        // After the count restarts, one call reaches 64 samples only in the case that renders 64
        // at once; calls of 32 or 16 add no request yet.
        EXPECT_EQ(fresh.host->Count(HC_SLEEP), asked + (c.call >= 64 ? 1 : 0));
    }
}

TEST_F(OscModeControl, RoutineChangesReachTheHostOnlyWhenReal) {
    osc.Choose(kPitchAccuracy, 1);
    osc.Choose(kVoltMode, kKhz);
    EXPECT_EQ(osc.host->Count(HC_PROCESS_ROUTINE_CHANGED), 0);
    // High accuracy was already set, so streaming was the one condition missing for per-sample
    // pitch. The Low setting below takes it away again, which is the second real change.
    osc.host->SendStatus(kPitch, PS_STREAMING);  // per-sample pitch now
    EXPECT_EQ(osc.host->Count(HC_PROCESS_ROUTINE_CHANGED), 1);
    osc.Choose(kPitchAccuracy, 0);
    EXPECT_EQ(osc.host->Count(HC_PROCESS_ROUTINE_CHANGED), 2);
}

}  // namespace
}  // namespace mod_osc_test
