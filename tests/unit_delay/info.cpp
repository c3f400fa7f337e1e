// `modhost info` run as a person runs it: the unit delay's description, and bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the modhost binary's info command through the shell and checks its exit code, standard
// output and standard error. ModhostInfo sends both streams to temporary files, reads them back
// and returns all three results in this struct. The tests then split the text, with PinRows using
// Lines and Columns to turn the printed pin table into cells that can be compared.
struct CommandResult {
    int exit_code;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    // An empty or unopened file inserts nothing and only sets the stream's failbit, so the result
    // is an empty string.
    text << file.rdbuf();
    return text.str();
}

// Test programs run side by side (ctest -j, several build folders): each keeps its own files.
std::string TempPath(const std::string& name) { return testing::TempDir() + std::to_string(getpid()) + "_" + name; }

CommandResult ModhostInfo(const std::string& arguments) {
    const std::string out = TempPath("modhost_info.out");
    const std::string err = TempPath("modhost_info.err");
    const std::string command = std::string(MODHOST_BINARY) + " info " + arguments + " >" + out + " 2>" + err;
    const int status = std::system(command.c_str());
    // The files are read here, before they are removed below. A run that did not end by exiting
    // gives -1, which no real exit code can equal.
    CommandResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final newline adds no empty line, but blank lines in between are kept.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Columns are separated by two spaces or more; a single space belongs to the text.
std::vector<std::string> Columns(const std::string& line) {
    std::vector<std::string> columns;
    size_t start = line.find_first_not_of(' ');
    while (start != std::string::npos) {
        // For "  0  Signal In  in" the start is 2 and the end 3, giving "0"; the next start is 5,
        // and "Signal In" stays whole.
        size_t end = line.find("  ", start);
        columns.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? end : line.find_first_not_of(' ', end);
    }
    return columns;
}

// The rows of the pin table, each split into its columns.
std::vector<std::vector<std::string>> PinRows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    bool in_table = false;
    for (const std::string& line : Lines(out)) {
        if (line.rfind("  pin ", 0) == 0) {
            in_table = true;
            continue;
        }
        // A blank line does not end the table, so any text printed after it would count as a row
        // and fail the comparison.
        if (!in_table || line.empty()) continue;
        rows.push_back(Columns(line));
    }
    return rows;
}

TEST(ModhostInfo, ShowsTheUnitDelaysThreePins) {
    const CommandResult run = ModhostInfo(std::string(MODHOST_MODULE_DIR) + "/unit_delay.so");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("ZR_Unit_Delay"), std::string::npos);
    EXPECT_NE(run.out.find("Unit_Delay_Z-1_ZR2003"), std::string::npos);
    EXPECT_NE(run.out.find("Delays the Signal by 1 sample"), std::string::npos);
    // "OFF, ON" holds a single space and so remains one column.
    const std::vector<std::vector<std::string>> expected = {
        {"0", "Signal In", "Signal_In", "in", "float samples", "-", "-", "-"},
        {"1", "Out", "Out", "out", "float samples", "-", "-", "-"},
        {"2", "Active", "Active", "in", "enum", "OFF", "-", "OFF, ON"},
    };
    EXPECT_EQ(PinRows(run.out), expected);
}

TEST(ModhostInfo, BadInputGivesOneLineAndExitCodeTwo) {
    const std::string not_a_library = TempPath("not_a_library.so");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command runs.
    std::ofstream(not_a_library) << "plain text, not a shared library\n";
    for (const std::string& path : {std::string("/no/such/library.so"), not_a_library}) {
        SCOPED_TRACE(path);
        const CommandResult run = ModhostInfo(path);
        // These checks are non-fatal, so the loop finishes and the file is removed even after a
        // failure.
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(path), std::string::npos);
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    std::remove(not_a_library.c_str());
}

}  // namespace
