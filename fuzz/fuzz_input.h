// The fuzzer's bytes read as a host's choices: numbers, picks from lists, special floats.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace fuzz {

// Reads the input front to back; once it is used up every read gives 0, so that any input
// decodes to a finite run.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_used >= m_size; }

    uint8_t Byte() { return m_used < m_size ? m_data[m_used++] : 0; }

    uint32_t Word() {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i) word = word << 8 | Byte();
        return word;
    }

    int32_t Int() { return static_cast<int32_t>(Word()); }
    bool Flag() { return (Byte() & 1) != 0; }

    // A number from 0 to `count` - 1; small counts take one byte, larger ones two or four.
    uint32_t Below(uint32_t count) {
        if (count <= 1) return 0;
        const uint32_t raw = count <= 256 ? Byte() : count <= 65536 ? (uint32_t{Byte()} << 8 | Byte()) : Word();
        return raw % count;
    }

    template <class T>
    T Pick(std::initializer_list<T> choices) {
        return choices.begin()[Below(static_cast<uint32_t>(choices.size()))];
    }

    // A float a careless or hostile host might send: the edge values, or any bit pattern.
    float SpecialFloat() {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        switch (Below(16)) {
            case 0: return 0.0f;
            case 1: return -0.0f;
            case 2: return std::numeric_limits<float>::denorm_min();
            case 3: return -std::numeric_limits<float>::min() / 2.0f;
            case 4: return kInf;
            case 5: return -kInf;
            case 6: return std::numeric_limits<float>::quiet_NaN();
            case 7: return 1e30f;
            case 8: return -1e30f;
            case 9: return std::numeric_limits<float>::max();
            case 10: return 0.5f;
            case 11: return -0.5f;
            case 12: return 1.0f;
            case 13: return static_cast<float>(Int()) / 2147483648.0f;
            default: {
                const uint32_t bits = Word();
                float value;
                std::memcpy(&value, &bits, sizeof value);
                return value;
            }
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_used = 0;
};

}  // namespace fuzz
