// Plug-in classes, names and paragraphs of this project's modules.
#include "lv2/plugin_meta.h"

#include <map>

namespace modhost::lv2 {

namespace {

// Looks up presentation data for a module by its identifier and falls back to the module's own
// texts when the identifier isn't in the table. MetaFor copies the result into a PluginMeta, so
// callers never hold references into the table.
struct KnownModule {
    // Inserted into the Turtle unquoted, so it must be a prefixed name whose prefix both documents
    // declare, such as lv2.
    const char* plugin_class;
    const char* readable_name;
    const char* comment;
    // Must match the pin names character for character; a name that matches no pin has no effect
    // and raises no error.
    std::set<std::string> setup_choices;
};

const std::map<std::string, KnownModule>& KnownModules() {
    // Built on the first call and kept until the program ends; the language makes this
    // initialisation thread-safe.
    static const std::map<std::string, KnownModule> modules = {
        {"Mod_Osc_ZR2003a",
         {"lv2:OscillatorPlugin", "Modulation Oscillator",
          "A modulation oscillator and LFO with nineteen waveforms computed without band limiting "
          "(the sine shapes suit audio, the others modulation), pitch in three volt scalings (Oct: "
          "0 V is 13.75 Hz and 1 V an octave; Khz: 1 V is 1 kHz; Hz: 1 V is 1 Hz), a phase input "
          "that also sets the pulse width and the slew of Rnd2, hard sync on rising edges and a "
          "HOLD switch that freezes the output. Each signal input is a control in volts added to a "
          "signal port; a sample of 1.0 is 10 V.",
          {"PitchMod Accuracy", "Sync Accuracy", "Pitch Volt Mode"}}},
        {"X_Mix_ZR2004",
         {"lv2:MixerPlugin", "Cross Mixer",
          "Crossfades Signal_A and Signal_B under the bipolar Mix control, -5 V to +5 V, with one of "
          "five mix laws (Balanced, Analogue, and the Peak laws with a linear, a fast and a slow "
          "roll-off) or OFF. Each signal input is a control in volts added to a signal port; a "
          "sample of 1.0 is 10 V.",
          {"Mix Mode"}}},
        {"Time_OscPitch_MATH_ZR2003",
         {"lv2:ConverterPlugin", "Time to Oscillator Pitch",
          "Turns a period, in seconds or milliseconds by Time Mode, into the pitch voltage at which "
          "the modulation oscillator runs with that period, in its Oct, Khz or Hz scaling: for "
          "LFOs locked to a tempo or oscillators tuned by their period. The Time input is a control "
          "in volts added to a signal port; a sample of 1.0 is 10 V, and the output may pass 10 V.",
          {"Pitch Mode", "Time Mode"}}},
        {"Unit_Delay_Z-1_ZR2003",
         {"lv2:DelayPlugin", "Unit Delay",
          "Delays its input by exactly one sample, for feedback paths and differences between "
          "successive samples. The input is a control in volts added to a signal port; a sample "
          "of 1.0 is 10 V.",
          {}}},
    };
    return modules;
}

}  // namespace

PluginMeta MetaFor(const ModuleDescription& module) {
    const auto known = KnownModules().find(module.unique_id);
    // Without a newline, find returns npos and substr keeps the whole description; "Gain\nScales a
    // signal" gives "Gain". No choice is marked as set-up.
    if (known == KnownModules().end())
        return {"lv2:UtilityPlugin", module.name, module.description.substr(0, module.description.find('\n')), {}};
    const KnownModule& facts = known->second;
    // The module's own name follows in brackets, so a module named "X" with the readable name
    // "Unit Delay" is listed as "Unit Delay (X)".
    return {facts.plugin_class, std::string(facts.readable_name) + " (" + module.name + ")", facts.comment,
            facts.setup_choices};
}

}  // namespace modhost::lv2
