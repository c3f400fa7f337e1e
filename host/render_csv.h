// Recordings written as CSV: time in seconds, then one column of raw samples per pin.
#pragma once

#include <string>

#include "host/render.h"

namespace modhost {

// Throws RenderError.
void WriteCsv(const Recording& recording, const std::string& path);

}  // namespace modhost
