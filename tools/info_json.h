// The facts of `modhost info` as one JSON object on stdout.
#pragma once

#include "host/module_facts.h"

namespace modhost::tool {

void PrintJson(const ModuleFacts& facts);

}  // namespace modhost::tool
