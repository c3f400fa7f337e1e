// Output checksums of the built oscillator, held to tables recorded beside the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mod_osc_test {

// 64-bit FNV-1a over the bits of the output samples, byte by byte from the lowest.
class OutputHash {
public:
    void Add(float sample) {
        uint32_t bits;
        std::memcpy(&bits, &sample, sizeof bits);
        for (int k = 0; k < 4; ++k) m_hash = (m_hash ^ ((bits >> (8 * k)) & 0xFF)) * 1099511628211ull;
    }
    void Add(const std::vector<float>& samples) {
        for (float sample : samples) Add(sample);
    }
    uint64_t Value() const { return m_hash; }

private:
    uint64_t m_hash = 14695981039346656037ull;
};

inline std::string Hex(uint64_t v) {
    std::ostringstream text;
    text << std::hex << v;
    return text.str();
}

// Each named case's checksum against the table in `path`, one "name checksum" per line.
// Set MOD_OSC_RECORD_CHECKSUMS=1 to write the table from this build instead of checking it.
inline void ExpectRecordedChecksums(const char* path, const std::vector<std::string>& names,
                                    const std::function<uint64_t(size_t)>& checksum) {
    if (std::getenv("MOD_OSC_RECORD_CHECKSUMS") != nullptr) {
        std::ofstream out(path);
        for (size_t i = 0; i < names.size(); ++i) out << names[i] << ' ' << Hex(checksum(i)) << '\n';
        GTEST_SKIP() << "recorded " << names.size() << " checksums in " << path;
    }
    std::map<std::string, std::string> recorded;
    std::ifstream in(path);
    std::string name, sum;
    while (in >> name >> sum) recorded[name] = sum;
    ASSERT_EQ(recorded.size(), names.size()) << "the table in " << path << " is incomplete";
    int failures = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const auto it = recorded.find(names[i]);
        ASSERT_NE(it, recorded.end()) << names[i] << " has no recorded checksum";
        const std::string computed = Hex(checksum(i));
        if (computed != it->second && ++failures <= 40)
            ADD_FAILURE() << names[i] << ": " << computed << ", recorded " << it->second;
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace mod_osc_test
