// The factory presets of the oscillator, the mixer, the converter and the delay.
#include "lv2/factory_presets.h"

#include <map>

namespace modhost::lv2 {

namespace {

// Choice indices, in the order of each pin's choices.
enum Waveform { kSine = 1, kTri = 3, kRamp = 10, kPulse = 15, kRnd = 16, kPureSine = 18 };
// The oscillator's "Pitch Volt Mode" and the converter's "Pitch Mode" both take these numbers, so
// they hold only while both pins list their choices in this order.
enum VoltMode { kOct = 0, kKhz = 1, kHz = 2 };
enum MixLaw { kBalanced = 0, kAnalogue = 1, kPeak1 = 2, kPeak2 = 3, kPeak3 = 4 };
enum TimeMode { kSeconds = 0, kMilliseconds = 1 };

FactoryPreset Oscillator(const char* slug, const char* label, Waveform waveform, VoltMode mode, double pitch_volts) {
    return {slug, label, {{"Waveform", static_cast<double>(waveform)}, {"Pitch Volt Mode", static_cast<double>(mode)}, {"Pitch", pitch_volts}, {"Active", 1}}};
}

FactoryPreset Mixer(const char* slug, const char* label, MixLaw law) {
    return {slug, label, {{"Mix Mode", static_cast<double>(law)}, {"Mix +/-5", 0.0}, {"Active", 1}}};
}

// Sets no Active entry, unlike the two above; a control left out here takes its default in
// PresetPortValues.
FactoryPreset Converter(const char* slug, const char* label, TimeMode time_mode, double time_volts, VoltMode pitch_mode) {
    return {slug, label, {{"Time Mode", static_cast<double>(time_mode)}, {"Time", time_volts}, {"Pitch Mode", static_cast<double>(pitch_mode)}}};
}

// Built once, on the first call, and kept until the program ends, so references into it stay
// valid. The keys must equal the module's unique identifier byte for byte, and the pin names must
// equal its pins' names.
const std::map<std::string, std::vector<FactoryPreset>>& Presets() {
    static const std::map<std::string, std::vector<FactoryPreset>> presets = {
        {"Mod_Osc_ZR2003a",
         {Oscillator("slow_sine_lfo", "Slow sine LFO, 0.5 Hz", kSine, kHz, 0.5),
          Oscillator("triangle_lfo", "Triangle LFO, 2 Hz", kTri, kHz, 2.0),
          Oscillator("square_clock", "Square clock, 2 Hz (120 per minute)", kPulse, kHz, 2.0),
          Oscillator("sample_and_hold", "Sample and hold random, 8 Hz", kRnd, kHz, 8.0),
          Oscillator("ramp_envelope", "Ramp envelope, 1 s period", kRamp, kHz, 1.0),
          Oscillator("pure_sine_440", "PureSine at 440 Hz", kPureSine, kOct, 5.0)}},
        {"X_Mix_ZR2004",
         {Mixer("balanced", "Balanced crossfade, centred", kBalanced),
          Mixer("analogue", "Analogue crossfade, centred", kAnalogue),
          Mixer("peak_linear", "Peak crossfade, linear roll-off", kPeak1),
          Mixer("peak_fast", "Peak crossfade, fast roll-off", kPeak2),
          Mixer("peak_slow", "Peak crossfade, slow roll-off", kPeak3)}},
        {"Time_OscPitch_MATH_ZR2003",
         {Converter("one_second_hz", "1 s period as Hz pitch", kSeconds, 1.0, kHz),
          Converter("four_seconds_hz", "4 s period as Hz pitch", kSeconds, 4.0, kHz),
          Converter("half_second_oct", "0.5 s period as Oct pitch", kSeconds, 0.5, kOct),
          Converter("one_millisecond_khz", "1 ms period as Khz pitch", kMilliseconds, 1.0, kKhz),
          Converter("five_milliseconds_oct", "5 ms period as Oct pitch", kMilliseconds, 5.0, kOct)}},
        {"Unit_Delay_Z-1_ZR2003", {{"one_sample", "One sample, on", {{"Active", 1}}}}},
    };
    return presets;
}

}  // namespace

const std::vector<FactoryPreset>& FactoryPresets(const std::string& unique_id) {
    // Static because the function returns a reference: a local empty vector would be gone by the
    // time the caller reads it.
    static const std::vector<FactoryPreset> none;
    const auto found = Presets().find(unique_id);
    return found != Presets().end() ? found->second : none;
}

std::string PresetUri(const std::string& plugin_uri, const FactoryPreset& preset) { return plugin_uri + "#preset_" + preset.slug; }

// Follows the order of the layout, not of the preset. The pointers lead into `ports`, so that
// vector must outlive the result and not be resized meanwhile.
std::vector<std::pair<const Port*, double>> PresetPortValues(const std::vector<Port>& ports, const FactoryPreset& preset) {
    std::vector<std::pair<const Port*, double>> values;
    for (const Port& port : ports) {
        if (port.kind != PortKind::kValueIn && port.kind != PortKind::kChoiceIn) continue;
        double value = port.kind == PortKind::kValueIn ? port.default_volts : port.default_choice;
        // Matches on the pin's name, not the port's symbol. An entry that matches no port has no
        // effect, and of two entries for one pin the later wins. For "four_seconds_hz" the Time
        // control starts from its default and ends at 4.0.
        for (const PresetValue& set : preset.values)
            if (set.pin == port.pin.name) value = set.value;
        values.emplace_back(&port, value);
    }
    return values;
}

}  // namespace modhost::lv2
