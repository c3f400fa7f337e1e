// Reading bufsz:maxBlockLength from the features passed to instantiate.
#include "lv2/block_size.h"

#include <algorithm>
#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

namespace modhost::lv2 {

namespace {

// The host's features are searched by URI for the URID map and the options list; the map is needed
// first, because option keys and types are numbers the host assigns at run time.
// OfferedMaxBlockLength returns the raw offer and BlockSizeFor turns it into a size the bridge can
// use. A null feature array counts as an empty one.
const void* FeatureData(const LV2_Feature* const* features, const char* uri) {
    if (features == nullptr) return nullptr;
    for (const LV2_Feature* const* feature = features; *feature != nullptr; ++feature)
        if (std::strcmp((*feature)->URI, uri) == 0) return (*feature)->data;
    return nullptr;
}

}  // namespace

std::optional<int32_t> OfferedMaxBlockLength(const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(FeatureData(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(FeatureData(features, LV2_OPTIONS__options));
    if (map == nullptr || options == nullptr) return std::nullopt;
    const LV2_URID max_block_length = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID atom_int = map->map(map->handle, LV2_ATOM__Int);
    for (const LV2_Options_Option* option = options; option->key != 0 || option->value != nullptr; ++option) {
        // Type and size are compared before the untyped value is read as an int32_t; an entry that
        // fails is passed over and the search goes on.
        if (option->context == LV2_OPTIONS_INSTANCE && option->key == max_block_length &&
            option->type == atom_int && option->size == sizeof(int32_t) && option->value != nullptr)
            return *static_cast<const int32_t*>(option->value);
    }
    return std::nullopt;
}

int32_t BlockSizeFor(std::optional<int32_t> offered) {
    // No offer, 0 or -5 gives 1024; 1 stays 1, and 100000 becomes 65536.
    if (!offered || *offered < 1) return kDefaultBlockSize;
    return std::min(*offered, kLargestBlockSize);
}

}  // namespace modhost::lv2
