// Every kind of bad input to `modhost render` gives a one-line message and exit code 2.
#include <gtest/gtest.h>

#include "tests/support/render_command.h"

namespace {

using render_test::RunRender;
using render_test::TempDir;

// Two probes; each case replaces one marked piece of this patch.
std::string ProbePatch(const std::string& values, const std::string& connections, const std::string& automation) {
    return std::string(R"({
  "sample_rate": 1000,
  "block_size": 16,
  "duration": 100,
  "modules": [
    {"name": "p", "path": ")") + PATCH_PROBE_PATH + R"(", "values": {)" + values + R"(}},
    {"name": "q", "path": ")" + PATCH_PROBE_PATH + R"("}
  ],
  "connections": [)" + connections + R"(],
  "automation": [)" + automation + R"(],
  "record": ["q.Out"]
})";
}

// One row of the table: a patch, the options given with it and what the error must say. It stays
// an aggregate, so rows are plain brace lists in member order.
struct BadCase {
    const char* name;
    // Written to patch.json byte for byte, so a row may hold text that is not JSON at all, and the
    // lines and columns in `message` count from its first character.
    std::string patch;
    // Each piece is looked for on its own, anywhere in the error output; their order and the words
    // between them are not checked.
    std::vector<std::string> message;  // pieces the message must hold
    // Left out by rows whose fault is in the patch. Rows about an option pair it with a ProbePatch
    // of three empty strings, so that the option is the only thing wrong.
    std::vector<std::string> extra_args = {};
};

// The rows run from faults in the JSON text, through modules, pins, connections and automation, to
// command line options. Most change one thing in an otherwise good patch. In overlapping_changes
// the ramp covers samples 10 to 20 and the other change falls at 15; in time_beyond_every_clock
// the number is 2^64 - 1, which would wrap to -1 in an int64. A new row needs its place in the
// text counted by hand if it expects a line and column.
std::vector<BadCase> Cases() {
    return {
        {"malformed_json", "{\n  \"duration\": 10,\n  \"modules\": [\n    {\"name\": \"p\" \"path\": \"x\"}\n]}",
         {"patch.json:4:", "malformed JSON"}},
        // Well-formed, but no double holds the number.
        {"number_beyond_double", "{\n  \"duration\": 1e400,\n  \"modules\": []\n}", {"patch.json:2:15: malformed JSON", "1e400"}},
        // Far deeper than any patch: copying such a tree overflowed the stack.
        {"nesting_too_deep",
         R"({"comment": )" + std::string(200000, '[') + std::string(200000, ']') + R"(, "duration": 10})",
         {"patch.json: ", "nested deeper than"}},
        {"unknown_module", R"({"duration": 10, "modules": [{"module": "no_such_module"}], "record": []})",
         {"patch.json:1:41: modules[0].module: unknown module \"no_such_module\"", "unit_delay"}},
        // Longer than a file name may be: still just a module that is not there.
        {"module_name_too_long_for_a_file",
         R"({"duration": 10, "modules": [{"module": ")" + std::string(300, 'x') + R"("}], "record": []})",
         {"modules[0].module", "unknown module \"xxx", "unit_delay"}},
        {"unknown_pin", ProbePatch(R"("Nope": 1)", "", ""),
         {"modules[0].values.\"Nope\"", "no pin \"Nope\"", "\"In\", \"Out\", \"Mode\""}},
        {"unknown_choice", ProbePatch(R"("Mode": "Sideways")", "", ""),
         {"modules[0].values.\"Mode\"", "unknown choice \"Sideways\"", "Clock, Stamp, Calls, Idle"}},
        {"choice_index_outside", ProbePatch(R"("Mode": 4)", "", ""), {"choice index 4", "Clock, Stamp, Calls, Idle"}},
        {"name_for_a_sample_pin", ProbePatch(R"("In": "Saw")", "", ""), {"\"In\"", "expected volts"}},
        {"number_for_a_choice_pin", ProbePatch(R"("Mode": 0.5)", "", ""), {"\"Mode\" takes a choice"}},
        {"value_on_an_output", ProbePatch(R"("Out": "1V")", "", ""), {"p.Out is an output"}},
        {"connection_from_an_input", ProbePatch("", R"({"from": "p.In", "to": "q.In"})", ""),
         {"connections[0]: ", "cannot connect from p.In: it is an input"}},
        {"connection_to_an_output", ProbePatch("", R"({"from": "p.Out", "to": "q.Out"})", ""),
         {"connections[0]: ", "cannot connect to q.Out: it is an output"}},
        {"connection_to_unknown_module", ProbePatch("", R"({"from": "p.Out", "to": "z.In"})", ""),
         {"no module named \"z\"", "\"p\", \"q\""}},
        // Found only when the patch opens, yet named by file, line, column and entry like the rest.
        {"cycle", ProbePatch("", R"({"from": "p.Out", "to": "q.In"}, {"from": "q.Out", "to": "p.In"})", ""),
         {"patch.json:9:19: connections[0], connections[1]: the connections form a cycle: p -> q -> p"}},
        {"connected_input_with_a_value", ProbePatch(R"("In": 1)", R"({"from": "q.Out", "to": "p.In"})", ""),
         {"patch.json:9:19: connections[0]: p.In is connected; it takes no value of its own"}},
        {"connected_input_automated",
         ProbePatch("", R"({"from": "p.Out", "to": "q.In"})", R"({"pin": "q.In", "at": 5, "value": 1})"),
         {"patch.json:10:18: automation[0]: q.In is connected; it cannot be automated"}},
        {"overlapping_changes",
         ProbePatch("", "", R"({"pin": "p.In", "ramp": ["10ms", "20ms"], "to": 1}, {"pin": "p.In", "at": 15, "value": 1})"),
         {"patch.json:10:18: automation[0]: the ramp of p.In overlaps automation[1]"}},
        // Times as the patch wrote them, not converted to samples.
        {"time_outside_the_render", ProbePatch("", "", R"({"pin": "p.In", "at": "2s", "value": 1})"),
         {"patch.json:10:40: automation[0].at: time 2s lies outside the render, which lasts 100 samples"}},
        {"ramp_outside_the_render", ProbePatch("", "", R"({"pin": "p.In", "ramp": [10, 101], "to": 1})"),
         {"automation[0].ramp[1]", "outside the render"}},
        {"ramp_of_a_choice", ProbePatch("", "", R"({"pin": "p.Mode", "ramp": [10, 20], "to": 1})"),
         {"automation[0].ramp", "p.Mode is a choice; it changes with \"at\" only"}},
        // Beyond int64 the number must not wrap round to a time before the start.
        {"time_beyond_every_clock",
         ProbePatch("", "", R"({"pin": "p.In", "at": 18446744073709551615, "value": 1})"),
         {"automation[0].at", "outside the render"}},
        {"bad_time_text", ProbePatch("", "", R"({"pin": "p.In", "at": "soon", "value": 1})"),
         {"automation[0].at", "\"soon\""}},
        {"unknown_key", ProbePatch("", "", R"({"pin": "p.In", "when": 3, "value": 1})"),
         {"patch.json:10:34: automation[0]: unknown key \"when\""}},
        // Shown where the key is written, not at the object's start.
        {"unknown_top_level_key", "{\n  \"duration\": 10,\n    \"lenght\": 5\n}",
         {"patch.json:3:5: the top level: unknown key \"lenght\"; keys: \"comment\""}},
        {"library_that_fails_to_load",
         R"({"duration": 10, "modules": [{"name": "x", "path": "patch.json"}], "record": ["x.Out"]})",
         {"modules[0]", "patch.json"}},
        {"set_on_unknown_pin", ProbePatch("", "", ""), {"--set q.Nope=1", "no pin \"Nope\""}, {"--set", "q.Nope=1"}},
        {"set_with_bad_value", ProbePatch("", "", ""), {"--set q.In=loud", "\"loud\""}, {"--set", "q.In=loud"}},
        {"set_without_value", ProbePatch("", "", ""), {"modhost render: --set: needs a value"}, {"--set"}},
        // The option is to blame, not the patch's sample_rate; and no 300-digit range.
        {"rate_beyond_the_host", ProbePatch("", "", ""), {"modhost render: --rate: the sample rate must lie"},
         {"--rate", "1e9"}},
        {"rate_zero", ProbePatch("", "", ""), {"modhost render: --rate: ", "not 0 Hz"}, {"--rate", "0"}},
        {"rate_not_a_number", ProbePatch("", "", ""), {"modhost render: --rate: expected a sample rate (48000, \"48k\", \"44.1 kHz\"), not \"fast\""},
         {"--rate", "fast"}},
        {"block_not_whole", ProbePatch("", "", ""), {"modhost render: --block: expected a whole number"},
         {"--block", "1.5"}},
        {"no_length", ProbePatch("", "", ""), {"modhost render: --seconds: the render must last at least one sample"},
         {"--seconds", "0"}},
        {"negative_length", ProbePatch("", "", ""), {"modhost render: --seconds: ", "before the start"},
         {"--seconds", "-1"}},
        {"malformed_length", ProbePatch("", "", ""), {"modhost render: --seconds: expected a time", "\"2x\""},
         {"--seconds", "2x"}},
    };
}

// Runs the command once per row. The checks are all EXPECT, so a failing row is reported and the
// rest still run.
TEST(RenderBadInput, EachGivesItsMessageAndExitCode2) {
    for (const BadCase& c : Cases()) {
        // All rows share the checks below, so a failure can be told apart only by this name.
        SCOPED_TRACE(c.name);
        // A new folder for each row: an out.wav left by an earlier row would spoil the last check.
        TempDir dir;
        // The name is fixed, since many expected pieces begin with "patch.json:".
        const auto patch = dir.Write("patch.json", c.patch);
        // A usable output path is given in every row, so a missing one is never the reason for the
        // error.
        std::vector<std::string> args{patch.string(), "-o", (dir.Path() / "out.wav").string()};
        // The row's options go last, which lets set_without_value end the list with a bare "--set"
        // that has nothing after it to take as its value.
        args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
        const auto result = RunRender(dir, args);
        EXPECT_EQ(result.exit_code, 2) << result.err;
        // Exactly one newline: silence fails as well as a message spread over several lines, even
        // where it lists pins or choices.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(result.err.rfind("modhost render: ", 0), 0u) << result.err;
        for (const std::string& piece : c.message) EXPECT_NE(result.err.find(piece), std::string::npos) << result.err;
        // A refused render leaves no sound file behind, not even for a fault like the cycle, which
        // shows only when the patch opens.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.wav"));
    }
}

}  // namespace
