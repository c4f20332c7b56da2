#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qav {

class Context;

// The texts the start-up sequence shows.
inline constexpr const char* kSetupFileIssueText = "Issue with Project Setup File - QAV will exit";
inline constexpr const char* kLogOpenIssueText =
    "Issue with opening QAV log file - cause maybe that another copy of QAV is already "
    "running - QAV will exit";
inline constexpr const char* kAutoSwitchText = "QAV AUTO override set from command line parameter";
inline constexpr const char* kSilentSwitchText = "QAV Silent Mode: ";
inline constexpr const char* kSaveOnCloseQuestion = "Project not saved.. Save Project?";

// `HasSwitch`: true when an argument that starts with "/" equals "/" + name, both sides
// upper-cased. Arguments are the command line without the program name.
bool HasSwitch(const std::vector<std::string>& args, std::string_view name);

// What the switches asked for.
struct SwitchEffects {
    bool staff = false;  // close once the start-up sequence has finished
    bool autoSet = false;
    bool silent = false;
};

// Tests STAFF, AUTO and SILENT in this order: AUTO shows its message and sets
// PathAutoOverride; SILENT shows "QAV Silent Mode: " + argument 1 + " " + argument 2.
SwitchEffects ApplyCommandLineSwitches(Context& ctx, const std::vector<std::string>& args);

// `Mysetworkingdir`: mode 0 and 1 apply the report configuration's "Input Override" and
// "Path Lock" to the report working folder (mode 1 also makes it the current directory),
// mode 2 takes the current directory as the start folder. Returns ReportWorkFolder.
std::string Mysetworkingdir(Context& ctx, int mode);

// How an open of the default project ended.
enum class OpenResult {
    kOpened,    // the project is open and ready (ProjectUIState 5)
    kStopped,   // a folder could not be created or a project file holds a bad number: the
                // message was shown, the rest of the open did not run (ProjectUIState 1)
    kMustExit,  // no usable project setup file, or the system log is held elsewhere: the
                // message was shown and the program must close without further steps
};

// What only a window system can do during an open.
struct OpenHooks {
    // Shows the project setup dialog modally when the default project file cannot be read;
    // the file is read once more afterwards. Without it the open fails at once.
    std::function<void()> showProjectSetupDialog;
};

// `OpenQAVproject`: the steps of opening the default project that are not windows: records
// cleared, the default project file read, the folders created, the system log opened, the
// application configurations, schemas, matching rules and schema map read, the state bytes
// and the report option defaults set.
OpenResult OpenQAVproject(Context& ctx, const OpenHooks& hooks = {});

// The records of the open project cleared (the system log closed, its lists and stores
// freed) and the applications marked not in use, so nothing of it survives into the project
// being opened or created; ProjectUIState is left at 1 (loading).
void ClearForOpen(Context& ctx);

// `CloseQAVproject`: frees the open project's schema lists, the editing list and every
// account, auxiliary, special-account and UNIX group store.
void CloseQAVproject(Context& ctx);

// The first activation of the main window (`CmdLineCheckSpeedBut1Click`): runs once per
// context. Switches, start folder, project open, ready state, report configuration initialised.
struct StartupResult {
    bool ran = false;  // false when the sequence had already run
    SwitchEffects switches;
    OpenResult open = OpenResult::kStopped;
};
StartupResult RunStartupSequence(Context& ctx, const std::vector<std::string>& args,
                                 const OpenHooks& hooks = {});

// `FormClose`: closes the system log ("QAV log normal shutdown"), then, when the project was
// modified, asks "Project not saved.. Save Project?": Yes runs `save` (the desktop program's
// save check and save), No clears ProjectModified. The log is closed first, so nothing the
// save reports reaches it. The desktop program asks and saves first (CloseMainWindow), so
// that a save that fails keeps the window and the log open.
void FormClose(Context& ctx, const std::function<void()>& save);

// `FormDestroy`: frees the project's memory when it is ready.
void FormDestroy(Context& ctx);

}  // namespace qav
