// The block size the bridge opens its module with, from what the LV2 host offers.
#pragma once

#include <cstdint>
#include <optional>

#include <lv2/core/lv2.h>

namespace modhost::lv2 {

// Without an offer the interface's own default; runs longer than the block are split.
inline constexpr int32_t kDefaultBlockSize = 1024;
// An offer beyond this is cut to it: the bridge holds one block per pin.
inline constexpr int32_t kLargestBlockSize = 1 << 16;

// The host's bufsz:maxBlockLength, when it passes both urid:map and an options list that
// holds it as an atom:Int for the instance.
std::optional<int32_t> OfferedMaxBlockLength(const LV2_Feature* const* features);

// The offer when it is at least 1 (cut to kLargestBlockSize), else kDefaultBlockSize.
int32_t BlockSizeFor(std::optional<int32_t> offered);

}  // namespace modhost::lv2
