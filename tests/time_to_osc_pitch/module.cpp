// The period-to-pitch converter as a host loads it: description, pins, conversions, status, sleep.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/instance.h"
#include "tests/time_to_osc_pitch/cases.h"
#include "tests/support/x_mix_time_to_osc_pitch_host.h"

namespace {

// Loads the converter's built library into a test host and checks what it reports and what it
// writes. The conversion tests set the pins and send the first notification through Start, then
// change pins, statuses or buffer contents and run whole or partial blocks. Results are read from
// the output buffer and from the host's record of calls: status reports, sleep requests and
// changes of the process routine. That record builds up, so it is cleared just before a step whose
// calls are counted. The constants are pin indices and must follow the pin order checked by
// ExpectPins.
constexpr int32_t kTime = 0;
constexpr int32_t kPitch = 1;
constexpr int32_t kPitchMode = 2;
constexpr int32_t kTimeMode = 3;

constexpr int32_t kBlock = 64;
using module_test::kGuard;

class TimeToOscPitchModule : public ::testing::Test {
protected:
    void SetUp() override { Reopen(); }
    void Reopen() {
        // host_ is a plain pointer obtained from module_, so the two are always replaced together;
        // a buffer pointer taken before a reopen must be fetched again.
        module_ = std::make_unique<module_test::ModuleHost>("time_to_osc_pitch.so", kPitch, kBlock);
        host_ = &module_->Host();
    }

    // A settled time and the modes, delivered as the host does after opening.
    void Start(int16_t pitch_mode, int16_t time_mode, float time) {
        // The pins are written before SendInitialStatus, so the first notification already finds
        // them. Times are samples, with 1.0 meaning 10 V and 1 V meaning 1 s or 1 ms: 0.1 is 1 s
        // in (s) and 1 ms in (ms).
        host_->SetEnum(kPitchMode, pitch_mode);
        host_->SetEnum(kTimeMode, time_mode);
        host_->SetValue(kTime, time);
        host_->SendInitialStatus();
        host_->StartBlock();
    }

    std::vector<float> RunBlock() { return module_->RunBlock(); }
    std::vector<float> Out() { return module_->Out(); }
    std::pair<int32_t, intptr_t> LastStatusReport() const {
        const auto reports = module_->OutStatusReports();
        // The pair of -1 stands for no report, so a missing one fails the comparison instead of
        // calling back() on an empty vector.
        return reports.empty() ? std::pair<int32_t, intptr_t>{-1, -1} : reports.back();
    }

    std::unique_ptr<module_test::ModuleHost> module_;
    modhost::Instance* host_ = nullptr;
};

TEST_F(TimeToOscPitchModule, DescribesItselfAndItsPins) {
    const modhost::ModuleDescription& d = module_->Description();
    EXPECT_EQ(d.name, "ZR_Time_to_OscPitch");
    EXPECT_EQ(d.unique_id, "Time_OscPitch_MATH_ZR2003");
    EXPECT_EQ(d.flags, 2230);

    const std::vector<std::string> lines = module_test::Lines(d.description);
    // Fatal, because the checks below index up to lines[8].
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Time (s) or (ms) to Osc Pitch Conversion");
    EXPECT_EQ(lines[1].rfind("Ver:2.0", 0), 0u);
    const std::vector<std::string> body = {"",
                                           "Used for setting Oscillator Pitch",
                                           "Suitable for BPM->LFO's or Audible Range Oscillators",
                                           "",
                                           "Option for Oct, Khz or Hz Osc Pitch scaling",
                                           ""};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 8), body);
    EXPECT_FALSE(lines[8].empty());

    module_test::ExpectPins(host_->Pins(), {
                                               {"Time", DR_IN, DT_FSAMPLE, std::nullopt, std::nullopt},
                                               {"OSC PITCH", DR_OUT, DT_FSAMPLE, std::nullopt, std::nullopt},
                                               {"Pitch Mode", DR_IN, DT_ENUM, "0", "Oct,Khz,Hz"},
                                               {"Time Mode", DR_IN, DT_ENUM, "0", "(s),(ms)"},
                                           });
}

TEST_F(TimeToOscPitchModule, ConvertsInEveryPitchAndTimeMode) {
    for (const auto& c : time_to_osc_pitch_cases::kCases) {
        // A new module for each case, so that nothing from the previous conversion can carry over.
        Reopen();
        Start(static_cast<int16_t>(c.pitch_mode), static_cast<int16_t>(c.time_mode), c.time);
        for (float pitch : RunBlock())
            ASSERT_TRUE(time_to_osc_pitch_cases::PitchMatches(pitch, c.pitch)) << c.what << ": " << pitch;
    }
}

// The module computes with subnormals kept, whatever the host's flush settings: a subnormal
// time counts as itself (no denormals-are-zero: not the Oct guard, not an infinite pitch), and
// a subnormal pitch is written as it is (no flush-to-zero).
TEST_F(TimeToOscPitchModule, SubnormalTimesAndPitchesKeepTheirExactValue) {
    struct Case {
        const char* what;
        int16_t pitch_mode;
        int16_t time_mode;
        float time;
        float pitch;
    };
    // The last case worked through: 1e33 is 1e34 V, so 1e34 s, 1e-34 Hz or 1e-37 kHz. At 1 V per
    // kHz that is a sample of about 1e-38, below the smallest normal float of about 1.18e-38.
    const Case cases[] = {
        {"Oct (s), 1e-38 V", 0, 0, 1e-39f, 0x1.87d89ap+3f},
        {"Khz (s), 1e-38 V", 1, 0, 1e-39f, 0x1.ed09b6p+112f},
        {"Khz (s), 1e34 V: a pitch of 1e-37 V", 1, 0, 1e33f, 0x1.b38fb8p-127f},
    };
    for (const Case& c : cases) {
        // A settled time is converted once per call and a streaming one sample by sample; both
        // ways must keep subnormals.
        for (int32_t status : {PS_CHANGED_ONCE, PS_STREAMING}) {
            Reopen();
            Start(c.pitch_mode, c.time_mode, c.time);
            host_->SendStatus(kTime, status);
            for (float pitch : RunBlock()) ASSERT_EQ(pitch, c.pitch) << c.what << ", status " << status;
        }
    }
}

TEST_F(TimeToOscPitchModule, SettledTimeIsConvertedOnceFromTheFirstSampleOfEachCall) {
    // The first notification goes out while the time is 0 and the buffer is filled afterwards, so
    // the expected pitches depend on a read made during Process.
    Start(2, 1, 0.0f);  // Hz, (ms)
    float* time = host_->Buffer(kTime);
    for (int32_t i = 0; i < kBlock; ++i) time[i] = i < kBlock / 2 ? 0.1f : 1.0f;
    time[1] = 0.5f;  // a later sample of the call must not count
    host_->Process(kBlock / 2);
    host_->Process(kBlock / 2);
    const std::vector<float> out = Out();
    // 0.1 is 1 ms, so 1000 Hz and, at 1 V per Hz, a sample of 100; 1.0 is 10 ms, 100 Hz, a sample
    // of 10. The 0.5 at index 1 would show up as 20.
    for (int32_t i = 0; i < kBlock; ++i) ASSERT_FLOAT_EQ(out[i], i < kBlock / 2 ? 100.0f : 10.0f) << i;
}

TEST_F(TimeToOscPitchModule, StreamingTimeIsConvertedSampleBySampleAndNeverSleeps) {
    Start(1, 0, 0.1f);  // Khz, (s)
    float* time = host_->Buffer(kTime);
    for (int32_t i = 0; i < kBlock; ++i) time[i] = 0.001f * static_cast<float>(i + 1);
    host_->ClearCalls();
    host_->SendStatus(kTime, PS_STREAMING);
    EXPECT_EQ(LastStatusReport(), (std::pair<int32_t, intptr_t>{PS_STREAMING, 0}));
    // A mode change re-reads the Time pin: still streaming.
    host_->SetEnum(kTimeMode, 1);
    host_->SendStatus(kTimeMode, PS_CHANGED_ONCE);
    EXPECT_EQ(LastStatusReport().first, PS_STREAMING);
    for (int block = 0; block < 4; ++block) {
        const std::vector<float> out = RunBlock();
        // Now in (ms): the first time, 0.001, is 0.01 V or 0.01 ms, so 100 kHz and a sample of 10,
        // which is 0.01 / 0.001.
        for (int32_t i = 0; i < kBlock; ++i) ASSERT_FLOAT_EQ(out[i], 0.01f / time[i]) << i;
    }
    EXPECT_EQ(host_->Count(HC_SLEEP), 0);
}

TEST_F(TimeToOscPitchModule, SleepsFromTheFirstFullBlockAfterANotification) {
    Start(0, 0, 0.1f);
    std::vector<int> requests;
    for (int call = 0; call < 3; ++call) {
        // Cleared before each call, so every entry counts the requests of one block alone: the
        // request is repeated, not made once.
        host_->ClearCalls();
        RunBlock();
        requests.push_back(host_->Count(HC_SLEEP));
    }
    EXPECT_EQ(requests, (std::vector<int>{1, 1, 1}));

    // A Pitch Mode change on a settled input: the output changes once, the countdown restarts.
    host_->ClearCalls();
    host_->SetEnum(kPitchMode, 2);
    host_->SendStatus(kPitchMode, PS_CHANGED_ONCE);
    // Three blocks of 64 samples have run, so the report is stamped with clock 192.
    EXPECT_EQ(LastStatusReport(), (std::pair<int32_t, intptr_t>{PS_CHANGED_ONCE, 3 * kBlock}));
    host_->StartBlock();
    // Half a block leaves the restarted countdown unfinished; the second half completes 64 samples
    // and brings the single request.
    host_->Process(kBlock / 2);
    EXPECT_EQ(host_->Count(HC_SLEEP), 0);
    host_->Process(kBlock / 2);
    EXPECT_EQ(host_->Count(HC_SLEEP), 1);
    for (float pitch : Out()) ASSERT_FLOAT_EQ(pitch, 0.1f);
}

// Only the known statuses leave the module: any other input status counts as settled.
TEST_F(TimeToOscPitchModule, InputStatusOutsideTheListIsReportedAsChangedOnce) {
    Start(2, 0, 0.1f);  // Hz, (s): 0.1
    for (int32_t odd : {3, -1, 1000}) {
        host_->ClearCalls();
        host_->SendStatus(kTime, odd);
        // The clock moves on with each block run in this loop, so the expected time stamp is read
        // afresh.
        EXPECT_EQ(LastStatusReport(), (std::pair<int32_t, intptr_t>{PS_CHANGED_ONCE, host_->Clock()})) << odd;
        for (float pitch : RunBlock()) ASSERT_FLOAT_EQ(pitch, 0.1f) << odd;
        EXPECT_EQ(host_->Count(HC_SLEEP), 1) << odd;
    }
}

TEST_F(TimeToOscPitchModule, PitchModeOutsideTheListKeepsTheCurrentConversion) {
    Start(1, 1, 0.1f);  // Khz, (ms): 0.1
    // Kept to show that a bad mode neither announces a new routine nor swaps it. The output tells
    // as well: 1 ms gives 0.1 in Khz but 100 in Hz.
    const ProcessEntry khz = host_->CurrentProcess();
    for (int16_t bad : {int16_t{3}, int16_t{-1}, int16_t{-32768}}) {
        host_->ClearCalls();
        host_->SetEnum(kPitchMode, bad);
        host_->SendStatus(kPitchMode, PS_CHANGED_ONCE);
        EXPECT_EQ(host_->Count(HC_PROCESS_ROUTINE_CHANGED), 0) << bad;
        EXPECT_EQ(host_->CurrentProcess(), khz) << bad;
        for (float pitch : RunBlock()) ASSERT_FLOAT_EQ(pitch, 0.1f) << bad;
    }
    // Any Time Mode other than 0 reads as milliseconds.
    host_->SetEnum(kPitchMode, 1);
    // Pitch Mode was put back without a notification of its own; the one for Time Mode is the only
    // one sent.
    host_->SetEnum(kTimeMode, 7);
    host_->SendStatus(kTimeMode, PS_CHANGED_ONCE);
    EXPECT_EQ(host_->CurrentProcess(), khz);
}

TEST_F(TimeToOscPitchModule, NonFiniteTimesWriteNothingOutsideTheCall) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int16_t pitch_mode = 0; pitch_mode < 3; ++pitch_mode) {
        for (int32_t status : {PS_CHANGED_ONCE, PS_STREAMING}) {
            Reopen();
            Start(pitch_mode, 0, nan);
            float* time = host_->Buffer(kTime);
            for (int32_t i = 0; i < kBlock; ++i) time[i] = i % 3 == 0 ? nan : i % 3 == 1 ? inf : -inf;
            host_->SendStatus(kTime, status);
            std::fill_n(host_->Buffer(kPitch), kBlock, kGuard);
            // Skip passes samples 0 to 9 and Process covers 10 to 29, so the guard value must
            // survive on both sides.
            host_->Skip(10);
            host_->Process(20);
            const std::vector<float> out = Out();
            for (int32_t i = 0; i < kBlock; ++i) {
                if (i < 10 || i >= 30) {
                    ASSERT_EQ(out[i], kGuard) << "pitch mode " << pitch_mode << " sample " << i;
                } else if (status != PS_STREAMING) {
                    // The settled call starts at index 10, which holds +inf since 10 % 3 is 1. A
                    // NaN result would fail here, as NaN never equals itself.
                    ASSERT_EQ(out[i], out[10]) << "settled, sample " << i;
                } else if (pitch_mode == 0 && std::isnan(time[i])) {
                    // In Oct a streaming NaN must give this finite pitch; the other streaming
                    // results are held only to the bounds check above.
                    ASSERT_NEAR(out[i], 1.9472137f, 1e-6f) << "guarded NaN at " << i;
                }
            }
        }
    }
}

}  // namespace
