// Loading, drawing and checking the floating-point states of the fuzzers' calls.
#include "fuzz/host_fp_state.h"

#include <bit>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_host.h"

namespace fuzz {

namespace {

constexpr FpState kDefaultState = {0x037F, 0, 0x1F80};

constexpr uint16_t kX87Masks = 0x3F;
constexpr uint32_t kMxcsrMasks = 0x1F80;

#if defined(__i386__) || defined(__x86_64__)
FpState ReadState() { return modhost::ReadFpRegisters(); }
void LoadState(const FpState& state) { modhost::LoadFpRegisters(state); }
#else
// No x87 and no MXCSR: the calls run in the fuzzer's own state, and only the samples are
// compared.
FpState ReadState() { return kDefaultState; }
void LoadState(const FpState&) {}
#endif

uint64_t NextRandom(uint64_t& state) {
    // xorshift64*: any seed but 0 gives a full-length sequence.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}

// Any rounding of either unit, any x87 precision (24, 53 or 64 bits), flush-to-zero and
// denormals-are-zero on or off, any flags raised; every exception masked.
FpState RandomState(uint64_t& random) {
    const uint64_t bits = NextRandom(random);
    constexpr uint16_t kPrecisions[] = {0x0000, 0x0200, 0x0300, 0x0300};
    const uint16_t precision = kPrecisions[bits & 3];
    const uint16_t x87_rounding = static_cast<uint16_t>(((bits >> 2) & 3) << 10);
    const uint32_t sse_rounding = static_cast<uint32_t>(((bits >> 4) & 3) << 13);
    const uint32_t flush = (bits >> 6) & 1 ? 0x8000u : 0u;
    const uint32_t denormals_are_zero = (bits >> 7) & 1 ? 0x0040u : 0u;
    // Stale flags on about one call in two, any of the six.
    const bool stale = ((bits >> 8) & 1) != 0;
    const uint16_t x87_flags = stale ? static_cast<uint16_t>((bits >> 16) & kX87Masks) : 0;
    const uint32_t sse_flags = stale ? static_cast<uint32_t>((bits >> 24) & 0x3F) : 0;
    return {static_cast<uint16_t>(0x0040 | kX87Masks | precision | x87_rounding), x87_flags,
            kMxcsrMasks | sse_rounding | flush | denormals_are_zero | sse_flags};
}

std::string Describe(const FpState& state) {
    char text[96];
    std::snprintf(text, sizeof text, "x87 control 0x%04x, x87 flags 0x%02x, MXCSR 0x%04x", state.x87_control,
                  state.x87_flags, state.mxcsr);
    return text;
}

}  // namespace

HostFpStates& CallStates() {
    static HostFpStates states;
    return states;
}

void HostFpStates::StartReference() {
    m_varied = false;
    m_recorded.clear();
}

void HostFpStates::StartVaried(uint64_t seed) {
    m_varied = true;
    m_random = seed | 1;
    m_compared = 0;
}

void HostFpStates::Enter() {
    m_call = m_varied ? RandomState(m_random) : kDefaultState;
    m_own = ReadState();
    LoadState(m_call);
}

void HostFpStates::Leave(const char* what) {
    const FpState after = ReadState();
    LoadState(m_own);
    if (after.x87_control != m_call.x87_control || after.x87_flags != m_call.x87_flags ||
        after.mxcsr != m_call.mxcsr)
        Broken(std::string(what) + " made in " + Describe(m_call) + " handed back " + Describe(after));
}

void HostFpStates::Samples(const float* samples, int32_t count, int32_t pin) {
    for (int32_t i = 0; i < count; ++i)
        if (!Same(std::bit_cast<uint32_t>(samples[i])))
            Broken("output pin " + std::to_string(pin) + ", sample " + std::to_string(i) + " of a process call in " +
                   Describe(m_call) + " is not the sample of the default state");
}

void HostFpStates::Outcome(uint32_t value, const char* what) {
    if (!Same(value)) Broken(std::string(what) + " in " + Describe(m_call) + " is not as in the default state");
}

bool HostFpStates::Same(uint32_t value) {
    if (!m_varied) {
        m_recorded.push_back(value);
        return true;
    }
    return m_compared < m_recorded.size() && m_recorded[m_compared++] == value;
}

}  // namespace fuzz
