/*
 * Implements the qav command line. Run dispatches on the first argument. The run command parses
 * its options, moves into the start folder, and opens the project through the same startup
 * sequence as the desktop program. It then applies the options over the project's values, runs one
 * report and maps how it ended to an exit status. Output reaches the given streams through a
 * CliHost attached to the Context. RunThen lets a caller inspect the Context after the report,
 * before the project is shut down, and change the status.
 */
#include "cli/cli.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string_view>
#include <system_error>

#include "base/text.h"
#include "cli/cli_host.h"
#include "project/records.h"
#include "project/report_options.h"
#include "shell/context.h"
#include "shell/report_run.h"
#include "shell/startup.h"

namespace qav::cli {

namespace {

constexpr const char* kUsage =
    "Usage: qav [--help] [--version] <command> [options]\n"
    "\n"
    "QAV simulates an identity synchronization before it is switched on: it loads the\n"
    "account exports of a project's applications, matches them with the identity vault\n"
    "(App1) and writes logs, statistics and change files with their rollbacks.\n"
    "\n"
    "Options:\n"
    "  --help      show this text\n"
    "  --version   show the program version\n"
    "\n"
    "Commands:\n"
    "  run         open the project of a start folder and run one report\n"
    "              (qav run --help tells more)\n"
    "\n"
    "Exit status: 0 done, 1 the report was aborted or stopped, 2 usage error or a\n"
    "project that cannot be opened.\n";

// Printed to out for `qav run --help`, and to err after a usage error.
constexpr const char* kRunUsage =
    "Usage: qav run --apps LIST [--start-folder DIR] [--mode parallel|cascade]\n"
    "               [--self-analysis] [--multiple-matches] [--fuzzy]\n"
    "               [--no-bus-rule-strict-case] [--no-match-strict-case]\n"
    "               [--no-include-inactive] [--test-mode N] [--ldif-ver1]\n"
    "               [--date-cutoff YYYYMMDD] [--verbose] [--auto]\n"
    "\n"
    "Opens the project named by qav_setup_proj.xml in the start folder, exactly as the\n"
    "desktop program does when it starts there, and runs one report over the chosen\n"
    "applications. Every report file goes to the project's output/ folder once the\n"
    "run has completed; a run that is aborted or stopped leaves the last complete\n"
    "report there as it was and keeps its own files as <name>.partial.\n"
    "\n"
    "  --apps LIST              the applications to run, as a user would click them:\n"
    "                           numbers 1 to 5 joined by commas (1,2,3). App1 is the\n"
    "                           identity vault; a single application, or several without\n"
    "                           App1 and --self-analysis, runs a self analysis\n"
    "  --start-folder DIR       where qav_setup_proj.xml lies (default: the current folder)\n"
    "  --mode parallel|cascade  report mode (default parallel); cascade turns multiple\n"
    "                           matches off unless --multiple-matches is also given\n"
    "  --self-analysis          App Self Analysis on\n"
    "  --multiple-matches       Check Multiple Matches on (duplicates are found)\n"
    "  --fuzzy                  Fuzzy Matching on\n"
    "  --no-bus-rule-strict-case  data-flow values compared ignoring letter case\n"
    "  --no-match-strict-case   match values compared ignoring letter case\n"
    "  --no-include-inactive    leave out directory entries in the inactive context\n"
    "  --test-mode N            Test Mode on: each load stops after N accounts\n"
    "  --ldif-ver1              read LDIF exports in the older dialect\n"
    "  --date-cutoff YYYYMMDD   cut-off date of dormancy and exclusion (default 20171201)\n"
    "  --verbose                Verbose Display on: one progress line per account\n"
    "  --auto                   as the /AUTO switch: every project and application path\n"
    "                           is taken as AUTO (the start folder)\n"
    "\n"
    "Without an option every report option keeps its value at program start.\n"
    "\n"
    "Output: standard output receives every line of the progress list, in order, then\n"
    "the final status (for example \"Status: Complete!\"). Standard error receives every\n"
    "message as it stands, one per line; questions are printed with the answer No (the\n"
    "command never saves the project). On a terminal a progress bar is kept on standard\n"
    "error while loading and matching; Ctrl-C stops the run cleanly, as the Stop button\n"
    "does (a second Ctrl-C ends the program at once).\n"
    "\n"
    "Exit status: 0 the report completed, 1 it was aborted or stopped, 2 usage error\n"
    "(including a selection that makes no report, or one with an application whose\n"
    "configuration, schema or export file name is missing or unreadable: nothing is\n"
    "loaded and the message names the file) or a project that cannot be opened (also\n"
    "when another copy of QAV works on it or in its output folder).\n";

// Each flag only records that its option was given; ApplyOptions turns it into one change of a
// report setting.
struct RunOptions {
    std::vector<int> apps;
    std::string startFolder;
    bool cascade = false;
    bool selfAnalysis = false;
    bool multipleMatches = false;
    bool fuzzy = false;
    bool noBusRuleStrictCase = false;
    bool noMatchStrictCase = false;
    bool noIncludeInactive = false;
    bool testMode = false;
    std::int32_t testModeCount = 0;
    bool ldifVer1 = false;
    std::string dateCutOff;
    bool verbose = false;
    bool autoOverride = false;
    bool help = false;
};

// Only plain decimal digits pass, so a sign, a space or an empty value is refused before ParseInt
// sees it.
bool AllDigits(std::string_view v) {
    if (v.empty()) return false;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Each comma-separated item must be one digit from 1 to 5. "1,2,3" gives {1,2,3}, while "12",
// "1,,2", an empty list or a trailing comma fail. The same number may appear twice. The list is
// cleared first, so a repeated --apps replaces the earlier one.
bool ParseApps(std::string_view list, std::vector<int>& apps) {
    apps.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t cut = list.find(',', start);
        const std::string_view item =
            list.substr(start, cut == std::string_view::npos ? cut : cut - start);
        if (item.size() != 1 || item[0] < '1' || item[0] > '5') return false;
        apps.push_back(item[0] - '0');
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    return !apps.empty();
}

// Parses the options of `qav run`; on a usage error `problem` says what is wrong.
bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& o, std::string& problem) {
    bool appsGiven = false;
    // args[0] is the word run, so parsing starts after it; a later option of the same name
    // overrides an earlier one.
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Only long options are split at '=', so --mode=cascade gives the name --mode and the
        // value cascade; -h is never split.
        if (const std::size_t eq = name.find('=');
            name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        // The value is the text after '=', else the next argument, which is taken even if it looks
        // like an option.
        auto takeValue = [&](std::string& out) {
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                problem = "option '" + name + "' needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto noValue = [&]() {
            if (hasValue) problem = "option '" + name + "' takes no value";
            return !hasValue;
        };

        // Help ends parsing at once, so nothing after it is checked and --apps is not required.
        if (name == "--help" || name == "-h") {
            o.help = true;
            return true;
        }
        if (name == "--apps") {
            std::string list;
            if (!takeValue(list)) return false;
            if (!ParseApps(list, o.apps)) {
                problem =
                    "--apps wants application numbers 1 to 5 joined by commas, not '" + list + "'";
                return false;
            }
            appsGiven = true;
        } else if (name == "--start-folder") {
            if (!takeValue(o.startFolder)) return false;
            if (o.startFolder.empty()) {
                problem = "--start-folder needs a folder";
                return false;
            }
        } else if (name == "--mode") {
            std::string mode;
            if (!takeValue(mode)) return false;
            if (mode == "parallel") {
                o.cascade = false;
            } else if (mode == "cascade") {
                o.cascade = true;
            } else {
                problem = "--mode is parallel or cascade, not '" + mode + "'";
                return false;
            }
        } else if (name == "--test-mode") {
            std::string count;
            if (!takeValue(count)) return false;
            long long n = 0;
            // The upper bound keeps the cast to a 32-bit count in range.
            if (!AllDigits(count) || !ParseInt(count, n) || n < 1 || n > 2147483647) {
                problem = "--test-mode wants a number of accounts from 1, not '" + count + "'";
                return false;
            }
            o.testMode = true;
            o.testModeCount = static_cast<std::int32_t>(n);
        } else if (name == "--date-cutoff") {
            if (!takeValue(o.dateCutOff)) return false;
            if (!IsCalendarDate(o.dateCutOff)) {
                problem = "--date-cutoff wants a date written YYYYMMDD, not '" + o.dateCutOff + "'";
                return false;
            }
        } else {
            bool* flag = nullptr;
            if (name == "--self-analysis") flag = &o.selfAnalysis;
            if (name == "--multiple-matches") flag = &o.multipleMatches;
            if (name == "--fuzzy") flag = &o.fuzzy;
            if (name == "--no-bus-rule-strict-case") flag = &o.noBusRuleStrictCase;
            if (name == "--no-match-strict-case") flag = &o.noMatchStrictCase;
            if (name == "--no-include-inactive") flag = &o.noIncludeInactive;
            if (name == "--ldif-ver1") flag = &o.ldifVer1;
            if (name == "--verbose") flag = &o.verbose;
            if (name == "--auto") flag = &o.autoOverride;
            if (flag == nullptr) {
                // The message quotes the argument as typed, including any =value.
                problem = "unknown option '" + args[i] + "'";
                return false;
            }
            // Flags refuse an attached value such as --fuzzy=1.
            if (!noValue()) return false;
            *flag = true;
        }
    }
    if (!appsGiven) {
        problem = "--apps is required";
        return false;
    }
    return true;
}

// Works in the start folder as if the program had been started there, and goes back to
// where it was afterwards (the command also runs inside a test program).
class StartFolderGuard {
public:
    // Records the current folder before changing it, so the destructor can return there. m_entered
    // is set only when both steps succeed, so a failure leaves nothing to undo.
    bool enter(const std::string& folder, std::string& problem) {
        std::error_code ec;
        m_previous = std::filesystem::current_path(ec);
        if (ec) {
            problem = "cannot read the current folder: " + ec.message();
            return false;
        }
        std::filesystem::current_path(folder, ec);
        if (ec) {
            problem = "cannot use start folder '" + folder + "': " + ec.message();
            return false;
        }
        m_entered = true;
        return true;
    }
    ~StartFolderGuard() {
        if (!m_entered) return;
        std::error_code ec;
        // Errors go into ec and are dropped, so the destructor never throws.
        std::filesystem::current_path(m_previous, ec);
    }

private:
    std::filesystem::path m_previous;
    bool m_entered = false;
};

// Each option moves a setting only one way; any option not given leaves that setting as the
// project opened it.
void ApplyOptions(Context& ctx, const RunOptions& o) {
    ReportConfig& rc = ctx.report;
    // The mode first: choosing Cascade unticks multiple matches, which may be ticked again.
    rc.ChooseReportMode(o.cascade ? kModeCascade : kModeParallel);
    ReportOptions& opt = rc.options;
    if (o.selfAnalysis) opt.SelfAnalysis = 1;
    if (o.multipleMatches) opt.CheckMultipleMatches = 1;
    if (o.fuzzy) opt.FuzzyMatching = 1;
    if (o.noBusRuleStrictCase) opt.BusRuleStrictCase = 0;
    if (o.noMatchStrictCase) opt.MatchStrictCase = 0;
    if (o.noIncludeInactive) opt.IncludeInactive = 0;
    if (o.testMode) {
        opt.TestMode = 1;
        opt.TestModeRecordCount = o.testModeCount;
    }
    if (o.ldifVer1) rc.ldifVer1 = 1;
    if (!o.dateCutOff.empty()) rc.dateCutOff = o.dateCutOff;
    if (o.verbose) rc.verboseDisplay = 1;
    // AppSelection is indexed by the application number itself, as ParseApps returned it.
    for (int app : o.apps) ctx.selection.AppSelection[static_cast<std::size_t>(app)] = 1;
}

// The exit statuses `qav run --help` gives: a selection that makes no report is a usage
// error wherever it is found, before the loads (kNotStarted, also a selected application
// that cannot be loaded, or an output folder another copy holds) or after them (kNoReport).
int ExitStatusOf(const RunResult& r) {
    // A report that completed after a stop request still counts as stopped.
    switch (r.end) {
        case RunEnd::kCompleted:
            return r.stopRequested ? kExitStopped : kExitOk;
        case RunEnd::kStopped:
        case RunEnd::kAborted:
            return kExitStopped;
        case RunEnd::kNoReport:
        case RunEnd::kNotStarted:
        // kCleared also ends as a usage error.
        case RunEnd::kCleared:
            break;
    }
    return kExitUsage;
}

// The program's close: the log's last line, then the project's memory.
void Shutdown(Context& ctx) {
    FormClose(ctx, {});
    FormDestroy(ctx);
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const Environment& env, const AfterRun& afterRun) {
    RunOptions o;
    std::string problem;
    if (!ParseRunOptions(args, o, problem)) {
        err << "qav run: " << problem << "\n\n" << kRunUsage;
        return kExitUsage;
    }
    if (o.help) {
        out << kRunUsage;
        return kExitOk;
    }

    // The folder is entered before the host and context exist, so startup looks for
    // qav_setup_proj.xml there. Declared first, the guard is destroyed last, so the old folder
    // returns only after ctx and host are gone.
    StartFolderGuard folder;
    if (!o.startFolder.empty() && !folder.enter(o.startFolder, problem)) {
        err << "qav run: " << problem << "\n";
        return kExitUsage;
    }

    CliHost host(out, err, env);
    Context ctx(host);
    // The host is built before the context it serves and linked to it once the context exists.
    host.attach(&ctx);
    InterruptGuard interrupt(env.catchInterrupt);

    std::vector<std::string> switches;
    // The switch is passed as the desktop program would receive it.
    if (o.autoOverride) switches.emplace_back("/AUTO");
    const StartupResult startup = RunStartupSequence(ctx, switches);
    // A project that did not open still goes through finish and Shutdown, like a finished run.
    if (startup.open != OpenResult::kOpened) {
        host.finish();
        Shutdown(ctx);
        return kExitUsage;
    }

    ApplyOptions(ctx, o);
    const RunResult result = RunReport(ctx);
    host.finish();
    int status = ExitStatusOf(result);
    // afterRun sees the context after the report and before Shutdown frees the project; its return
    // value replaces the status.
    if (afterRun) status = afterRun(ctx, status);
    Shutdown(ctx);
    return status;
}

}  // namespace

// A progress bar is used only when standard error is a terminal. The width is taken from the
// terminal only when the query succeeds and reports more than ten columns; otherwise the
// Environment default stays.
Environment TerminalEnvironment() {
    Environment env;
    env.catchInterrupt = true;
    env.progressBar = ::isatty(STDERR_FILENO) == 1;
    winsize ws{};
    if (env.progressBar && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 10) {
        env.width = ws.ws_col;
    }
    return env;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return Run(args, out, err, Environment{});
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Environment& env) {
    // args holds the command and its options; an empty list is a usage error printed to err.
    if (args.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    const std::string& first = args.front();
    // Help and version are recognised only as the first argument.
    if (first == "--help" || first == "-h" || first == "help") {
        out << kUsage;
        return kExitOk;
    }
    if (first == "--version") {
        out << "qav " << QAV_VERSION << "\n";
        return kExitOk;
    }
    if (first == "run") return RunCommand(args, out, err, env, {});
    err << "qav: unknown command or option '" << first << "'\n\n" << kUsage;
    return kExitUsage;
}

int RunThen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const Environment& env, const AfterRun& afterRun) {
    // Only run takes afterRun; any other first argument, or none, goes through Run as usual.
    if (args.empty() || args.front() != "run") return Run(args, out, err, env);
    return RunCommand(args, out, err, env, afterRun);
}

}  // namespace qav::cli
