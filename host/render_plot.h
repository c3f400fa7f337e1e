// Recordings drawn as a PNG through gnuplot: one panel per pin, volts over seconds.
#pragma once

#include <cstdint>
#include <string>

#include "host/render.h"

namespace modhost {

// Draws samples [start, end) of every channel (clipped to the recording). Throws
// RenderError when gnuplot is missing or fails.
void WritePlot(const Recording& recording, const std::string& png_path, int64_t start, int64_t end);

}  // namespace modhost
