// Events other than pin status, and reading a streaming input at the current sample clock.
#include <gtest/gtest.h>

#include <climits>

#include "tests/framework/probe.h"

namespace {

using modhost::Instance;

HostEvent EventNow(const Instance& instance, int32_t type) {
    HostEvent event{};
    event.time_stamp = instance.Clock();
    event.event_type = type;
    return event;
}

int g_calls = 0;
void* g_called_with = nullptr;

void SE_CALL CountCall(void* module) {
    ++g_calls;
    g_called_with = module;
}

class Events : public testing::Test {
protected:
    void SetUp() override {
        probe::Describe(instance, {{DR_IN, DT_FSAMPLE, 0, 1}, {DR_IN, DT_ENUM, 0, 1}});
        instance.Open();
        instance.Skip(12);
        instance.ClearCalls();
    }
    Instance instance{probe::Library()};
};

TEST_F(Events, DataEventForwardsTimeStampValueAndExtra) {
    HostEvent event = EventNow(instance, EV_DATA);
    event.int_value = 77;
    event.short_value = -5;
    instance.SendEvent(event);
    const probe::ModuleReport report = probe::Report(instance);
    ASSERT_EQ(report.data.count, 1);
    EXPECT_EQ(report.data.items[0].time_stamp, 12);
    EXPECT_EQ(report.data.items[0].value, 77);
    EXPECT_EQ(report.data.items[0].extra, -5);
    EXPECT_EQ(report.statuses.count, 0);
}

TEST_F(Events, CallEventRunsItsRoutineOnceWithTheModule) {
    g_calls = 0;
    g_called_with = nullptr;
    HostEvent event = EventNow(instance, EV_CALL);
    event.ptr_value = reinterpret_cast<intptr_t>(&CountCall);
    instance.SendEvent(event);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_called_with, instance.Record()->object);
}

TEST_F(Events, OtherKindsChangeNothing) {
    for (int32_t kind : {1, 3, 6, 20, 22, -1}) {
        SCOPED_TRACE(kind);
        HostEvent event = EventNow(instance, kind);
        event.int_value = PS_STREAMING;
        event.short_value = 9;
        instance.SendEvent(event);
    }
    const probe::ModuleReport report = probe::Report(instance);
    EXPECT_EQ(report.statuses.count + report.data.count + report.resets.count, 0);
    EXPECT_EQ(probe::Pin(instance, 0).status, PS_STATIC);
    // The time-stamp check is the only thing an ignored event asks of the host.
    EXPECT_EQ(instance.Count(HC_GET_SAMPLE_CLOCK), static_cast<int>(instance.Calls().size()));
}

// Pins the host holds beyond the described ones, with no IO_REPEAT_LAST, stand for nothing.
TEST(UndescribedPin, StatusEventsForItAreIgnored) {
    Instance instance(probe::Library());
    probe::Describe(instance, {{DR_IN, DT_FSAMPLE, 0, 1}});
    instance.SetPinCount(3);
    instance.Open();
    for (int32_t status : {int32_t{PS_CHANGED_ONCE}, int32_t{PS_STREAMING}, int32_t{3}}) instance.SendStatus(2, status);
    EXPECT_EQ(probe::Report(instance).statuses.count, 0);
    instance.SendStatus(0, PS_STREAMING);
    EXPECT_EQ(probe::Report(instance).statuses.count, 1);
}

// A block starting at clock 1000; the value at clock 1010 is element 10 of the buffer,
// however the process calls before it were split. The same when the 32-bit clock wraps
// inside the block.
TEST(CurrentSample, ReadsTheElementAtTheClockOffsetFromTheBlockStart) {
    const std::vector<std::vector<int32_t>> splits = {{10}, {4, 6}, {1, 9}, {3, 3, 3, 1}};
    for (const int32_t block_start : {1000, INT32_MAX - 3}) {
        for (const std::vector<int32_t>& split : splits) {
            SCOPED_TRACE(split.size());
            SCOPED_TRACE(block_start);
            Instance instance(probe::Library());
            instance.SetBlockSize(32);
            // Pin 0 names a module variable, pin 1 keeps the buffer in its own storage.
            probe::Describe(instance, {{DR_IN, DT_FSAMPLE, 0, 1}, {DR_IN, DT_FSAMPLE, 0, 0}});
            instance.Open();
            instance.SetClock(block_start);
            for (int32_t k = 0; k < 32; ++k) {
                instance.Buffer(0)[k] = 0.5f + static_cast<float>(k);
                instance.Buffer(1)[k] = -static_cast<float>(k);
            }
            float at_start = 0.0f;
            probe::Ask(instance, probe::kCurrentSample, 0, &at_start);
            EXPECT_EQ(at_start, 0.5f);
            for (int32_t count : split) instance.Process(count);
            ASSERT_EQ(instance.Clock(), SEClockAfter(block_start, 10));
            float value[2] = {0.0f, 0.0f};
            probe::Ask(instance, probe::kCurrentSample, 0, &value[0]);
            probe::Ask(instance, probe::kCurrentSample, 1, &value[1]);
            EXPECT_EQ(value[0], 10.5f);
            EXPECT_EQ(value[1], -10.0f);
            EXPECT_EQ(probe::IndicesOf(instance, HC_GET_BLOCK_START_CLOCK), (std::vector<int32_t>{0, 0, 1}));
        }
    }
}

}  // namespace
