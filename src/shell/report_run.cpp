#include "shell/report_run.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "base/text.h"
#include "engine/matching_passes.h"
#include "engine/self_analysis.h"
#include "loading/account_store.h"
#include "loading/load_driver.h"
#include "output/log_rows.h"
#include "output/progress_style.h"
#include "output/report_files.h"
#include "output/stats_file.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/load_steps.h"
#include "shell/project_files.h"

namespace qav {

namespace {

std::string Num(long long v) {
    return std::to_string(v);
}

// Keeps a second run out while one is executing, also once a stop has cleared the status.
class ActiveRun {
public:
    explicit ActiveRun(Context& ctx) : m_ctx(ctx) { m_ctx.shell.RunActive = true; }
    ~ActiveRun() {
        m_ctx.shell.RunActive = false;
        // Report files written outside a run are written in place again.
        m_ctx.output.staged = false;
        m_ctx.output.stagedFiles.clear();
    }
    ActiveRun(const ActiveRun&) = delete;
    ActiveRun& operator=(const ActiveRun&) = delete;

private:
    Context& m_ctx;
};

// The run records of the last run, so the next one starts from nothing.
void ClearRunRecords(Context& ctx) {
    ctx.run = xRepVarR{};
    ctx.stats = qavGlobStatsR{};
    RunSelection& sel = ctx.selection;
    sel.LoadSelection = {};
    sel.Loaded = {};
    sel.AppMask = 0;
    sel.CascadeList.clear();
}

// `EntSysSel4rept` and `AppMask` from a set of per-application flags.
void ComputeAppMask(Context& ctx, const std::array<std::uint8_t, 6>& flags) {
    int mask = 0;
    for (int n = 1; n <= kAppCount; ++n) {
        const int bit = flags[Ix(n)] == 1 ? (1 << n) : 0;
        ctx.stats.EntSysSel4rept[Ix(n)] = bit;
        mask += bit;
    }
    ctx.stats.EntSysSel4rept[0] = mask;
    ctx.selection.AppMask = mask;
    ctx.selection.CascadeList = SelectionListText(mask);
    ctx.report.inclusion.qavEntityComboSelect = mask;
}

// The selection check: weights App1 = 100, App2 = 1, App3 = 8, App4 = 16, App5 = 32. A
// single application switches self analysis on; several without App1 are refused unless
// self analysis is on.
bool SelectionAccepted(Context& ctx) {
    static constexpr std::array<int, 6> kWeight = {0, 100, 1, 8, 16, 32};
    int sum = 0;
    for (int n = 1; n <= kAppCount; ++n) {
        if (ctx.selection.AppSelection[Ix(n)] == 1) sum += kWeight[Ix(n)];
    }
    if (sum == 0) {
        ctx.host.showMessage("Please click on at least one App for self analysis");
        return false;
    }
    if (ctx.report.options.SelfAnalysis == 0) {
        if (sum == 100 || sum == 1 || sum == 8 || sum == 16 || sum == 32) {
            ctx.report.options.SelfAnalysis = 1;
            ctx.run.qavEntitySelfAn = 1;
        } else if (sum < 100) {
            ctx.host.showMessage(
                "Please click on the Primary App 1 (ID Vault) and one or more other App - click "
                "on a single App for Self Analysis..");
            return false;
        }
    }
    return true;
}

// Every selected application must be loadable: one left out would give a report that looks
// complete without it. Each that is not is named with the file at fault.
bool SelectedAppsCanRun(Context& ctx) {
    bool canRun = true;
    for (int n = 1; n <= kAppCount; ++n) {
        if (ctx.selection.AppSelection[Ix(n)] != 1) continue;
        const std::string problem = AppRunProblem(ctx, n);
        if (problem.empty()) continue;
        ctx.log("Issue:qavReportRun:" + problem);
        ctx.host.showError(problem);
        canRun = false;
    }
    return canRun;
}

// The output folder this run writes to, held against other copies: it is the one held since
// the project was opened unless the project's folder changed since.
bool OutputFolderHeld(Context& ctx) {
    if (ctx.syslog.holdFolder(ProjectOutputFolder(ctx))) return true;
    ctx.host.showError(ctx.syslog.folderHeldElsewhere() ? OutputFolderHeldText(ctx.syslog)
                                                        : ctx.syslog.failure());
    return false;
}

void SwitchSelfAnalysisOn(Context& ctx) {
    ctx.report.options.SelfAnalysis = 1;
    ctx.run.qavEntitySelfAn = 1;
}

// The self variant: every application of the mask in ascending order, App1 first.
int RunSelfVariant(Context& ctx) {
    const RunRecords records = ctx.runRecords();
    for (int n : SelectionApps(ctx.selection.AppMask)) qavRepSelfEntX(records, AppBit(n));
    ctx.run.Count = 1;
    return ReportWriteStatus(ctx.output);
}

// The parallel variant for each application of the mask: both passes of one application
// complete before the next one starts; what the first gathers is handed to the second.
int RunParallelVariant(Context& ctx) {
    using enum PassDirection;
    const RunRecords records = ctx.runRecords();
    for (int app : SelectionApps(ctx.selection.AppMask)) {
        if (app == 1) continue;
        PassBackCandidates gathered;
        int r = qavRepParallelEnt1EntX(records, app, kApp1ToApp, gathered);
        if (r != kPassCompleted) return r;
        EntPrintInfo(ctx, app, kApp1ToApp);
        ctx.run.Count = 1;
        r = qavRepParallelEnt1EntX(records, app, kAppToApp1, gathered);
        if (r != kPassCompleted) return r;
        EntPrintInfo(ctx, app, kAppToApp1);
    }
    return 0;
}

int RunCascadeVariant(Context& ctx) {
    const int r = qavRepCascadeEnt1EntX(ctx.runRecords(), ctx.selection.AppMask);
    if (r != kPassCompleted) return r;
    for (int app : SelectionApps(ctx.selection.AppMask)) {
        if (app != 1) EntPrintInfo(ctx, app, PassDirection::kApp1ToApp);
    }
    ctx.run.Count = 1;
    return 0;
}

bool IsSingleApp(int mask) {
    for (int app = 1; app <= kAppCount; ++app) {
        if (mask == AppBit(app)) return true;
    }
    return false;
}

// What Dispatch returns when the loaded applications make no report.
constexpr int kNoReportForSet = -1;

// Runs the variant the loaded applications and the options call for: self analysis, then
// parallel or cascade matching. Returns 0 when a report was produced, kNoReportForSet when
// the loaded set makes no report, otherwise the issue code.
int Dispatch(Context& ctx) {
    const int mask = ctx.selection.AppMask;
    const bool withApp1 = (mask & kApp1Bit) != 0;
    if (mask == 0) {
        ctx.host.showMessage(
            "Please click on the Primary App1 (ID Vault) and one or more other system to select "
            "for a report");
        return kNoReportForSet;
    }
    if (IsSingleApp(mask)) {
        if (ctx.report.options.SelfAnalysis == 0) SwitchSelfAnalysisOn(ctx);
        return RunSelfVariant(ctx);
    }
    if (!withApp1) {
        if (ctx.report.options.SelfAnalysis != 0) return RunSelfVariant(ctx);
        ctx.host.showMessage(
            "Please click on the Primary App1 (ID Vault) and one or more other system to select "
            "for a report - click Entity Self Analysis if performing ");
        return kNoReportForSet;
    }
    if (ctx.report.options.SelfAnalysis != 0) {
        const int r = RunSelfVariant(ctx);
        if (r != 0) return r;
    }
    return ctx.run.qavReportMode == kModeCascade ? RunCascadeVariant(ctx) : RunParallelVariant(ctx);
}

void ReleaseRunStores(Context& ctx) {
    ReleaseAllStores(ctx.project, ctx.stores);
}

// A run that did not complete says where its files are: the last complete report was
// left as it was.
void LogUnfinishedFiles(Context& ctx) {
    if (ctx.output.stagedFiles.empty()) return;
    ctx.log("Unfinished report - its files are kept with the suffix " +
            std::string(kPartialSuffix) + ", the last complete report is unchanged");
}

RunResult Issue(Context& ctx, int code) {
    ReportIssue(ctx, code);
    LogUnfinishedFiles(ctx);
    RunResult r;
    r.end = code == kIssueStoppedLoading || code == kIssueStoppedBeforeDispatch ||
                    code == kIssueStoppedProcessing
                ? RunEnd::kStopped
                : RunEnd::kAborted;
    r.code = code;
    r.stopRequested = ctx.StopRequested;
    return r;
}

// The end of a run whose passes returned: files written out and closed, totals and
// statistics file, stores released. A stop during the passes leaves partial counts, so
// the run ends as stopped (122): the user and the system log are not told the report is
// complete, and the statistics file says its counts are partial.
RunResult Finish(Context& ctx, long long progressMax) {
    qavGlobStatsR& st = ctx.stats;
    const bool stopped = ctx.StopRequested;
    st.qavRepCtrlReportDateStop = DateTimeStamp(DateTimeFormat::IsoDateTime, ctx.now());
    ctx.host.addProgressLine((stopped ? "..Stopped! " : "..Complete! ") +
                             st.qavRepCtrlReportDateStop.str());
    ctx.host.selectLastProgressLine();
    if (FlushLogFiles(ctx.reportSink()) != 0) return Issue(ctx, kReportWriteFailed);
    st.EntReportRunStatus1 = kRunIdle;
    const std::string code = Num(kIssueStoppedProcessing);
    if (stopped) {
        ctx.host.setStatus("Status: Report stopped! " + code);
        ctx.host.showMessage("Report stopped: " + code);
        ctx.log("Report stopped");
        ctx.selection.ProgressDrawMode = kDrawIdle;
    }
    if (CloseReportFiles(ctx.reportSink()) != 0) return Issue(ctx, kReportWriteFailed);
    qavReportCalculate(ctx.stats, ctx.report.inclusion, ctx.run.qavReportMode == kModeCascade);
    StatsSources sources = ctx.statsSources();
    sources.stopped = stopped;
    const int stats = qavWriteStatsFile(ctx.reportSink(), sources, RunOutputFolder(ctx));
    if (stats == kReportWriteFailed) return Issue(ctx, kReportWriteFailed);
    if (stats != 0) {
        // A report without its statistics file is not whole, and a statistics file left by
        // an earlier run under that name would pass for this run's: the run fails, naming
        // the file.
        const ReportFile& file = ctx.output.files[kSlotStats];
        std::string text = "Cannot create statistics file " +
                           (file.path().empty()
                                ? RunOutputFolder(ctx) +
                                      ReportFileName(ctx.project, ctx.report, ReportFileKind::Stats)
                                : file.path());
        const std::string why = file.errorText();
        if (!why.empty()) text += ": " + why;
        ctx.host.showError(text);
        return Issue(ctx, kReportFileNotCreated);
    }
    // Only a complete run replaces the last complete run's files; a stopped one keeps its
    // own, statistics included, under their partial names.
    if (stopped) {
        LogUnfinishedFiles(ctx);
    } else {
        if (PutRunFilesInPlace(ctx.reportSink(), [&ctx] { ctx.host.pump(); }) != kReportOk) {
            return Issue(ctx, kReportWriteFailed);
        }
        // Said only now: until its statistics and files are in place the report is not
        // complete, and a failure above must not follow a "complete" in the log.
        ctx.shell.ReportComplete = true;
        ctx.host.setStatus("Status: Complete!");
        ctx.host.setProgress(progressMax);
        ctx.log("Report complete");
    }
    if (ctx.project.state.ProjectUIState == kUiReady) ReleaseRunStores(ctx);
    ctx.host.pump();
    RunResult r;
    r.end = stopped ? RunEnd::kStopped : RunEnd::kCompleted;
    r.code = stopped ? kIssueStoppedProcessing : 0;
    r.stopRequested = ctx.StopRequested;
    return r;
}

// Every loadable application, App1 first: side files, then accounts; the mask of those
// loaded.
int LoadApplications(Context& ctx) {
    const EntityR& ent = ctx.project.ent;
    for (int n = 1; n <= kAppCount; ++n) {
        if (ctx.StopRequested) break;
        if (ctx.selection.LoadSelection[Ix(n)] != 1) continue;
        const std::string type = ent.systemtype[Ix(n)].str();
        const std::string name = ent.systemname[Ix(n)].str();
        ctx.host.advanceProgress(1);
        ctx.host.addProgressLine("-> Loading " + type + " - App name:" + name);
        ctx.host.addProgressLine("----");
        // An unreadable special-account file ends the run as an issue of this application.
        if (!LoadSideFiles(ctx, n)) return n;
        const int result = qavLoadEntXSystemtoMem(ctx, n);
        ctx.host.addProgressLine("====");
        // A load cut short by a stop request (the Stop button before its first record, or a
        // skip count past the end of its file) ends the run as stopped, not as a load issue.
        if (result != kLoadDone && ctx.StopRequested) break;
        if (result == kLoadNoRecords) {
            ctx.host.showMessage(NoRecordsText(n));
            return result;
        }
        if (result != kLoadDone) {
            ctx.host.showMessage(LoadIssueText(n));
            return result;
        }
        ctx.selection.Loaded[Ix(n)] = 1;
        ctx.host.showLabel("Ent" + Num(n) + "TotLabel1",
                           name + " accnts: " + Num(ctx.stats.EntXTotal[Ix(n)]));
        ctx.host.showLoadedMarker(n);
        ctx.host.pump();
    }
    for (int n = 1; n <= kAppCount; ++n) {
        if (ctx.selection.Loaded[Ix(n)] != 1) continue;
        ctx.host.addProgressLine(ent.systemtype[Ix(n)].str() + " - " + ent.systemname[Ix(n)].str() +
                                 " loaded into memory");
    }
    ComputeAppMask(ctx, ctx.selection.Loaded);
    ctx.host.addProgressLine("====");
    return 0;
}

RunResult Run(Context& ctx, const RunHooks& hooks) {
    qavGlobStatsR& st = ctx.stats;
    RunSelection& sel = ctx.selection;
    Project& p = ctx.project;
    ReportConfig& rc = ctx.report;

    // The selection checked, an unsaved project offered for saving, an earlier report
    // cleared on request (which ends this request).
    ctx.StopRequested = false;
    if (!SelectionAccepted(ctx) || !SelectedAppsCanRun(ctx)) return {};
    if (p.state.ProjectModified != 0) {
        if (ctx.host.askYesNo("Project needs saving.. Save Project?")) {
            if (hooks.saveProject) hooks.saveProject();
        } else {
            p.state.ProjectModified = 0;
        }
    }
    if (sel.ReportRun != 0) {
        if (!ctx.host.askYesNo("Report already run. Clear current report?")) return {};
        ClearRunRecords(ctx);
        qavReportClear(ctx);
        st.EntReportRunStatus1 = kRunIdle;
        RunResult r;
        r.end = RunEnd::kCleared;
        return r;
    }

    // A fresh run: records and report files reset, start time, mode, report identifier and
    // folder.
    if (!OutputFolderHeld(ctx)) return {};
    ClearRunRecords(ctx);
    ResetReportFiles(ctx.output);
    ctx.shell.ReportComplete = false;
    sel.ReportRun = 1;
    st.qavRepCtrlReportDateStart = DateTimeStamp(DateTimeFormat::IsoDateTime, ctx.now());
    ctx.host.setProgress(0);
    st.EntReportRunStatus1 = kRunInProgress;
    ctx.shell.ReportRunState = kReportRan;
    ctx.run.qavReportMode = rc.reportMode == kModeCascade ? kModeCascade : kModeParallel;
    rc.inclusion.CustName = p.rec.CustName.view();
    MakeReportUID(ctx.report, ReportUidMode::Renew, ctx.now());
    ctx.run.xRepBasePath = ResolveFolder(ctx, FolderCode::ReportProject, 0);
    ctx.host.clearProgressLines();
    // Every report, change, control and statistics file of the run is written under its
    // partial name until the run completes. The loads' logs, export copies and dumps are
    // not: they tell about the latest load, which is what the user of a failed one reads.
    ctx.output.staged = true;
    RemovePartialRunFiles(ctx.project, ctx.report, RunOutputFolder(ctx));

    // Change files first; they must exist before anything is loaded.
    for (int n = 1; n <= kAppCount; ++n) {
        if (sel.AppSelection[Ix(n)] != 1) continue;
        if (CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), n) != 0)
            return Issue(ctx, kRectFileNotCreated);
        if (p.rec.AppEnabled[Ix(n)] != 1) continue;
        const bool loadable =
            !IsNullValue(p.ent.EntityFileName[Ix(n)].view()) && p.rec.SchemaLoaded[Ix(n)] == 1;
        sel.LoadSelection[Ix(n)] = loadable ? 1 : 0;
        if (n >= 2) p.rec.AccountStoreLoaded[Ix(n)] = loadable ? kStoreEmpty : kStoreNoInput;
    }

    // The run record's options and the log file names.
    ctx.host.setStatus("Status: Init");
    ctx.host.pump();
    rc.memLoad = 1;
    ctx.run.MemLoadBol = 1;
    ctx.run.ProcessVaultInactive = rc.options.IncludeInactive;
    ctx.run.qavEntitySelfAn = rc.options.SelfAnalysis;
    ctx.run.LDIFoffs = rc.ldifVer1 != 0 ? 1 : 0;
    ctx.run.LDIFold = 0;
    ctx.run.Count = 0;
    ctx.run.Count2 = 0;
    sel.ProgressDrawMode = rc.verboseDisplay != 0 ? kDrawVerboseRun : kDrawPlainRun;
    AssignLogFiles(ctx.report, ctx.project);
    ctx.host.addProgressLine("..Report Start: " + st.qavRepCtrlReportDateStart.str());
    ComputeAppMask(ctx, sel.LoadSelection);

    // Loading.
    const int loaded = LoadApplications(ctx);
    if (loaded != 0) return Issue(ctx, loaded);
    const bool cascade = ctx.run.qavReportMode == kModeCascade;
    ctx.host.addProgressLine(std::string(" Processing... ") + (cascade ? "cascade" : "parallel") +
                             " mode");
    ctx.host.addProgressLine("====");
    ctx.host.selectLastProgressLine();
    ctx.host.pump();

    // A stop during loading ends here; otherwise the report files are created with their
    // headers and the progress bar sized.
    if (ctx.StopRequested) {
        ctx.log("Report stopped");
        return Issue(ctx, kIssueStoppedLoading);
    }
    if (CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)) != 0)
        return Issue(ctx, kReportFileNotCreated);
    ctx.log("Report start - mode: " + Num(sel.AppMask));
    long long inScope = 0;
    for (int n = 1; n <= kAppCount; ++n) inScope += st.EntXInscope[Ix(n)];
    const long long progressMax = cascade ? inScope : 2 * inScope;
    ctx.host.setProgressMax(progressMax);
    using enum ReportHeader;
    const std::vector<ReportHeader> headers =
        cascade ? std::vector{MatchOrphans, BusRules, GenLog, Rect, BusRulesWide}
                : std::vector{MatchOrphans, BusRules, GenLog, Rect};
    const std::string outputFolder = RunOutputFolder(ctx);
    for (ReportHeader file : headers) {
        if (xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report, outputFolder, file,
                                 cascade ? sel.AppMask : 0) != 0) {
            return Issue(ctx, kReportWriteFailed);
        }
    }
    ctx.host.setStatus("Status: Processing...");
    ctx.run.Count = 1;
    if (ctx.StopRequested) return Issue(ctx, kIssueStoppedBeforeDispatch);

    // Processing.
    const int dispatched = Dispatch(ctx);
    if (dispatched == kNoReportForSet) {
        CloseReportFiles(ctx.reportSink());
        LogUnfinishedFiles(ctx);
        qavReportClear(ctx);
        RunResult r;
        r.end = RunEnd::kNoReport;
        r.stopRequested = ctx.StopRequested;
        return r;
    }
    if (dispatched != 0) return Issue(ctx, dispatched);
    return Finish(ctx, progressMax);
}

}  // namespace

std::string NoRecordsText(int app) {
    return "No records loaded for App " + Num(app) + "..check config.. Report will exit...";
}

std::string LoadIssueText(int app) {
    return "Issue loading App " + Num(app) + " file..check config.. Report will exit...";
}

RunResult RunReport(Context& ctx, const RunHooks& hooks) {
    if (ctx.stats.EntReportRunStatus1 == kRunInProgress || ctx.shell.RunActive) return {};
    ActiveRun active(ctx);
    return Run(ctx, hooks);
}

bool AskToStopReport(Context& ctx) {
    if (ctx.stats.EntReportRunStatus1 != kRunInProgress) return false;
    if (!ctx.host.askYesNo("Stop Current Report Run?")) return false;
    RequestReportStop(ctx);
    return true;
}

void RequestReportStop(Context& ctx) {
    ctx.host.addProgressLine("");
    ctx.host.addProgressLine("Stopping Report...");
    ctx.host.addProgressLine("");
    ctx.stats.EntReportRunStatus1 = kRunIdle;
    ctx.StopRequested = true;
}

void ReportIssue(Context& ctx, int code) {
    const std::string c = Num(code);
    if (code == kRectFileNotCreated) {
        ctx.host.showMessage("Report issue - cannot open rectification file: " + c);
    }
    if (code == kReportWriteFailed && !ReportWriteError(ctx.output).empty()) {
        ctx.host.showError(ReportWriteError(ctx.output));
    }
    if (code == kIssueStoppedLoading || code == kIssueStoppedBeforeDispatch) {
        ctx.host.setStatus("Status: Report stopped! " + c);
        ctx.host.showMessage("Report stopped: " + c);
    } else {
        ctx.host.setStatus("Status: Report abort - issue setting up App! " + c);
        if (code != kLoadTooManyValues) ctx.host.showMessage("Report issue - code: " + c);
    }
    // Every open report and change file is closed, whatever the code: a file left open
    // would hold a half-written report until the next run.
    CloseReportFiles(ctx.reportSink());
    ReleaseRunStores(ctx);
    ctx.stats.EntReportRunStatus1 = kRunIdle;
    ctx.selection.ProgressDrawMode = kDrawIdle;
}

void qavReportClear(Context& ctx) {
    ctx.host.setWorkingWith("Working with:");
    ctx.host.setStatus("Status:");
    ctx.run.qavActiveApp = 0;
    ctx.run.qavReportMode = 0;
    ctx.host.setProgress(0);
    ctx.stats.EntReportRunStatus1 = kRunIdle;
    MakeReportUID(ctx.report, ReportUidMode::Clear, ctx.now());
    ctx.selection.ReportRun = 0;
    ctx.shell.ReportComplete = false;
    ctx.shell.ReportRunState = kReportCleared;
    ReleaseRunStores(ctx);
    ctx.host.clearProgressLines();
    // The project goes through its loading state while the window is reset, then back to
    // the state it had (ready, unless its open was stopped).
    ProjectStateBytes& state = ctx.project.state;
    const std::uint8_t before = state.ProjectUIState;
    state.ProjectUIState = kUiLoading;
    ctx.host.pump();
    ctx.report.ResetInclusionDefaults();
    ctx.report.inclusion.qavEntityComboSelect = 0;
    state.ProjectUIState = before;
}

void EntPrintInfo(Context& ctx, int app, PassDirection direction) {
    if (app < 2 || app > kAppCount) return;
    const std::size_t k = Ix(app);
    const qavGlobStatsR& st = ctx.stats;
    const std::string t1 = ctx.project.ent.systemtype[1].str();
    const std::string tx = ctx.project.ent.systemtype[k].str();
    const std::string x = Num(app);
    if (direction == PassDirection::kApp1ToApp) {
        ctx.host.showLabel("VaultEnt" + x + "MatchLabel1",
                           t1 + " to " + tx + " match:" + Num(st.IDVtoEntXmatches[k]));
        ctx.host.showLabel("VaultEnt" + x + "OrphansLabel1",
                           t1 + " to " + tx + " orphans:" + Num(st.IDVtoEntXorphans[k]));
    } else if (direction == PassDirection::kAppToApp1) {
        ctx.host.showLabel("Ent" + x + "VaultMatchLabel1",
                           tx + " to " + t1 + " match:" + Num(st.EntXtoIDVmatches[k]));
        ctx.host.showLabel("Ent" + x + "VaultOrphansLabel1",
                           tx + " to " + t1 + " orphans:" + Num(st.EntXtoIDVorphans[k]));
    }
}

}  // namespace qav
