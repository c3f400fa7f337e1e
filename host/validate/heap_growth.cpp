// Measuring the heap around repeated cycles of making, running and closing objects.
#include "host/validate/heap_growth.h"

#include <sstream>
#include <string>

#include "host/validate/audio_thread_watch.h"

namespace modhost::validate {

namespace {

// Cycles before the heap is measured, and in each measurement.
constexpr int kWarmupCycles = 4;
constexpr int kMeasuredCycles = 16;
// Less than this per cycle is taken for the C library's bookkeeping, not a leak.
constexpr double kLeakBytesPerCycle = 8.0;

}  // namespace

bool HeapGrowth::Leaks() const { return first >= kLeakBytesPerCycle && second >= kLeakBytesPerCycle; }

std::string HeapGrowth::Describe(const std::string& objects) const {
    std::ostringstream text;
    text << second << " bytes on the heap after MD_CLOSE (" << kMeasuredCycles << " " << objects << ", twice: " << first
         << " and " << second << " bytes per object)";
    return text.str();
}

HeapGrowth HeapGrowthPerCycle(const std::function<void()>& cycle) {
    for (int k = 0; k < kWarmupCycles; ++k) cycle();
    HeapGrowth growth;
    for (double* bytes : {&growth.first, &growth.second}) {
        const long long before = modhost_watch_live_bytes();
        for (int k = 0; k < kMeasuredCycles; ++k) cycle();
        *bytes = static_cast<double>(modhost_watch_live_bytes() - before) / kMeasuredCycles;
    }
    return growth;
}

}  // namespace modhost::validate
