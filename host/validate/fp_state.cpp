// Check fp-state: every call into the module hands the thread's floating-point state back
// as the host left it: the x87 control word and the MXCSR bit for bit, and every status
// flag the host had raised still raised. A flag the module's own arithmetic raises is the
// sticky flag doing its job, not a change of the host's settings, and passes.
#include <cstdint>
#include <sstream>

#include "host/fp_registers.h"
#include "host/names.h"
#include "host/validate/checks.h"
#include "host/validate/crash_report.h"

namespace modhost::validate {

namespace {

#if defined(__i386__) || defined(__x86_64__)

constexpr uint16_t kX87Flags = 0x003F;   // invalid, denormal, divide, overflow, underflow, precision
constexpr uint32_t kSseFlags = 0x003F;   // the same six, in the MXCSR

// States hosts leave their threads in: the power-on settings with every flag raised by
// the host's own arithmetic; and flush-to-zero, denormals-are-zero, rounding toward zero
// in both units and the x87 at 53 bits, as some hosts' runtimes set them, flags clear.
struct HostState {
    const char* name;
    FpRegisters state;
};
const HostState kHostStates[] = {
    {"the power-on settings, every status flag raised", {0x037F, kX87Flags, 0x1F80 | kSseFlags}},
    {"flush-to-zero, denormals-are-zero, rounding toward zero, x87 at 53 bits", {0x0E7F, 0x0000, 0xFFC0}},
};

std::string Hex(uint32_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

std::string SseBits(uint32_t bits) {
    static const char* const kNames[] = {"invalid flag", "denormal flag", "divide-by-zero flag", "overflow flag",
                                         "underflow flag", "precision flag", "denormals-are-zero",
                                         "invalid mask", "denormal mask", "divide-by-zero mask", "overflow mask",
                                         "underflow mask", "precision mask", "rounding bit 0", "rounding bit 1",
                                         "flush-to-zero"};
    std::string names;
    for (int bit = 0; bit < 16; ++bit)
        if ((bits >> bit) & 1u) names += (names.empty() ? "" : ", ") + std::string(kNames[bit]);
    return names;
}

std::string X87ControlBits(uint32_t bits) {
    std::string names;
    auto add = [&names](const char* name) { names += (names.empty() ? "" : ", ") + std::string(name); };
    if (bits & 0x003F) add("exception masks");
    if (bits & 0x0300) add("precision");
    if (bits & 0x0C00) add("rounding");
    if (bits & ~0x0F3Fu) add("other bits");
    return names;
}

// Fails when the call just made left the state otherwise than `host`.
void Require(const HostState& host, const std::string& call) {
    const FpRegisters now = ReadFpRegisters();
    const FpRegisters& want = host.state;
    std::string fault;
    if (now.x87_control != want.x87_control)
        fault = "the x87 control word is " + Hex(now.x87_control) + " instead of " + Hex(want.x87_control) + " (" +
                X87ControlBits(now.x87_control ^ want.x87_control) + " changed)";
    else if ((now.mxcsr & ~kSseFlags) != (want.mxcsr & ~kSseFlags))
        fault = "the MXCSR is " + Hex(now.mxcsr) + " instead of " + Hex(want.mxcsr) + " (" +
                SseBits((now.mxcsr ^ want.mxcsr) & ~kSseFlags) + " changed)";
    else if ((want.mxcsr & kSseFlags & ~now.mxcsr) != 0)
        fault = "the MXCSR is " + Hex(now.mxcsr) + " instead of " + Hex(want.mxcsr) + " (" +
                SseBits(want.mxcsr & kSseFlags & ~now.mxcsr) + " cleared)";
    else if ((want.x87_flags & kX87Flags & ~now.x87_flags) != 0)
        fault = "the x87 status flags are " + Hex(now.x87_flags) + ": exception flags " +
                Hex(want.x87_flags & kX87Flags & ~now.x87_flags) + " the host had raised are cleared";
    if (fault.empty()) return;
    throw CheckFailure("after " + call + ", with the host's thread in " + host.name + ": " + fault);
}

// One object's life, from makeModule to MD_CLOSE, with the state checked after each call.
void Life(CheckContext& context, const HostState& host, const std::vector<int16_t>& row) {
    ModuleProperties properties{};
    LoadFpRegisters(host.state);
    context.library->GetModuleProperties()(0, &properties);
    Require(host, "getModuleProperties(0)");
    std::unique_ptr<Instance> made;
    {
        const ModuleCall call("makeModule");
        made = std::make_unique<Instance>(context.library);
    }
    Instance& instance = *made;
    Require(host, "makeModule(0, 1)");
    instance.SetLogging(false);
    instance.Pins();
    Require(host, "MD_GET_PIN_PROPERTIES");
    static const float kRates[] = {44100.0f, 48000.0f, 96000.0f};
    instance.SetSampleRate(context.random.Pick(kRates));
    Require(host, "MD_SET_SAMPLE_RATE");
    static const int32_t kBlocks[] = {1, 17, 64, 256};
    const int32_t block = context.random.Pick(kBlocks);
    instance.SetBlockSize(block);
    Require(host, "MD_SET_BLOCK_SIZE");
    const ModulePins pins = ModulePins::Of(instance);
    {
        const ModuleCall call("MD_OPEN");
        instance.Open();
    }
    Require(host, "MD_OPEN");
    for (size_t k = 0; k < pins.enum_inputs.size(); ++k) instance.SetEnum(pins.enum_inputs[k], row[k]);
    std::vector<Signal> signals(pins.pins.size());
    for (int32_t pin : pins.float_inputs) signals[pin] = RandomSignal(InputRange::Moderate, context.random);
    uint32_t sample = 0;
    const auto fill = [&] {
        for (int32_t pin : pins.float_inputs)
            for (int32_t k = 0; k < block; ++k) instance.Buffer(pin)[k] = signals[pin].At(sample + static_cast<uint32_t>(k));
    };
    fill();
    for (size_t pin = 0; pin < pins.pins.size(); ++pin) {
        if (pins.pins[pin].direction != DR_IN) continue;
        const bool streaming = pins.pins[pin].datatype == DT_FSAMPLE && signals[pin].Streaming();
        instance.SendStatus(static_cast<int32_t>(pin), streaming ? PS_STREAMING : PS_CHANGED_ONCE);
        Require(host, "an event (EV_PIN_STATUS on input " + pins.Name(static_cast<int32_t>(pin)) + ")");
    }
    for (int32_t b = 0; b < 24; ++b) {
        if (b > 0) instance.StartBlock();
        // Changes and resets come at a block's first sample, where the buffers hold the new
        // signal already.
        int32_t changed = -1;
        if (b > 0 && context.random.OneIn(4) && !pins.float_inputs.empty()) {
            changed = pins.float_inputs[static_cast<size_t>(context.random.Below(
                static_cast<int32_t>(pins.float_inputs.size())))];
            signals[changed] = RandomSignal(InputRange::Moderate, context.random);
        }
        fill();
        if (changed >= 0) {
            instance.SendStatus(changed, signals[changed].Streaming() ? PS_STREAMING : PS_CHANGED_ONCE);
            Require(host, "an event (EV_PIN_STATUS on input " + pins.Name(changed) + ")");
        }
        if (b == 12) {
            instance.Reset(0);
            Require(host, "MD_RESET 0");
            instance.Reset(3);
            Require(host, "MD_RESET 3");
        }
        for (int32_t done = 0; done < block;) {
            const int32_t count = 1 + context.random.Below(block - done);
            instance.Process(count);
            Require(host, "the process routine, for " + Counted(count, "sample") + " at clock " +
                              std::to_string(instance.Clock() - count));
            done += count;
        }
        sample += static_cast<uint32_t>(block);
    }
    instance.Close();
    Require(host, "MD_CLOSE");
}

#endif

}  // namespace

void CheckFpState(CheckContext& context) {
#if defined(__i386__) || defined(__x86_64__)
    const FpRegisters before = ReadFpRegisters();
    ModulePins pins;
    {
        Instance probe(context.library);
        pins = ModulePins::Of(probe);
    }
    const std::vector<std::vector<int16_t>> rows = ChoiceRows(pins, 1, 8, context.random);
    try {
        for (const HostState& host : kHostStates) {
            for (const std::vector<int16_t>& row : rows) {
                std::string label = std::string("an object's life with the host's thread in ") + host.name;
                for (size_t k = 0; k < pins.enum_inputs.size(); ++k) {
                    const int32_t pin = pins.enum_inputs[k];
                    label += "; " + pins.Name(pin) + "=" + pins.pins[pin].choices[static_cast<size_t>(row[k])];
                }
                context.reporter.Scenario(label);
                Life(context, host, row);
            }
        }
    } catch (...) {
        LoadFpRegisters(before);
        throw;
    }
    LoadFpRegisters(before);
#else
    (void)context;
#endif
}

}  // namespace modhost::validate
