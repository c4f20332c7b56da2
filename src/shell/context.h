#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "base/file_io.h"
#include "base/host.h"
#include "base/system_log.h"
#include "engine/run_records.h"
#include "engine/run_state.h"
#include "loading/stores.h"
#include "output/log_rows.h"
#include "output/report_files.h"
#include "output/stats.h"
#include "output/stats_file.h"
#include "project/records.h"
#include "project/report_options.h"

namespace qav {

// The report state byte (ShellState::ReportRunState).
enum ReportRunStateCode : std::uint8_t {
    kReportNeverRun = 0,
    kReportRan = 1,
    kReportCleared = 10,
    kReportSelectionChanged = 11,  // the application selection changed since the last run
};

// Start-up and folder state owned by the shell.
struct ShellState {
    bool StartupDone = false;
    // Set by the AUTO switch: every AUTO/MAN path setting is then treated as AUTO.
    bool PathAutoOverride = false;
    std::string StartFolder;          // the working value
    std::string StartFolderOriginal;  // the untouched copy
    std::string ProjectWorkFolder;
    std::string ReportWorkFolder;
    // The report state byte (ReportRunStateCode).
    std::uint8_t ReportRunState = kReportNeverRun;
    // The statistics record holds a completed run's figures: set when a run completes,
    // cleared when a run starts, a report is cleared and a project is opened or created.
    bool ReportComplete = false;
    // A report run is executing. The Stop button clears EntReportRunStatus1 at once, while
    // the stopped run still finishes its current step; this keeps a second run out until then.
    bool RunActive = false;
    // Why application k's configuration file could not be read (the file named), so that a
    // run selecting k can say so instead of leaving k out; empty once the file was read or
    // written.
    PerApp<std::string> configProblem;
};

// Everything the program keeps while it runs, owned by one object that is passed by
// reference: two contexts are two independent programs.
class Context {
public:
    explicit Context(Host& h) : host(h) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Host& host;
    Project project;
    ShellState shell;
    SystemLog syslog;
    ReportConfig report;
    // The current run: its working record, its applications and what it counted.
    xRepVarR run;
    RunSelection selection;
    qavGlobStatsR stats;
    // The report files of the current run, their states and the wide-row slots.
    ReportOutput output;
    // Account stores, position maps and side stores of App1..App5 (filled by a run).
    Stores stores;
    // Set by the Stop button; every long loop reads it after each record.
    bool StopRequested = false;
    // The last project file problem that stopped a read (kFileConversionError).
    FileDiagnostic lastFileError;
    // Local time source (tests fix it).
    std::function<std::tm()> clock = LocalNow;

    std::tm now() const { return clock(); }
    void log(std::string_view text) { syslog.write(text); }

    // What the report writers are handed from here.
    ReportSink reportSink() { return {output, syslog}; }
    RowSources rowSources() const {
        return {project,           stores,
                selection.AppMask, run.qavReportMode == kModeCascade,
                run.IDVmatchIndex, run.AppmatchIndex};
    }
    StatsSources statsSources() {
        return {stats, report, project, run.qavEntitySelfAn != 0, now()};
    }
    // What a matching or self-analysis pass is handed from here.
    RunRecords runRecords() {
        return {project, report, stores, run,           stats,
                output,  syslog, host,   StopRequested, selection.AppMask};
    }
};

}  // namespace qav
