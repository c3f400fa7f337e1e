// The bar redraws at most ten times a second; the ETA assumes the rate so far holds.
#include "tools/render_progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace modhost::tool {

namespace {

// Draws a progress line on stderr and rewrites it in place as Update is called. Once the line has
// been shown, m_shown keeps it going, lets Phase add its text below and makes the destructor end
// the line.
double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string MinutesAndSeconds(double seconds) {
    // Rounds before splitting, so 59.6 seconds reads 1:00 and not 0:60.
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

ProgressBar::ProgressBar(ProgressMode mode)
    : m_enabled(mode == ProgressMode::kAlways || (mode == ProgressMode::kOnATerminal && isatty(STDERR_FILENO) != 0)),
      m_forced(mode == ProgressMode::kAlways),
      m_start(Clock::now()),
      m_last(m_start) {}

ProgressBar::~ProgressBar() {
    // Whatever is printed next starts on a fresh line.
    if (m_shown) std::fputc('\n', stderr);
}

void ProgressBar::Update(int64_t done, int64_t total) {
    if (!m_enabled || total <= 0) return;
    const auto now = Clock::now();
    const double elapsed = Seconds(now - m_start);
    // The last update skips the limit, so the bar can end at 100%.
    if (done < total && m_shown && Seconds(now - m_last) < 0.1) return;
    // 2 seconds for a quarter of the work projects 8 in all, an ETA of 0:06.
    const double projected = done > 0 ? elapsed * static_cast<double>(total) / static_cast<double>(done) : 0.0;
    // First shown after 0.25 s if the projection reaches 1 s, or after 1 s regardless.
    if (!m_forced && !m_shown && (elapsed < 0.25 || projected < 1.0) && elapsed < 1.0) return;
    m_shown = true;
    m_last = now;
    constexpr int kWidth = 40;
    const int filled = static_cast<int>(kWidth * done / total);
    const std::string eta =
        done < total ? "ETA " + MinutesAndSeconds(projected - elapsed) : "took " + MinutesAndSeconds(elapsed);
    // The trailing spaces wipe the remains of a longer line.
    std::fprintf(stderr, "\rrendering and writing [%s%s] %3d%%  %s   ", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), static_cast<int>(100 * done / total), eta.c_str());
    std::fflush(stderr);
}

void ProgressBar::Phase(const char* what) {
    if (!m_shown) return;
    std::fprintf(stderr, "\n%s...", what);
    std::fflush(stderr);
}

}  // namespace modhost::tool
