// The cross mixer's gain laws: the gains of Signal_A and Signal_B for one mix control value.
#pragma once

#include <cmath>

namespace x_mix {

// Gains are kept in double so that the weighted sum is formed wider than the float result.
struct Gains {
    double a;
    double b;
};

// A control value m runs from -0.5 (-5 V, Signal_A alone) to +0.5 (+5 V, Signal_B alone).
// No law clamps it: beyond that span the same formulas extrapolate.

struct BalancedLaw {
    static Gains Compute(float m) {
        const double c = static_cast<double>(m) + 0.5;
        return {1.0 - c, c};
    }
};

// Both gains are lifted by c(1 - c), so the centre sits at 0.75 instead of 0.5.
struct AnalogueLaw {
    static Gains Compute(float m) {
        const double c = static_cast<double>(m) + 0.5;
        const double lift = c * (1.0 - c);
        return {(1.0 - c) + lift, c + lift};
    }
};

// The Peak laws hold the signal on the control's side at full level and roll the other one
// off. The side is the float's sign bit, so -0.0 falls on Signal_A's side (still A + B).
struct Peak1Law {
    static Gains Compute(float m) {
        const double t = 2.0 * static_cast<double>(m);
        const bool toward_a = std::signbit(m);
        return {toward_a ? 1.0 : 1.0 - t, toward_a ? 1.0 + t : 1.0};
    }
};

// Falls along the square of the distance to the far end: faster than linear near the centre.
struct Peak2Law {
    static Gains Compute(float m) {
        const double t = 2.0 * static_cast<double>(m);
        const bool toward_a = std::signbit(m);
        return {toward_a ? 1.0 : (1.0 - t) * (1.0 - t), toward_a ? (1.0 + t) * (1.0 + t) : 1.0};
    }
};

// One minus the square of the distance from the centre: slower than linear near the centre.
struct Peak3Law {
    static Gains Compute(float m) {
        const double t = 2.0 * static_cast<double>(m);
        const double falling = 1.0 - t * t;
        const bool toward_a = std::signbit(m);
        return {toward_a ? 1.0 : falling, toward_a ? falling : 1.0};
    }
};

}  // namespace x_mix
