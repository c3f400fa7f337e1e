// The waveforms that keep state between samples: Rnd, Rnd2 and Pulse2.
#pragma once

#include <cmath>
#include <cstdint>

#include "mod_osc/floor_rounding.h"
#include "mod_osc/passes.h"
#include "mod_osc/numeric.h"
#include "mod_osc/random.h"
#include "mod_osc/shape_context.h"
#include "mod_osc/shapes.h"

namespace mod_osc {

// Draws one value for each cycle the phase enters. The stored cycle index is relative to
// the phase as it is kept between calls, so it moves back by the whole cycles that the
// final wrap removes.
class CycleDraws {
public:
    CycleDraws(int32_t* stored_cycle, uint32_t* seed)
        : m_stored_cycle(stored_cycle), m_cycle(*stored_cycle), m_seed_store(seed), m_seed(*seed) {}

    // The cycle index of each working phase of a chunk, a vector at a time.
    MOD_OSC_PASS static void Cycles(const double* phi, int32_t n, int32_t* cycles) {
        for (int32_t i = 0; i < n; ++i) cycles[i] = static_cast<int32_t>(LoopFloor(phi[i]).integer);
    }

    // True at the first sample of a cycle other than the last one seen.
    bool Entered(int32_t cycle) {
        const bool changed = cycle != m_cycle;
        m_cycle = cycle;
        return changed;
    }

    double Next() { return Draw(m_seed); }

    void Store(int64_t wrapped_cycles) const {
        *m_stored_cycle = static_cast<int32_t>(static_cast<int64_t>(m_cycle) - wrapped_cycles);
        *m_seed_store = m_seed;
    }

private:
    int32_t* m_stored_cycle;
    int32_t m_cycle;
    uint32_t* m_seed_store;
    uint32_t m_seed;
};

// Holds one random value per cycle.
class Rnd : public Unshifted {
public:
    explicit Rnd(const ShapeContext& context)
        : m_draws(context.last_cycle, context.rnd_seed), m_value_store(context.rnd_value),
          m_held(*context.rnd_value) {}

    template <class Phase>
    MOD_OSC_PASS void Render(const double* phi, const Phase&, int32_t, int32_t n, float* out) {
        int32_t cycles[kChunkSamples];
        CycleDraws::Cycles(phi, n, cycles);
        for (int32_t i = 0; i < n; ++i) {
            if (m_draws.Entered(cycles[i])) m_held = static_cast<float>(m_draws.Next());
            out[i] = m_held;
        }
    }

    void Finish(int64_t wrapped_cycles) {
        m_draws.Store(wrapped_cycles);
        *m_value_store = m_held;
    }

private:
    CycleDraws m_draws;
    float* m_value_store;
    float m_held;
};

// Glides toward a new random target each cycle; the Phase input at the call's first
// sample sets how far each sample moves: (1 - |P|)^4 of the way.
class Rnd2 : public Unshifted {
public:
    explicit Rnd2(const ShapeContext& context)
        : m_draws(context.last_cycle, context.rnd2_seed), m_target_store(context.rnd_value),
          m_target(*context.rnd_value), m_level_store(context.rnd2_level),
          m_level(*context.rnd2_level), m_rate(SlewRate(context.first_phase)) {}

    // Held at 1 (a step straight to the target) where |P| beyond 2 would overshoot it.
    static double SlewRate(float phase) {
        const double rest = 1.0 - std::fabs(static_cast<double>(phase));
        const double square = rest * rest;
        const double rate = square * square;
        return rate > 1.0 ? 1.0 : rate;
    }

    // The glide is the one sequential part; the cycles come a vector at a time before it.
    template <class Phase>
    MOD_OSC_PASS void Render(const double* phi, const Phase&, int32_t, int32_t n, float* out) {
        int32_t cycles[kChunkSamples];
        CycleDraws::Cycles(phi, n, cycles);
        for (int32_t i = 0; i < n; ++i) {
            if (m_draws.Entered(cycles[i])) m_target = m_draws.Next();
            m_level += (m_target - m_level) * m_rate;
            out[i] = static_cast<float>(m_level);
        }
    }

    void Finish(int64_t wrapped_cycles) {
        m_draws.Store(wrapped_cycles);
        *m_target_store = static_cast<float>(m_target);
        *m_level_store = FiniteFloatOrZero(m_level);
    }

private:
    CycleDraws m_draws;
    float* m_target_store;
    double m_target;
    float* m_level_store;
    double m_level;
    double m_rate;
};

// A pulse through a one-pole smoother whose coefficient, 1 - (1 - |r|)^2, comes from
// the slew input at the call's first sample.
class Pulse2 : public Unshifted {
public:
    explicit Pulse2(const ShapeContext& context)
        : m_level_store(context.pulse2_level), m_level(*context.pulse2_level),
          m_keep(Smoothing(*context.slew)) {}

    // Held at 0 (the bare pulse) where |r| beyond 2 would turn it negative and the level
    // would swing ever wider.
    static double Smoothing(float slew) {
        const double rest = 1.0 - std::fabs(static_cast<double>(slew));
        const double keep = 1.0 - rest * rest;
        return keep < 0.0 ? 0.0 : keep;
    }

    // The smoother is the one sequential part; the pulse comes a vector at a time before it.
    template <class Phase>
    MOD_OSC_PASS void Render(const double* phi, const Phase& phase, int32_t first, int32_t n, float* out) {
        double targets[kChunkSamples];
        for (int32_t i = 0; i < n; ++i) targets[i] = PulseLevel(phi[i], phase.At(first + i));
        for (int32_t i = 0; i < n; ++i) {
            m_level = targets[i] + m_keep * (m_level - targets[i]);
            out[i] = static_cast<float>(m_level);
        }
    }

    void Finish(int64_t) { *m_level_store = FiniteFloatOrZero(m_level); }

private:
    float* m_level_store;
    double m_level;
    double m_keep;
};

}  // namespace mod_osc
