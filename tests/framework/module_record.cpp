// The audio-side object as the host meets it: its record, dispatcher opcodes and routines.
#include <gtest/gtest.h>

#include "tests/framework/probe.h"

namespace {

using modhost::Instance;

// The object pointer is checked against the address the module reports for itself, and the host
// value against the instance that created the record.
TEST(ModuleRecord, NamesTheObjectAndKeepsTheHostValue) {
    Instance instance(probe::Library());
    const ModuleHostRecord* record = instance.Record();
    const probe::ModuleReport report = probe::Report(instance);
    EXPECT_EQ(record->object, report.self);
    EXPECT_EQ(record->host_value, &instance);
    EXPECT_EQ(record->version, 1);
    EXPECT_EQ(record->reserved_4, 0);
    for (intptr_t word : record->reserved_8) EXPECT_EQ(word, 0);
}

TEST(ModuleRecord, ReportsDefaultRateAndBlockSizeUntilTheHostSetsThem) {
    Instance instance(probe::Library());
    probe::ModuleReport report = probe::Report(instance);
    EXPECT_EQ(report.sample_rate, 44100.0f);
    EXPECT_EQ(report.block_size, 1024);

    instance.SetSampleRate(48000.0f);
    instance.SetBlockSize(64);
    // The first report is a copy taken before the setters ran, so it has to be read again to see
    // the new values.
    report = probe::Report(instance);
    EXPECT_EQ(report.sample_rate, 48000.0f);
    EXPECT_EQ(report.block_size, 64);
}

TEST(MakeModule, RefusedArgumentsCreateNothingAndCloseDestroys) {
    Instance instance(probe::Library());
    // The instance used for reporting is itself a live module, so the later counts are compared
    // with this starting number and not with zero.
    const int32_t live = probe::Report(instance).live_modules;
    const MakeModuleFn make = probe::Library()->MakeModule();
    // Kinds 3 and 0 are refused with a valid first argument, then first arguments 1 and -1 with
    // valid kinds, so each refusal has a single cause.
    EXPECT_EQ(make(0, 3, nullptr, nullptr), nullptr);
    EXPECT_EQ(make(0, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(make(1, SE_KIND_AUDIO, nullptr, nullptr), nullptr);
    EXPECT_EQ(make(-1, SE_KIND_GUI, nullptr, nullptr), nullptr);
    EXPECT_EQ(probe::Report(instance).live_modules, live);
    EXPECT_EQ(probe::Report(instance).live_guis, 0);

    // An object made without a host callback still answers, and MD_CLOSE ends it.
    auto* other = static_cast<ModuleHostRecord*>(make(0, SE_KIND_AUDIO, nullptr, nullptr));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(probe::Report(instance).live_modules, live + 1);
    // Close answers 1 and the live count falls back to its starting number. The record must not be
    // used after this call.
    EXPECT_EQ(other->dispatcher(other, MD_CLOSE, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(probe::Report(instance).live_modules, live);
}

TEST(Dispatch, IgnoredOpcodesAnswerZeroAndChangeNothing) {
    Instance instance(probe::Library());
    probe::Describe(instance, {{DR_IN, DT_FSAMPLE, 0, 1}});
    instance.Open();
    // Describing and opening leave entries in the module's logs and in the host's call list. Both
    // are emptied so that the zero counts below speak only for the ignored opcodes.
    probe::Ask(instance, probe::kClearLogs);
    instance.ClearCalls();
    const ProcessEntry routine = instance.CurrentProcess();
    for (int32_t opcode : {4, 5, 9, 11, 14, 15, 21, 100, -1}) {
        SCOPED_TRACE(opcode);
        // The arguments are all nonzero so that an opcode handled by mistake would leave a mark,
        // such as a block size of 7 or a sample rate of 1.
        EXPECT_EQ(instance.Dispatch(opcode, 3, 7, &instance, 1.0f), 0);
    }
    const probe::ModuleReport report = probe::Report(instance);
    EXPECT_EQ(report.sample_rate, 44100.0f);
    EXPECT_EQ(report.block_size, 1024);
    EXPECT_EQ(report.descriptions_read.count, 0);
    EXPECT_EQ(report.statuses.count + report.data.count + report.resets.count + report.host_requests.count, 0);
    EXPECT_EQ(instance.CurrentProcess(), routine);
    EXPECT_TRUE(instance.Calls().empty());
}

// The host fills three fields beforehand that this pin's description leaves unset. They must come
// back as they were, the two texts as the same pointers, so a host can put its own defaults there
// before it asks. Index 1 is past the single described pin and answers 0.
TEST(Dispatch, PinPropertiesFillTheHostsRecordWithoutClearingIt) {
    Instance instance(probe::Library());
    probe::Describe(instance, {{DR_OUT, DT_FSAMPLE, 0, 1}});
    const char host_text[] = "the host's";
    SEPinProperties properties{};
    properties.default_value = host_text;
    properties.datatype_extra = host_text;
    properties.reserved = 7;
    EXPECT_EQ(instance.Dispatch(MD_GET_PIN_PROPERTIES, 0, 0, &properties), 1);
    EXPECT_EQ(properties.direction, DR_OUT);
    EXPECT_EQ(properties.datatype, DT_FSAMPLE);
    EXPECT_EQ(properties.default_value, host_text);
    EXPECT_EQ(properties.datatype_extra, host_text);
    EXPECT_EQ(properties.reserved, 7);
    EXPECT_EQ(instance.Dispatch(MD_GET_PIN_PROPERTIES, 1, 0, &properties), 0);
}

// The plain hook runs for every reset. Index 3 then adds a call to the indexed hook, in that
// order, while 0 and -2 add nothing. The opcode answers 0 each time.
TEST(Dispatch, ResetCallsTheIndexedHookOnlyForAPositiveIndex) {
    struct Case {
        int32_t index;
        std::vector<int32_t> hooks;
    };
    for (const Case& c : {Case{0, {probe::kResetPlain}}, Case{3, {probe::kResetPlain, 3}},
                          Case{-2, {probe::kResetPlain}}}) {
        SCOPED_TRACE(c.index);
        Instance instance(probe::Library());
        EXPECT_EQ(instance.Dispatch(MD_RESET, c.index), 0);
        EXPECT_EQ(probe::Items(probe::Report(instance).resets), c.hooks);
    }
}

// Dispatch takes the index before the value, so 5 must arrive as the index and 900 as the value.
// Two different numbers make a swap visible.
TEST(Dispatch, HostRequestForwardsValueIndexAndPointer) {
    Instance instance(probe::Library());
    int target = 0;
    EXPECT_EQ(instance.Dispatch(MD_HOST_REQUEST, 5, 900, &target), 0);
    const probe::ModuleReport report = probe::Report(instance);
    ASSERT_EQ(report.host_requests.count, 1);
    EXPECT_EQ(report.host_requests.items[0].value, 900);
    EXPECT_EQ(report.host_requests.items[0].index, 5);
    EXPECT_EQ(report.host_requests.items[0].ptr, &target);
}

TEST(Dispatch, ProcessInfoIsOneRecordRewrittenForTheLastAsker) {
    Instance first(probe::Library());
    Instance second(probe::Library());
    // The second instance gets another routine, so the shared record has something different to
    // say once that instance asks.
    probe::Ask(second, probe::kSetRoutine, probe::kRoutineB);

    auto* info = reinterpret_cast<ProcessRoutineInfo*>(first.Dispatch(MD_GET_PROCESS_INFO));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->one, 1);
    EXPECT_EQ(info->ref_size, static_cast<int32_t>(sizeof(ProcessRoutineRef)));
    EXPECT_EQ(info->routine_ref, probe::Report(first).routine);
    EXPECT_EQ(info->zero, 0);

    // The same address comes back for the other instance, and its routine reference has replaced
    // the first one's. A host must therefore read what it needs before any other instance asks.
    EXPECT_EQ(reinterpret_cast<ProcessRoutineInfo*>(second.Dispatch(MD_GET_PROCESS_INFO)), info);
    EXPECT_EQ(info->routine_ref, probe::Report(second).routine);
    EXPECT_EQ(info->routine_ref->entry, second.CurrentProcess());
}

// A routine counts as changed when any part of its reference differs, not just its entry. Going
// from A to the adjusted A keeps the entry and still has to be reported, while setting the current
// routine again has to stay silent.
TEST(SetProcessRoutine, TellsTheHostOnlyOfRealChanges) {
    Instance instance(probe::Library());
    instance.Open();
    instance.ClearCalls();
    struct Step {
        probe::Routine routine;
        bool host_told;
    };
    const Step steps[] = {
        {probe::kRoutineNothing, false},   // already current after construction
        {probe::kRoutineA, true},
        {probe::kRoutineA, false},
        {probe::kRoutineB, true},
        {probe::kRoutineAAdjusted, true},  // same entry as A, other adjustment word
        {probe::kRoutineAAdjusted, false},
        {probe::kRoutineA, true},
    };
    int told = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.routine);
        probe::Ask(instance, probe::kSetRoutine, step.routine);
        // Adds 1 when the step expects a notice and 0 otherwise, so the running total reaches 4
        // after the seven steps. Comparing at each step shows a missing or extra notice where it
        // happens.
        told += step.host_told;
        EXPECT_EQ(instance.Count(HC_PROCESS_ROUTINE_CHANGED), told);
        EXPECT_EQ(instance.CurrentProcess(), probe::Report(instance).routine->entry);
    }
}

// A new routine takes effect at the next process call, even in the middle of a block. The offset
// is the number of samples already done: 3 after the first call, then 3 + 5 = 8, and the last 8
// samples fill the block of 16.
TEST(SetProcessRoutine, TheHostCallsTheInstalledRoutineWithOffsetAndCount) {
    Instance instance(probe::Library());
    instance.SetBlockSize(16);
    instance.Open();
    instance.Process(3);  // ProcessNothing: nothing recorded
    probe::Ask(instance, probe::kSetRoutine, probe::kRoutineA);
    instance.Process(5);
    probe::Ask(instance, probe::kSetRoutine, probe::kRoutineB);
    instance.Process(8);
    const std::vector<probe::RoutineCall> expected = {{probe::kRoutineA, 3, 5}, {probe::kRoutineB, 8, 8}};
    EXPECT_EQ(probe::Items(probe::Report(instance).routine_calls), expected);
}

}  // namespace
