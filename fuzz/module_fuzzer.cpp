// libFuzzer target for one module library (FUZZ_MODULE_PATH): the input bytes decode into
// everything a host may do through the C interface, in any order the interface allows.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/host_fp_state.h"
#include "host/library.h"

namespace {

std::shared_ptr<modhost::ModuleLibrary> g_library;
// This is not set back to 0 between inputs, so a check must compare it with a count taken just
// before the event, as Act does.
int g_event_calls = 0;

void SE_CALL CountEventCall(void*) { ++g_event_calls; }

constexpr int kMaxActions = 400;

using fuzz::FuzzHost;
using fuzz::FuzzInput;

float SampleRate(FuzzInput& in) {
    return in.Flag() ? in.Pick({8000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) : in.SpecialFloat();
}

// The result stays in 1 to 4096, since Below(4096) gives at most 4095. WriteValue and Act rely on
// a block of at least one sample.
int32_t BlockSize(FuzzInput& in) {
    return in.Flag() ? in.Pick({1, 2, 7, 64, 1024, 4096}) : 1 + static_cast<int32_t>(in.Below(4096));
}

// INT32_MAX - 63 lets the clock pass the largest int32 within a run of 64 samples. in.Int() is
// evaluated whichever entry wins, so its four bytes are read before the picking byte.
int32_t Clock(FuzzInput& in) { return in.Pick({0, INT32_MAX, INT32_MAX - 63, INT32_MIN, -1, in.Int()}); }

// A value for an enum pin: mostly a choice, sometimes one outside the list.
int16_t Choice(FuzzInput& in, const fuzz::FuzzPin& pin) {
    // Three values of Below(4) in four stay in the list. The test on pin.choices matters because
    // Below(0) gives 0, which an empty list does not hold. Used-up input makes Below(4) 0, so the
    // choice is then -1.
    if (in.Below(4) != 0 && pin.choices > 0) return static_cast<int16_t>(in.Below(static_cast<uint32_t>(pin.choices)));
    // With three choices the list holds 0 to 2, so pin.choices itself is the first value outside.
    // The last entry lies in -99 to 99 and may land inside the list.
    return static_cast<int16_t>(in.Pick({-1, pin.choices, SHRT_MAX, SHRT_MIN, static_cast<int>(in.Int() % 100)}));
}

void WriteValue(FuzzInput& in, FuzzHost& host, int32_t pin) {
    const fuzz::FuzzPin& p = host.Pins()[pin];
    if (p.direction != DR_IN) return;
    if (p.datatype == DT_ENUM && p.variable != nullptr) {
        const int16_t choice = Choice(in, p);
        *static_cast<int16_t*>(p.variable) = choice;
        host.ChoiceWritten(pin);
        if (choice < 0 || choice >= p.choices) host.SetOutputsOwed(false);  // until the next open
    } else if (p.datatype == DT_FSAMPLE) {
        float* buffer = host.Buffer(pin);
        // At most BlockSize() - 1, so at least the last sample is written and those before `from`
        // keep what they held: in a block of 64 with `from` at 60, only samples 60 to 63 change.
        const int32_t from = static_cast<int32_t>(in.Below(static_cast<uint32_t>(host.BlockSize())));
        const bool ramp = in.Flag();
        const float value = in.SpecialFloat();
        const float step = ramp ? in.SpecialFloat() * 0.001f : 0.0f;
        for (int32_t k = from; k < host.BlockSize(); ++k)
            buffer[k] = fuzz::Writable(value + step * static_cast<float>(k - from));
    }
}

void SendStatus(FuzzInput& in, FuzzHost& host, int32_t pin) {
    const int32_t status = in.Pick<int32_t>({PS_STATIC, PS_CHANGED_ONCE, PS_STREAMING, PS_STREAMING, 3, -1, in.Int()});
    host.SendEvent(EV_PIN_STATUS, status, 0, pin);
}

// The statuses a host delivers after opening: one per held input pin, in order.
void FirstStatuses(FuzzInput& in, FuzzHost& host) {
    // Open can ask for up to two pins more than are described, so both limits are needed before
    // Pins() is indexed.
    for (int32_t pin = 0; pin < host.PinCount() && pin < static_cast<int32_t>(host.Pins().size()); ++pin)
        if (host.Pins()[pin].direction == DR_IN) SendStatus(in, host, pin);
}

// Opens (or opens again) with a pin count that holds every output, as a host must.
void Open(FuzzInput& in, FuzzHost& host) {
    if (in.Flag()) host.Dispatch(MD_SET_SAMPLE_RATE, 0, 0, nullptr, SampleRate(in));
    const int32_t block_size = BlockSize(in);
    host.Dispatch(MD_SET_BLOCK_SIZE, 0, block_size);
    const int32_t described = static_cast<int32_t>(host.Pins().size());
    const int32_t fewest = host.FewestPins();
    // The count runs from `fewest` to `described` + 2: with 5 described and 3 as the fewest,
    // Below(5) gives 0 to 4 and the open asks for 3 to 7 pins.
    host.Open(fewest + static_cast<int32_t>(in.Below(static_cast<uint32_t>(described - fewest + 3))), block_size);
    for (int32_t pin = 0; pin < host.PinCount() && pin < described; ++pin) WriteValue(in, host, pin);
    // A choice pin the host no longer holds keeps what an earlier open wrote.
    host.SetOutputsOwed(host.ChoicesInLists());
    host.SetClock(Clock(in));
    if (in.Below(8) != 0) {
        FirstStatuses(in, host);
    } else {
        host.SetOutputsOwed(false);  // a host that skips them leaves the module unset
    }
}

void CheckDescriptions(FuzzInput& in, FuzzHost& host) {
    const int32_t described = static_cast<int32_t>(host.Pins().size());
    int32_t index = in.Pick({-1, described, INT32_MIN, INT32_MAX, in.Int()});
    // An index that happens to be valid becomes the first one past the end, so the module has to
    // refuse whatever is sent below.
    if (index >= 0 && index < described) index = described;
    SEPinProperties record;
    // The fill is not zero, so that even a module that only clears the record is caught by the
    // comparison.
    std::memset(&record, 0xA5, sizeof record);
    SEPinProperties untouched = record;
    if (host.Dispatch(MD_GET_PIN_PROPERTIES, index, 0, &record) != 0) fuzz::Broken("a pin past the last described");
    if (std::memcmp(&record, &untouched, sizeof record) != 0) fuzz::Broken("a refused pin description wrote the record");
}

void DriveGui(FuzzInput& in) {
    auto* record = static_cast<GuiHostRecord*>(
        fuzz::CallStates().Run("makeModule", [] { return g_library->MakeModule()(0, SE_KIND_GUI, nullptr, nullptr); }));
    if (record == nullptr) fuzz::Broken("no GUI object");
    for (int calls = static_cast<int>(in.Below(8)); calls > 0; --calls) {
        const int32_t opcode = in.Pick({0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 100, -1});
        const int32_t a = in.Int(), b = in.Int(), c = in.Int(), d = in.Int();
        fuzz::CallStates().Run("the GUI dispatcher", [&] { return record->dispatcher(record, opcode, a, b, c, d); });
    }
    if (fuzz::CallStates().Run("the GUI dispatcher", [&] { return record->dispatcher(record, 1, 0, 0, 0, 0); }) != 1)
        fuzz::Broken("GUI opcode 1 did not answer 1");
}

void Act(FuzzInput& in, FuzzHost& host) {
    const int32_t pins = host.PinCount();
    const int32_t described = static_cast<int32_t>(host.Pins().size());
    switch (in.Below(12)) {
        case 0:
        case 1:
            if (described > 0)
                WriteValue(in, host, static_cast<int32_t>(in.Below(static_cast<uint32_t>(std::min(pins, described)))));
            break;
        case 2:
        case 3:
            SendStatus(in, host, static_cast<int32_t>(in.Below(static_cast<uint32_t>(pins))));
            break;
        case 4:
        case 5:
        case 6: {
            // A full block has no samples left, so a new one starts first and `left` is at least
            // 1. With a block of 64 at offset 60, `left` is 4 and the call takes 1 to 4 samples.
            if (host.Offset() == host.BlockSize()) host.StartBlock();
            const int32_t left = host.BlockSize() - host.Offset();
            host.Process(1 + static_cast<int32_t>(in.Below(static_cast<uint32_t>(left))), in.Below(4) != 0);
            break;
        }
        case 7:
            host.StartBlock();
            break;
        case 8:
            host.Dispatch(MD_RESET, in.Pick({0, 1, 3, -1, in.Int()}));
            break;
        case 9:
            Open(in, host);
            break;
        case 10:
            if (in.Flag()) {
                // The routine must have run by the time SendEvent returns; no run and two runs
                // both fail the comparison.
                const int before = g_event_calls;
                host.SendEvent(EV_CALL, 0, 0, reinterpret_cast<intptr_t>(&CountEventCall));
                if (g_event_calls != before + 1) fuzz::Broken("an EV_CALL event did not run its routine once");
            } else {
                // Any kind but the two that carry a pin number or a routine address.
                int32_t type = in.Pick<int32_t>({EV_DATA, 1, 6, 20, 22, in.Int()});
                if (type == EV_PIN_STATUS || type == EV_CALL) type = 6;
                host.SendEvent(type, in.Int(), static_cast<int16_t>(in.Int()), in.Int());
            }
            break;
        default:
            switch (in.Below(4)) {
                case 0: CheckDescriptions(in, host); break;
                case 1: host.Dispatch(MD_HOST_REQUEST, in.Int(), in.Int(), nullptr); break;
                case 2: host.Dispatch(in.Pick({4, 5, 9, 11, 13, 14, 99, -5})); break;
                default: DriveGui(in); break;
            }
            break;
    }
}

// One run of the input's actions, every call made in the run's floating-point states.
void RunActions(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FuzzHost host(g_library->MakeModule());
    if (!host.Made()) fuzz::Broken("makeModule(0, 1) gave no object");
    if (in.Flag()) host.Dispatch(MD_SET_SAMPLE_RATE, 0, 0, nullptr, SampleRate(in));
    host.ReadPins();
    Open(in, host);
    for (int action = 0; action < kMaxActions && !in.Empty(); ++action) Act(in, host);
}

// The states of the repeated run follow from the input, so that a finding reproduces.
uint64_t StateSeed(const uint8_t* data, size_t size) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_library = modhost::ModuleLibrary::Load(FUZZ_MODULE_PATH);
    return 0;
}

// Each input runs twice: in the host's default floating-point state, then with every call in
// a random state, which must give the same samples.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CallStates().StartReference();
    RunActions(data, size);
    fuzz::CallStates().StartVaried(StateSeed(data, size));
    RunActions(data, size);
    return 0;
}
