// Recordings written as WAV files of 32-bit floats, one channel per recorded pin.
#pragma once

#include <string>

#include "host/render.h"

namespace modhost {

// Writes the channels interleaved, in their order. Throws RenderError.
void WriteWav(const Recording& recording, const std::string& path);

}  // namespace modhost
