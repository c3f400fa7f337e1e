// Rows of enum choices that between them hold every combination of the choices of any
// `strength` pins, so that a few dozen runs meet each choice with each other pin's choices.
#pragma once

#include <cstdint>
#include <vector>

#include "host/validate/signal.h"

namespace modhost::validate {

// `sizes`: the number of choices of each pin. Each row gives one choice per pin. A module
// with very many choices stops at `max_rows`, covering as much as those rows can.
std::vector<std::vector<int16_t>> CoveringRows(const std::vector<int32_t>& sizes, int strength, size_t max_rows,
                                               Random& random);

}  // namespace modhost::validate
