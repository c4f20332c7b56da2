#include "shell/project_files.h"

#include "base/text.h"
#include "project/app_config.h"
#include "project/records.h"
#include "project/schema_map_file.h"
#include "shell/context.h"
#include "shell/folders.h"

namespace qav {

namespace {

// The dialog's path list entries.
constexpr int kAutoEntry = 0;
constexpr int kManEntry = 1;

constexpr const char* kNumberNotInFileName =
    "Invalid Project No - it may not contain \"/\", \"\\\" or \"..\" - aborting project save";
constexpr const char* kNameNotInFileName =
    "Invalid Project Name - it may not contain \"/\", \"\\\" or \"..\" - aborting project save";

SetupFolders SetupFoldersOf(Context& ctx) {
    return {ResolveFolder(ctx, FolderCode::DefaultProjectFileWrite, 0),
            ResolveFolder(ctx, FolderCode::SetupFileWrite, 0)};
}

}  // namespace

std::string AppConfigFolder(const Context& ctx, bool forWrite) {
    return AppConfigFolder(ctx.project, ctx.shell.StartFolder, ctx.shell.PathAutoOverride,
                           forWrite);
}

FileResult ReadAppConfig(Context& ctx, int app) {
    return ReadAppConfig(ctx.project, AppConfigFolder(ctx, false), app, ctx.lastFileError);
}

FileResult WriteAppConfig(Context& ctx, int app) {
    return WriteAppConfig(ctx.project, AppConfigFolder(ctx, true), app);
}

SchemaLoadResult LoadSchema(Context& ctx, int app) {
    return LoadSchema(ctx.project, ResolveFolder(ctx, FolderCode::SchemaRead, app), app);
}

FileResult LoadSchemaForEdit(Context& ctx, int app, std::string_view typedName, bool templateFile) {
    return LoadSchemaForEdit(ctx.project, ResolveFolder(ctx, FolderCode::DialogProject, app), app,
                             typedName, templateFile);
}

FileResult WriteSchema(Context& ctx, int app) {
    return WriteSchema(ctx.project, ResolveFolder(ctx, FolderCode::SchemaWrite, app),
                       AppConfigFolder(ctx, true), app);
}

FileResult ReadSchemaMap(Context& ctx) {
    return ReadSchemaMap(ctx.project, ctx.syslog, ctx.lastFileError);
}

FileResult ReadProjectSetup(Context& ctx, SetupReadMode mode, const std::string& path) {
    const SetupReadStart start{ResolveFolder(ctx, FolderCode::DefaultProjectFileRead, 0),
                               ctx.shell.PathAutoOverride};
    return ReadProjectSetup(ctx.project, ctx.syslog, start, mode, path, ctx.shell.ProjectWorkFolder,
                            ctx.lastFileError);
}

FileResult WriteProjectSetup(Context& ctx, SetupWriteMode mode) {
    return WriteProjectSetup(ctx.project, ctx.syslog, mode, SetupFoldersOf(ctx));
}

DialogSaveResult SaveProjectFromDialog(Context& ctx, const ProjectDialogFields& f, bool newMode,
                                       std::string* uidShown) {
    const bool modeChosen = f.pathMode == kAutoEntry || f.pathMode == kManEntry;
    const std::string mode =
        f.pathMode == kAutoEntry ? "AUTO" : (f.pathMode == kManEntry ? "MAN" : "");
    const std::string name = CollapseBlanks(f.projName);

    // Every check runs; the user sees the message of the last one that failed.
    const char* failed = nullptr;
    if (IsBlank(f.custName)) failed = "Invalid Customer Name - aborting project save";
    if (IsBlank(f.projNo)) failed = "Invalid Project No - aborting project save";
    // The project's files are named after number and name: neither may lead out of the
    // project folder.
    if (!FitsInFileName(f.projNo)) failed = kNumberNotInFileName;
    // A name of blanks only would collapse to nothing and be saved without a name.
    if (IsBlank(f.projName) || IsBlank(name)) {
        failed = "Invalid Project Name - aborting project save";
    }
    if (!FitsInFileName(name)) failed = kNameNotInFileName;
    if (!modeChosen) failed = "Path Auto or Manual not selected - aborting project save";
    if (mode == "MAN" && IsBlank(f.path)) {
        failed = "Path invalid for Manual setting - aborting project save";
    }
    if (failed != nullptr) {
        ctx.host.showMessage(failed);
        return kDialogRejected;
    }

    Project& p = ctx.project;
    ProjectRecord& r = p.rec;
    r.CustName = f.custName;
    r.SIName = f.siName;
    r.ProjNo = f.projNo;
    p.SetProjName(name);
    r.ProjPath = IsBlank(f.path) ? f.path : WithTrailingSlash(f.path);
    r.ProjPathAutoMan = mode;
    p.SetRepOutDelim(f.delim);

    if (newMode || IsBlank(r.ProjUID)) {
        p.GenerateProjUID(ctx.now());
        if (uidShown != nullptr) *uidShown = "ProjUID:" + r.ProjUID.str();
    }

    DialogSaveResult result = kDialogSaved;
    if (WriteProjectSetup(ctx, kWriteDefaultProject) != kFileDone) {
        ctx.host.showMessage("Could not save Project file 1!");
        result = kDefaultFileNotWritten;
    }
    if (WriteProjectSetup(ctx, kWriteProjectFile) != kFileDone) {
        ctx.host.showMessage("Could not save Project file 2!");
        result = kProjectFileNotWritten;
    }
    return result;
}

}  // namespace qav
