// The floating-point state the fuzzers' host makes each call into a module in. Each input
// runs twice: first with every call in the default state, recording the samples; then with
// every call in a state drawn at random, where each call must give the same samples. On both
// runs every call must hand back the state it was made in, its status flags included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "host/fp_registers.h"

namespace fuzz {

using FpState = modhost::FpRegisters;

class HostFpStates {
public:
    // The run that records: every call in the default state (x87 at 64 bits, SSE, both to
    // nearest, no flush, every exception masked, no flag raised).
    void StartReference();
    // The run that repeats the recorded one: every call in a state drawn from `seed`, with
    // any rounding, flush-to-zero, denormals-are-zero, x87 precision and stale flags, every
    // exception masked.
    void StartVaried(uint64_t seed);

    // Runs `call`, a call into a module named by `what`, in this run's next state and checks
    // the state it hands back; the fuzzer's own state is kept around it.
    template <class Call>
    auto Run(const char* what, Call&& call) {
        Enter();
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            Leave(what);
        } else {
            auto result = call();
            Leave(what);
            return result;
        }
    }

    // Samples a process call wrote on output pin `pin`: recorded on the reference run, the
    // same bits required on the varied one.
    void Samples(const float* samples, int32_t count, int32_t pin);
    // Anything else a call's outcome shows (a sleep request, named by `what`): the same on
    // both runs.
    void Outcome(uint32_t value, const char* what);

private:
    void Enter();
    void Leave(const char* what);
    // Records `value`, or on the varied run tells whether it is the one recorded at this point.
    bool Same(uint32_t value);

    bool m_varied = false;
    uint64_t m_random = 0;
    FpState m_call{};            // the state of the call under way
    FpState m_own{};             // the fuzzer's own state around it
    std::vector<uint32_t> m_recorded;
    size_t m_compared = 0;
};

// The one set of states of the fuzzing process.
HostFpStates& CallStates();

}  // namespace fuzz
