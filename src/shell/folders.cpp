/*
 * Ties the shared folder rules to the open project in the Context: folder settings are built from
 * the project record, the entity paths and the shell's AUTO override, then resolved by the base
 * ResolveFolder. It also names, opens and closes the project's system log, whose held output
 * folder is the project's report output folder. Resolving may store a manual application's blank
 * input folder back into the project.
 */
#include "shell/folders.h"

#include "base/text.h"
#include "shell/context.h"

namespace qav {

namespace {

std::string ProjectFolder(const Context& ctx) {
    const auto& rec = ctx.project.rec;
    // The AUTO switch makes every path setting AUTO, the project's included.
    const bool automatic = rec.ProjPathAutoMan == "AUTO" || ctx.shell.PathAutoOverride;
    // A blank project folder becomes the start folder only when the setting is automatic;
    // otherwise the blank path is returned.
    if (IsBlank(rec.ProjPath.view()) && automatic) return ctx.shell.StartFolder;
    return rec.ProjPath.str();
}

}  // namespace

std::string SystemLogPath(const Context& ctx) {
    const auto& rec = ctx.project.rec;
    // A blank project folder means the current folder (not the root of the file system).
    std::string folder =
        rec.ProjPath.empty() ? std::string() : WithTrailingSlash(rec.ProjPath.view());
    return folder + BlanksToUnderscores(rec.ProjName.view()) + "_" + rec.ProjNo.str() +
           "_syslog.txt";
}

std::string ProjectOutputFolder(Context& ctx) {
    return ReportOutputFolder(ResolveFolder(ctx, FolderCode::ReportProject, 0));
}

std::uint8_t OpenSystemLog(Context& ctx) {
    ctx.syslog.close();
    // A clock that is already installed, such as one set by tests, is kept; the lambda refers to
    // ctx, so the log uses the context's clock.
    if (!ctx.syslog.clock) ctx.syslog.clock = [&ctx] { return ctx.now(); };
    return ctx.syslog.open(SystemLogPath(ctx), ProjectOutputFolder(ctx));
}

std::string OutputFolderHeldText(const SystemLog& log) {
    std::string text = "Issue with QAV output folder " + log.folder() +
                       " - another copy of QAV is already working in it";
    if (!log.folderHolder().empty()) text += " (QAV log file " + log.folderHolder() + ")";
    return text;
}

void WriteSystemLog(Context& ctx, std::string_view text) {
    ctx.syslog.write(text);
}

void CloseSystemLog(Context& ctx) {
    ctx.syslog.close();
}

int CreateProjectFolders(Context& ctx) {
    return CreateProjectFolders(ctx.project.rec.ProjPath.str());
}

FolderSettings FolderSettingsOf(const Context& ctx) {
    static_assert(FolderSettings::kApps == kAppSlots);
    FolderSettings f;
    f.startFolder = ctx.shell.StartFolder;
    f.projectFolder = ProjectFolder(ctx);
    for (int app = 1; app <= kAppSlots; ++app) {
        const auto i = static_cast<std::size_t>(app);
        f.appPath[i] = ctx.project.ent.EntityPath[i].str();
        // The AUTO override makes every application automatic, whatever its own setting.
        f.appManual[i] =
            !ctx.shell.PathAutoOverride && ctx.project.ent.EntityPathAutoMan[i] == "MAN";
    }
    return f;
}

std::string ResolveFolder(Context& ctx, FolderCode code, int app, const std::string& base) {
    const FolderSettings folders = FolderSettingsOf(ctx);
    std::string folder = ResolveFolder(folders, code, app, base);
    // Storing the found folder in EntityPath means later lookups for this application see it as
    // its setting.
    if (StoresBlankManualInput(folders, code, app)) {
        ctx.project.ent.EntityPath[static_cast<std::size_t>(app)] = folder;
    }
    return folder;
}

std::string RunOutputFolder(Context& ctx) {
    std::string base = ctx.run.xRepBasePath;
    // A base holding only blanks also falls back to the project's report folder.
    if (IsBlank(base)) base = ResolveFolder(ctx, FolderCode::ReportProject, 0);
    return ReportOutputFolder(base);
}

}  // namespace qav
