// Running `modhost` and other commands from tests: exit code, stderr and stdout of one run.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace render_test {

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "render-test-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        std::ofstream(m_path / name) << text;
        return m_path / name;
    }

private:
    std::filesystem::path m_path;
};

// The temporary files of outputs (NAME.tmp-XXXXXX) left in a folder.
inline int TemporaryFiles(const TempDir& dir) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        count += entry.path().filename().string().find(".tmp-") != std::string::npos;
    return count;
}

// Whether a program is on PATH.
inline bool Installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// A word for the shell, in single quotes.
inline std::string ShellWord(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    return quoted;
}

// Runs `[env] WORDS...` through the shell, with stdout and stderr kept apart.
inline RunResult RunCommand(const TempDir& dir, const std::vector<std::string>& words, const std::string& env = "") {
    const std::filesystem::path out = dir.Path() / "stdout.txt";
    const std::filesystem::path err = dir.Path() / "stderr.txt";
    std::string command = env;
    // Appended piece by piece: GCC 12 warns falsely on "literal" + std::string&&.
    for (const std::string& word : words) {
        command += ' ';
        command += ShellWord(word);
    }
    command += " >";
    command += ShellWord(out.string());
    command += " 2>";
    command += ShellWord(err.string());
    const int status = std::system(command.c_str());
    RunResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadText(out);
    result.err = ReadText(err);
    return result;
}

// Runs `[env] modhost ARGS...`.
inline RunResult RunModhost(const TempDir& dir, std::vector<std::string> args, const std::string& env = "") {
    args.insert(args.begin(), MODHOST_BINARY);
    return RunCommand(dir, args, env);
}

inline RunResult RunRender(const TempDir& dir, std::vector<std::string> args, const std::string& env = "") {
    args.insert(args.begin(), "render");
    return RunModhost(dir, args, env);
}

// Starts `modhost render ARGS...` without waiting for it; its output goes to the folder's
// stdout.txt and stderr.txt. Returns the process id, or -1.
inline pid_t StartRender(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> words{MODHOST_BINARY, "render"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string out = (dir.Path() / "stdout.txt").string(), err = (dir.Path() / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

}  // namespace render_test
