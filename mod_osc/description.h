// The text the host shows as the oscillator's help.
#pragma once

namespace mod_osc {

// Holds the help text as one constant string, which module.cpp places in the module's texts. The
// adjacent literals join with nothing between them, so a line ends only where \n is written.
// Nothing ties the wording to the code, so a change to a mode must be repeated here. For a
// streaming Sync, for example, Low restarts at phase 0 on the edge sample, while High works out
// the phase from the samples around the edge.
inline constexpr const char kDescription[] =
    "Oscillator specifically for LFO & Modulators\n"
    "Ver:2.0  Built as part of this module collection by its developers\n"
    "\n"
    "Generates Pure Non-Bandlimited(*) waveforms\n"
    "(*)Which means:- Not suitable for Direct Audio (apart from Sine waveforms!)\n"
    "All waveforms are generated in realtime using math functions*\n"
    "Therefore, each waveform will use a slightly different amount of CPU\n"
    "\n"
    "Phase acts as PulseWidth for Pulse waveform\n"
    "Phase acts as Slew rate (slide) for Rnd2 waveform\n"
    "\n"
    "Pitch Mod Accuracy:\n"
    "   High: Realtime Modulation (Recommended)\n"
    "   Low: Block Accurate (ok for Slow modulation)\n"
    "Sync Accuracy:\n"
    "   High: Intra-Sample Precision (Recommended)\n"
    "   Low: Sample Accurate (Can cause noise)\n"
    "Active: Off,On ( When not used, set to Off to save CPU )\n"
    "Pulse2: Slew/Rounding: Smooths out the edges of Pulse2 wave (*)Block level mod only\n"
    "HOLD: Freezes the output when ON: Resumes when OFF\n"
    "\n"
    "*Notes:\n"
    "   PureSine: Generates perfect sine waves at All frequencies but is slow\n"
    "   Sine: Uses an interpolated wavetable for speed (low frequencies affected most)\n"
    "   Sinic: Similar in shape to Sine without interpolation errors\n"
    "\n"
    "Terms of use: MIT licence (see the LICENSE file that comes with the module).";

}  // namespace mod_osc
