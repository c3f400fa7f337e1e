// The small C host, built for this target, renders every fixed patch exactly as modhost does.
#include <gtest/gtest.h>

#include "tests/target_render.h"

namespace {

class CHostRender : public ::testing::TestWithParam<std::string> {};

TEST_P(CHostRender, SameBitsAsModhost) {
    target_test::ExpectSameAsModhost(GetParam(), render_test::ShellWord(C_HOST_BINARY), MODULE_DIR);
}

INSTANTIATE_TEST_SUITE_P(Patches, CHostRender, ::testing::ValuesIn(target_test::PatchNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
