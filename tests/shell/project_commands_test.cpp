/*
 * Drives the shell's project commands against a test project opened from disk: save, close,
 * application type changes, reloads, File New, the report guards, page changes, the configuration
 * dialog and choosing a project file. Each case builds a fresh Opened, so no state carries from
 * one case to the next. The test scripts the Yes/No replies through host.answers, then checks
 * host.messages and host.questions, the Project fields in memory, and the bytes in the project
 * folder. files() takes a snapshot of every file, so comparing two snapshots proves that a refused
 * or cancelled command wrote nothing.
 */
#include "shell/project_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "project/records.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/project_files.h"
#include "shell/startup.h"
#include "support/project_context.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

namespace fs = std::filesystem;
using test::KeepCurrentFolder;
using test::ReadBytes;
using test::RecordingHost;
using test::TempFolder;

// Name of the test project's log. files() leaves it out because the commands write to it
// themselves, and the shutdown checks read it directly.
constexpr const char* kLog = "E2E_Test_T1_syslog.txt";
// App3's configuration file. Its bytes are compared before and after a type change, and searched
// after a rename is saved.
constexpr const char* kApp3Config = "E2E_Test_T1_Ent_3_conf.xml";
// The only message a save with no refusal and no failed write shows.
const std::vector<std::string> kSaved = {"Project Saved!"};

// The test project (App1 "Vault", App2 "Corp AD", App3 "HR DB") open and ready.
struct Opened : test::ProjectContext {
    // A constructor cannot use a fatal gtest assertion, so a failed open is reported with EXPECT
    // and the test then goes on.
    Opened() { EXPECT_EQ(OpenQAVproject(ctx), OpenResult::kOpened); }
    // The name fields as the window shows them after the open.
    AppNameFields names() const {
        // Filled from the stored names, so a test can edit one field and leave the others as they
        // were opened.
        AppNameFields n;
        for (int k = 1; k <= kAppCount; ++k) n[Ix(k)] = ctx.project.ent.systemname[Ix(k)].str();
        return n;
    }
    // Every file below the project folder with its bytes (the log left out).
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        // Recursive, so a blocked file that has become a folder with a keep subfolder is walked
        // too. Only regular files are kept, which leaves such folders out of the map.
        for (const auto& e : fs::recursive_directory_iterator(project.dir())) {
            if (!e.is_regular_file() || e.path().filename() == kLog) continue;
            // Keyed by the path relative to the project folder, so two snapshots of the same
            // folder compare equal when no byte has changed.
            all[fs::relative(e.path(), project.dir()).string()] = ReadBytes(e.path());
        }
        return all;
    }
};

// A blank or duplicated name must stop the save before any file is touched, and leave the project
// modified and still needing a reload.
TEST(ProjectCommandsTest, SaveRefusesBlankAndDuplicateNamesAndWritesNothing) {
    struct Case {
        const char* label;
        std::map<int, std::string> rename;
        std::string message;
    };
    // The message lists every blank entity, comma-separated ("2,3"). A name of only spaces counts
    // as blank, as App3 shows.
    const std::vector<Case> cases = {
        {"App2 blank",
         {{2, ""}},
         "Project NOT saved ..Cannot have a blank Entity name - entity: 2"},
        {"App2 and App3 blank, one of blanks only",
         {{2, ""}, {3, "   "}},
         "Project NOT saved ..Cannot have a blank Entity name - entity: 2,3"},
        // App4 is not in use: its blank name is no problem, its name still counts as a twin.
        {"App2 and App4 both HR",
         {{2, "HR"}, {4, "HR"}},
         "Project NOT saved ..Duplicate Entity names"},
        {"App1 named as App3", {{1, "HR DB"}}, "Project NOT saved ..Duplicate Entity names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Opened o;
        // Snapshot taken before the edit, so the check after the save covers every file the save
        // could have written.
        const auto before = o.files();
        AppNameFields names = o.names();
        for (const auto& [app, name] : c.rename) names[Ix(app)] = name;
        // Marks the edit as the window would after typing. This is what sets ReloadNeeded, which
        // the refused save must leave at 1.
        EXPECT_TRUE(NoteAppNameEdited(o.ctx));

        const SaveResult r = SaveProjectCommand(o.ctx, names);
        // stoppedByCheck tells a refusal by the name check apart from a failed write, which
        // reports failures instead.
        EXPECT_TRUE(r.stoppedByCheck);
        EXPECT_FALSE(r.saved());
        EXPECT_EQ(o.host.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(o.files(), before);
        // All three state bytes keep their values from before the save: still modified, still
        // needing a reload, UI ready.
        EXPECT_EQ(o.ctx.project.state.ProjectModified, 1);
        EXPECT_EQ(o.ctx.project.state.ReloadNeeded, 1);
        EXPECT_EQ(o.ctx.project.state.ProjectUIState, kUiReady);
    }
}

// A rename followed by a save runs the reload inside the save. The reload clears the pending state
// and remembers the new name, and then every file is written with it.
TEST(ProjectCommandsTest, SaveAfterARenameReloadsAndWritesEveryFile) {
    Opened o;
    AppNameFields names = o.names();
    names[3] = "HR Two";
    // Without this the save would not know names changed, and the pending reason checked below
    // would never have been set.
    EXPECT_TRUE(NoteAppNameEdited(o.ctx));
    const SaveResult r = SaveProjectCommand(o.ctx, names);
    EXPECT_TRUE(r.saved());
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(o.host.messages, kSaved);
    const ProjectStateBytes& s = o.ctx.project.state;
    EXPECT_EQ(s.ProjectModified, 0);
    EXPECT_EQ(s.ReloadNeeded, 0);
    // The names-or-types reason was set by the edit and cleared by the reload the save ran.
    EXPECT_FALSE(o.ctx.project.HasPendingReason(kPendingReasonNamesOrTypes));
    // The remembered name now matches the stored one, so a later reload has no rename to ask
    // about.
    EXPECT_EQ(o.ctx.project.schemaMap.previousName[3].str(), "HR Two");
    EXPECT_NE(ReadBytes(o.project.path(kApp3Config)).find("<qav-systemname>HR Two<"),
              std::string::npos);
    // The setup project file still records App3 as in use after the rename.
    EXPECT_NE(ReadBytes(o.project.path("qav_setup_proj.xml")).find("<qav-entity-3>1<"),
              std::string::npos);
}

// When one file cannot be written, the save names it and shows its message. It still writes the
// other files and leaves the project modified, so the user can retry.
TEST(ProjectCommandsTest, SaveWithAFileThatCannotBeWrittenNamesItAndStaysModified) {
    struct Case {
        const char* file;  // made a folder, so the save cannot put the file in its place
        std::string message;
        bool messageNamesFile;
    };
    const std::vector<Case> cases = {
        {"qav_setup_proj.xml", "Project setup could not be saved 1!", false},
        {"E2E_Test_T1_setup.xml", "Project setup could not be saved 2!", false},
        {"E2E_Test_T1_Ent_2_conf.xml", "Application configuration could not be saved 2! ", true},
        {"E2E_Test_T1_match.xml", "Project Matching could not be saved!", false},
        {"E2E_Test_T1_schmap.xml", "Project Schema Mapping could not be saved!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Opened o;
        // A real change, so the save has something to write. The ASSERT proves the project is
        // modified before the save is tried.
        o.ctx.project.StoreGlobSub(2, "ignore");  // a change to save
        ASSERT_EQ(o.ctx.project.state.ProjectModified, 1);
        const std::string blocked = o.project.path(c.file);
        // The file is removed first, so create_directory can put a folder at the same path.
        fs::remove(blocked);
        fs::create_directory(blocked);
        fs::create_directory(blocked + "/keep");  // not an empty folder a rename could replace

        const SaveResult r = SaveProjectCommand(o.ctx, o.names());
        EXPECT_FALSE(r.saved());
        // Exactly one failure: the save goes on past the blocked file and collects failures rather
        // than stopping at the first.
        ASSERT_EQ(r.failures.size(), 1U);
        EXPECT_EQ(r.failures[0].file, blocked);
        // Only the application configuration message ends with the path. For App2 this gives
        // "Application configuration could not be saved 2! " followed by the blocked folder's
        // path.
        const std::string expected = c.message + (c.messageNamesFile ? blocked : "");
        EXPECT_EQ(r.failures[0].message, expected);
        EXPECT_EQ(o.host.messages, std::vector<std::string>{expected});
        EXPECT_EQ(o.ctx.project.state.ProjectModified, 1);
        // The save must not remove the folder in its way.
        EXPECT_TRUE(fs::is_directory(blocked));
        // The files that could be written were.
        EXPECT_EQ(ReadBytes(o.project.path("E2E_Test_T1_Ent_2_conf.xml")).empty(),
                  c.messageNamesFile);
        if (!c.messageNamesFile) {
            EXPECT_NE(ReadBytes(o.project.path("E2E_Test_T1_Ent_2_conf.xml"))
                          .find("<qav-global-subscribe>ignore<"),
                      std::string::npos);
        }
    }
}

// Closing the window asks to save only when the project is modified. Yes saves and closes, No
// closes without saving, and a failed write keeps the window open and the project modified.
TEST(ProjectCommandsTest, ShutdownKeepsTheWindowWhenTheSaveFails) {
    struct Case {
        const char* label;
        bool modified;
        bool answer;
        bool blockMatchFile;
        bool closes;
        int modifiedAfter;
        bool matchRewritten;
    };
    const std::vector<Case> cases = {
        {"unmodified", false, true, false, true, 0, false},
        {"Yes, saved", true, true, false, true, 0, true},
        {"Yes, a write fails", true, true, true, false, 1, false},
        {"No", true, false, false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Opened o;
        // A rule only in memory, written only by a save.
        o.ctx.project.matchRules.sets[2].cell[4] = "mail#mail";
        o.ctx.project.state.ProjectModified = c.modified ? 1 : 0;
        const std::string match = o.project.path("E2E_Test_T1_match.xml");
        if (c.blockMatchFile) {
            fs::remove(match);
            // A folder with a subfolder at the match file's path makes that one write fail.
            fs::create_directories(match + "/keep");
        }
        o.host.answers = {c.answer};

        // The return value says whether the window may close.
        EXPECT_EQ(CloseMainWindow(o.ctx, o.names()), c.closes);
        EXPECT_EQ(o.host.questions.size(), c.modified ? 1U : 0U);
        EXPECT_EQ(o.ctx.project.state.ProjectModified, c.modifiedAfter);
        // Only the Yes case that saved rewrites the match file. No and unmodified leave the file
        // as opened, and the blocked case has a folder there.
        EXPECT_EQ(ReadBytes(match).find("mail") != std::string::npos, c.matchRewritten);
        const std::string log = ReadBytes(o.project.path(kLog));
        // The normal-shutdown line goes into the log only on a close that goes through.
        const bool shutDown = log.find("QAV log normal shutdown") != std::string::npos;
        EXPECT_EQ(shutDown, c.closes);
        // A window that stays open keeps its project's log and its hold.
        EXPECT_EQ(o.ctx.syslog.state() == SystemLog::kOpen, !c.closes);
        if (c.blockMatchFile) {
            EXPECT_EQ(o.host.messages,
                      std::vector<std::string>{"Project Matching could not be saved!"});
            // Once the cause is gone the next close saves and closes.
            fs::remove_all(match);
            o.host.answers = {true};
            // The retry must ask once more, save, close, and clear the modified flag.
            EXPECT_TRUE(CloseMainWindow(o.ctx, o.names()));
            EXPECT_NE(ReadBytes(match).find("mail"), std::string::npos);
            EXPECT_EQ(o.ctx.project.state.ProjectModified, 0);
        }
    }
}

// Setting an application's type to "-" asks first. Yes clears its schema, name and configuration
// file. No leaves both memory and disk unchanged and tells the window to show the old values.
TEST(ProjectCommandsTest, TypeDashClearsTheConfigurationOnlyAfterTheQuestion) {
    struct Case {
        bool answer;
        bool applied;
    };
    // Each Case is copied per iteration, and the two cases cover both answers to the one question.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.answer ? "Yes" : "No");
        Opened o;
        const std::string before = ReadBytes(o.project.path(kApp3Config));
        o.host.answers = {c.answer};
        // The arguments are application 3, the chosen type and the current name field. The result
        // carries what the window must show afterwards.
        const TypeChangeResult r = ApplyAppType(o.ctx, 3, "-", "HR DB");
        EXPECT_EQ(o.host.questions,
                  std::vector<std::string>{
                      "Setting App3 to \"-\" clears its configuration file.. Continue?"});
        EXPECT_EQ(r.applied, c.applied);
        const Project& p = o.ctx.project;
        const std::string after = ReadBytes(o.project.path(kApp3Config));
        // On Yes the application is out of use, so its label falls back to "App3". Its
        // configuration file is rewritten with type "-" and empty name, system file and delimiter
        // fields.
        if (c.applied) {
            EXPECT_EQ(r.typeShown, "-");
            EXPECT_EQ(r.nameField, "");
            EXPECT_FALSE(r.inUse);
            EXPECT_EQ(r.label, "App3");
            EXPECT_EQ(p.rec.AppEnabled[3], 0);
            EXPECT_EQ(p.rec.SchemaLoaded[3], 0);
            EXPECT_TRUE(p.schema[3].empty());
            EXPECT_EQ(p.ent.systemname[3].str(), "");
            // Both flags are raised, so the cleared configuration is reloaded and saved later.
            EXPECT_EQ(p.state.ReloadNeeded, 1);
            EXPECT_EQ(p.state.ProjectModified, 1);
            for (const char* line :
                 {"<qav_entity>-</qav_entity>", "<qav-systemname></qav-systemname>",
                  "<qav-ent-systemfile></qav-ent-systemfile>", "<qav-csv-delim></qav-csv-delim>"}) {
                EXPECT_NE(after.find(line), std::string::npos) << line;
            }
        } else {
            // On No the window is told to put back JDBC and "HR DB". Nothing on disk or in the
            // flags changes.
            EXPECT_EQ(r.typeShown, "JDBC");
            EXPECT_EQ(r.nameField, "HR DB");
            EXPECT_TRUE(r.inUse);
            EXPECT_EQ(after, before);
            EXPECT_EQ(p.ent.systemtype[3].str(), "JDBC");
            EXPECT_EQ(p.rec.SchemaLoaded[3], 1);
            EXPECT_EQ(p.state.ProjectModified, 0);
            EXPECT_EQ(p.state.ReloadNeeded, 0);
        }
        // Both answers leave the UI ready for input.
        EXPECT_EQ(p.state.ProjectUIState, kUiReady);
    }
}

// A new type on an application marks it in use with version "1" and requests a reload. The name
// field is cleared when it still holds the name remembered at the open, and kept when a newer name
// was stored.
TEST(ProjectCommandsTest, ChoosingATypeStoresTheNameOrClearsTheRememberedOne) {
    struct Case {
        const char* label;
        int app;
        std::string type;
        std::string field;
        std::string nameAfter;  // the field and the stored name
        bool schemaLoaded;
    };
    const std::vector<Case> cases = {
        // The field still holds the name remembered at the open: a new type is a new system.
        {"App2 AD to LDAP, name unchanged", 2, "LDAP", "Corp AD", "", true},
        // A name the user has typed into the field of an application not yet in use; the
        // stored and remembered names are both still empty, so the field is cleared too.
        {"App4 - to SAP", 4, "SAP", "Payroll", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Opened o;
        // No question is asked here, unlike a change to "-".
        const TypeChangeResult r = ApplyAppType(o.ctx, c.app, c.type, c.field);
        const Project& p = o.ctx.project;
        EXPECT_TRUE(r.applied);
        EXPECT_TRUE(o.host.questions.empty());
        EXPECT_EQ(r.typeShown, c.type);
        EXPECT_EQ(r.nameField, c.nameAfter);
        EXPECT_EQ(p.ent.systemname[Ix(c.app)].str(), c.nameAfter);
        EXPECT_EQ(p.ent.systemtype[Ix(c.app)].str(), c.type);
        EXPECT_EQ(p.ent.EntityVersion[Ix(c.app)].str(), "1");
        EXPECT_TRUE(r.inUse);
        // The label is the number, a colon and the kept name. With the name cleared, App2 becomes
        // "2:".
        EXPECT_EQ(r.label, std::to_string(c.app) + ":" + c.nameAfter);
        EXPECT_EQ(p.rec.AppEnabled[Ix(c.app)], 1);
        // App2 keeps its loaded schema. App4 never had one, and the type change does not load one.
        EXPECT_EQ(p.rec.SchemaLoaded[Ix(c.app)] == 1, c.schemaLoaded);
        EXPECT_EQ(p.state.ReloadNeeded, 1);
        EXPECT_TRUE(p.HasPendingReason(kPendingReasonNamesOrTypes));
    }

    // A name stored since the open (by a save) differs from the remembered one: kept.
    Opened o;
    AppNameFields names = o.names();
    names[2] = "AD Two";
    // The plain reload stores the edited field, so App2's stored name then differs from the one
    // remembered at the open.
    ProjectReloadAction(o.ctx, ReloadType::kPlain, 0, names);
    const TypeChangeResult r = ApplyAppType(o.ctx, 2, "LDAP", "AD Two");
    // Because the stored name is newer than the remembered one, the field keeps "AD Two" rather
    // than being cleared.
    EXPECT_EQ(r.nameField, "AD Two");
    EXPECT_EQ(r.label, "2:AD Two");
}

// A full reload that finds a renamed application asks whether to clear its schema map. Either
// answer takes the new name as remembered, so the question comes only once.
TEST(ProjectCommandsTest, RenamingAnApplicationAsksBeforeItsMapIsCleared) {
    struct Case {
        const char* label;
        std::string name;
        std::vector<bool> answers;
        std::vector<std::string> questions;
        bool mapKept;
    };
    const std::string question =
        "App2 renamed from \"Corp AD\" to \"AD Two\".. Clear its schema map?";
    const std::vector<Case> cases = {
        {"same name", "Corp AD", {}, {}, true},
        {"renamed, Yes", "AD Two", {true}, {question}, false},
        {"renamed, No", "AD Two", {false}, {question}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Opened o;
        // The test project holds "title#title" at this map cell for App2. It stands in for the map
        // that Yes would clear.
        const std::string pair = o.ctx.project.schemaMap.cells[2][2][1].str();
        ASSERT_EQ(pair, "title#title");
        AppNameFields names = o.names();
        names[2] = c.name;
        o.host.answers = c.answers;
        // Full reload of every application with App2's field edited.
        const ReloadOutcome r = ProjectReloadAction(o.ctx, ReloadType::kFull, kAllApps, names);
        EXPECT_FALSE(r.saveMustStop);
        EXPECT_TRUE(r.reloaded);
        EXPECT_TRUE(r.refreshMapLists);
        // The map lists are to be refreshed, with 0 passed as the application.
        EXPECT_EQ(r.mapListsApp, 0);
        EXPECT_EQ(o.host.questions, c.questions);
        // Yes empties the pair. No and an unchanged name keep it.
        EXPECT_EQ(o.ctx.project.schemaMap.cells[2][2][1].str(), c.mapKept ? pair : "");
        EXPECT_EQ(o.ctx.project.schemaMap.previousName[2].str(), c.name);
        // Clearing the map does not unload App2's schema.
        EXPECT_EQ(o.ctx.project.rec.SchemaLoaded[2], 1);
        // The new name is taken either way: a second reload asks nothing.
        o.host.questions.clear();
        ProjectReloadAction(o.ctx, ReloadType::kFull, kAllApps, names);
        EXPECT_TRUE(o.host.questions.empty());
    }
}

// File New first clears the project and closes its log normally. OK in the dialog then creates a
// new project, and Cancel leaves no project and no log. If another copy holds the output folder,
// the result is that the program must exit.
TEST(ProjectCommandsTest, FileNewClearsTheProjectAndCancelOpensNoLog) {
    struct Case {
        const char* label;
        bool dialogOk;
        NewProjectEnd end;
        std::vector<std::string> messages;  // <output> for the real output folder
        bool folderHeld = false;            // another copy works in the folder on another project
    };
    const std::vector<Case> cases = {
        {"Cancel", false, NewProjectEnd::kNoProject, {}},
        {"OK", true, NewProjectEnd::kCreated, {"New Project created"}},
        {"OK in a folder another copy works in",
         true,
         NewProjectEnd::kMustExit,
         {"New Project created",
          "Issue with QAV output folder <output> - another copy of QAV is already working in it "
          "(QAV log file <other>) - QAV will exit"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The current folder is moved to an empty temp folder and restored afterwards, so a log a
        // nameless project might write there is caught by the checks below.
        KeepCurrentFolder keep;
        TempFolder cwd;
        fs::current_path(cwd.path());
        Opened o;
        const auto before = o.files();
        // Returns false only when a run is active, as the last-but-one test shows.
        ASSERT_TRUE(ClearForNewProject(o.ctx));
        const Project& p = o.ctx.project;
        EXPECT_EQ(p.state.ProjectUIState, kUiReady);
        EXPECT_EQ(p.state.ProjectModified, 0);
        EXPECT_EQ(p.rec.ProjName.str(), "");
        for (int k = 1; k <= kAppCount; ++k) {
            EXPECT_EQ(p.rec.AppEnabled[Ix(k)], 0) << k;
            EXPECT_TRUE(p.schema[Ix(k)].empty()) << k;
            EXPECT_EQ(p.ent.systemname[Ix(k)].str(), "") << k;
        }
        // The previous project's log was closed normally.
        const std::string oldLog = ReadBytes(o.project.path(kLog));
        // The last 25 bytes are "QAV log normal shutdown" (23 characters) plus "\r\n", so the old
        // log ends with that line and nothing after it.
        EXPECT_EQ(oldLog.substr(oldLog.size() - 25), "QAV log normal shutdown\r\n");

        if (c.dialogOk) {
            ProjectDialogFields f;
            f.custName = "Cust";
            f.projNo = "N2";
            f.projName = "New One";
            f.pathMode = 0;                  // AUTO
            f.path = o.project.dir() + "/";  // what the dialog shows in new mode
            // The true argument is the new-project mode that the comment above describes, and the
            // dialog's save must succeed before the finish is tried.
            ASSERT_EQ(SaveProjectFromDialog(o.ctx, f, true), kDialogSaved);
        }
        // A second context with its own host stands for the other copy.
        RecordingHost otherHost;
        Context other(otherHost);
        if (c.folderHeld) {
            other.project.rec.ProjPath = o.project.dir() + "/";
            other.project.SetProjName("Other");
            other.project.rec.ProjNo = "T9";
            // Opening the other copy's log in the same folder, under project "Other" T9, is what
            // makes the folder held.
            ASSERT_EQ(OpenSystemLog(other), SystemLog::kOpen);
        }
        std::vector<std::string> messages = c.messages;
        for (std::string& m : messages) {
            // "<output>" becomes the canonical project folder followed by "/output/", and
            // "<other>" becomes the other copy's log path. Messages without a mark are left as
            // they are.
            for (const auto& [mark, text] : std::vector<std::pair<std::string, std::string>>{
                     {"<output>", fs::canonical(o.project.dir()).string() + "/output/"},
                     {"<other>", other.syslog.path()}}) {
                if (const std::size_t at = m.find(mark); at != std::string::npos)
                    m.replace(at, mark.size(), text);
            }
        }
        // Cancel gives kNoProject, OK gives kCreated, and OK in a held folder gives kMustExit.
        EXPECT_EQ(FinishNewProject(o.ctx, c.dialogOk), c.end);
        EXPECT_EQ(o.host.messages, messages);
        // A created project starts modified, since nothing has been saved yet. It is modified even
        // when the folder is held.
        EXPECT_EQ(o.ctx.project.state.ProjectModified, c.dialogOk ? 1 : 0);
        // The new log stays open only when the project was created and the folder is not held by
        // the other copy.
        EXPECT_EQ(o.ctx.syslog.state() == SystemLog::kOpen, c.dialogOk && !c.folderHeld);
        // The log name is built from "New One" and "N2" as New_One_N2_syslog.txt. After Cancel no
        // such file exists.
        EXPECT_EQ(fs::exists(o.project.path("New_One_N2_syslog.txt")), c.dialogOk);
        // No log without a name, here or in the current folder.
        for (const std::string& folder : {o.project.dir(), cwd.path()}) {
            EXPECT_FALSE(fs::exists(folder + "/_syslog.txt"));
            EXPECT_FALSE(fs::exists(folder + "/__syslog.txt"));
        }
        if (!c.dialogOk) {
            // The old project's files are left alone, and a nameless project is not saved
            // over the default project file.
            EXPECT_EQ(o.files(), before);
            // With no project name the save is refused with one message and writes nothing, not
            // even the default project file.
            const SaveResult r = FileSaveDoAction(o.ctx, 1);
            EXPECT_FALSE(r.saved());
            EXPECT_EQ(o.files(), before);
            EXPECT_EQ(o.host.messages.size(), 1U);
        }
    }
}

// Each report window opens or is refused based on the report state and whether a run is active.
// Any message the guard returns is also shown to the user.
TEST(ProjectCommandsTest, ReportWindowGuard) {
    const std::string running = "Cannot show report detail when report has not completed!";
    const std::string cleared =
        "Report cleared but a new report has not run. Results may show previously run report!";
    const std::string reselected =
        "Report needs to run. Report results may show previously run report!";
    struct Case {
        const char* label;
        std::uint8_t state;
        bool runActive;
        ReportWindow which;
        std::string message;
        bool opens;
    };
    // Never-run warns differently for detail than for summary. Cleared and reselected show the
    // same text for every window. A completed report opens silently, and an active run refuses
    // every window.
    const std::vector<Case> cases = {
        {"never run, summary", kReportNeverRun, false, ReportWindow::kSummary,
         "Report has not run. Results possibly blank!", true},
        {"never run, self", kReportNeverRun, false, ReportWindow::kSummarySelf,
         "Report has not run. Results possibly blank!", true},
        {"never run, detail", kReportNeverRun, false, ReportWindow::kDetail,
         "Report has not run. Results may show previous report!", true},
        {"cleared, summary", kReportCleared, false, ReportWindow::kSummary, cleared, true},
        {"cleared, detail", kReportCleared, false, ReportWindow::kDetail, cleared, true},
        {"reselected, self", kReportSelectionChanged, false, ReportWindow::kSummarySelf, reselected,
         true},
        {"reselected, detail", kReportSelectionChanged, false, ReportWindow::kDetail, reselected,
         true},
        {"ran", kReportRan, false, ReportWindow::kSummary, "", true},
        {"running, summary", kReportRan, true, ReportWindow::kSummary, running, false},
        {"running, detail", kReportRan, true, ReportWindow::kDetail, running, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingHost host;
        Context ctx(host);
        // Only the shell state is set. No project is open in this bare Context.
        ctx.shell.ReportRunState = c.state;
        ctx.shell.RunActive = c.runActive;
        const GuardResult r = ReportWindowGuard(ctx, c.which);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.opens, c.opens);
        // Exactly one message when the guard returns one, none otherwise.
        EXPECT_EQ(host.messages, c.message.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.message});
    }
}

// Clearing the report asks first when idle and is refused without a question while a report runs.
// The configuration guard refuses during a run in the same way.
TEST(ProjectCommandsTest, ClearReportAndReportConfigWaitForARunningReport) {
    struct Case {
        const char* label;
        bool running;
        bool answer;
        bool cleared;
        bool configOpens;
        std::vector<std::string> questions;
    };
    const std::string notComplete = "Report not complete. Try again once the report is complete";
    const std::vector<Case> cases = {
        {"running", true, true, false, false, {}},
        {"idle, Yes", false, true, true, true, {"Clear Current Report?"}},
        {"idle, No", false, false, false, true, {"Clear Current Report?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingHost host;
        Context ctx(host);
        ctx.project.state.ProjectUIState = kUiReady;
        ctx.shell.ReportRunState = kReportRan;
        ctx.selection.ReportRun = 1;
        // Here "running" comes from the entity report status, not from RunActive.
        ctx.stats.EntReportRunStatus1 = c.running ? kRunInProgress : kRunIdle;
        // With a project open a clear switches self analysis off and keeps the others.
        ctx.report.options.SelfAnalysis = 1;
        ctx.report.options.FuzzyMatching = 1;
        ctx.report.verboseDisplay = 1;
        host.answers = {c.answer};
        // Yes clears and reports true. No and a running report leave everything as it was.
        EXPECT_EQ(ClearReportCommand(ctx), c.cleared);
        EXPECT_EQ(ctx.report.options.SelfAnalysis, c.cleared ? 0 : 1);
        EXPECT_EQ(ctx.report.options.FuzzyMatching, 1);
        EXPECT_EQ(ctx.report.verboseDisplay, 1);
        EXPECT_EQ(host.questions, c.questions);
        // A clear moves the state to kReportCleared and resets ReportRun. Otherwise both stay as
        // set above.
        EXPECT_EQ(ctx.shell.ReportRunState, c.cleared ? kReportCleared : kReportRan);
        EXPECT_EQ(ctx.selection.ReportRun, c.cleared ? 0 : 1);
        // The configuration dialog opens whenever no report is running, whether or not the report
        // was cleared.
        EXPECT_EQ(ReportConfigGuard(ctx), c.configOpens);
        const std::vector<std::string> shown =
            c.running ? std::vector<std::string>{notComplete, notComplete}
                      : std::vector<std::string>{};
        EXPECT_EQ(host.messages, shown);
        EXPECT_EQ(ctx.project.state.ProjectUIState, kUiReady);
    }
}

// While a run is active, File New, the change to "-" and a full reload each refuse with one
// message. Nothing is asked or freed, and the log stays open.
TEST(ProjectCommandsTest, CommandsThatFreeWhatARunReadsWaitForIt) {
    Opened o;
    o.ctx.shell.RunActive = true;  // the Stop button pressed, the run not yet returned
    EXPECT_FALSE(ClearForNewProject(o.ctx));
    EXPECT_FALSE(ApplyAppType(o.ctx, 3, "-", "HR DB").applied);
    AppNameFields names = o.names();
    // The refused reload reports saveMustStop, so a save that calls it would stop.
    EXPECT_TRUE(ProjectReloadAction(o.ctx, ReloadType::kFull, kAllApps, names).saveMustStop);
    // Three messages, one per refused command.
    EXPECT_EQ(o.host.messages.size(), 3U);
    EXPECT_TRUE(o.host.questions.empty());
    const Project& p = o.ctx.project;
    EXPECT_EQ(p.rec.ProjName.str(), "E2E Test");
    EXPECT_EQ(p.rec.SchemaLoaded[3], 1);
    EXPECT_EQ(p.ent.systemtype[3].str(), "JDBC");
    EXPECT_EQ(o.ctx.syslog.state(), SystemLog::kOpen);
}

// Moving to the schema-map page shows a pending reload once. Other pages stay quiet, and later
// changes stay quiet while the reload is still needed.
TEST(ProjectCommandsTest, PageChangeNamesAPendingReloadOnce) {
    struct Case {
        const char* label;
        int page;
        bool edited;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"architect page", 0, true, false},
        {"match page", 1, true, false},
        {"schema-map page, nothing changed", 3, false, false},
        {"schema-map page after a rename", 3, true, true},
    };
    // Page 3 is the schema-map page in these cases. Pages 0 and 1 never show the message, even
    // after an edit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Opened o;
        if (c.edited) NoteAppNameEdited(o.ctx);
        EXPECT_EQ(PageChangeCheck(o.ctx, c.page), c.shown);
        EXPECT_EQ(o.host.messages, c.shown
                                       ? std::vector<std::string>{"Project needs to be refreshed!"}
                                       : std::vector<std::string>{});
        if (c.shown) {
            // Once named, the next page change is quiet while the reload is still needed.
            EXPECT_FALSE(PageChangeCheck(o.ctx, 4));
            EXPECT_EQ(o.host.messages.size(), 1U);
        }
        // The check only names the pending reload. It does not clear ReloadNeeded.
        EXPECT_EQ(o.ctx.project.state.ReloadNeeded, c.edited ? 1 : 0);
    }
}

// The configuration dialog refuses an application whose name is blank or "-", without asking to
// save. With a name, a modified project brings the save question, and the dialog opens on either
// answer.
TEST(ProjectCommandsTest, ConfigurationDialogNeedsANameAndOffersTheSave) {
    struct Case {
        const char* label;
        std::string name;
        bool modified;
        bool answer;
        bool opens;
        std::vector<std::string> messages;
        std::vector<std::string> questions;
    };
    const std::vector<Case> cases = {
        {"blank", "", false, false, false, {"Application name cannot be blank"}, {}},
        {"dash", "-", true, true, false, {"Application name cannot be blank"}, {}},
        {"named, unmodified", "HR DB", false, false, true, {}, {}},
        {"named, modified, No",
         "HR DB",
         true,
         false,
         true,
         {},
         {"Project needs saving.. Save Project?"}},
        {"named, modified, Yes",
         "HR DB",
         true,
         true,
         true,
         {},
         {"Project needs saving.. Save Project?"}},
    };
    // Each case edits App3's field and nothing else.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Opened o;
        o.ctx.project.state.ProjectModified = c.modified ? 1 : 0;
        o.host.answers = {c.answer};
        AppNameFields names = o.names();
        names[3] = c.name;
        // The dash case is modified and answers Yes, yet no question appears, because the name
        // check comes first.
        EXPECT_EQ(BeforeAppConfigDialog(o.ctx, 3, names), c.opens);
        EXPECT_EQ(o.host.messages, c.messages);
        EXPECT_EQ(o.host.questions, c.questions);
        if (c.opens) {
            // Once the dialog opens, the project is no longer marked modified, even after the No
            // answer.
            EXPECT_EQ(o.ctx.project.state.ProjectModified, 0);
        }
    }
}

// The project setup dialog's open mode: a chosen file is only previewed until OK; OK copies
// it into the default project file; a file that cannot be read is named and nothing is
// written or changed.
TEST(ProjectCommandsTest, ChosenProjectFileIsPreviewedThenOpenedOnlyOnOk) {
    struct Case {
        const char* label;
        bool open;      // OK pressed (else only the click's preview)
        bool readable;  // the chosen file exists
        bool result;
    };
    const Case cases[] = {
        {"preview", false, true, true},
        {"preview of a vanished file", false, false, false},
        {"OK", true, true, true},
        {"OK on a vanished file", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KeepCurrentFolder keep;
        Opened o;
        // The chosen file sits in the project folder beside the default project file.
        const std::string chosen = o.project.path("Other_O1_setup.xml");
        if (c.readable) {
            // Built from the default project file with three edits: project number T1 to O1, name
            // to "Other", and App3 from in use to not in use. Each ASSERT stops the case if its
            // text is missing.
            std::string s = ReadBytes(o.project.path("qav_setup_proj.xml"));
            for (auto [from, to] :
                 {std::pair<std::string, std::string>{"projno=\"T1\"", "projno=\"O1\""},
                  {">E2E Test<", ">Other<"},
                  {"<qav-entity-3>1<", "<qav-entity-3>0<"}}) {
                const auto at = s.find(from);
                ASSERT_NE(at, std::string::npos) << from;
                s.replace(at, from.size(), to);
            }
            test::WriteBytes(chosen, s);
        }
        const auto before = o.files();
        // A copy of the open record, to prove below that neither the preview nor a failed open
        // changed it.
        const ProjectRecord rec = o.ctx.project.rec;
        bool result = false;
        if (c.open) {
            result = OpenChosenProjectFile(o.ctx, chosen);
        } else {
            // The preview returns the chosen file's record separately and leaves the open project
            // alone.
            const ProjectFilePreview preview = PreviewProjectFile(o.ctx, chosen);
            result = preview.read;
            if (preview.read) {
                EXPECT_EQ(preview.rec.ProjName.str(), "Other");
                EXPECT_EQ(preview.rec.AppEnabled[Ix(3)], 0);
                // The preview record shows the file's own values: App3 off, App2 still on.
                EXPECT_EQ(preview.rec.AppEnabled[Ix(2)], 1);
            }
        }
        EXPECT_EQ(result, c.result);
        if (!c.readable) {
            EXPECT_EQ(o.host.messages,
                      std::vector<std::string>{"Could not read project file " + chosen});
        }
        if (c.open && c.result) {
            // OK copied the chosen file into the default project file, so its number and App3's
            // state now come from the chosen file.
            const std::string def = ReadBytes(o.project.path("qav_setup_proj.xml"));
            EXPECT_NE(def.find("projno=\"O1\""), std::string::npos);
            EXPECT_EQ(def.find("<qav-entity-3>1<"), std::string::npos);
            // An open that went through is not held to the unchanged checks below.
            continue;
        }
        // Nothing written, the open project as it was.
        EXPECT_EQ(o.files(), before);
        EXPECT_EQ(o.ctx.project.rec.ProjName.str(), rec.ProjName.str());
        EXPECT_EQ(o.ctx.project.rec.AppEnabled, rec.AppEnabled);
    }
}

}  // namespace
}  // namespace qav
