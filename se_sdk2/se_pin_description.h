// Filling a pin description: a module writes the fields it names and leaves the rest alone.
#pragma once

#include "se_sdk2/se_interface.h"

namespace se {

// Writes variable, direction, data type and name; the default text and the choice list
// (or range text) only when given, so a pin without them leaves those fields as they were.
inline void DescribePin(SEPinProperties* p, void* variable, int32_t direction, int32_t datatype,
                        const char* name, const char* default_value = nullptr,
                        const char* datatype_extra = nullptr) {
    p->variable_address = variable;
    p->direction = direction;
    p->datatype = datatype;
    p->name = name;
    if (default_value != nullptr) p->default_value = default_value;
    if (datatype_extra != nullptr) p->datatype_extra = datatype_extra;
}

}  // namespace se
