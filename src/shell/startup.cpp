#include "shell/startup.h"

#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "loading/account_store.h"
#include "output/report_files.h"
#include "project/app_config.h"
#include "project/match_rules_file.h"
#include "project/project_setup.h"
#include "project/schema_file.h"
#include "project/schema_map_file.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/project_files.h"

namespace qav {

namespace {

std::string CurrentDirectory() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

std::string Argument(const std::vector<std::string>& args, std::size_t i) {
    return i < args.size() ? args[i] : std::string();
}

// A project file read that stopped on a value that must be a number.
bool ConversionFailed(Context& ctx, int result) {
    if (result != kFileConversionError) return false;
    ctx.host.showError(ctx.lastFileError.message());
    return true;
}

std::string DefaultProjectFilePath(Context& ctx) {
    return ResolveFolder(ctx, FolderCode::DefaultProjectFileRead, 0) + kDefaultProjectFile;
}

enum class SetupFileRead { kProject, kUnreadable, kNoProject };

SetupFileRead ReadDefaultProject(Context& ctx) {
    const FileResult read = ReadProjectSetup(ctx, kReadDefaultProject);
    if (read == kFileUnsafeName) ctx.host.showError(ctx.lastFileError.message());
    if (read != kFileDone) return SetupFileRead::kUnreadable;
    const ProjectRecord& r = ctx.project.rec;
    if (IsBlank(r.ProjName.view()) || IsBlank(r.ProjNo.view())) return SetupFileRead::kNoProject;
    return SetupFileRead::kProject;
}

void RememberNames(Project& p) {
    for (int k = 1; k <= kAppCount; ++k) {
        const auto app = static_cast<std::size_t>(k);
        p.schemaMap.previousName[app] = p.ent.systemname[app].view();
    }
}

}  // namespace

void ClearForOpen(Context& ctx) {
    CloseSystemLog(ctx);
    ResetReportFiles(ctx.output);
    // The previous project's lists and stores go before its records are cleared; a cleared
    // SchemaLoaded flag would otherwise hide a list that is still allocated.
    CloseQAVproject(ctx);

    Project& p = ctx.project;
    p.ClearProjectRecord();
    ctx.stats = qavGlobStatsR{};
    ctx.report.inclusion = qavGlobStatsConfR{};
    ctx.run = xRepVarR{};
    p.SchemaRowCount = {kMaxRecordValues, 0, 0, 0, 0, 0};
    ctx.report.ResetOptionsToStartDefaults();

    p.ClearEntities();
    p.matchRules.Clear();
    ctx.selection.ReportRun = 0;
    ctx.shell.ReportComplete = false;
    ctx.shell.configProblem = {};

    if (p.projectSlot == 0) p.projectSlot = 1;
    p.state.ProjectUIState = kUiLoading;
    for (int k = 1; k <= kAppCount; ++k) p.rec.AppEnabled[static_cast<std::size_t>(k)] = 0;
    ctx.host.pump();
}

bool HasSwitch(const std::vector<std::string>& args, std::string_view name) {
    const std::string wanted = "/" + UpperAscii(name);
    for (const std::string& a : args) {
        if (!a.empty() && a.front() == '/' && UpperAscii(a) == wanted) return true;
    }
    return false;
}

SwitchEffects ApplyCommandLineSwitches(Context& ctx, const std::vector<std::string>& args) {
    SwitchEffects e;
    e.staff = HasSwitch(args, "STAFF");
    if (HasSwitch(args, "AUTO")) {
        e.autoSet = true;
        ctx.host.showMessage(kAutoSwitchText);
        ctx.shell.PathAutoOverride = true;
    }
    if (HasSwitch(args, "SILENT")) {
        e.silent = true;
        ctx.host.showMessage(std::string(kSilentSwitchText) + Argument(args, 0) + " " +
                             Argument(args, 1));
    }
    return e;
}

std::string Mysetworkingdir(Context& ctx, int mode) {
    ShellState& sh = ctx.shell;
    ReportConfig& rc = ctx.report;
    switch (mode) {
        case 0:
            if (rc.inputOverride != 0 && rc.pathLock == 0) {
                sh.ReportWorkFolder = WithTrailingSlash(CurrentDirectory());
                rc.path = sh.ReportWorkFolder;
            } else {
                sh.ReportWorkFolder = rc.path;
            }
            break;
        case 1:
            if (rc.inputOverride != 0) {
                if (!rc.path.empty()) rc.path = WithTrailingSlash(rc.path);
                std::error_code ec;
                std::filesystem::current_path(rc.path, ec);
                // The folder stays shown, so the user can correct it; the process keeps
                // working where it was.
                if (ec) ctx.host.showError("Cannot change to folder " + rc.path);
            }
            sh.ReportWorkFolder = rc.path;
            break;
        case 2:
            sh.StartFolder = CurrentDirectory();
            sh.StartFolderOriginal = sh.StartFolder;
            break;
        default:
            break;
    }
    return sh.ReportWorkFolder;
}

OpenResult OpenQAVproject(Context& ctx, const OpenHooks& hooks) {
    Project& p = ctx.project;
    ClearForOpen(ctx);

    // The default project file first; the desktop program offers its setup dialog once. A
    // name or number that would lead the project's files out of its folder is named to the
    // user. A file that names no project (empty, or not a setup file at all) counts as
    // unreadable: opening it would make a nameless project whose log and report files have
    // no name.
    SetupFileRead setup = ReadDefaultProject(ctx);
    if (setup != SetupFileRead::kProject && hooks.showProjectSetupDialog) {
        hooks.showProjectSetupDialog();
        setup = ReadDefaultProject(ctx);
    }
    if (setup != SetupFileRead::kProject) {
        if (setup == SetupFileRead::kNoProject) {
            ctx.host.showError("Project setup file " + DefaultProjectFilePath(ctx) +
                               " names no project (no project name or number in it)");
        }
        ctx.host.showMessage(kSetupFileIssueText);
        return OpenResult::kMustExit;
    }

    // The project folders: one that cannot be created leaves the project loading (state 1).
    try {
        CreateProjectFolders(ctx);
    } catch (const FolderCreateError& e) {
        ctx.host.showError(e.what());
        return OpenResult::kStopped;
    }

    // The system log: its hold is what keeps a second copy off the same project. Only a
    // hold by another process is reported as another copy; a log that cannot be created
    // says where and why, so the user is not sent looking for a copy that is not running.
    // The hold covers the output folder too: another project whose files share it would
    // write the same account dump and export copy names.
    if (OpenSystemLog(ctx) != SystemLog::kOpen) {
        if (ctx.syslog.heldElsewhere()) {
            ctx.host.showMessage(kLogOpenIssueText);
        } else if (ctx.syslog.folderHeldElsewhere()) {
            ctx.host.showMessage(OutputFolderHeldText(ctx.syslog) + " - QAV will exit");
        } else {
            ctx.host.showError(ctx.syslog.failure() + " - QAV will exit");
        }
        return OpenResult::kMustExit;
    }
    ctx.host.pump();

    // Application settings: a missing configuration file leaves that application empty but in
    // use; it is named below, once the schemas are read.
    for (int k = 1; k <= kAppCount; ++k) {
        if (p.rec.AppEnabled[static_cast<std::size_t>(k)] != 1) continue;
        if (ConversionFailed(ctx, ReadAppConfig(ctx, k))) return OpenResult::kStopped;
    }

    // The schema map emptied, the names remembered, old stores released and the schemas
    // of the applications in use read.
    p.schemaMap.Clear();
    RememberNames(p);
    ReleaseAllStores(ctx.project, ctx.stores);
    for (int k = 1; k <= kAppCount; ++k) {
        const auto app = static_cast<std::size_t>(k);
        if (p.rec.AppEnabled[app] == 1) {
            LoadSchema(ctx, k);
        } else {
            p.matchRules.sets[app].cell[1] = "-";
        }
    }
    // An application in use whose configuration or schema could not be read is named, so the
    // user learns it now and not from a report without it (a run selecting it is refused).
    for (int k = 1; k <= kAppCount; ++k) {
        if (p.rec.AppEnabled[static_cast<std::size_t>(k)] != 1) continue;
        const std::string problem = AppFileProblem(ctx, k);
        if (problem.empty()) continue;
        const std::string text = "App " + std::to_string(k) + " " + problem;
        ctx.log("Issue:qavOpenProject:" + text);
        ctx.host.showMessage(text);
    }

    // Matching rules and schema map after the schemas, whose row counts the map reader checks.
    p.state.ProjectUIState = kUiLoading;
    for (int k = 1; k <= kAppCount; ++k) p.schemaMap.MapPage[static_cast<std::size_t>(k)] = 1;
    RememberNames(p);
    ReadMatchRules(p);
    if (ConversionFailed(ctx, ReadSchemaMap(ctx))) return OpenResult::kStopped;

    // No run in progress; the project is ready.
    ctx.stats.EntReportRunStatus1 = kRunIdle;
    p.state.ProjectUIState = kUiReady;
    return OpenResult::kOpened;
}

void CloseQAVproject(Context& ctx) {
    for (int k = 1; k <= kAppCount; ++k) FreeSchema(ctx.project, k);
    FreeTempSchema(ctx.project);
    ReleaseAllStores(ctx.project, ctx.stores);
}

StartupResult RunStartupSequence(Context& ctx, const std::vector<std::string>& args,
                                 const OpenHooks& hooks) {
    StartupResult r;
    if (ctx.shell.StartupDone) return r;
    ctx.shell.StartupDone = true;
    r.ran = true;
    ctx.shell.ProjectWorkFolder = ctx.report.path;
    r.switches = ApplyCommandLineSwitches(ctx, args);
    Mysetworkingdir(ctx, 2);
    ctx.report.pathLock = 0;
    r.open = OpenQAVproject(ctx, hooks);
    if (r.open != OpenResult::kOpened) return r;
    ctx.project.state.ProjectUIState = kUiReady;
    // The report configuration dialog is shown and closed once, to take its settings.
    ctx.report.qavRepConfInit();
    return r;
}

void FormClose(Context& ctx, const std::function<void()>& save) {
    CloseSystemLog(ctx);
    if (ctx.project.state.ProjectModified == 0) return;
    if (ctx.host.askYesNo(kSaveOnCloseQuestion)) {
        if (save) save();
    } else {
        ctx.project.state.ProjectModified = 0;
    }
}

void FormDestroy(Context& ctx) {
    if (ctx.project.state.ProjectUIState == kUiReady) CloseQAVproject(ctx);
}

}  // namespace qav
