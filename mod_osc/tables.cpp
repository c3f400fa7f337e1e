// Builds the sine, exponential and power-of-two tables, in extended precision, and the
// exponential points scaled to every octave.
#include "mod_osc/tables.h"

#include <cmath>
#include <numbers>

namespace mod_osc {

namespace {

long double SineTerm(int i) {
    return 0.5L * std::sin(2.0L * std::numbers::pi_v<long double> * i / kSinePoints);
}

long double ExpTerm(int i, double oct_base) {
    return std::exp2(static_cast<long double>(i) / kExpPoints) * oct_base;
}

}  // namespace

// Each slope is the difference of the unrounded terms, so rounding errors do not pile up
// along the table.
void BuildSineTable(SineTable& table) {
    for (int i = 0; i <= kSinePoints; ++i) {
        const long double here = SineTerm(i);
        table.point[i] = {static_cast<float>(SineTerm(i + 1) - here), static_cast<float>(here)};
    }
}

void BuildPitchTables(PitchTables& tables, double oct_base) {
    for (int j = 0; j <= -kPow2Lowest; ++j) {
        tables.pow2[-kPow2Lowest + j] = std::ldexp(1.0f, j);
        tables.pow2[-kPow2Lowest - j] = std::ldexp(1.0f, -j);
    }
    for (int i = 0; i <= kExpPoints; ++i) {
        const long double here = ExpTerm(i, oct_base);
        tables.exp[i] = {static_cast<float>(ExpTerm(i + 1, oct_base) - here),
                         static_cast<float>(here)};
    }
    for (int octave = 0; octave < kPow2Count; ++octave) {
        for (int i = 0; i < kExpPoints; ++i) {
            const TablePoint& point = tables.exp[i];
            const double power = tables.pow2[octave];
            tables.octave[octave * kExpPoints + i] = {point.slope * power, point.value * power};
        }
    }
    // The end of the last step, as its lookup at an offset of one gives it.
    const TablePoint& last = tables.exp[kExpPoints - 1];
    tables.octave[kOctaveSteps] = {0.0, (last.slope + last.value) * tables.pow2[kPow2Count - 1]};
}

}  // namespace mod_osc
