/*
 * Connects the account loader and the side-file loaders to the open project. It builds each
 * application's export, log, copy and dump paths from resolved folders and runs LoadAccounts with
 * settings made from the project and report. It then copies the category, totals and stop request
 * back into the run and statistics. LoadSideFiles chooses, from an application's entity settings,
 * which of its group, auxiliary and special-account files to load, and it reports failure only for
 * the special-account file. The entry points check ValidApp before touching any store.
 */
#include "shell/load_steps.h"

#include <cstddef>

#include "base/file_io.h"
#include "base/text.h"
#include "loading/account_store.h"
#include "loading/load_driver.h"
#include "loading/side_files.h"
#include "shell/context.h"
#include "shell/folders.h"

namespace qav {

namespace {

std::string ProjectFolder(Context& ctx, int app) {
    return ResolveFolder(ctx, FolderCode::LoadProject, app);
}

SideFileReporting SideFileReportingOf(Context& ctx) {
    return {ctx.host, ctx.syslog, ctx.report.verboseDisplay != 0};
}

}  // namespace

LoadServices LoadServicesOf(Context& ctx) {
    xRepVarR& run = ctx.run;
    // The loader gets the host, the log, the stop flag and the run's list-box paging counters.
    return {ctx.host,
            ctx.syslog,
            ctx.StopRequested,
            {run.ListBoxPageCount, run.ListBoxVerboseCount, run.ListboxPageLines}};
}

std::string ExportFilePath(Context& ctx, int app) {
    // An invalid application gets an empty path, with no folder lookup.
    if (!ValidApp(app)) return {};
    // The load project folder is the base the input folder is resolved from.
    const std::string project = ProjectFolder(ctx, app);
    return ResolveFolder(ctx, FolderCode::LoadInput, app, project) +
           ctx.project.ent.EntityFileName[Ix(app)].str();
}

std::string LoadLogPath(Context& ctx, int app) {
    return LoadLogPath(ProjectFolder(ctx, app), app);
}

std::string ExportCopyPath(Context& ctx, int app) {
    return ExportCopyPath(ProjectFolder(ctx, app), app);
}

std::string AccountDumpPath(Context& ctx, int app) {
    return AccountDumpPath(ProjectFolder(ctx, app), app);
}

int qavLoadEntXSystemtoMem(Context& ctx, int app) {
    if (!ValidApp(app)) return kLoadBadApp;
    const std::size_t k = Ix(app);
    LoadSettings settings = MakeLoadSettings(ctx.project, ctx.report, app);
    // Only the value 1 counts as selected.
    settings.selected = ctx.selection.LoadSelection[k] == 1;

    LoadPaths paths;
    const std::string project = ProjectFolder(ctx, app);
    paths.loadLog = LoadLogPath(project, app);
    paths.exportCopy = ExportCopyPath(project, app);
    paths.accountDump = AccountDumpPath(project, app);
    // Looking up the input folder may store a manual application's folder in the project,
    // so it is looked up only for an export that is going to be read.
    if (settings.selected && settings.enabled && !IsNullValue(settings.fileName)) {
        // Otherwise the export and converted-copy paths stay empty.
        paths.exportFile = ExportFilePath(ctx, app);
        paths.convertedCopy = ConvertedCopyPath(project, paths.exportFile);
    }

    const LoadResult result =
        LoadAccounts(settings, paths, ctx.project, ctx.stores, LoadServicesOf(ctx));

    // An empty category leaves the run's previous value.
    if (!result.systemCategory.empty()) ctx.run.systemcategory[k] = result.systemCategory;
    // Totals are copied only when the loader counted; otherwise the old figures stay.
    if (result.counted) {
        ctx.stats.EntXTotal[k] = result.total;
        ctx.stats.EntXInscope[k] = result.inScope;
    }
    // The loader can set the stop flag but never clears it here.
    if (result.stopRun) ctx.StopRequested = true;
    // Not being read is reported as the application number itself, so application 3 not read
    // returns 3; every other code is returned unchanged.
    return result.code == kLoadNotRead ? app : result.code;
}

std::string AuxFilePath(Context& ctx, int app) {
    if (!ValidApp(app)) return {};
    return ResolveFolder(ctx, FolderCode::AuxiliaryInput, app) +
           ctx.project.ent.EntityFileNameAux1[Ix(app)].str();
}

std::string SamFilePath(Context& ctx, int app) {
    if (!ValidApp(app)) return {};
    return ResolveFolder(ctx, FolderCode::SpecialAccountInput, app) +
           ctx.project.ent.EntityFileNameSAM1[Ix(app)].str();
}

std::string GroupFilePath(Context& ctx, int app) {
    if (!ValidApp(app)) return {};
    return ResolveFolder(ctx, FolderCode::UnixGroupInput, app) +
           ctx.project.ent.EntityFileName2[Ix(app)].str();
}

int qavLoadAuxXSystemtoMem(Context& ctx, int app) {
    // An invalid application returns kSideFileNotRead and leaves the stores untouched.
    if (!ValidApp(app)) return kSideFileNotRead;
    return LoadAuxFile(ctx.project, ctx.stores, app, AuxFilePath(ctx, app),
                       SideFileReportingOf(ctx));
}

int qavLoadSAMXSystemtoMem(Context& ctx, int app) {
    if (!ValidApp(app)) return kSideFileNotRead;
    return LoadSpecialAccountFile(ctx.project, ctx.stores, app, SamFilePath(ctx, app),
                                  SideFileReportingOf(ctx));
}

int qavLoadUnixGrpXSystemtoMem(Context& ctx, int app) {
    if (!ValidApp(app)) return kSideFileNotRead;
    return LoadGroupFile(ctx.project, ctx.stores, app, GroupFilePath(ctx, app),
                         SideFileReportingOf(ctx));
}

bool LoadSideFiles(Context& ctx, int app) {
    if (!ValidApp(app)) return true;
    EntityR& ent = ctx.project.ent;
    const std::string name = ent.systemname[Ix(app)].str();
    // Group files are read only for UNIX input with a group file name set.
    if (ent.EntityInputType[Ix(app)] == "UNIX" && !IsNullValue(ent.EntityFileName2[Ix(app)])) {
        ctx.host.addProgressLine("-> Loading " + name + " Unix Groups");
        // The group and auxiliary loads report their own results; their return values do not stop
        // the run.
        qavLoadUnixGrpXSystemtoMem(ctx, app);
    }
    if (!IsNullValue(ent.EntityFileNameAux1[Ix(app)])) {
        ctx.host.addProgressLine("-> Loading " + name + " Aux File");
        qavLoadAuxXSystemtoMem(ctx, app);
    }
    // The value "2" is the setting to take the special account masks from a file.
    if (ent.EntitySpecialAccountMaskSelect[Ix(app)] == "2") {
        ctx.host.addProgressLine("-> Loading " + name + " Special Account Mask from file");
        if (qavLoadSAMXSystemtoMem(ctx, app) != kSideFileLoaded) {
            // Going on without the masks would count every service account as a person and
            // change every figure of the report, so the run ends; the setting stays as the
            // user made it, for the next run once the file is there.
            ctx.host.addProgressLine("!.. Could NOT load " + name +
                                     " Special Account Mask from file");
            // The path is resolved again to name the file in the error.
            ctx.host.showError(SpecialAccountFileErrorText(SamFilePath(ctx, app)));
            return false;
        }
    }
    return true;
}

std::string SpecialAccountFileErrorText(const std::string& path) {
    const std::string_view why = InputFileProblem(CheckInputFile(path));
    // When CheckInputFile finds no named problem, the text falls back to "could not be read".
    return "Special account file " + path + " " +
           std::string(why.empty() ? "could not be read" : why) +
           " - special accounts would be counted as people. Report will exit...";
}

}  // namespace qav
