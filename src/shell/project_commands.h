#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "project/records.h"

namespace qav {

class Context;

// The project operations behind the main window's commands: the reload check, the save,
// the File New clearing, an application's type change, the report menu's guards and the
// page-change check. The window passes what its fields show as values and applies the look
// these functions return; questions and messages go through the host.

// The texts these operations show.
inline constexpr const char* kProjectSavedText = "Project Saved!";
inline constexpr const char* kSaveNeededQuestion = "Project needs saving.. Save Project?";
inline constexpr const char* kClearProjectQuestion =
    "The will clear the current project...Continue?";
inline constexpr const char* kNewProjectCreatedText = "New Project created";
inline constexpr const char* kBlankNameText =
    "Project NOT saved ..Cannot have a blank Entity name - entity: ";
inline constexpr const char* kDuplicateNamesText = "Project NOT saved ..Duplicate Entity names";
inline constexpr const char* kNeedsRefreshText = "Project needs to be refreshed!";
inline constexpr const char* kAppNameBlankText = "Application name cannot be blank";
inline constexpr const char* kReportNotCompleteText =
    "Report not complete. Try again once the report is complete";
inline constexpr const char* kClearReportQuestion = "Clear Current Report?";
inline constexpr const char* kNewProjectLogIssueText =
    "Error:FileNew:Issue with opening QAV log file - cause maybe that another copy of QAV is "
    "already running - QAV will exit";

// The five application-name fields of the main window, indexed 1..5 (0 is unused).
using AppNameFields = std::array<std::string, kAppCount + 1>;

// True while a report run executes (also after Stop was pressed, until the run returns):
// nothing that frees or changes what the engine reads may run then.
bool ReportRunning(const Context& ctx);

// `qavProjectReloadAction`'s kinds.
enum class ReloadType : std::uint8_t {
    kFull = 1,    // the names stored and checked, every schema reloaded
    kOneApp = 2,  // as kFull without the blank-name check, one application's schema reloaded
    kPlain = 3,   // only the names stored
};
// The `app` of a full reload (every application).
inline constexpr int kAllApps = 99;

struct ReloadOutcome {
    // The save must not go on: a name was blank or two were equal (the message was shown),
    // or a report is running.
    bool saveMustStop = false;
    // The check ran to its end: the window refreshes the schema-map lists (when
    // refreshMapLists), shows the Project1-Match page and refreshes itself.
    bool reloaded = false;
    bool refreshMapLists = false;  // App1 has a name
    int mapListsApp = 0;           // 0 every application's lists, else that application's
};

// `qavProjectReloadAction(type, app)`: acts only while the project is ready. Stores the name
// fields into the applications' names; kFull and kOneApp then check them, reload the schemas
// (freeing the account stores) and clear the schema map of an application whose name changed
// since the names were last remembered. Clearing a map that holds rows asks first
// ("... Clear its schema map?"); on No the map is kept and the new name taken all the same.
ReloadOutcome ProjectReloadAction(Context& ctx, ReloadType type, int app,
                                  const AppNameFields& names);

// One file that a save did not write.
struct SaveFailure {
    std::string file;  // the path, or empty when the save was refused before writing
    FileResult code = kFileDone;
    std::string message;  // the text shown (shown only when the save shows messages)
};

struct SaveResult {
    bool stoppedByCheck = false;  // the reload check refused the save: nothing was written
    std::vector<SaveFailure> failures;
    bool saved() const { return !stoppedByCheck && failures.empty(); }
};

// `FileSaveDoAction(action)`: writes the default project file, the project setup file, the
// configuration file of every application in use, the matching rules and the schema map.
// Messages only when action is 1. Every file is attempted; ProjectModified is cleared only
// when all of them were written, so a failed save leaves the project marked for saving. A
// project without a name or number is not saved at all (its files would have no name and it
// would replace the default project file with one that names no project).
SaveResult FileSaveDoAction(Context& ctx, int action);

// File > Save: the full reload check when names or types changed, then the save; "Project
// Saved!" only when every file was written. The window disables Save when saved().
SaveResult SaveProjectCommand(Context& ctx, const AppNameFields& names);

// How a "Save Project?" question before leaving the project ended.
enum class SavePromptEnd : std::uint8_t {
    kNotModified,  // nothing to save: no question
    kSaved,        // Yes, and every file was written
    kSaveFailed,   // Yes, and a file was not written (shown): the project must stay open
    kDeclined,     // No: ProjectModified cleared
};

// When the project is modified, asks `question` ("Project not saved.. Save Project?" before
// File New, Open and shutdown, "Project needs saving.. Save Project?" before a configuration
// dialog or a run); Yes runs the plain reload check and the save with its messages.
SavePromptEnd AskToSaveModified(Context& ctx, const char* question, const AppNameFields& names);

// The main window's close (`FormClose`) in the desktop program: the save question first, then
// the system log closed ("QAV log normal shutdown"). False when the answer was Yes and a file
// was not written: the failure was shown, the log stays open and held, and the window must
// stay open with the project as it is.
bool CloseMainWindow(Context& ctx, const AppNameFields& names);

// File > New, after its questions: the previous project released (schemas, stores, system
// log, report files) and its records cleared, the applications not in use and unnamed, the
// state ready for the project setup dialog. False (nothing done, message shown) while a
// report runs. File New and Open stop when their save question ends in kSaveFailed, so an
// unsaved project is never cleared.
bool ClearForNewProject(Context& ctx);

// How File > New ended after the project setup dialog.
enum class NewProjectEnd : std::uint8_t {
    kCreated,    // "New Project created" shown, the project's system log open
    kNoProject,  // the dialog was cancelled: an empty project without a system log
    kMustExit,   // the new project's system log could not be opened: message shown
};
// File > New after the dialog: "New Project created" and the project marked modified when
// the dialog closed with OK; the report configuration back to its defaults; the system log
// opened only for a project that has a name and number.
NewProjectEnd FinishNewProject(Context& ctx, bool dialogOk);

// The project setup dialog's open mode. A click on a file only previews it; the open
// project is released and the default project file replaced only when OK confirms.
struct ProjectFilePreview {
    bool read = false;  // false: the file could not be read (message shown, naming it)
    ProjectRecord rec;  // the chosen file's settings, the applications it puts in use
};
// Reads the project setup file `path` without changing the open project.
ProjectFilePreview PreviewProjectFile(Context& ctx, const std::string& path);

// OK in open mode with `path` chosen: the file read into the project record, the report
// configuration back to its defaults and the file copied into the default project file.
// True (the dialog's exit code 2) when the caller must now open the default project. False
// when the file cannot be read or the default project file not written (message shown):
// the open project is then left as it was.
bool OpenChosenProjectFile(Context& ctx, const std::string& path);
std::string UnreadableProjectFileText(const std::string& path);

// What the window shows after an application's type was chosen.
struct TypeChangeResult {
    bool applied = false;               // false: refused or answered No; nothing changed
    std::string typeShown;              // the type list's text (the previous type when not applied)
    std::string nameField;              // the name field's text afterwards
    bool inUse = false;                 // the area's in-use look, the type's picture
    std::string label;                  // the architect label: "k:" + name, or "App" + k (hidden)
    std::vector<SaveFailure> failures;  // the cleared configuration file not written
};

// Choosing `type` in application app's type list, with `nameField` the name field's text:
// the type and name stored, a schema loaded for an application taken into use; "-" asks
// first while the project is ready and the application in use, then clears the name, frees
// the schema and blanks and rewrites the application's configuration file. The window calls
// it for the user's choice, not while it fills its lists at an open.
TypeChangeResult ApplyAppType(Context& ctx, int app, const std::string& type,
                              const std::string& nameField);

// An application-name field edited: while the project is ready it is marked modified and
// needs a reload. True when the window refreshes.
bool NoteAppNameEdited(Context& ctx);

// Before application app's configuration dialog opens (its picture clicked): the name field
// stored and checked ("Application name cannot be blank" for blank or "-"), and a modified
// project offered for saving. True when the dialog opens.
bool BeforeAppConfigDialog(Context& ctx, int app, const AppNameFields& names);

// The report windows of the Report menu.
enum class ReportWindow : std::uint8_t { kSummary, kSummarySelf, kDetail };

struct GuardResult {
    std::string message;  // the text shown, empty when none
    bool opens = false;   // the window opens
};

// The Report menu's guard before a report window opens: its message (shown through the
// host) for a running, never run, cleared or reselected report; the window opens except
// while a report runs.
GuardResult ReportWindowGuard(Context& ctx, ReportWindow which);

// Report > Clear Report: refused while a report runs; otherwise asks "Clear Current
// Report?" and on Yes clears the report and resets the report options (with a project
// open only self analysis goes off). True when the report was cleared.
bool ClearReportCommand(Context& ctx);

// Report > Report Config: refused while a report runs. True when the dialog opens.
bool ReportConfigGuard(Context& ctx);

// The page control moved to page `page` (0 Project1-Architect, 1 Project1-Match, then the
// schema-map pages): a pending name or type change is named once ("Project needs to be
// refreshed!"). True when the message was shown and the window refreshes.
bool PageChangeCheck(Context& ctx, int page);

}  // namespace qav
