// The progress bar of `modhost render` on stderr: rendering and writing, with an ETA.
#pragma once

#include <chrono>
#include <cstdint>

namespace modhost::tool {

enum class ProgressMode {
    kNever,        // -q
    kOnATerminal,  // the default
    kAlways,       // -S: wherever stderr goes, from the start
};

// By default drawn only on a terminal, and only once the work looks like it will take more
// than about a second, so short renders and redirected runs stay quiet.
class ProgressBar {
public:
    explicit ProgressBar(ProgressMode mode);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Samples rendered and written so far, of `total`.
    void Update(int64_t done, int64_t total);
    // A step after the render ("plotting"), shown when the bar is.
    void Phase(const char* what);

private:
    using Clock = std::chrono::steady_clock;
    bool m_enabled;
    bool m_forced;
    bool m_shown = false;
    Clock::time_point m_start;
    Clock::time_point m_last;
};

}  // namespace modhost::tool
