// A patch file lowered to the plan the C host reads: modules, pins and choices by number,
// times in samples and floats as their bit patterns.
#pragma once

#include <filesystem>
#include <string>

namespace plan_test {

// The plan of a patch whose modules are named libraries of `module_dir` (the pins and
// choices are looked up in them). Throws on anything the plan has no form for.
std::string LowerPatch(const std::filesystem::path& patch, const std::string& module_dir);

}  // namespace plan_test
