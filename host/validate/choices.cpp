// A greedy covering array: each new row is the best of a few random candidates, every
// candidate built around a combination no row holds yet, so each row brings something new.
#include "host/validate/choices.h"

#include <algorithm>

namespace modhost::validate {

namespace {

// Each row costs this many scorings over every pin set; more candidates tend to give fewer rows
// but take longer.
constexpr int kCandidates = 24;

// Every choice of `strength` pins out of `count`, in increasing order.
std::vector<std::vector<int32_t>> PinSets(int32_t count, int32_t strength) {
    std::vector<std::vector<int32_t>> sets;
    std::vector<int32_t> set(strength);
    for (int32_t k = 0; k < strength; ++k) set[k] = k;
    // Counts up like an odometer whose digits must increase, so `strength` has to lie in 1 to
    // `count`. With 4 pins taken 2 at a time, {0,3} has its last place at the limit 3, so place 0
    // steps to 1 and the next restarts just above it: {1,2}.
    while (true) {
        sets.push_back(set);
        int32_t k = strength - 1;
        while (k >= 0 && set[k] == count - strength + k) --k;
        if (k < 0) return sets;
        ++set[k];
        for (int32_t j = k + 1; j < strength; ++j) set[j] = set[j - 1] + 1;
    }
}

// Tallies, for each set of pins, which combinations of their choices some taken row already holds.
// `m_left` equals the number of false flags in `m_covered`, and the greedy loop ends on it.
class Coverage {
public:
    Coverage(const std::vector<int32_t>& sizes, int32_t strength) : m_sizes(sizes) {
        m_sets = PinSets(static_cast<int32_t>(sizes.size()), strength);
        for (const std::vector<int32_t>& set : m_sets) {
            size_t combinations = 1;
            for (int32_t pin : set) combinations *= static_cast<size_t>(sizes[pin]);
            m_covered.emplace_back(combinations, false);
            m_left += combinations;
        }
    }

    size_t Left() const { return m_left; }

    // How many combinations the row would add (and adds them when `take`).
    size_t Add(const std::vector<int16_t>& row, bool take) {
        size_t added = 0;
        for (size_t s = 0; s < m_sets.size(); ++s) {
            const size_t at = Index(s, row);
            // A row holds exactly one combination of each set, so it can add at most one per set.
            if (m_covered[s][at]) continue;
            ++added;
            if (take) m_covered[s][at] = true;
        }
        if (take) m_left -= added;
        return added;
    }

    // A row holding one combination not covered yet, the other pins at random.
    std::vector<int16_t> Candidate(Random& random) const {
        std::vector<int16_t> row(m_sizes.size());
        for (size_t pin = 0; pin < m_sizes.size(); ++pin)
            row[pin] = static_cast<int16_t>(random.Below(m_sizes[pin]));
        // Random starting points, here and within the set, keep the candidates for one row from
        // all aiming at the same gap.
        const size_t first_set = static_cast<size_t>(random.Below(static_cast<int32_t>(m_sets.size())));
        for (size_t step = 0; step < m_sets.size(); ++step) {
            const size_t s = (first_set + step) % m_sets.size();
            const std::vector<bool>& covered = m_covered[s];
            const size_t start = static_cast<size_t>(random.Next() % covered.size());
            for (size_t j = 0; j < covered.size(); ++j) {
                size_t at = (start + j) % covered.size();
                if (covered[at]) continue;
                for (int32_t pin : m_sets[s]) {
                    // Undoes Index: with sizes 3 and 4, position 7 gives 7 % 3 = 1, then 7 / 3 = 2
                    // gives choice 2, and Index returns 1 + 2 * 3 = 7. The two must keep the same
                    // pin order.
                    row[pin] = static_cast<int16_t>(at % static_cast<size_t>(m_sizes[pin]));
                    at /= static_cast<size_t>(m_sizes[pin]);
                }
                return row;
            }
        }
        return row;
    }

private:
    size_t Index(size_t s, const std::vector<int16_t>& row) const {
        size_t at = 0;
        size_t weight = 1;
        for (int32_t pin : m_sets[s]) {
            at += static_cast<size_t>(row[pin]) * weight;
            weight *= static_cast<size_t>(m_sizes[pin]);
        }
        return at;
    }

    std::vector<int32_t> m_sizes;
    std::vector<std::vector<int32_t>> m_sets;
    std::vector<std::vector<bool>> m_covered;
    size_t m_left = 0;
};

}  // namespace

std::vector<std::vector<int16_t>> CoveringRows(const std::vector<int32_t>& sizes, int strength, size_t max_rows,
                                               Random& random) {
    const int32_t pins = static_cast<int32_t>(sizes.size());
    // One empty row rather than none, so that a module without enum pins is still played.
    if (pins == 0) return {{}};
    Coverage coverage(sizes, std::min(strength, pins));
    std::vector<std::vector<int16_t>> rows;
    // Ends because each candidate holds at least one uncovered combination while any is left, so
    // `best` is always set and Left falls with each row.
    while (coverage.Left() > 0 && rows.size() < max_rows) {
        std::vector<int16_t> best;
        size_t best_added = 0;
        for (int c = 0; c < kCandidates; ++c) {
            std::vector<int16_t> row = coverage.Candidate(random);
            const size_t added = coverage.Add(row, false);
            if (added > best_added) {
                best_added = added;
                best = std::move(row);
            }
        }
        coverage.Add(best, true);
        rows.push_back(std::move(best));
    }
    return rows;
}

}  // namespace modhost::validate
