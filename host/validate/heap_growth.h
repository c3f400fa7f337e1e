// What the heap keeps of a repeated piece of work: the bytes it grows by per cycle.
#pragma once

#include <functional>
#include <string>

namespace modhost::validate {

struct HeapGrowth {
    double first = 0.0;   // bytes per cycle, in the first measurement
    double second = 0.0;  // and in the second
    // Both measurements grow: a one-time allocation (a table on first use) is no leak.
    bool Leaks() const;
    // "N bytes on the heap (16 objects ..., twice: a and b bytes per object)"
    std::string Describe(const std::string& objects) const;
};

// Runs `cycle` a few times, then measures the heap over two series of cycles.
HeapGrowth HeapGrowthPerCycle(const std::function<void()>& cycle);

}  // namespace modhost::validate
