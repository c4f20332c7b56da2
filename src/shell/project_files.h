#pragma once

#include <string>
#include <string_view>

#include "base/file_io.h"
#include "project/project_setup.h"
#include "project/schema_file.h"

namespace qav {

class Context;

// The project files of the open project, each read or written in the folder the folder
// rules give it; the context's log and lastFileError receive what the readers report.

// The configuration files' folder for the start folder and AUTO switch in force.
std::string AppConfigFolder(const Context& ctx, bool forWrite);
FileResult ReadAppConfig(Context& ctx, int app);
FileResult WriteAppConfig(Context& ctx, int app);

// What keeps application `app`'s settings from use, naming the file: its configuration file
// unread when the project was opened ("configuration file /p/x_Ent_2_conf.xml cannot be
// found"), or its schema not loaded ("schema file ... cannot be found"). Empty when both
// were read.
std::string AppFileProblem(Context& ctx, int app);
// Why a run cannot load application `app`, as the message to show ("App 2 (Corp AD) cannot
// be run: its schema file ... cannot be found"): not in use, AppFileProblem, or no export
// file named. Empty when it can be loaded.
std::string AppRunProblem(Context& ctx, int app);

SchemaLoadResult LoadSchema(Context& ctx, int app);
FileResult LoadSchemaForEdit(Context& ctx, int app, std::string_view typedName, bool templateFile);
FileResult WriteSchema(Context& ctx, int app);

FileResult ReadSchemaMap(Context& ctx);

// Also sets the shell's ProjectWorkFolder.
FileResult ReadProjectSetup(Context& ctx, SetupReadMode mode, const std::string& path = {});
FileResult WriteProjectSetup(Context& ctx, SetupWriteMode mode);

// What the project setup dialog hands to its save.
struct ProjectDialogFields {
    std::string custName;
    std::string siName;
    std::string projNo;
    std::string projName;  // the dialog shows it collapsed (CollapseBlanks) after a save
    std::string path;
    int pathMode = -1;  // list entry: 0 "AUTO", 1 "MAN", anything else none chosen
    std::string delim;
};

// What SaveProjectFromDialog did.
enum DialogSaveResult : int {
    kDialogSaved = 0,
    kDialogRejected = 2,         // a check failed; nothing was stored
    kDefaultFileNotWritten = 3,  // the default project file could not be written
    kProjectFileNotWritten = 4,  // the project setup file could not be written
};

// Checks the dialog's fields, stores them and writes the default project file and the
// project setup file. Shows the message of the last failing check, or "Could not save
// Project file 1!" / "...2!". When a UID is generated, *uidShown (if given) receives the
// text the dialog shows: "ProjUID:" followed by the UID. With askOverwrite (a project made
// anew) an existing project setup file of that name and number is replaced only when the
// user says so; on No nothing is stored or written and the result is kDialogRejected.
DialogSaveResult SaveProjectFromDialog(Context& ctx, const ProjectDialogFields& fields,
                                       bool newMode, std::string* uidShown = nullptr,
                                       bool askOverwrite = false);

// The question before a new project replaces an existing project's setup file.
std::string OverwriteSetupQuestion(const std::string& file);

}  // namespace qav
