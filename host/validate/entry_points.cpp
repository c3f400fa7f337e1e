// Check entry-points: the two entry points and the records behind them, with good and bad
// indexes and kinds, a missing host callback, the dispatcher's ignored opcodes and the
// process information record.
#include <climits>
#include <cstring>
#include <sstream>

#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

// Not zero, so that a module writing zeros where it should write nothing is noticed too.
constexpr unsigned char kFill = 0xA5;
// Index 0 is the one module the library holds. The neighbours 1 and -1 catch a bound that is off
// by one, and the extremes catch a test that looks at one end only.
const int32_t kBadIndexes[] = {1, -1, 2, INT32_MAX, INT32_MIN};
// Audio is kind 1 and GUI kind 2, so 0 and 3 are the nearest kinds that do not exist.
const int32_t kBadKinds[] = {0, 3, -1, 100, INT32_MIN};
// Opcodes the interface leaves without meaning (7 and 10 are contract failures, not sent).
const int32_t kIgnoredOpcodes[] = {4, 5, 9, 11, 14, 15, 100, -1};

// A record the host passes, with bytes after it that a module built for a larger record
// would write into.
template <class Record>
struct Padded {
    Record record;
    unsigned char after[64];

    // Fills the record and the bytes after it alike. It overwrites raw memory, so `Record` must be
    // a plain struct without virtual functions or owning members.
    Padded() { std::memset(this, kFill, sizeof *this); }
    bool AfterUntouched() const {
        for (unsigned char byte : after)
            if (byte != kFill) return false;
        return true;
    }
};

// Answers 0 to every request, so these checks run without a Driver behind the object.
intptr_t SE_CALL QuietHost(ModuleHostRecord*, int32_t, int32_t, int32_t, void*, float) { return 0; }

// Throws on the first broken rule, so the statements after a Require may rely on its condition,
// such as a pointer not being null.
void Require(bool condition, const std::string& what) {
    if (!condition) throw CheckFailure(what);
}

void CheckModuleProperties(const ModuleLibrary& library) {
    Padded<ModuleProperties> padded;
    ModuleProperties& properties = padded.record;
    ModuleProperties untouched;
    // Copies the bytes as they were before the call. memcpy carries any padding along as well,
    // which matters because the bad indexes below are judged with memcmp over the whole record.
    std::memcpy(&untouched, &properties, sizeof untouched);
    Require(library.GetModuleProperties()(0, &properties) == 1, "getModuleProperties(0) does not return 1");
    Require(padded.AfterUntouched(), "getModuleProperties(0) writes past the end of the host's record");
    Require(properties.name != nullptr && properties.unique_id != nullptr && properties.description != nullptr,
            "getModuleProperties(0) leaves the name, the identifier or the description null");
    Require(std::strlen(properties.name) > 0 && std::strlen(properties.unique_id) > 0,
            "getModuleProperties(0) gives an empty name or identifier");
    // These two words belong to the host, so they must still hold the fill after a successful
    // call.
    Require(properties.host_word_12 == untouched.host_word_12 && properties.host_word_16 == untouched.host_word_16,
            "getModuleProperties(0) writes the host's words at offsets 12 and 16");
    for (int32_t index : kBadIndexes) {
        ModuleProperties other;
        std::memcpy(&other, &untouched, sizeof other);
        const int32_t result = library.GetModuleProperties()(index, &other);
        Require(result == 0, "getModuleProperties(" + std::to_string(index) + ") returns " + std::to_string(result) +
                                 " for a module the library does not hold");
        // Returning 0 is not enough: a refused index must leave every byte of the record as it
        // was.
        Require(std::memcmp(&other, &untouched, sizeof other) == 0,
                "getModuleProperties(" + std::to_string(index) + ") writes into the host's record");
    }
}

void CheckRefusedObjects(const ModuleLibrary& library) {
    for (int32_t index : kBadIndexes)
        Require(library.MakeModule()(index, SE_KIND_AUDIO, &QuietHost, nullptr) == nullptr,
                "makeModule(" + std::to_string(index) + ", 1) makes an object for a module the library does not hold");
    for (int32_t kind : kBadKinds)
        Require(library.MakeModule()(0, kind, &QuietHost, nullptr) == nullptr,
                "makeModule(0, " + std::to_string(kind) + ") makes an object of a kind that does not exist");
}

// Makes an audio-side object and checks its record before anything is called through it. The
// caller has to end the object with MD_CLOSE. `callback` and `host_value` may both be null; the
// record must then hold a null host value.
ModuleHostRecord* MakeAudioObject(const ModuleLibrary& library, HostCallback callback, void* host_value) {
    void* made = library.MakeModule()(0, SE_KIND_AUDIO, callback, host_value);
    Require(made != nullptr, "makeModule(0, 1) returns null");
    ModuleHostRecord* record = static_cast<ModuleHostRecord*>(made);
    Require(record->version == 1, "the module record's version is " + std::to_string(record->version) + ", not 1");
    Require(record->host_value == host_value, "the module record does not keep the host's value");
    Require(record->object != nullptr, "the module record names no object");
    Require(record->dispatcher != nullptr && record->process != nullptr && record->event != nullptr,
            "the module record lacks its dispatcher, process or event entry");
    bool reserved_clear = record->reserved_4 == 0;
    for (intptr_t word : record->reserved_8) reserved_clear = reserved_clear && word == 0;
    Require(reserved_clear, "a reserved word of the module record is not 0");
    return record;
}

// For opcodes that need no pointer or float. MD_GET_PIN_PROPERTIES needs a record to fill, so it
// calls the dispatcher directly.
intptr_t Dispatch(ModuleHostRecord* record, int32_t opcode, int32_t index = 0) {
    return record->dispatcher(record, opcode, index, 0, nullptr, 0.0f);
}

// Both objects must be open at the same time. The module answers each of them with one shared
// record, whose routine is that of the object that asked last.
void CheckProcessInfo(ModuleHostRecord* first, ModuleHostRecord* second) {
    const ProcessRoutineInfo* info = reinterpret_cast<const ProcessRoutineInfo*>(Dispatch(first, MD_GET_PROCESS_INFO));
    Require(info != nullptr, "MD_GET_PROCESS_INFO returns null");
    Require(info->one == 1 && info->ref_size == static_cast<int32_t>(sizeof(ProcessRoutineRef)) && info->zero == 0,
            "the process information record reads {" + std::to_string(info->one) + ", " +
                std::to_string(info->ref_size) + ", ..., " + std::to_string(info->zero) + "}, not {1, " +
                std::to_string(sizeof(ProcessRoutineRef)) + ", ..., 0}");
    // Has to be judged before the second object asks, since that call may put another routine into
    // the same record.
    Require(info->routine_ref != nullptr && info->routine_ref->entry == first->process,
            "the process information record does not name the object's current routine");
    const ProcessRoutineInfo* again = reinterpret_cast<const ProcessRoutineInfo*>(Dispatch(second, MD_GET_PROCESS_INFO));
    Require(again == info, "MD_GET_PROCESS_INFO answers a second object with another record");
    Require(again->routine_ref != nullptr && again->routine_ref->entry == second->process,
            "the process information record does not name the routine of the object that asked last");
}

void CheckDispatcher(ModuleHostRecord* record) {
    for (int32_t opcode : kIgnoredOpcodes) {
        const intptr_t result = Dispatch(record, opcode);
        Require(result == 0, "dispatcher opcode " + std::to_string(opcode) + " returns " + std::to_string(result) +
                                 " instead of being ignored");
    }
    int32_t described = 0;
    // Finds the pin count by asking until the module answers 0. The limit stops a module that
    // describes every index; such a module then fails below, where pin 4096 must be refused.
    while (described < 4096) {
        // A fresh record for each pin, so that a write past the end is pinned on the right index.
        // The test comes before the break and so covers the refusing call as well.
        Padded<SEPinProperties> properties;
        const intptr_t found = record->dispatcher(record, MD_GET_PIN_PROPERTIES, described, 0, &properties.record, 0.0f);
        Require(properties.AfterUntouched(), "MD_GET_PIN_PROPERTIES " + std::to_string(described) +
                                                 " writes past the end of the host's record");
        if (found == 0) break;
        ++described;
    }
    // With 5 pins, 0 to 4 are described and 5 ends the loop; 5 and 6 must then both be refused, as
    // must negative indexes and the largest one.
    const int32_t past_end[] = {-1, INT32_MIN, described, described + 1, INT32_MAX};
    for (int32_t index : past_end) {
        SEPinProperties properties{};
        Require(record->dispatcher(record, MD_GET_PIN_PROPERTIES, index, 0, &properties, 0.0f) == 0,
                "MD_GET_PIN_PROPERTIES describes pin " + std::to_string(index) + " of " + std::to_string(described));
    }
}

// Makes, checks and closes the GUI object within one call, because the host value it is given is
// the address of a local variable.
void CheckGuiObject(const ModuleLibrary& library) {
    int host_value = 0;
    void* made = library.MakeModule()(0, SE_KIND_GUI, &QuietHost, &host_value);
    Require(made != nullptr, "makeModule(0, 2) returns null");
    GuiHostRecord* record = static_cast<GuiHostRecord*>(made);
    // The tag and version are read first, since they show that the rest can be read as a GUI
    // record.
    Require(record->magic == SE_GUI_MAGIC && record->version == 1,
            "the GUI record does not begin with the GUI tag and version 1");
    Require(record->host_value == &host_value && record->object != nullptr && record->dispatcher != nullptr,
            "the GUI record lacks the host's value, its object or its dispatcher");
    bool reserved_clear = true;
    for (intptr_t word : record->reserved_5) reserved_clear = reserved_clear && word == 0;
    Require(reserved_clear, "a reserved word of the GUI record is not 0");
    Require(record->dispatcher(record, 1, 0, 0, 0, 0) == 1, "GUI opcode 1 (close) does not return 1");
}

}  // namespace

// Announces each stage before running it, so that a crash inside the module is reported with the
// stage that caused it. The first failed Require ends the whole check.
void CheckEntryPoints(CheckContext& context) {
    const ModuleLibrary& library = *context.library;
    context.reporter.Scenario("getModuleProperties with index 0 and bad indexes");
    CheckModuleProperties(library);
    context.reporter.Scenario("makeModule with bad indexes and kinds");
    CheckRefusedObjects(library);

    context.reporter.Scenario("two audio-side objects: records, ignored opcodes, process information, close");
    // Two variables give two different addresses, so a module that kept one host value for all its
    // objects would fail on the second.
    int first_value = 0;
    int second_value = 0;
    ModuleHostRecord* first = MakeAudioObject(library, &QuietHost, &first_value);
    ModuleHostRecord* second = MakeAudioObject(library, &QuietHost, &second_value);
    CheckDispatcher(first);
    CheckProcessInfo(first, second);
    // The objects are closed one by one, and the second must still answer after the first is gone.
    Require(Dispatch(first, MD_CLOSE) == 1, "MD_CLOSE does not return 1");
    Require(Dispatch(second, MD_CLOSE) == 1, "MD_CLOSE does not return 1");

    context.reporter.Scenario("an audio-side object without a host callback, described and closed");
    // Without a callback the module has no host to call, so making, describing and closing the
    // object must all work without one.
    ModuleHostRecord* alone = MakeAudioObject(library, nullptr, nullptr);
    CheckDispatcher(alone);
    Require(Dispatch(alone, MD_CLOSE) == 1, "MD_CLOSE without a host callback does not return 1");

    context.reporter.Scenario("a GUI-side object, made and closed");
    CheckGuiObject(library);
}

}  // namespace modhost::validate
