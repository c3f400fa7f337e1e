// The GUI-side object: its record, the answer to every GUI opcode, and closing it.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/framework/probe.h"

namespace {

class GuiObject : public testing::Test {
protected:
    // The test owns the record until it sends opcode 1. One left open would stay in the library's
    // count and upset the numbers LiveGuis() gives to later tests in the same process.
    GuiHostRecord* MakeGui() {
        return static_cast<GuiHostRecord*>(probe::Library()->MakeModule()(0, SE_KIND_GUI, nullptr, &host_value));
    }
    int32_t LiveGuis() { return probe::Report(audio).live_guis; }

    int host_value = 0;
    modhost::Instance audio{probe::Library()};  // reports how many GUI objects are alive
};

TEST_F(GuiObject, RecordCarriesMagicVersionValueAndObject) {
    GuiHostRecord* record = MakeGui();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->magic, 0x5345504D);
    // The same number as it lies in memory, lowest byte first, so this check also fixes the byte
    // order.
    const unsigned char tag[4] = {0x4D, 0x50, 0x45, 0x53};
    EXPECT_EQ(std::memcmp(&record->magic, tag, 4), 0);
    EXPECT_EQ(record->version, 1);
    EXPECT_EQ(record->host_value, &host_value);
    EXPECT_NE(record->object, nullptr);
    EXPECT_NE(record->dispatcher, nullptr);
    for (intptr_t word : record->reserved_5) EXPECT_EQ(word, 0);
    EXPECT_EQ(record->dispatcher(record, 1, 0, 0, 0, 0), 1);
}

TEST_F(GuiObject, EveryOpcodeButCloseAnswersZeroAndLeavesTheObject) {
    GuiHostRecord* record = MakeGui();
    ASSERT_NE(record, nullptr);
    // Opcode 1 is missing from the list because it closes the object. The count is read after each
    // call, so a wrong close shows at the opcode that caused it.
    for (int32_t opcode : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 40, -1}) {
        SCOPED_TRACE(opcode);
        EXPECT_EQ(record->dispatcher(record, opcode, 1, 2, 3, 4), 0);
        EXPECT_EQ(LiveGuis(), 1);
    }
    EXPECT_EQ(record->magic, 0x5345504D);
    EXPECT_EQ(record->dispatcher(record, 1, 0, 0, 0, 0), 1);
}

// With two objects alive, the count going 2, 1, 0 shows that closing one leaves the other usable.
// Neither record is touched after its own close.
TEST_F(GuiObject, OpcodeOneDestroysTheObject) {
    GuiHostRecord* first = MakeGui();
    GuiHostRecord* second = MakeGui();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LiveGuis(), 2);
    EXPECT_EQ(first->dispatcher(first, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(LiveGuis(), 1);
    EXPECT_EQ(second->dispatcher(second, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(LiveGuis(), 0);
}

}  // namespace
