// The waveforms that are pure functions of the position in the cycle.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <cstring>
#include <type_traits>

#include "mod_osc/floor_rounding.h"
#include "mod_osc/lanes.h"
#include "mod_osc/passes.h"
#include "mod_osc/numeric.h"
#include "mod_osc/phase_input.h"
#include "mod_osc/shape_context.h"
#include "mod_osc/tables.h"
#include "se_sdk2/fp_state.h"

namespace mod_osc {

// A shape whose Phase input shifts its position. The sample loop keeps the working phase
// in the shape's own units (kUnits per cycle) with the quarter-cycle bias and a static
// Phase folded in, so the per-sample work is the formula alone.
template <class Formula>
struct Offset : Formula, Stateless {
    static constexpr double kUnits = Formula::kUnits;

    explicit Offset(const ShapeContext& context) : Formula(context) {}

    double Fold(const StaticPhase& phase) const { return Formula::kBias + HeldPhase(phase.value); }
    double Fold(const StreamingPhase&) const { return Formula::kBias; }

    // out[i]: the shape at working position w[i] and Phase sample first + i.
    MOD_OSC_PASS void Render(const double* w, const StaticPhase&, int32_t, int32_t n, float* out) const {
        Write(w, n, out);
    }
    MOD_OSC_PASS void Render(const double* w, const StreamingPhase& phase, int32_t first, int32_t n, float* out) const {
        const float* p = phase.samples + first;
        double x[kChunkSamples];
        if constexpr (requires { &Formula::WriteChunk; }) {
            // A chunk formula reads its positions back from memory: they are formed a vector at a
            // time, so that it reads whole vectors as they were stored.
            using namespace lanes;
            float pad[kChunkSamples];
            const float* shifts = Whole(p, n, pad);
            double positions[kChunkSamples];
            const double* at = Whole(w, n, positions);
            for (int32_t v = 0; v < kChunkSamples / kLanes; ++v) {
                Floats offset;
                Load(shifts + v * kLanes, offset);
                HeldPhases(offset);
                Doubles position, shift;
                Load(at + v * kLanes, position);
                Widen(offset, shift);
                Store(position + kUnits * shift, x + v * kLanes);
            }
        } else {
            // The others form each position where they use it.
            for (int32_t i = 0; i < n; ++i) x[i] = w[i] + kUnits * HeldPhase(p[i]);
        }
        Write(x, n, out);
    }

private:
    // A formula with a form of its own for a whole chunk (a table lookup, calls of the sine
    // function) writes it in passes; the others a vector at a time.
    MOD_OSC_PASS void Write(const double* x, int32_t n, float* out) const {
        if constexpr (requires { &Formula::WriteChunk; }) {
            Formula::WriteChunk(x, n, out);
        } else {
            for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(Formula::At(x[i]));
        }
    }
};

// Formulas in cycles, with f the fraction of the cycle.
struct InCycles {
    static constexpr double kUnits = 1.0;
    static constexpr double kBias = 0.0;
    explicit InCycles(const ShapeContext&) {}
    static double Fraction(double x) { return LoopFloor(x).fraction; }
};

struct SineFormula {
    static constexpr double kUnits = kSinePoints;
    static constexpr double kBias = 0.0;
    explicit SineFormula(const ShapeContext& context) : table(context.sine) {}
    MOD_OSC_PASS void WriteChunk(const double* x, int32_t n, float* out) const { SineChunk(*table, x, n, out); }
    const SineTable* table;
};

struct SinicFormula : InCycles {
    using InCycles::InCycles;
    static double At(double x) {
        const double c = 0.5 - Fraction(x);
        return (c * (0.5 - std::fabs(c))) * 8.0;
    }
};

// Position in half cycles, a quarter cycle ahead; the parity of the half cycle picks
// rising (u - 0.5) or falling (0.5 - u) by flipping two signs, which is what multiplying
// by -1.0 and taking the other offset does, bit for bit, without a branch or a lookup.
struct TriFormula {
    static constexpr double kUnits = 2.0;
    static constexpr double kBias = 0.25;
    explicit TriFormula(const ShapeContext&) {}
    static double At(double y) {
        const Floored f = LoopFloor(y);
        const uint64_t odd = static_cast<uint64_t>(f.integer) << 63;
        const double slope = std::bit_cast<double>(std::bit_cast<uint64_t>(f.fraction) ^ odd);
        const double offset = std::bit_cast<double>(std::bit_cast<uint64_t>(-0.5) ^ odd);
        return slope + offset;
    }
};

struct PeakFormula : TriFormula {
    using TriFormula::TriFormula;
    static double At(double y) {
        const double t = TriFormula::At(y);
        const double square = t * std::fabs(t);
        return square + square;
    }
};

// The falling shapes are 0.5 less a square, never a rising one negated: under floor
// rounding the two round apart, and only the first stays below +0.5 off its top.
inline double HalfLessSquare(double v) { return 0.5 - v * v; }

struct DipFormula : InCycles {
    using InCycles::InCycles;
    // 2f - 1, in [-1, 1).
    static double Span(double x) {
        const double half = Fraction(x) - 0.5;
        return half + half;
    }
    static double At(double x) {
        const double g = Span(x);
        return g * g - 0.5;
    }
};

struct HumpFormula : InCycles {
    using InCycles::InCycles;
    static double At(double x) { return HalfLessSquare(DipFormula::Span(x)); }
};

struct SawFormula : InCycles {
    using InCycles::InCycles;
    static double At(double x) { return Fraction(x) - 0.5; }
};

// The Rip shapes bend the line by a square or a fourth power, formed by squaring.
inline double SquareLessHalf(double v) { return v * v - 0.5; }
inline double FourthPowerLessHalf(double v) {
    const double square = v * v;
    return square * square - 0.5;
}

struct RipSaw1Formula : InCycles {
    using InCycles::InCycles;
    static double At(double x) { return SquareLessHalf(Fraction(x)); }
};

struct RipSaw2Formula : InCycles {
    using InCycles::InCycles;
    static double At(double x) { return FourthPowerLessHalf(Fraction(x)); }
};

struct RampFormula : InCycles {
    using InCycles::InCycles;
    static double At(double x) { return 0.5 - Fraction(x); }
};

struct RipRamp1Formula : InCycles {
    using InCycles::InCycles;
    static double At(double x) { return SquareLessHalf(1.0 - Fraction(x)); }
};

struct RipRamp2Formula : InCycles {
    using InCycles::InCycles;
    static double At(double x) { return FourthPowerLessHalf(1.0 - Fraction(x)); }
};

struct SharkRFormula : InCycles {
    using InCycles::InCycles;
    static double At(double x) { return HalfLessSquare(Fraction(x)); }
};

struct SharkLFormula : InCycles {
    using InCycles::InCycles;
    static double At(double x) { return HalfLessSquare(1.0 - Fraction(x)); }
};

// The exact sine, for when the table's interpolation error matters. Its argument and its
// stored float are taken under floor rounding like every other shape; the sine itself
// gives the same value under any rounding, and runs under rounding to nearest, which it
// would otherwise switch to and back on every call. On 32-bit x86 the sine computes on the
// x87, so it runs in the module's x87 state too: the host's flags stay as they were, and
// an exception the host unmasked there cannot trap.
struct PureSineFormula : InCycles {
    using InCycles::InCycles;
    MOD_OSC_PASS static void WriteChunk(const double* x, int32_t n, float* out) {
        double wave[kChunkSamples];
        for (int32_t i = 0; i < n; ++i) wave[i] = 2.0 * std::numbers::pi * Fraction(x[i]);
        FloorRounding::Stored(wave);
        {
            const FloorRounding::Nearest nearest;
            [[maybe_unused]] const se::RuntimeMathState runtime_maths;
            for (int32_t i = 0; i < n; ++i) wave[i] = std::sin(wave[i]);
            FloorRounding::Stored(wave);
        }
        for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(0.5 * wave[i]);
    }
};

using Sine = Offset<SineFormula>;
using Sinic = Offset<SinicFormula>;
using Tri = Offset<TriFormula>;
using Peak = Offset<PeakFormula>;
using Dip = Offset<DipFormula>;
using Hump = Offset<HumpFormula>;
using Saw = Offset<SawFormula>;
using RipSaw1 = Offset<RipSaw1Formula>;
using RipSaw2 = Offset<RipSaw2Formula>;
using Ramp = Offset<RampFormula>;
using RipRamp1 = Offset<RipRamp1Formula>;
using RipRamp2 = Offset<RipRamp2Formula>;
using SharkR = Offset<SharkRFormula>;
using SharkL = Offset<SharkLFormula>;
using PureSine = Offset<PureSineFormula>;

// Shapes that read the working phase alone and take the Phase input as a parameter.
struct Unshifted {
    static constexpr double kUnits = 1.0;
    template <class Phase>
    double Fold(const Phase&) const { return 0.0; }
};

// +0.5 for the first w = 0.5 + 0.5 p of each cycle, its end included, else -0.5.
inline double PulseLevel(double phi, float p) {
    const double width = 0.5 + 0.5 * p;
    return LoopFloor(phi).fraction <= width ? 0.5 : -0.5;
}

// PulseLevel a vector at a time: the same split, width and comparison in each lane (a
// NaN width or phase compares false and gives -0.5, as the one-sample form does), chosen
// by a mask instead of a branch per sample.
struct Pulse : Unshifted, Stateless {
    explicit Pulse(const ShapeContext&) {}
    template <class Phase>
    MOD_OSC_PASS void Render(const double* phi, const Phase& phase, int32_t first, int32_t n, float* out) const {
        using namespace lanes;
        double pad[kChunkSamples];
        const double* in = Whole(phi, n, pad);
        float widths[kChunkSamples];
        if constexpr (std::is_same_v<Phase, StreamingPhase>) {
            float shifts[kChunkSamples];
            std::memcpy(widths, Whole(phase.samples + first, n, shifts), sizeof widths);
        } else {
            for (int32_t i = 0; i < kChunkSamples; ++i) widths[i] = phase.value;
        }
        float wave[kChunkSamples];
        for (int32_t v = 0; v < kChunkSamples / kLanes; ++v) {
            Doubles x, whole, fraction, p;
            Ints integer;
            Load(in + v * kLanes, x);
            Split(x, whole, fraction, integer);
            Widen(widths + v * kLanes, p);
            const Doubles width = 0.5 + 0.5 * p;
            const IntPairs high = (IntPairs)(fraction <= width);
            Doubles up, down;
            Broadcast(0.5, up);
            Broadcast(-0.5, down);
            StoreFloats((Doubles)(((IntPairs)up & high) | ((IntPairs)down & ~high)), wave + v * kLanes);
        }
        std::memcpy(out, wave, sizeof(float) * n);
    }
};

}  // namespace mod_osc
