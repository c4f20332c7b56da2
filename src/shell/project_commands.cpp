#include "shell/project_commands.h"

#include <string_view>
#include <utility>

#include "base/text.h"
#include "loading/account_store.h"
#include "output/stats.h"
#include "project/app_config.h"
#include "project/match_rules_file.h"
#include "project/project_setup.h"
#include "project/schema_file.h"
#include "project/schema_map_file.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/project_files.h"
#include "shell/report_run.h"
#include "shell/startup.h"

namespace qav {

namespace {

// The longest list of application numbers the blank-name message carries.
constexpr std::size_t kBlankListLength = 12;

std::string Num(int n) {
    return std::to_string(n);
}

// A name field holding nothing a user could tell apart from nothing: blanks only count as
// blank too, since they would name files "_sch.xml" and a report column without a name.
bool NameIsBlank(std::string_view name) {
    return IsBlank(name) || IsBlank(CollapseBlanks(name));
}

void StoreNames(Project& p, const AppNameFields& names) {
    for (int k = 1; k <= kAppCount; ++k) p.StoreSystemName(k, names[Ix(k)]);
}

void RememberNames(Project& p) {
    for (int k = 1; k <= kAppCount; ++k) p.schemaMap.previousName[Ix(k)] = p.ent.systemname[Ix(k)];
}

// The applications in use whose name is blank, as "2,4" (at most 12 characters).
std::string BlankNamedApps(const Project& p) {
    std::string list;
    for (int k = 1; k <= kAppCount; ++k) {
        if (p.rec.AppEnabled[Ix(k)] != 1 || !NameIsBlank(p.ent.systemname[Ix(k)])) continue;
        if (!list.empty()) list += ",";
        list += Num(k);
    }
    return list.substr(0, kBlankListLength);
}

bool HasDuplicateNames(const Project& p) {
    for (int a = 1; a <= kAppCount; ++a) {
        const std::string_view na = p.ent.systemname[Ix(a)];
        if (NameIsBlank(na) || na == "-") continue;
        for (int b = a + 1; b <= kAppCount; ++b) {
            if (p.ent.systemname[Ix(b)] == na) return true;
        }
    }
    return false;
}

bool MapHasRows(const Project& p, int app) {
    for (int row = 1; row <= kSchemaMapRows; ++row) {
        if (IsValidMapPair(p.schemaMap.cells[Ix(app)][static_cast<std::size_t>(row)][1]))
            return true;
    }
    return false;
}

void ClearMap(Project& p, int app) {
    for (auto& row : p.schemaMap.cells[Ix(app)]) {
        for (auto& cell : row) cell.clear();
    }
}

// A renamed application's map refers to the attributes of the application it named before,
// so it is cleared; a map with rows is the user's work and is cleared only on Yes.
void ClearMapsOfRenamedApps(Context& ctx) {
    Project& p = ctx.project;
    for (int k = 2; k <= kAppCount; ++k) {
        const std::string before = p.schemaMap.previousName[Ix(k)].str();
        const std::string now = p.ent.systemname[Ix(k)].str();
        if (before == now) continue;
        if (!MapHasRows(p, k) ||
            ctx.host.askYesNo("App" + Num(k) + " renamed from \"" + before + "\" to \"" + now +
                              "\".. Clear its schema map?")) {
            ClearMap(p, k);
        }
    }
    RememberNames(p);
}

// A project without a name or number has no file names of its own.
bool ProjectIsNamed(const Project& p) {
    return !IsBlank(p.rec.ProjName) && !IsBlank(p.rec.ProjNo);
}

// Records a file the save did not write, with its message shown when messages are wanted.
void Failed(Context& ctx, SaveResult& r, bool show, std::string file, FileResult code,
            std::string message) {
    if (show) ctx.host.showMessage(message);
    r.failures.push_back({std::move(file), code, std::move(message)});
}

// The full path of a file written into folder (a blank folder is the current one).
std::string PathIn(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : WithTrailingSlash(folder) + name;
}

std::string AppConfigNotSavedText(int app, const std::string& path) {
    return "Application configuration could not be saved " + Num(app) + "! " + path;
}

}  // namespace

bool ReportRunning(const Context& ctx) {
    return ctx.stats.EntReportRunStatus1 == kRunInProgress || ctx.shell.RunActive;
}

ReloadOutcome ProjectReloadAction(Context& ctx, ReloadType type, int app,
                                  const AppNameFields& names) {
    ReloadOutcome r;
    Project& p = ctx.project;
    if (p.state.ProjectUIState != kUiReady) return r;
    if (type == ReloadType::kPlain) {
        StoreNames(p, names);
        return r;
    }
    // The reload frees the stores a running report reads.
    if (ReportRunning(ctx)) {
        ctx.host.showMessage(kReportNotCompleteText);
        r.saveMustStop = true;
        return r;
    }

    p.state.ProjectUIState = kUiReloadCheck;
    StoreNames(p, names);
    if (type == ReloadType::kFull) {
        const std::string blank = BlankNamedApps(p);
        if (!blank.empty()) {
            ctx.host.showMessage(kBlankNameText + blank);
            p.state.ProjectUIState = kUiReady;
            r.saveMustStop = true;
            return r;
        }
    }
    if (HasDuplicateNames(p)) {
        ctx.host.showMessage(kDuplicateNamesText);
        p.state.ProjectUIState = kUiReady;
        r.saveMustStop = true;
        return r;
    }

    // The schemas again from their files; a single-application reload leaves the others'
    // lists in memory as they are.
    const bool one = type == ReloadType::kOneApp && ValidApp(app);
    for (int k = 1; k <= kAppCount; ++k) {
        if (!one || k == app) FreeSchema(p, k);
    }
    ReleaseAllStores(p, ctx.stores);
    for (int k = 1; k <= kAppCount; ++k) {
        if ((!one || k == app) && p.rec.AppEnabled[Ix(k)] == 1) LoadSchema(ctx, k);
    }
    ClearMapsOfRenamedApps(ctx);

    r.reloaded = true;
    r.refreshMapLists = !IsBlank(p.ent.systemname[1]);
    r.mapListsApp = one ? app : 0;
    p.state.ProjectUIState = kUiReady;
    p.SetReloadNeeded(0);
    p.MarkModified();
    return r;
}

SaveResult FileSaveDoAction(Context& ctx, int action) {
    SaveResult r;
    Project& p = ctx.project;
    const bool show = action == 1;
    if (!ProjectIsNamed(p)) {
        Failed(ctx, r, show, {}, kFileNameBlank,
               "Project NOT saved ..The project has no name or number - use Project Setup");
        return r;
    }

    // Every file is attempted, so one that cannot be written does not keep the others old.
    const std::string defaultFile =
        PathIn(ResolveFolder(ctx, FolderCode::DefaultProjectFileWrite, 0), kDefaultProjectFile);
    FileResult w = WriteProjectSetup(ctx, kWriteDefaultProject);
    if (w != kFileDone) Failed(ctx, r, show, defaultFile, w, "Project setup could not be saved 1!");
    const std::string setupFile =
        PathIn(ResolveFolder(ctx, FolderCode::SetupFileWrite, 0), ProjectSetupFileName(p));
    w = WriteProjectSetup(ctx, kWriteProjectFile);
    if (w != kFileDone) Failed(ctx, r, show, setupFile, w, "Project setup could not be saved 2!");

    for (int k = 1; k <= kAppCount; ++k) {
        if (p.rec.AppEnabled[Ix(k)] != 1) continue;
        w = WriteAppConfig(ctx, k);
        if (w == kFileDone) continue;
        const std::string file = PathIn(AppConfigFolder(ctx, true), AppConfigFileName(p, k));
        Failed(ctx, r, show, file, w, AppConfigNotSavedText(k, file));
    }

    std::string folder;
    const bool hasFolder = RuleAndMapFolder(p, folder);
    w = WriteMatchRules(p);
    if (w != kFileDone) {
        Failed(ctx, r, show, hasFolder ? folder + MatchRulesFileName(p) : std::string(), w,
               "Project Matching could not be saved!");
    }
    w = WriteSchemaMap(p);
    if (w != kFileDone) {
        Failed(ctx, r, show, hasFolder ? folder + SchemaMapFileName(p) : std::string(), w,
               "Project Schema Mapping could not be saved!");
    }

    if (r.saved()) p.state.ProjectModified = 0;
    return r;
}

SaveResult SaveProjectCommand(Context& ctx, const AppNameFields& names) {
    if (ctx.project.state.ReloadNeeded != 0 &&
        ProjectReloadAction(ctx, ReloadType::kFull, kAllApps, names).saveMustStop) {
        SaveResult stopped;
        stopped.stoppedByCheck = true;
        return stopped;
    }
    SaveResult r = FileSaveDoAction(ctx, 1);
    if (r.saved()) ctx.host.showMessage(kProjectSavedText);
    return r;
}

SavePromptEnd AskToSaveModified(Context& ctx, const char* question, const AppNameFields& names) {
    Project& p = ctx.project;
    if (p.state.ProjectModified == 0) return SavePromptEnd::kNotModified;
    if (!ctx.host.askYesNo(question)) {
        p.state.ProjectModified = 0;
        return SavePromptEnd::kDeclined;
    }
    ProjectReloadAction(ctx, ReloadType::kPlain, 0, names);
    return FileSaveDoAction(ctx, 1).saved() ? SavePromptEnd::kSaved : SavePromptEnd::kSaveFailed;
}

bool CloseMainWindow(Context& ctx, const AppNameFields& names) {
    // The question comes before the log is closed: a failed save keeps the window, the
    // project and the log's hold, and what the save reports still reaches the log.
    if (AskToSaveModified(ctx, kSaveOnCloseQuestion, names) == SavePromptEnd::kSaveFailed) {
        return false;
    }
    FormClose(ctx, {});
    return true;
}

bool ClearForNewProject(Context& ctx) {
    if (ReportRunning(ctx)) {
        ctx.host.showMessage(kReportNotCompleteText);
        return false;
    }
    Project& p = ctx.project;
    ClearForOpen(ctx);
    // Nothing of the previous project waits for a save or a reload.
    p.state.ProjectModified = 0;
    p.state.ReloadNeeded = 0;
    p.state.pendingReasons = {};

    // The schema map emptied and the (empty) names remembered. The matching-rule and
    // schema-map files are not read: a cleared project has no folder to read them from.
    p.schemaMap.Clear();
    RememberNames(p);
    ReleaseAllStores(p, ctx.stores);
    ctx.stats.EntReportRunStatus1 = kRunIdle;
    p.state.ProjectUIState = kUiReady;
    return true;
}

NewProjectEnd FinishNewProject(Context& ctx, bool dialogOk) {
    Project& p = ctx.project;
    if (dialogOk) {
        ctx.host.showMessage(kNewProjectCreatedText);
        p.MarkModified();
    }
    ctx.report.ResetInclusionDefaults();
    // A project without a name and number would get a log named "_syslog.txt" in whatever
    // folder is current.
    if (!ProjectIsNamed(p)) return NewProjectEnd::kNoProject;
    if (OpenSystemLog(ctx) != SystemLog::kOpen) {
        if (ctx.syslog.heldElsewhere()) {
            ctx.host.showMessage(kNewProjectLogIssueText);
        } else if (ctx.syslog.folderHeldElsewhere()) {
            // The new project's output folder is another project's, in use by another copy.
            ctx.host.showMessage(OutputFolderHeldText(ctx.syslog) + " - QAV will exit");
        } else {
            ctx.host.showError(ctx.syslog.failure() + " - QAV will exit");
        }
        return NewProjectEnd::kMustExit;
    }
    return NewProjectEnd::kCreated;
}

std::string UnreadableProjectFileText(const std::string& path) {
    return "Could not read project file " + path;
}

namespace {

// What reading a setup file changes beyond the record, so it can be put back.
struct SetupReadSnapshot {
    explicit SetupReadSnapshot(Context& c)
        : ctx(c),
          rec(c.project.rec),
          slot(c.project.projectSlot),
          workFolder(c.shell.ProjectWorkFolder) {}
    void restore() {
        ctx.project.rec = rec;
        ctx.project.projectSlot = slot;
        ctx.shell.ProjectWorkFolder = workFolder;
    }
    Context& ctx;
    ProjectRecord rec;
    int slot;
    std::string workFolder;
};

// The reader leaves AppEnabled to its caller: the chosen file alone says which
// applications are in use.
FileResult ReadChosenSetup(Context& ctx, const std::string& path) {
    ctx.project.rec.AppEnabled = {};
    return ReadProjectSetup(ctx, kReadChosenFile, path);
}

}  // namespace

ProjectFilePreview PreviewProjectFile(Context& ctx, const std::string& path) {
    ProjectFilePreview out;
    SetupReadSnapshot snap(ctx);
    out.read = ReadChosenSetup(ctx, path) == kFileDone;
    out.rec = ctx.project.rec;
    snap.restore();
    if (!out.read) {
        ctx.host.showMessage(UnreadableProjectFileText(path));
        out.rec = ProjectRecord{};
    }
    return out;
}

bool OpenChosenProjectFile(Context& ctx, const std::string& path) {
    if (ReportRunning(ctx)) {
        ctx.host.showMessage(kReportNotCompleteText);
        return false;
    }
    SetupReadSnapshot snap(ctx);
    if (ReadChosenSetup(ctx, path) != kFileDone) {
        snap.restore();
        ctx.host.showMessage(UnreadableProjectFileText(path));
        return false;
    }
    if (WriteProjectSetup(ctx, kWriteDefaultProject) != kFileDone) {
        snap.restore();
        ctx.host.showMessage("Could not save Project file 2!");
        return false;
    }
    // The chosen project replaces the open one: its lists and stores go now, the caller
    // opens the default project.
    CloseQAVproject(ctx);
    ctx.report.ResetInclusionDefaults();
    return true;
}

TypeChangeResult ApplyAppType(Context& ctx, int app, const std::string& type,
                              const std::string& nameField) {
    TypeChangeResult r;
    if (!ValidApp(app)) return r;
    Project& p = ctx.project;
    const std::size_t k = Ix(app);
    r.typeShown = p.ent.systemtype[k].empty() ? "-" : p.ent.systemtype[k].str();
    r.nameField = nameField;
    r.inUse = p.rec.AppEnabled[k] == 1;
    r.label = r.inUse ? Num(app) + ":" + p.ent.systemname[k].str() : "App" + Num(app);
    if (ReportRunning(ctx)) {
        ctx.host.showMessage(kReportNotCompleteText);
        return r;
    }
    const std::uint8_t before = p.state.ProjectUIState;
    const bool ready = before == kUiReady;
    const bool unused = type == "-";
    // "-" blanks the application's configuration file: asked first when it is the user's
    // choice on an application in use.
    if (unused && ready && r.inUse &&
        !ctx.host.askYesNo("Setting App" + Num(app) +
                           " to \"-\" clears its configuration file.. Continue?")) {
        return r;
    }

    r.applied = true;
    r.typeShown = type;
    p.StoreSystemType(app, type);
    if (ready) p.SetReloadNeeded(1);
    if (!unused) {
        p.ent.EntityVersion[k] = "1";
        if (ready && p.schemaMap.previousName[k] == p.ent.systemname[k]) r.nameField.clear();
        p.StoreSystemName(app, r.nameField);
        if (p.rec.AppEnabled[k] != 1) LoadSchema(ctx, app);
        p.rec.AppEnabled[k] = 1;
        r.inUse = true;
        r.label = Num(app) + ":" + p.ent.systemname[k].str();
    } else {
        r.nameField.clear();
        p.StoreSystemName(app, "");
        if (p.rec.AppEnabled[k] == 1) FreeSchema(p, app);
        p.ResetAppConfig(app);
        // A project without a name has no configuration files ("_Ent_k_conf.xml").
        if (ProjectIsNamed(p)) {
            const FileResult w = WriteAppConfig(ctx, app);
            if (w != kFileDone) {
                const std::string file =
                    PathIn(AppConfigFolder(ctx, true), AppConfigFileName(p, app));
                const std::string text = AppConfigNotSavedText(app, file);
                ctx.host.showMessage(text);
                r.failures.push_back({file, w, text});
            }
        }
        p.rec.AppEnabled[k] = 0;
        r.inUse = false;
        r.label = "App" + Num(app);
    }
    if (ready) p.state.ProjectUIState = kUiReady;
    return r;
}

bool NoteAppNameEdited(Context& ctx) {
    Project& p = ctx.project;
    if (p.state.ProjectUIState != kUiReady) return false;
    p.MarkModified();
    p.SetReloadNeeded(1);
    return true;
}

bool BeforeAppConfigDialog(Context& ctx, int app, const AppNameFields& names) {
    if (!ValidApp(app)) return false;
    Project& p = ctx.project;
    // An unchanged name is no change to save (storing it would mark the project modified).
    if (p.ent.systemname[Ix(app)] != names[Ix(app)]) p.StoreSystemName(app, names[Ix(app)]);
    const std::string_view name = p.ent.systemname[Ix(app)];
    if (NameIsBlank(name) || name == "-") {
        ctx.host.showMessage(kAppNameBlankText);
        return false;
    }
    // A failed save leaves the project marked modified, so the dialog may still open.
    AskToSaveModified(ctx, kSaveNeededQuestion, names);
    return true;
}

GuardResult ReportWindowGuard(Context& ctx, ReportWindow which) {
    GuardResult r;
    r.opens = true;
    if (ReportRunning(ctx)) {
        r.message = "Cannot show report detail when report has not completed!";
        r.opens = false;
    } else {
        switch (ctx.shell.ReportRunState) {
            case kReportNeverRun:
                r.message = which == ReportWindow::kDetail
                                ? "Report has not run. Results may show previous report!"
                                : "Report has not run. Results possibly blank!";
                break;
            case kReportCleared:
                r.message =
                    "Report cleared but a new report has not run. Results may show previously "
                    "run report!";
                break;
            case kReportSelectionChanged:
                r.message = "Report needs to run. Report results may show previously run report!";
                break;
            default:
                break;
        }
    }
    if (!r.message.empty()) ctx.host.showMessage(r.message);
    return r;
}

bool ClearReportCommand(Context& ctx) {
    if (ReportRunning(ctx)) {
        ctx.host.showMessage(kReportNotCompleteText);
        return false;
    }
    if (!ctx.host.askYesNo(kClearReportQuestion)) return false;
    qavReportClear(ctx);
    ctx.report.setqavUIControls(ctx.project.state.ProjectUIState != kUiCleared);
    return true;
}

bool ReportConfigGuard(Context& ctx) {
    if (!ReportRunning(ctx)) return true;
    ctx.host.showMessage(kReportNotCompleteText);
    return false;
}

bool PageChangeCheck(Context& ctx, int page) {
    Project& p = ctx.project;
    if (page < 2 || p.state.ProjectUIState != kUiReady || p.state.ReloadNeeded != 1 ||
        !p.HasPendingReason(kPendingReasonNamesOrTypes)) {
        return false;
    }
    ctx.host.showMessage(kNeedsRefreshText);
    p.RemovePendingReason(kPendingReasonNamesOrTypes);
    return true;
}

}  // namespace qav
