// Check pin-names: every pin keeps a name of its own. A host reads the descriptions one
// after another and may keep the name it was handed: a name buffer shared between pins, or
// rewritten by a later call, leaves every pin of the group named as the last one read.
#include <cstring>
#include <string>
#include <vector>

#include "host/validate/checks.h"

namespace modhost::validate {

namespace {

constexpr int32_t kMaxDescriptions = 4096;

struct Named {
    const char* pointer;  // as the module handed it
    std::string text;     // what it read when it was handed
    int32_t direction;
    bool audio_side;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Fails when a name handed earlier reads otherwise now.
void RequireUnchanged(const std::vector<Named>& names, const std::string& when) {
    for (size_t k = 0; k < names.size(); ++k) {
        const Named& name = names[k];
        if (name.pointer == nullptr || name.text == name.pointer) continue;
        throw CheckFailure("description " + std::to_string(k) + " is named " + Quoted(name.text) + " but its name reads " +
                           Quoted(name.pointer) + " " + when + ": the module rewrites the text it handed the host");
    }
}

}  // namespace

void CheckPinNames(CheckContext& context) {
    context.reporter.Scenario("every pin description read in turn, each name read again after the later ones");
    Instance instance(context.library);
    ModuleHostRecord* record = instance.Record();
    std::vector<Named> names;
    for (int32_t index = 0; index < kMaxDescriptions; ++index) {
        SEPinProperties properties{};
        if (record->dispatcher(record, MD_GET_PIN_PROPERTIES, index, 0, &properties, 0.0f) == 0) break;
        RequireUnchanged(names, "once description " + std::to_string(index) + " has been read");
        const bool audio_side = (properties.flags & IO_UI_COMMUNICATION) == 0 || (properties.flags & IO_AUDIO_SIDE) != 0;
        names.push_back({properties.name, properties.name == nullptr ? std::string() : std::string(properties.name),
                         properties.direction, audio_side});
    }
    // A GUI pin may mirror an audio pin under its name; two pins on one side that face the
    // same way are told apart by their names only.
    for (size_t a = 0; a < names.size(); ++a)
        for (size_t b = a + 1; b < names.size(); ++b)
            if (!names[a].text.empty() && names[a].text == names[b].text && names[a].direction == names[b].direction &&
                names[a].audio_side == names[b].audio_side)
                throw CheckFailure("descriptions " + std::to_string(a) + " and " + std::to_string(b) + " are both named " +
                                   Quoted(names[a].text) +
                                   (names[a].pointer == names[b].pointer ? ", from one buffer" : ""));

    context.reporter.Scenario("the names read again once the object has opened and run, 48000 Hz, block 64");
    instance.SetLogging(false);
    instance.SetSampleRate(48000.0f);
    instance.SetBlockSize(64);
    instance.Open();
    instance.SendInitialStatus();
    for (int block = 0; block < 4; ++block) {
        if (block > 0) instance.StartBlock();
        instance.Process(64);
    }
    RequireUnchanged(names, "once the object has opened and run");
    Instance second(context.library);
    second.Pins();
    RequireUnchanged(names, "once a second object has described its pins");
}

}  // namespace modhost::validate
