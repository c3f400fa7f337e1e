// modhost validate: runs the host's checks on module libraries and shows a table of results,
// or JSON, with the command that replays each failure.
#include <sys/stat.h>

#include <cstdint>

#include <algorithm>
#include <iomanip>
#include <optional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "host/validate/validate.h"
#include "tools/commands.h"
#include "tools/option_checks.h"

namespace modhost::tool {

namespace {

// Loading a library in a child, before its pace is known.
constexpr double kLoadTimeout = 60.0;

// Starts as what the user typed and is completed by RunValidate: checks holds patterns until
// ChosenChecks turns them into names, and seed is drawn if none was given. The printing functions
// rely on the completed form.
struct ValidateOptions {
    std::vector<std::string> libraries;
    std::vector<std::string> checks;
    uint64_t seed = 0;
    // Kept apart from the value, since --seed 0 is a valid request and must not be replaced by a
    // random seed.
    bool seed_given = false;
    int level = validate::kDefaultLevel;
    bool json = false;
    double timeout = 0.0;  // seconds a check may take; 0: in proportion to its work
    size_t jobs = 0;       // checks run at once; 0: one per processor
};

// One library's rows in the order they are printed. RunValidate adds the rows with empty outcomes
// first and fills them by index once the checks have run, so rows must not be moved in between.
struct LibraryReport {
    std::string path;
    std::string module;
    std::vector<std::pair<std::string, validate::Outcome>> checks;
};

// Quotes a word for a POSIX shell only when it holds a character outside the plain set. A single
// quote cannot stand inside single quotes, so it closes them, adds an escaped quote and opens them
// again: it's.so becomes 'it'\''s.so'. An empty word becomes '' and so still counts as an
// argument.
std::string ShellWord(const std::string& word) {
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "_-./+=:,@%") == std::string::npos)
        return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Options at their default are left out. The level is kept although --check selects checks
// whatever their level, because RunChecks is given it too and the replay has to run at the same
// one. With seed 7 and level 3 the line begins "modhost validate --seed 7 --level 3 --check".
std::string ReplayCommand(const ValidateOptions& options, const std::string& check, const std::string& path) {
    std::ostringstream command;
    command << "modhost validate --seed " << options.seed;
    if (options.level != validate::kDefaultLevel) command << " --level " << options.level;
    command << " --check " << check;
    if (options.timeout > 0.0) command << " --timeout " << options.timeout;
    command << " " << ShellWord(path);
    return command.str();
}

void PrintTable(const ValidateOptions& options, const std::vector<LibraryReport>& reports) {
    for (const LibraryReport& report : reports) {
        std::cout << report.path << " (" << report.module << "), seed " << options.seed << "\n";
        for (const auto& [check, outcome] : report.checks) {
            std::cout << "  " << std::left << std::setw(21) << check
                      << (outcome.passed ? "pass" : outcome.skipped ? "skip" : "FAIL");
            if (outcome.passed) {
                std::cout << "\n";
                continue;
            }
            std::cout << "  " << outcome.detail << "\n";
            // A skip is the machine's: no scenario broke, and nothing to replay.
            if (outcome.skipped) continue;
            // The 29 columns line up with the detail text above: 2 of indent, 21 for the check's
            // name, 4 for the verdict and 2 spaces.
            if (!outcome.scenario.empty()) std::cout << std::setw(29) << "" << "in: " << outcome.scenario << "\n";
            std::cout << std::setw(29) << "" << "replay: " << ReplayCommand(options, check, report.path) << "\n";
        }
    }
}

void PrintJson(const ValidateOptions& options, const std::vector<LibraryReport>& reports, bool passed) {
    nlohmann::json libraries = nlohmann::json::array();
    for (const LibraryReport& report : reports) {
        nlohmann::json checks = nlohmann::json::array();
        for (const auto& [check, outcome] : report.checks) {
            // A skipped check shows passed as false here although it does not fail the run, so a
            // reader of the JSON must look at "skipped" as well.
            nlohmann::json entry = {{"check", check}, {"passed", outcome.passed}};
            if (outcome.skipped) {
                entry["skipped"] = true;
                entry["detail"] = outcome.detail;
            } else if (!outcome.passed) {
                entry["detail"] = outcome.detail;
                entry["scenario"] = outcome.scenario;
                entry["replay"] = ReplayCommand(options, check, report.path);
                entry["output"] = outcome.child_output;
            }
            // Independent of the verdict: costs that were measured are listed for passed and
            // failed checks alike.
            if (!outcome.costs.empty()) {
                nlohmann::json costs = nlohmann::json::array();
                for (const validate::Outcome::Cost& cost : outcome.costs)
                    costs.push_back({{"scenario", cost.scenario}, {"ns_per_sample", cost.nanoseconds_per_sample}});
                entry["costs"] = costs;
            }
            checks.push_back(entry);
        }
        libraries.push_back({{"path", report.path}, {"module", report.module}, {"checks", checks}});
    }
    const nlohmann::json document = {
        {"seed", options.seed}, {"level", options.level}, {"passed", passed}, {"libraries", libraries}};
    // The details and child output may hold bytes that are not valid UTF-8, on which dump throws
    // by default. The replace handler writes a replacement character, so one odd byte does not
    // lose the whole report.
    std::cout << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

// The checks to run: those the patterns of --check name, whatever their level, or else every
// check of the level; each once, in the order they run.
std::optional<std::vector<std::string>> ChosenChecks(const ValidateOptions& options) {
    std::vector<std::string> chosen;
    // Walking the known checks and not the patterns is what keeps the run order and lists a check
    // once even when two patterns match it.
    for (const validate::CheckInfo& info : validate::Checks()) {
        bool wanted = options.checks.empty() && info.level <= options.level;
        for (const std::string& pattern : options.checks) {
            const std::vector<std::string> matching = validate::MatchingChecks(pattern);
            wanted = wanted || std::find(matching.begin(), matching.end(), info.name) != matching.end();
        }
        if (wanted) chosen.push_back(info.name);
    }
    // A second pass, by pattern, because the first cannot tell which pattern matched nothing. One
    // mistyped pattern refuses the whole run, so that a check the user asked for is not silently
    // left out.
    for (const std::string& pattern : options.checks) {
        if (!validate::MatchingChecks(pattern).empty()) continue;
        const bool plain_name = pattern.find_first_of("*?[") == std::string::npos;
        std::cerr << "modhost validate: --check: " << (plain_name ? "no check named" : "no check matches") << " \""
                  << pattern << "\" (see --list)\n";
        // No value means bad input, which RunValidate turns into an exit code; it is distinct from
        // an empty list.
        return std::nullopt;
    }
    return chosen;
}

// Needs no library and loads none: it prints what validate::Checks() describes, as a table or as
// JSON.
void PrintList(bool json) {
    if (!json) {
        for (const validate::CheckInfo& info : validate::Checks())
            std::cout << std::left << std::setw(20) << info.name << info.level << "  " << info.summary << "\n";
        return;
    }
    nlohmann::json checks = nlohmann::json::array();
    for (const validate::CheckInfo& info : validate::Checks())
        checks.push_back({{"name", info.name}, {"level", info.level}, {"looks_for", info.summary}});
    const nlohmann::json document = {{"default_level", validate::kDefaultLevel},
                                     {"highest_level", validate::kHighestLevel},
                                     {"checks", checks}};
    std::cout << document.dump(2) << "\n";
}

// A level by number or by name.
std::optional<int> ParseLevel(const std::string& text) {
    // One name for each level from kLowestLevel to kHighestLevel, in that order. The loop indexes
    // by distance from the lowest, so raising the highest level without adding a name would read
    // past the array.
    static const char* const kNames[] = {"standard", "thorough", "strict"};
    for (int level = validate::kLowestLevel; level <= validate::kHighestLevel; ++level)
        if (text == std::to_string(level) || text == kNames[level - validate::kLowestLevel]) return level;
    return std::nullopt;
}

// Probes every library first and queues its checks, then runs the whole queue, then puts the
// outcomes back in their rows. A path that is no regular file, or a library that fails its probe
// without dying, ends the run before any queued check has started.
int RunValidate(ValidateOptions& options) {
    const std::optional<std::vector<std::string>> chosen = ChosenChecks(options);
    if (!chosen) return kExitBadInput;
    options.checks = *chosen;
    // Drawn once, before any check, because the same seed drives the run, is printed and goes into
    // each replay command.
    if (!options.seed_given) options.seed = std::random_device{}();

    std::vector<LibraryReport> reports;
    std::vector<validate::CheckJob> jobs;
    // Grows in step with jobs, so slots[k] belongs to jobs[k]. It holds indices and not pointers,
    // since both vectors may reallocate and the report is moved. If the first library dies in its
    // probe and the second gets two checks, the slots are {1, 0} and {1, 1}.
    std::vector<std::pair<size_t, size_t>> slots;  // by job: its report and its row there
    for (const std::string& path : options.libraries) {
        struct stat info {};
        // stat follows symbolic links, so a link to a regular file is accepted while a directory
        // is refused.
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            std::cerr << "modhost validate: " << path << ": no such file\n";
            return kExitBadInput;
        }
        const validate::Outcome probe =
            validate::ProbeLibrary(path, options.timeout > 0.0 ? options.timeout : kLoadTimeout);
        LibraryReport report{path, probe.note, {}};
        // Tested before passed, so a crash is reported as a failed row and the other libraries are
        // still checked. The row appears even if --check did not ask for it, and this library gets
        // no jobs.
        if (probe.died) {
            // Loading itself runs the library's code: a crash there is its first failure.
            report.checks.emplace_back("entry-points", probe);
        } else if (!probe.passed) {
            std::cerr << "modhost validate: " << probe.detail << "\n";  // names the path
            return kExitBadInput;
        } else {
            validate::TimeLimit limit;
            limit.fixed_seconds = options.timeout;
            // A given --timeout replaces the calibration, which therefore runs only without one,
            // once per library; all of the library's jobs share the result.
            if (options.timeout <= 0.0) limit = validate::CalibratedLimit(path);
            for (const std::string& check : options.checks) {
                slots.emplace_back(reports.size(), report.checks.size());
                report.checks.emplace_back(check, validate::Outcome{});
                jobs.push_back({path, check, limit});
            }
        }
        // Must follow the loop above, which takes reports.size() as the index this report is about
        // to get.
        reports.push_back(std::move(report));
    }

    // Every check of every library in one pool of child processes; the table keeps its order.
    const size_t parallel = options.jobs > 0 ? options.jobs : validate::AvailableProcessors();
    const std::vector<validate::Outcome> outcomes = validate::RunChecks(jobs, options.seed, options.level, parallel);
    // Outcomes come back by job index, whatever order the child processes finish in. A row for a
    // library that died has no slot and keeps its probe outcome.
    for (size_t k = 0; k < jobs.size(); ++k) reports[slots[k].first].checks[slots[k].second].second = outcomes[k];
    // Passed: no check failed; a skipped one is no failure.
    bool passed = true;
    for (const LibraryReport& report : reports)
        for (const auto& check : report.checks) passed = passed && (check.second.passed || check.second.skipped);
    if (options.json)
        PrintJson(options, reports, passed);
    else
        PrintTable(options, reports);
    return passed ? 0 : kExitFailure;
}

}  // namespace

void AddValidateCommand(CLI::App& app, int& exit_code) {
    CLI::App* command = app.add_subcommand(
        "validate", "Check module libraries the way a careful host would before loading them");
    // Shared with the callback, because the parser fills these fields after this function has
    // returned; the list flag is shared for the same reason.
    auto options = std::make_shared<ValidateOptions>();
    auto list = std::make_shared<bool>(false);
    command->add_option("LIBRARY", options->libraries, "Module libraries (.so) to check")->type_name("PATH");
    // The each hook runs when a value is read, which marks the seed as given even when it equals
    // the default 0.
    command->add_option("--seed", options->seed, "Seed of the random choices (default: a new one, printed)")
        ->type_name("N")
        ->each([options](const std::string&) { options->seed_given = true; });
    // One value per --check: an option bound to a vector would otherwise also take the words after
    // it, and "--check NAME a.so" would lose its library.
    command->add_option("--check", options->checks,
                        "Run only the checks this names, at any level: a name or a pattern such as 'status-*' "
                        "(repeatable; see --list)")
        ->type_name("PATTERN")
        ->allow_extra_args(false);
    // The check admits only texts that ParseLevel is meant to know, so value_or is merely a
    // fallback that leaves the level unchanged.
    command->add_option_function<std::string>(
               "--level",
               [options](const std::string& text) { options->level = ParseLevel(text).value_or(options->level); },
               "How hard to look: 1 (standard, the default), 2 (thorough: longer runs, more seeds) or 3 (strict: "
               "longest, and the checks of level 3)")
        ->type_name("LEVEL")
        ->check(OneOfCheck({"1", "2", "3", "standard", "thorough", "strict"}));
    // Zero is refused here, which leaves it free to mean that no limit was given; --jobs uses zero
    // the same way.
    command->add_option("--timeout", options->timeout,
                        "Seconds a check may take before it counts as hanging (default: time in proportion to "
                        "each step of its work, at the pace a calibration run measured)")
        ->type_name("SECONDS")
        ->check(NumberCheck("a number of seconds above 0", NumberKind::kPositive));
    command->add_option("-j,--jobs", options->jobs, "Checks run at once, each in a process of its own (default: "
                                                    "one per processor)")
        ->type_name("N")
        ->check(NumberCheck("a number of checks above 0", NumberKind::kPositive));
    command->add_flag("--json", options->json, "Print the results as JSON");
    command->add_flag("--list", *list, "List the checks, the level each runs at and what each looks for (with "
                                       "--json, as JSON)");
    command->callback([options, list, &exit_code] {
        if (*list) {
            PrintList(options->json);
            return;
        }
        // Tested here and not by marking LIBRARY as required, since --list has to work without
        // one.
        if (options->libraries.empty()) {
            std::cerr << "modhost validate: LIBRARY: give at least one module library\n";
            exit_code = kExitBadInput;
            return;
        }
        exit_code = RunValidate(*options);
    });
}

}  // namespace modhost::tool
