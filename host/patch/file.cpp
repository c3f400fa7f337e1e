// Reading patch files: modules, values, connections, automation and recorded pins.
#include "host/patch/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/module_folder.h"
#include "host/patch/positions.h"
#include "host/sample_rate.h"

namespace modhost {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Reads the JSON text of a patch into a LoadedPatch and reports each mistake with the place where
// it was written. LoadPatchFile fetches the bytes under a size limit, and LoadPatchText hands them
// to a PatchReader. Its Read parses first, then settles rate, block size and length, since times
// and the Patch itself depend on them, then adds the modules, on which all pin labels rely.
// Command-line sets, connections, automation and recorded pins follow in that order. The text
// stays with the result, so that LoadedPatch::Open can still point into it.
constexpr double kDefaultSampleRate = 44100.0;
constexpr int32_t kDefaultBlockSize = 1024;
constexpr int32_t kMaxBlockSize = 1 << 20;
// No patch nests this deep; a far deeper tree would overflow the stack when copied.
constexpr int kMaxNesting = 1000;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A time as the patch or the command line wrote it, for messages: "1.5s", "200ms",
// "4800 samples".
std::string TimeAsWritten(const Json& value) {
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    // Digits alone count samples, so 4800 becomes "4800 samples", while "1.5s" already names its
    // unit and stays as it is.
    const bool bare = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return bare ? text + " samples" : text;
}

std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Reads a text only to learn where the parser gives up; builds nothing.
class ErrorPlace : public nlohmann::json_sax<Json> {
public:
    // Byte offset of the offending token, valid after a failed parse. The callbacks return true
    // only to keep the parser going until it reaches that token.
    std::size_t position = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // `at` lies just past the offending token; the place to show is where it starts.
    bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception&) override {
        // For "1e999" ending at byte 20 this gives 20 - 5 = 15. The comparison keeps the unsigned
        // subtraction from wrapping.
        position = at >= token.size() ? at - token.size() : 0;
        return false;
    }
};

// "patch.json:12:7: " for the entry at `where` in the text, or "patch.json: " when the text
// has no such entry.
std::string PlaceInText(const std::string& origin, std::string_view text, std::string_view where) {
    const std::optional<size_t> at = text.empty() ? std::nullopt : FindEntry(text, where);
    return origin + (at ? ":" + LineAndColumn(text, *at) : std::string()) + ": ";
}

// Serves one Read. It keeps a reference to the overrides and a pointer to the text, so both must
// outlive that call. Methods that know their place report through Fail; those that don't throw a
// bare PatchError and are run inside At.
class PatchReader {
public:
    PatchReader(std::string origin, fs::path base_dir, const PatchOverrides& overrides)
        : m_origin(std::move(origin)), m_base_dir(std::move(base_dir)), m_overrides(overrides) {}

    LoadedPatch Read(const std::string& text) {
        const Json root = Parse(text);
        // Set only once parsing has succeeded, so the searches for a line and column work on
        // well-formed JSON. Before that, Fail names the file alone.
        m_text = &text;
        if (!root.is_object()) Fail("the top level", "a patch is a JSON object");
        CheckKeys(root, "the top level",
                  {"comment", "sample_rate", "block_size", "duration", "modules", "connections", "automation",
                   "record"});
        // Must come before the Patch is built, as its constructor takes the rate and block size,
        // and before any time is read, as "1.5s" becomes samples by the rate.
        ReadTiming(root);
        LoadedPatch loaded;
        loaded.patch = std::make_unique<Patch>(static_cast<float>(m_rate), m_block_size);
        loaded.length = m_length;
        // A comment that is not a string is ignored, not refused.
        if (root.contains("comment") && root["comment"].is_string()) loaded.comment = root["comment"];
        // Points at the local result for the steps below to fill in; it is not used once Read
        // returns.
        m_loaded = &loaded;
        m_patch = loaded.patch.get();
        ReadModules(Require(root, "modules", "the top level"));
        // Applied after the values in the file, so a --set for the same pin is the later of the
        // two, and before the connections and automation are read.
        ApplySets();
        if (root.contains("connections")) ReadConnections(root["connections"]);
        if (root.contains("automation")) ReadAutomation(root["automation"]);
        ReadRecord(Require(root, "record", "the top level"));
        return loaded;
    }

private:
    // A command-line option ("--rate") is its own place; every other place lies in the file,
    // at a line and column.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        // Such a place, for example "--set osc.Pitch=5V", stands in no file, so it gets neither
        // file name nor line.
        if (where.starts_with("--")) throw PatchError(where + ": " + what);
        throw PatchError(PlaceInText(m_origin, m_text == nullptr ? "" : *m_text, where) + where + ": " + what);
    }

    // Runs `step`, giving any PatchError it throws the place in the file.
    template <class Step>
    auto At(const std::string& where, Step step) const {
        // The step's result is passed through, so a constant can be initialised from the call.
        // Exceptions of other types are not caught.
        try {
            return step();
        } catch (const PatchError& error) {
            Fail(where, error.what());
        } catch (const LoadError& error) {
            Fail(where, error.what());
        }
    }

    Json Parse(const std::string& text) const {
        try {
            // The callback runs as the parser goes, so a tree that is too deep is abandoned while
            // it is being built, before anything copies it. Returning true keeps every value.
            return Json::parse(text, [this](int depth, Json::parse_event_t, Json&) {
                if (depth > kMaxNesting)
                    throw PatchError(m_origin + ": lists and objects are nested deeper than " +
                                     std::to_string(kMaxNesting) + " levels");
                return true;
            });
        } catch (const Json::parse_error& error) {
            // The library's own text already carries the line and column; keep its reason.
            const std::string what = error.what();
            const size_t line = what.find("line ");
            const size_t column = what.find(", column ", line);
            const size_t reason = what.find(": ", column);
            if (line != std::string::npos && column != std::string::npos && reason != std::string::npos)
                throw PatchError(m_origin + ":" + what.substr(line + 5, column - line - 5) + ":" +
                                 what.substr(column + 9, reason - column - 9) +
                                 ": malformed JSON: " + what.substr(reason + 2));
            // Reached when the library's message lacks that wording; the byte offset is then the
            // only place known.
            throw PatchError(m_origin + ": malformed JSON at byte " + std::to_string(error.byte) + ": " + what);
        } catch (const Json::out_of_range& error) {
            // A number too large for a double is well-formed, so the library names no place.
            ErrorPlace place;
            // The text is parsed a second time just to find the number, which the exception does
            // not locate.
            Json::sax_parse(text, &place);
            const std::string what = error.what();
            // Drops the library's bracketed identifier in front of the reason.
            const size_t reason = what.find("] ");
            throw PatchError(m_origin + ":" + LineAndColumn(text, place.position) +
                             ": malformed JSON: " + (reason == std::string::npos ? what : what.substr(reason + 2)));
        }
    }

    // An unknown key is shown where it is written, under the name of its object.
    void CheckKeys(const Json& object, const std::string& where, const std::vector<std::string>& known) const {
        // The ordered JSON type keeps keys as written, so the first unknown key in the file is the
        // one reported.
        for (const auto& [key, value] : object.items()) {
            if (std::find(known.begin(), known.end(), key) != known.end()) continue;
            std::vector<std::string> quoted;
            for (const std::string& name : known) quoted.push_back(Quoted(name));
            // The top level has no name inside the text, so its keys stand alone; others are
            // joined, as in "modules[0].nmae".
            const std::string path = where == "the top level" ? key : where + "." + key;
            const std::optional<size_t> at = m_text == nullptr ? std::nullopt : FindKey(*m_text, path);
            const std::string place = m_origin + (at ? ":" + LineAndColumn(*m_text, *at) : std::string()) + ": ";
            throw PatchError(place + where + ": unknown key " + Quoted(key) + "; keys: " + JoinNames(quoted));
        }
    }

    // The reference points into `object`, which must outlive it. The check has to come first,
    // because reading a missing key from a const object is undefined.
    const Json& Require(const Json& object, const std::string& key, const std::string& where) const {
        if (!object.contains(key)) Fail(where, "missing " + Quoted(key));
        return object[key];
    }

    // `what` completes the message "expected ..., not ...", so it is a noun phrase with its
    // article.
    std::string Text(const Json& value, const std::string& where, const char* what) const {
        if (!value.is_string()) Fail(where, std::string("expected ") + what + ", not " + value.dump());
        return value.get<std::string>();
    }

    // Gives a time in samples at the final rate. The unsigned test must stay first, since
    // is_number_integer is true for unsigned numbers too. A count such as 18446744073709551615 is
    // capped at the int64 maximum, which the later length checks then refuse. A fraction such as
    // 1.5 without a unit is no sample index and fails.
    int64_t Time(const Json& value, const std::string& where) const {
        // Read as int64, a whole number beyond its range would wrap round to a negative time.
        if (value.is_number_unsigned())
            return static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), std::numeric_limits<int64_t>::max()));
        if (value.is_number_integer()) {
            if (value.get<int64_t>() < 0) Fail(where, "time " + value.dump() + " lies before the start");
            return value.get<int64_t>();
        }
        if (value.is_string()) return At(where, [&] { return ParseTime(value.get<std::string>(), m_rate); });
        Fail(where, "expected a time (\"1.5s\", \"200ms\") or a sample index (4800), not " + value.dump());
    }

    // Each setting is taken from the file first, then replaced by its override, and only the
    // outcome is range-checked. The rate comes first because the length is converted with it.
    void ReadTiming(const Json& root) {
        m_rate = kDefaultSampleRate;
        if (root.contains("sample_rate")) {
            const Json& rate = root["sample_rate"];
            if (rate.is_string())
                m_rate = At("sample_rate", [&] { return ParseRate(rate.get<std::string>()); });
            else if (rate.is_number())
                m_rate = rate.get<double>();
            else
                Fail("sample_rate", "expected a number of Hz or a rate (\"48k\", \"44.1 kHz\"), not " + rate.dump());
        }
        // The file's rate must be readable even when overridden, but its range no longer matters.
        if (m_overrides.sample_rate) m_rate = *m_overrides.sample_rate;
        if (!IsUsableSampleRate(m_rate))
            Fail(m_overrides.sample_rate ? "--rate" : "sample_rate",
                 "the sample rate must lie above 0 and at most 10 MHz, not " + Number(m_rate) + " Hz");

        // Held in 64 bits until the range check, so 4294968320 is refused instead of being
        // narrowed to 1024.
        int64_t block = kDefaultBlockSize;
        if (root.contains("block_size")) {
            const Json& size = root["block_size"];
            // Tests the JSON type, not the value: 512.0 is refused although it is whole.
            if (!size.is_number_integer()) Fail("block_size", "expected a whole number, not " + size.dump());
            block = size.get<int64_t>();
        }
        if (m_overrides.block_size) block = *m_overrides.block_size;
        if (block < 1 || block > kMaxBlockSize)
            Fail(m_overrides.block_size ? "--block" : "block_size",
                 "the block size must lie in 1.." + std::to_string(kMaxBlockSize) + ", not " + std::to_string(block));
        m_block_size = static_cast<int32_t>(block);

        const std::string place = m_overrides.duration ? "--seconds" : "duration";
        // With an override the file's duration is not looked at, so it may even be absent.
        if (m_overrides.duration) {
            m_length = At(place, [&] { return ParseTime(*m_overrides.duration, m_rate); });
            m_length_text = TimeAsWritten(*m_overrides.duration);
        } else {
            const Json& duration = Require(root, "duration", "the top level");
            m_length = Time(duration, place);
            m_length_text = TimeAsWritten(duration);
        }
        if (m_length < 1) Fail(place, "the render must last at least one sample");
        // The limit is 2147483647 samples, about 13.5 hours at 44100 Hz. Lengths that pass also
        // fit the 32-bit clock of an Instance.
        if (m_length > std::numeric_limits<int32_t>::max())
            Fail(place, "the render is longer than the host's sample clock can count");
    }

    fs::path ResolveModule(const Json& entry, const std::string& where) const {
        // Equal answers mean that both keys are present or neither is; exactly one is allowed.
        if (entry.contains("path") == entry.contains("module"))
            Fail(where, "give either \"module\" (a name in the module folder) or \"path\" (a library file)");
        if (entry.contains("path")) {
            const fs::path path = Text(entry["path"], where + ".path", "a library path");
            // A relative path starts at the patch's folder, not the working folder, so a patch and
            // its libraries can move together.
            return path.is_absolute() ? path : m_base_dir / path;
        }
        const std::string name = Text(entry["module"], where + ".module", "a module name");
        const std::string dir = m_overrides.module_dir.empty() ? DefaultModuleDir() : m_overrides.module_dir;
        // A failed lookup throws LoadError, which At turns into a PatchError placed at the module
        // name.
        return At(where + ".module", [&] { return ModuleLibraryPath(name, dir); });
    }

    // Adds the modules in file order and sets their initial values at once, while the node number
    // is at hand. Nothing in this step can refer to another module.
    void ReadModules(const Json& modules) {
        if (!modules.is_array() || modules.empty()) Fail("modules", "expected a non-empty list of modules");
        for (size_t i = 0; i < modules.size(); ++i) {
            const Json& entry = modules[i];
            const std::string where = "modules[" + std::to_string(i) + "]";
            if (!entry.is_object()) Fail(where, "expected an object with \"name\" and \"module\" or \"path\"");
            CheckKeys(entry, where, {"comment", "name", "module", "path", "values"});
            const fs::path library_path = ResolveModule(entry, where);
            // Without a name the module is called after its library file, so "libs/osc.so" becomes
            // "osc" in pin labels.
            std::string name = entry.contains("name") ? Text(entry["name"], where + ".name", "a name")
                                                      : library_path.stem().string();
            // Loading happens inside At, so a library that cannot be used is reported at its entry
            // in the patch.
            const int node = At(where, [&] {
                return m_patch->AddModule(name, ModuleLibrary::Load(library_path.string()));
            });
            if (!entry.contains("values")) continue;
            const Json& values = entry["values"];
            if (!values.is_object()) Fail(where + ".values", "expected an object of pin names and values");
            for (const auto& [pin_name, value] : values.items()) {
                // The quotes mark the pin name as one step of the place, even when it contains
                // spaces or dots.
                const std::string place = where + ".values." + Quoted(pin_name);
                const PinRef pin = At(place, [&] { return m_patch->FindPin(node, pin_name); });
                At(place, [&] { SetInitial(pin, value); });
            }
        }
    }

    // Resolves a label for connections, automation, recording and --set alike, so the modules must
    // have been read before.
    PinRef Pin(const std::string& label, const std::string& where) const {
        // The first dot splits the label: "osc.Freq. in" means pin "Freq. in" of "osc". A pin name
        // may therefore contain dots, but a module whose name has one cannot be reached by label.
        const size_t dot = label.find('.');
        if (dot == std::string::npos) Fail(where, "expected \"module.pin\", not " + Quoted(label));
        const std::string module = label.substr(0, dot);
        const int node = m_patch->FindModule(module);
        if (node < 0) {
            std::vector<std::string> names;
            for (int i = 0; i < m_patch->ModuleCount(); ++i) names.push_back(Quoted(m_patch->ModuleName(i)));
            Fail(where, "no module named " + Quoted(module) + " in the patch; modules: " + JoinNames(names));
        }
        return At(where, [&] { return m_patch->FindPin(node, label.substr(dot + 1)); });
    }

    // A JSON value for a pin: volts for float pins, a choice for enum pins.
    void SetInitial(PinRef pin, const Json& value) {
        // The pin's data type decides how the value is read, so the same 2 is a choice index on
        // one pin and volts on another.
        const PinDescription& description = m_patch->Describe(pin);
        if (description.datatype == DT_ENUM)
            m_patch->SetChoice(pin, Choice(description, value));
        else
            m_patch->SetValue(pin, Sample(description, value));
    }

    // Throws without a place, which the callers add through At. A whole number is taken as an
    // index and passed on in its full 64 bits; a fraction is refused.
    int16_t Choice(const PinDescription& pin, const Json& value) const {
        if (value.is_number_integer()) return ChoiceFromIndex(value.get<int64_t>(), pin.choices);
        if (value.is_string()) return ParseChoice(value.get<std::string>(), pin.choices);
        throw PatchError("\"" + pin.name + "\" takes a choice (" + JoinNames(pin.choices) + ") or its index, not " +
                         value.dump());
    }

    float Sample(const PinDescription& pin, const Json& value) const {
        // Only DT_FSAMPLE pins get past this point; DT_ENUM pins are sent to Choice by the
        // callers, and other types cannot be set from a patch.
        if (pin.datatype != DT_FSAMPLE)
            throw PatchError("\"" + pin.name + "\" is a pin of type " + DataTypeName(pin.datatype) +
                             "; it takes no value");
        if (value.is_number()) {
            const std::optional<float> sample = SampleFromVolts(value.get<double>());
            // A finite double can still be too large for the float sample, and an empty result
            // reports that.
            if (!sample) throw PatchError(value.dump() + " V does not fit a sample");
            return *sample;
        }
        if (value.is_string()) return ParseSampleValue(value.get<std::string>());
        throw PatchError("\"" + pin.name + "\" takes volts (\"5V\", \"-250mV\" or 5), not " + value.dump());
    }

    void ApplySets() {
        for (const std::string& set : m_overrides.sets) {
            const std::string where = "--set " + set;
            // Splits at the first equals sign; whatever follows, further ones included, belongs to
            // the value.
            const size_t equals = set.find('=');
            if (equals == std::string::npos) Fail(where, "expected MODULE.PIN=VALUE");
            const PinRef pin = Pin(set.substr(0, equals), where);
            // The value is wrapped as a JSON string, so "3" takes the text path of Choice or
            // Sample and never the numeric one.
            At(where, [&] { SetInitial(pin, Json(set.substr(equals + 1))); });
        }
    }

    void ReadConnections(const Json& connections) {
        if (!connections.is_array()) Fail("connections", "expected a list of {\"from\": ..., \"to\": ...}");
        for (size_t i = 0; i < connections.size(); ++i) {
            const Json& entry = connections[i];
            const std::string where = "connections[" + std::to_string(i) + "]";
            if (!entry.is_object()) Fail(where, "expected {\"from\": \"module.pin\", \"to\": \"module.pin\"}");
            CheckKeys(entry, where, {"comment", "from", "to"});
            const PinRef from = Pin(Text(Require(entry, "from", where), where + ".from", "\"module.pin\""),
                                    where + ".from");
            const Json& to = Require(entry, "to", where);
            // A single target is wrapped in a list so that one loop handles both forms. An empty
            // list makes no connection.
            const Json targets = to.is_array() ? to : Json::array({to});
            for (size_t k = 0; k < targets.size(); ++k) {
                std::string place = where + ".to";
                // The index is added only when the file has a list, or the place would name an
                // entry that is not there.
                if (to.is_array()) place += '[' + std::to_string(k) + ']';
                const PinRef input = Pin(Text(targets[k], place, "\"module.pin\""), place);
                // Connect also receives the name of the entry, such as "connections[0]", by which
                // a later error from opening the patch can be traced back to the text.
                At(where, [&] { m_patch->Connect(from, input, where); });
            }
        }
    }

    // Whether a change at `time` (a ramp's end: `limit` one past the render) lies inside the
    // render. Past it, it is left out when --seconds made the render shorter, as a shorter
    // render of the patch; in the patch's own length it is a mistake of the patch.
    bool Inside(int64_t time, const Json& written, int64_t limit, const std::string& where) const {
        // The limit is exclusive. In a render of 44100 samples a change at 44099 is inside and one
        // at 44100 is not, but a ramp may end at 44100 because its limit is 44101.
        if (time < limit) return true;
        if (m_overrides.duration) return false;
        Fail(where, "time " + TimeAsWritten(written) + " lies outside the render, which lasts " + m_length_text);
    }

    void ReadAutomation(const Json& automation) {
        if (!automation.is_array()) Fail("automation", "expected a list of timed changes");
        for (size_t i = 0; i < automation.size(); ++i) {
            const Json& entry = automation[i];
            const std::string where = "automation[" + std::to_string(i) + "]";
            if (!entry.is_object())
                Fail(where, "expected {\"pin\", \"at\", \"value\"} or {\"pin\", \"ramp\", \"to\"}");
            const PinRef pin = Pin(Text(Require(entry, "pin", where), where + ".pin", "\"module.pin\""),
                                   where + ".pin");
            const PinDescription& description = m_patch->Describe(pin);
            // The presence of "ramp" selects the form, and each form has its own key list, so an
            // entry that mixes "ramp" with "at" is refused.
            if (entry.contains("ramp")) {
                CheckKeys(entry, where, {"comment", "pin", "ramp", "from", "to"});
                if (description.datatype == DT_ENUM)
                    Fail(where + ".ramp", m_patch->Label(pin) + " is a choice; it changes with \"at\" only");
                const Json& span = entry["ramp"];
                if (!span.is_array() || span.size() != 2)
                    Fail(where + ".ramp", "expected [start, end], for example [\"1s\", \"2s\"]");
                const int64_t start = Time(span[0], where + ".ramp[0]");
                const int64_t end = Time(span[1], where + ".ramp[1]");
                // Stays empty when the patch gives no start value, and Ramp is told so instead of
                // being given 0.
                std::optional<float> from;
                if (entry.contains("from"))
                    from = At(where + ".from", [&] { return Sample(description, entry["from"]); });
                const float to = At(where + ".to", [&] { return Sample(description, Require(entry, "to", where)); });
                // Tested after times and values have been read, so a malformed ramp is reported
                // even where --seconds would leave it out. A ramp that starts past the end is
                // dropped whole and counted.
                if (!Inside(start, span[0], m_length, where + ".ramp[0]")) {
                    ++m_loaded->dropped_changes;
                    continue;
                }
                // A ramp that the end of the render cuts keeps its slope up to the end.
                m_loaded->change_times.push_back(start);
                if (Inside(end, span[1], m_length + 1, where + ".ramp[1]"))
                    m_loaded->change_times.push_back(end);
                else
                    ++m_loaded->cut_ramps;
                // Gets the end as written, even past the render. A ramp over [1s, 3s] from 0 V to
                // 4 V in a render of 2 s thus reaches 2 V at the cut, not 4 V.
                At(where, [&] { m_patch->Ramp(pin, start, end, from, to, where); });
            } else {
                CheckKeys(entry, where, {"comment", "pin", "at", "value"});
                const Json& at = Require(entry, "at", where);
                const int64_t time = Time(at, where + ".at");
                const Json& value = Require(entry, "value", where);
                const bool choice = description.datatype == DT_ENUM;
                // Only one of `index` and `volts` is meaningful, chosen by `choice`; the other is
                // a filler that is not passed on.
                const int16_t index = choice ? At(where + ".value", [&] { return Choice(description, value); }) : 0;
                const float volts = choice ? 0.0f : At(where + ".value", [&] { return Sample(description, value); });
                // As with ramps, the value has been checked by now, so shortening the render does
                // not hide a mistake in it.
                if (!Inside(time, at, m_length, where + ".at")) {
                    ++m_loaded->dropped_changes;
                    continue;
                }
                // Times are collected in file order, ramp ends among them, so the list is neither
                // sorted nor free of duplicates.
                m_loaded->change_times.push_back(time);
                At(where + ".value", [&] {
                    if (choice)
                        m_patch->SetChoiceAt(pin, time, index, where);
                    else
                        m_patch->SetValueAt(pin, time, volts, where);
                });
            }
        }
    }

    // At least one pin is required, so a patch that would record nothing is refused here.
    void ReadRecord(const Json& record) {
        if (!record.is_array() || record.empty()) Fail("record", "expected a non-empty list of \"module.pin\"");
        for (size_t i = 0; i < record.size(); ++i) {
            const std::string where = "record[" + std::to_string(i) + "]";
            const PinRef pin = Pin(Text(record[i], where, "\"module.pin\""), where);
            At(where, [&] { m_patch->Record(pin); });
        }
    }

    std::string m_origin;
    const std::string* m_text = nullptr;  // the patch's text, once it parsed
    fs::path m_base_dir;
    // A reference, not a copy: the caller's overrides must live as long as the reader.
    const PatchOverrides& m_overrides;
    Patch* m_patch = nullptr;
    LoadedPatch* m_loaded = nullptr;
    // Kept as a double for turning times into samples, while the Patch itself is given a float.
    double m_rate = kDefaultSampleRate;
    int32_t m_block_size = kDefaultBlockSize;
    // In samples; once ReadTiming has passed, it lies between 1 and the int32 maximum.
    int64_t m_length = 0;
    std::string m_length_text;  // the render's length as written, for messages
};

}  // namespace

// Opens the patch and places its errors, which arise after the reader is gone and name entries
// without a line. This works from the origin and text stored by LoadPatchText.
void LoadedPatch::Open() {
    try {
        patch->Open();
    } catch (const PatchError& error) {
        // "connections[0], connections[1]: ...": the place of the first entry named.
        const std::string what = error.what();
        // Cuts "connections[0], connections[1]: ..." at the comma and "connections[0]: ..." at the
        // colon. A separator that is absent gives npos, the largest value, so the minimum picks
        // the other.
        const std::string first = what.substr(0, std::min(what.find(", "), what.find(": ")));
        throw PatchError(PlaceInText(origin, text, first) + what);
    }
}

LoadedPatch LoadPatchText(const std::string& text, const std::string& origin, const std::string& base_dir,
                          const PatchOverrides& overrides) {
    LoadedPatch loaded = PatchReader(origin, base_dir, overrides).Read(text);
    // Stored after reading because Read does not fill them in, and Open needs both to give a line
    // and column.
    loaded.origin = origin;
    loaded.text = text;
    return loaded;
}

LoadedPatch LoadPatchFile(const std::string& path, const PatchOverrides& overrides) {
    // "-" is stdin, read to its end whatever it is (a pipe, above all).
    const bool from_stdin = path == "-";
    const std::string origin = from_stdin ? "stdin" : path;
    // Not blocking on open, so a FIFO is refused like a device instead of waited for.
    const int fd = from_stdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw PatchError(path + ": cannot read the patch file: " + std::strerror(errno));
    struct stat info {};
    // A failed fstat counts as not regular, so a named file is refused and stdin is simply read
    // without a known size.
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Stdin may be a pipe or terminal and is exempt here; its size is checked while it is read.
    if (!from_stdin && (!regular || info.st_size > kMaxPatchFileSize)) {
        close(fd);
        throw PatchError(path + (regular ? ": larger than a patch file may be (64 MB)" : ": not a regular file"));
    }
    std::string text;
    // Only spares reallocations. The cap matters for stdin redirected from a huge file, which the
    // check above lets through.
    if (regular) text.reserve(static_cast<size_t>(std::min<off_t>(info.st_size, kMaxPatchFileSize)));
    // Read to the end, not to the size seen: the file may have grown after the check.
    char chunk[1 << 16];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) != 0;) {
        // A signal interrupted the read before any data came; trying again loses nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may overwrite errno before the message is built.
            const int error = errno;
            if (!from_stdin) close(fd);
            throw PatchError(origin + ": cannot read the patch file: " + std::strerror(error));
        }
        text.append(chunk, static_cast<size_t>(n));
        // Stops at the first chunk past the limit, so an endless pipe costs at most one extra
        // chunk of 64 KB.
        if (text.size() > static_cast<size_t>(kMaxPatchFileSize)) break;
    }
    // Only a descriptor opened here is closed; stdin belongs to the process. The size error is
    // thrown afterwards, so it does not leak the descriptor.
    if (!from_stdin) close(fd);
    if (text.size() > static_cast<size_t>(kMaxPatchFileSize))
        throw PatchError(origin + ": larger than a patch file may be (64 MB)");
    // Library paths in a patch on stdin are taken from the working folder.
    const fs::path base = from_stdin ? fs::path() : fs::path(path).parent_path();
    // A bare file name such as "patch.json" has an empty parent path, so the working folder stands
    // in for it, as for stdin.
    return LoadPatchText(text, origin, base.empty() ? "." : base.string(), overrides);
}

}  // namespace modhost
