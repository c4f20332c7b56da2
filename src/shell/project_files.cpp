/*
 * Binds the open project's file readers and writers to the folders the shell resolves, and turns
 * their results into the texts the main window shows. ReadAppConfig records in the shell's
 * configProblem why an application's configuration could not be read, and a successful
 * WriteAppConfig clears that record. AppFileProblem and AppRunProblem consult that record before
 * looking at the schema. SaveProjectFromDialog checks the setup dialog's fields, stores them into
 * the project record, and then writes the default project file and the project setup file, in that
 * order.
 */
#include "shell/project_files.h"

#include <filesystem>
#include <system_error>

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
// SaveProjectFromDialog stores these list entries as "AUTO" and "MAN"; any other entry counts as
// no path mode chosen.
constexpr int kManEntry = 1;

constexpr const char* kNumberNotInFileName =
    "Invalid Project No - it may not contain \"/\", \"\\\" or \"..\" - aborting project save";
constexpr const char* kNameNotInFileName =
    "Invalid Project Name - it may not contain \"/\", \"\\\" or \"..\" - aborting project save";

// The path as read: the read folder (forWrite false) followed by the application's configuration
// file name. Every problem text names the file by this path.
std::string AppConfigPath(const Context& ctx, int app) {
    return AppConfigFolder(ctx, false) + AppConfigFileName(ctx.project, app);
}

// Why a project file reader could not use `path` ("cannot be found", "is a folder, not a
// file" ...).
std::string UnreadableFileText(const std::string& path) {
    // When InputFileProblem has no wording for the path's state, the generic reason takes its
    // place.
    const std::string_view why = InputFileProblem(CheckInputFile(path));
    return why.empty() ? "cannot be opened for reading" : std::string(why);
}

std::string ConfigProblemText(FileResult read, const std::string& path) {
    // Done and nothing-attempted give no problem. A file not opened is explained by its path's
    // state. Any other result means the read started but did not reach the end.
    switch (read) {
        case kFileDone:
        case kFileNothingAttempted:
            return {};
        case kFileNotOpened:
            return "configuration file " + path + " " + UnreadableFileText(path);
        default:
            return "configuration file " + path + " could not be read to its end";
    }
}

std::string SchemaProblem(Context& ctx, int app) {
    const Project& p = ctx.project;
    // A loaded schema is no problem. Otherwise the checks run from the configuration's type and
    // name down to the schema file, and the first one that fails is reported. For example, a blank
    // type hides a missing schema file name.
    if (p.rec.SchemaLoaded[Ix(app)] == 1) return {};
    const EntityR& ent = p.ent;
    if (IsBlank(ent.systemtype[Ix(app)].view()) || IsBlank(ent.systemname[Ix(app)].view())) {
        return "configuration file " + AppConfigPath(ctx, app) +
               " gives no application type or name, so no schema is read";
    }
    const std::string name = ent.EntitySchFileName[Ix(app)].str();
    if (IsBlank(name))
        return "configuration file " + AppConfigPath(ctx, app) + " names no schema file";
    const std::string folder = ResolveFolder(ctx, FolderCode::SchemaRead, app);
    if (IsNullValue(folder))
        return "schema file " + name + " is not read: the project has no folder";
    const std::string path = folder + name;
    // A path that is not a regular file and a regular file the line reader cannot open both count
    // as unreadable.
    if (CheckInputFile(path) != InputFileKind::kRegular || !LineReader(path).isOpen()) {
        return "schema file " + path + " " + UnreadableFileText(path);
    }
    // Every file was found readable, yet the schema is not loaded; the cause left to give is a
    // schema without attributes.
    return "schema file " + path + " names no attribute";
}

// The setup writer's two folders, both resolved for application 0: first the default project
// file's, then the setup file's.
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
    const FileResult read =
        ReadAppConfig(ctx.project, AppConfigFolder(ctx, false), app, ctx.lastFileError);
    // configProblem is indexed by application, so an invalid number only passes the read's result
    // through.
    if (ValidApp(app))
        ctx.shell.configProblem[Ix(app)] = ConfigProblemText(read, AppConfigPath(ctx, app));
    return read;
}

FileResult WriteAppConfig(Context& ctx, int app) {
    // The write goes to the write folder (forWrite true), which may differ from the read folder
    // that messages name.
    const FileResult written = WriteAppConfig(ctx.project, AppConfigFolder(ctx, true), app);
    // The settings in memory are on disk now, whatever stopped the last read.
    if (written == kFileDone && ValidApp(app)) ctx.shell.configProblem[Ix(app)].clear();
    return written;
}

std::string AppFileProblem(Context& ctx, int app) {
    if (!ValidApp(app)) return {};
    const std::string& config = ctx.shell.configProblem[Ix(app)];
    // An unread configuration leaves no schema name either: the configuration is the cause.
    if (!config.empty()) return config;
    return SchemaProblem(ctx, app);
}

std::string AppRunProblem(Context& ctx, int app) {
    if (!ValidApp(app)) return {};
    const Project& p = ctx.project;
    // For example, application 2 named "Corp AD" gives "App 2 (Corp AD) cannot be run: " followed
    // by the reason. A blank name leaves out the bracket.
    std::string who = "App " + std::to_string(app);
    if (!IsBlank(p.ent.systemname[Ix(app)].view()))
        who += " (" + p.ent.systemname[Ix(app)].str() + ")";
    who += " cannot be run: ";
    // The checks run in order: not in use, then file problems, then no export file. The first one
    // that fails is returned.
    if (p.rec.AppEnabled[Ix(app)] != 1) {
        return who + "it is not in use in project " + p.rec.ProjName.str();
    }
    const std::string files = AppFileProblem(ctx, app);
    if (!files.empty()) return who + "its " + files;
    if (IsNullValue(p.ent.EntityFileName[Ix(app)].view())) {
        return who + "its configuration file " + AppConfigPath(ctx, app) + " names no export file";
    }
    return {};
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
    // The reader starts from the default project file's read folder and the AUTO switch, and
    // receives the shell's ProjectWorkFolder to set.
    const SetupReadStart start{ResolveFolder(ctx, FolderCode::DefaultProjectFileRead, 0),
                               ctx.shell.PathAutoOverride};
    return ReadProjectSetup(ctx.project, ctx.syslog, start, mode, path, ctx.shell.ProjectWorkFolder,
                            ctx.lastFileError);
}

FileResult WriteProjectSetup(Context& ctx, SetupWriteMode mode) {
    return WriteProjectSetup(ctx.project, ctx.syslog, mode, SetupFoldersOf(ctx));
}

std::string OverwriteSetupQuestion(const std::string& file) {
    return "Project setup file " + file + " already exists - replace it?";
}

DialogSaveResult SaveProjectFromDialog(Context& ctx, const ProjectDialogFields& f, bool newMode,
                                       std::string* uidShown, bool askOverwrite) {
    // pathMode 0 maps to "AUTO" and 1 to "MAN". Any other value, such as -1, leaves mode empty and
    // modeChosen false, which leads to the "Path Auto or Manual not selected" message.
    const bool modeChosen = f.pathMode == kAutoEntry || f.pathMode == kManEntry;
    const std::string mode =
        f.pathMode == kAutoEntry ? "AUTO" : (f.pathMode == kManEntry ? "MAN" : "");
    // The name is collapsed once, so the file-name check, the stored name and the setup file's
    // name all use the same text.
    const std::string name = CollapseBlanks(f.projName);

    // Every check runs; the user sees the message of the last one that failed.
    const char* failed = nullptr;
    // Later checks overwrite earlier ones. For example, a blank customer name together with no
    // path mode shows only the path-mode message.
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
    // A copy of the record taken before the fields are stored, so that a No to the overwrite
    // question can put the record back.
    const ProjectRecord before = r;
    r.CustName = f.custName;
    r.SIName = f.siName;
    r.ProjNo = f.projNo;
    p.SetProjName(name);
    // A non-blank path gets a trailing slash; a blank one is stored as given.
    r.ProjPath = IsBlank(f.path) ? f.path : WithTrailingSlash(f.path);
    r.ProjPathAutoMan = mode;
    p.SetRepOutDelim(f.delim);

    // A new project given the name and number of an existing one would silently replace
    // that project's settings.
    if (askOverwrite) {
        const std::string folder = ResolveFolder(ctx, FolderCode::SetupFileWrite, 0);
        // An empty folder leaves the bare file name, which std::filesystem::exists resolves
        // against the current directory. If exists fails, it reports false through ec, so the
        // question is not asked.
        const std::string file =
            (folder.empty() ? std::string() : WithTrailingSlash(folder)) + ProjectSetupFileName(p);
        std::error_code ec;
        if (std::filesystem::exists(file, ec) && !ctx.host.askYesNo(OverwriteSetupQuestion(file))) {
            r = before;
            return kDialogRejected;
        }
    }

    // A new project, or one without a UID, gets a UID made from the context's current time. An
    // existing UID is otherwise kept.
    if (newMode || IsBlank(r.ProjUID)) {
        p.GenerateProjUID(ctx.now());
        if (uidShown != nullptr) *uidShown = "ProjUID:" + r.ProjUID.str();
    }

    // Both writes are attempted even when the first one fails. The result holds the later failure,
    // so when both fail the result is kProjectFileNotWritten.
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
