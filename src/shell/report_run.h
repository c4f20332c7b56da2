#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/matching_passes.h"

namespace qav {

class Context;

// Issue codes of a report run's own, besides those it passes on: the loader's (LoadCode:
// 1..5, 8, 22, 77), the rule set-up's (an application number or an application mask) and
// the output's (ReportResult: 103 report file not created, 104 report file not written, 123
// rectification file not created).
enum RunIssue : int {
    kIssueStoppedLoading = 120,
    kIssueStoppedBeforeDispatch = 121,
    kIssueStoppedProcessing = 122,  // a stop during matching or self analysis
};

// How a report run ended.
enum class RunEnd : std::uint8_t {
    kNotStarted,  // a run was in progress, the selection was refused, or the
                  // "Report already run" question was answered No
    kCleared,     // "Report already run" answered Yes: the old report was cleared, no run
    kCompleted,   // the run reached its end with nothing stopped
    kStopped,     // a stop during loading, just before or during processing (120 to 122)
    kAborted,     // an issue ended the run (RunResult::code)
    kNoReport,    // the loaded applications make no report: message shown, report cleared
};

struct RunResult {
    RunEnd end = RunEnd::kNotStarted;
    int code = 0;                // the issue code of kStopped and kAborted
    bool stopRequested = false;  // a stop was requested while the run went on
};

// What only the desktop program does during a run.
struct RunHooks {
    // The save behind "Project needs saving.. Save Project?" answered Yes: the plain save
    // check, the project save, and the Save button and menu item disabled.
    std::function<void()> saveProject;
};

// One complete report run over the applications the user selected
// (ctx.selection.AppSelection) with the report options in ctx.report (the Run menu item).
RunResult RunReport(Context& ctx, const RunHooks& hooks = {});

// While a run is in progress asks "Stop Current Report Run?"; Yes requests the stop (the
// Stop button). Returns true when a stop was requested.
bool AskToStopReport(Context& ctx);
// The stop itself (the Yes answer, or an interrupt of the command line): three progress
// lines, the run status cleared and StopRequested set.
void RequestReportStop(Context& ctx);

// `ReportIssue`: ends a run that cannot go on: the status and messages of the code, every
// report file closed, the stores released.
void ReportIssue(Context& ctx, int code);

// `qavReportClear`: the report of the last run cleared (labels, identifier, stores,
// progress list, inclusion flags).
void qavReportClear(Context& ctx);

// `Ent2PrintInfo` .. `Ent5PrintInfo`: the match and orphan labels of application `app` after
// its pass in `direction` completed.
void EntPrintInfo(Context& ctx, int app, PassDirection direction);

// The texts of the run (exposed for tests and the front ends).
std::string NoRecordsText(int app);
std::string LoadIssueText(int app);

}  // namespace qav
