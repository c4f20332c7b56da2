/*
 * Tests the shell's startup path: switch detection and its effects, the working-folder modes,
 * opening the project from its setup file, the failures that stop or end an open, the once-only
 * startup sequence, and closing. Each test builds its own RecordingHost and Context and reads the
 * outcome from the host's recorded messages, errors and questions, the context's project and log
 * state, and the files on disk. Opening tests use a fresh project copy on the fixed clock through
 * ProjectContext. Tests that change the current folder hold a KeepCurrentFolder, so later tests
 * start from the same folder.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "project/records.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "support/e2e_project.h"
#include "support/fixed_clock.h"
#include "support/project_context.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

namespace fs = std::filesystem;
using test::E2EProjectCopy;
using test::KeepCurrentFolder;
using test::ReadBytes;
using test::RecordingHost;
using test::TempFolder;
using test::WriteBytes;

// The log file the open creates in the project folder; tests find it by this name.
constexpr const char* kLog = "E2E_Test_T1_syslog.txt";

// A context whose start folder is a copy of the test project.
using Opened = test::ProjectContext;

TEST(StartupTest, SwitchesAreSlashNamesInAnyCase) {
    struct Case {
        std::vector<std::string> args;
        const char* name;
        bool expected;
    };
    // A switch matches only as "/" plus the whole name, letter case ignored, in any argument
    // position: "AUTO" without the slash, "/AUTOX" with extra letters and "-silent" with another
    // sign do not match, and an empty list matches nothing.
    const std::vector<Case> cases = {
        {{"/AUTO"}, "AUTO", true},        {{"/auto"}, "AUTO", true},
        {{"AUTO"}, "AUTO", false},        {{"/AUTOX"}, "AUTO", false},
        {{"x", "/Staff"}, "STAFF", true}, {{}, "SILENT", false},
        {{"-silent"}, "SILENT", false},   {{"/silent", "a"}, "SILENT", true},
    };
    for (const Case& c : cases) {
        // An empty argument list gets "(none)", because front() on an empty vector is undefined.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        EXPECT_EQ(HasSwitch(c.args, c.name), c.expected);
    }
}

TEST(StartupTest, SwitchEffectsInTheirOrder) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> messages;
        bool staff;
        bool autoOverride;
    };
    // Messages are listed in the order they are shown: the AUTO override message comes before the
    // silent one. The silent message quotes the first two arguments joined by a space, whether or
    // not they are switches. "/staff" only sets the staff flag and shows nothing.
    const std::vector<Case> cases = {
        {{"/auto"}, {"QAV AUTO override set from command line parameter"}, false, true},
        {{"AUTO"}, {}, false, false},
        // The switch is argument 1 and the second is missing.
        {{"/SILENT"}, {"QAV Silent Mode: /SILENT "}, false, false},
        {{"/silent", "/auto", "/staff"},
         {"QAV AUTO override set from command line parameter", "QAV Silent Mode: /silent /auto"},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // A fresh host and context for each case, so the recorded messages and the override flag
        // start empty every time.
        RecordingHost host;
        Context ctx(host);
        const SwitchEffects e = ApplyCommandLineSwitches(ctx, c.args);
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(e.staff, c.staff);
        EXPECT_EQ(ctx.shell.PathAutoOverride, c.autoOverride);
    }
}

TEST(StartupTest, WorkingFolderModes) {
    KeepCurrentFolder keep;
    TempFolder dir;
    TempFolder other;
    // Mode 2 takes the current folder, so it is set to a known one here; KeepCurrentFolder
    // restores the old one when the test ends.
    fs::current_path(dir.path());
    RecordingHost host;
    Context ctx(host);

    // Mode 2 returns empty text and stores the current folder, without a trailing "/", as both the
    // start folder and its original.
    EXPECT_EQ(Mysetworkingdir(ctx, 2), "");
    EXPECT_EQ(ctx.shell.StartFolder, dir.path());
    EXPECT_EQ(ctx.shell.StartFolderOriginal, dir.path());

    // Mode 0: Input Override takes the current folder unless the path is locked.
    ctx.report.path = other.path();
    // With the override not yet set, the path comes back exactly as it was set, with no "/" added.
    EXPECT_EQ(Mysetworkingdir(ctx, 0), other.path());
    ctx.report.inputOverride = 1;
    ctx.report.pathLock = 1;
    // A locked path is kept even with the override on.
    EXPECT_EQ(Mysetworkingdir(ctx, 0), other.path());
    ctx.report.pathLock = 0;
    // Once unlocked, the current folder replaces the path, now ending in "/", and is also written
    // back to report.path.
    EXPECT_EQ(Mysetworkingdir(ctx, 0), dir.path() + "/");
    EXPECT_EQ(ctx.report.path, dir.path() + "/");

    // Mode 1: Input Override makes the path the current folder.
    ctx.report.path = other.path();
    // Mode 1 adds the "/" and makes that folder the current one.
    EXPECT_EQ(Mysetworkingdir(ctx, 1), other.path() + "/");
    EXPECT_EQ(fs::current_path().string(), other.path());
    ctx.report.path = other / "missing";
    // A folder that does not exist is still returned with its "/", reported as one error, and the
    // current folder stays where the previous step left it.
    EXPECT_EQ(Mysetworkingdir(ctx, 1), other / "missing/");
    EXPECT_EQ(host.errors,
              std::vector<std::string>{"Cannot change to folder " + other / "missing/"});
    EXPECT_EQ(fs::current_path().string(), other.path());
}

TEST(StartupTest, OpeningTheDefaultProject) {
    Opened o;
    ASSERT_EQ(OpenQAVproject(o.ctx), OpenResult::kOpened);
    const Project& p = o.ctx.project;
    EXPECT_EQ(p.state.ProjectUIState, kUiReady);
    EXPECT_EQ(p.rec.ProjName.str(), "E2E Test");
    // The project path is the start folder with a trailing "/".
    EXPECT_EQ(p.rec.ProjPath.str(), o.project.dir() + "/");
    // The fixture enables App1 to App3 and loads their schemas; Apps 4 and 5 stay off, and their
    // first match rule cell holds "-".
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const auto app = static_cast<std::size_t>(k);
        EXPECT_EQ(p.rec.AppEnabled[app], k <= 3 ? 1 : 0);
        EXPECT_EQ(p.rec.SchemaLoaded[app], k <= 3 ? 1 : 0);
        if (k > 3) {
            EXPECT_EQ(p.matchRules.sets[app].cell[1].str(), "-");
        }
    }
    EXPECT_EQ(p.ent.systemname[2].str(), "Corp AD");
    EXPECT_EQ(p.schema[3].size(), 7U);
    EXPECT_EQ(p.matchRules.sets[3].cell[3].str(), "empNo#empno");
    EXPECT_EQ(p.schemaMap.cells[2][2][1].str(), "title#title");
    EXPECT_EQ(p.schemaMap.previousName[3].str(), "HR DB");
    // A successful open creates the output and input folders, leaves the log open and shows no
    // message or error.
    EXPECT_TRUE(fs::is_directory(o.project.path("output")));
    EXPECT_TRUE(fs::is_directory(o.project.path("input")));
    EXPECT_EQ(o.ctx.syslog.state(), SystemLog::kOpen);
    EXPECT_TRUE(o.host.messages.empty());
    EXPECT_TRUE(o.host.errors.empty());
}

TEST(StartupTest, OpeningAgainStartsAFreshLogAndForgetsThePreviousProject) {
    Opened o;
    ASSERT_EQ(OpenQAVproject(o.ctx), OpenResult::kOpened);
    // A line written to the first log; the later file check shows that it does not survive the
    // second open.
    o.ctx.log("first opening");
    // The default project now leaves App3 out.
    o.project.Replace("qav_setup_proj.xml", "<qav-entity-3>1<", "<qav-entity-3>0<");
    ASSERT_EQ(OpenQAVproject(o.ctx), OpenResult::kOpened);
    const Project& p = o.ctx.project;
    // App3's enable flag, schema, loaded flag and system name are all cleared, so the second open
    // keeps nothing of the first project's App3.
    EXPECT_EQ(p.rec.AppEnabled[3], 0);
    EXPECT_EQ(p.rec.SchemaLoaded[3], 0);
    EXPECT_TRUE(p.schema[3].empty());
    EXPECT_EQ(p.ent.systemname[3].str(), "");
    // Closing writes the shutdown line. The file then holds only the second log's two lines, each
    // stamped with FixedClock's time and ended by CR LF.
    o.ctx.syslog.close();
    EXPECT_EQ(ReadBytes(o.project.path(kLog)),
              "2024-03-03T14:05:09Z\tQAV log started\r\n"
              "2024-03-03T14:05:09Z\tQAV log normal shutdown\r\n");
}

TEST(StartupTest, MissingDefaultProjectFile) {
    // Without a setup dialog the open ends at once and creates nothing.
    Opened plain;
    fs::remove(plain.project.path("qav_setup_proj.xml"));
    EXPECT_EQ(OpenQAVproject(plain.ctx), OpenResult::kMustExit);
    EXPECT_EQ(plain.host.messages,
              std::vector<std::string>{"Issue with Project Setup File - QAV will exit"});
    EXPECT_FALSE(fs::exists(plain.project.path("output")));
    EXPECT_NE(plain.ctx.syslog.state(), SystemLog::kOpen);

    // The dialog is shown once; a file it saved is read.
    Opened dialog;
    // The setup file's bytes are kept so the hook can write them back, as a dialog that saved
    // would.
    const std::string saved = ReadBytes(dialog.project.path("qav_setup_proj.xml"));
    fs::remove(dialog.project.path("qav_setup_proj.xml"));
    int shown = 0;
    // Default hooks have no dialog, which is the case the first block tested.
    OpenHooks hooks;
    hooks.showProjectSetupDialog = [&] {
        ++shown;
        WriteBytes(dialog.project.path("qav_setup_proj.xml"), saved);
    };
    EXPECT_EQ(OpenQAVproject(dialog.ctx, hooks), OpenResult::kOpened);
    EXPECT_EQ(shown, 1);

    // A dialog closed without saving: the message, and the program must close.
    Opened cancelled;
    fs::remove(cancelled.project.path("qav_setup_proj.xml"));
    // The same hooks object is reused, so the count goes on from 1 and reaching 2 means one more
    // showing.
    hooks.showProjectSetupDialog = [&] { ++shown; };
    EXPECT_EQ(OpenQAVproject(cancelled.ctx, hooks), OpenResult::kMustExit);
    EXPECT_EQ(shown, 2);
    // Only the count of messages is checked here, not their text.
    EXPECT_EQ(cancelled.host.messages.size(), 1U);
}

TEST(StartupTest, OpenStopsOrFailsWithTheSpecifiedMessages) {
    // The log held by another copy of the program.
    Opened held;
    // A second context on the same folder opens first and keeps the log held. Its host is a
    // NullHost because its messages are not checked.
    NullHost otherHost;
    Context other(otherHost);
    other.shell.StartFolder = held.project.dir();
    ASSERT_EQ(OpenQAVproject(other), OpenResult::kOpened);
    EXPECT_EQ(OpenQAVproject(held.ctx), OpenResult::kMustExit);
    EXPECT_EQ(held.host.messages,
              std::vector<std::string>{"Issue with opening QAV log file - cause maybe that "
                                       "another copy of QAV is already running - QAV will exit"});
    EXPECT_EQ(held.ctx.project.rec.AppEnabled[1], 1);  // read, but nothing after the log
    // App1's schema is not loaded: the setup file was read, but the open stopped at the log before
    // loading any schema.
    EXPECT_EQ(held.ctx.project.rec.SchemaLoaded[1], 0);

    // A project folder below a regular file: the error, state 1, no log.
    Opened folder;
    // MAN makes the open use the path written in qav-proj-path instead of the folder the project
    // was found in.
    folder.project.Replace("qav_setup_proj.xml", "<qav-proj-path-automan>AUTO<",
                           "<qav-proj-path-automan>MAN<");
    // A path below a regular file, so creating the output folder there must fail.
    const std::string below = folder.project.path("qav_setup_proj.xml") + "/sub/";
    folder.project.Replace("qav_setup_proj.xml", "<qav-proj-path></qav-proj-path>",
                           "<qav-proj-path>" + below + "</qav-proj-path>");
    // This failure stops the open but does not end the program. The UI state stays kUiLoading and
    // the log is not left open.
    EXPECT_EQ(OpenQAVproject(folder.ctx), OpenResult::kStopped);
    EXPECT_EQ(folder.host.errors,
              std::vector<std::string>{"Cannot create directory " + below + "output"});
    EXPECT_EQ(folder.ctx.project.state.ProjectUIState, kUiLoading);
    EXPECT_NE(folder.ctx.syslog.state(), SystemLog::kOpen);

    // A value that must be a number: its diagnostic, and nothing read after it.
    Opened number;
    number.project.Replace("E2E_Test_T1_Ent_3_conf.xml", "<qav-accsec-tdent-eidv>1<",
                           "<qav-accsec-tdent-eidv>x1<");
    EXPECT_EQ(OpenQAVproject(number.ctx), OpenResult::kStopped);
    ASSERT_EQ(number.host.errors.size(), 1U);
    // The diagnostic quotes the bad value and names the element, its line and the full file path.
    EXPECT_EQ(number.host.errors[0],
              "Invalid number \"x1\" in element <qav-accsec-tdent-eidv> at line 49 of " +
                  number.project.path("E2E_Test_T1_Ent_3_conf.xml"));
    EXPECT_EQ(number.ctx.project.state.ProjectUIState, kUiLoading);
    // App1's schema is not loaded, so a bad App3 configuration value stops the open before any
    // schema is read.
    EXPECT_EQ(number.ctx.project.rec.SchemaLoaded[1], 0);

    // The same for the schema map's application number.
    Opened map;
    map.project.Replace("E2E_Test_T1_schmap.xml", "<entity-no>2<", "<entity-no>two<");
    EXPECT_EQ(OpenQAVproject(map.ctx), OpenResult::kStopped);
    ASSERT_EQ(map.host.errors.size(), 1U);
    // Only the quoted value is checked in this diagnostic.
    EXPECT_NE(map.host.errors[0].find("\"two\""), std::string::npos);
    // App3's schema is loaded, so the schema map is read after all the schemas.
    EXPECT_EQ(map.ctx.project.rec.SchemaLoaded[3], 1);
}

// Every file below `root`, as paths relative to it.
std::vector<std::string> FilesBelow(const std::string& root) {
    std::vector<std::string> names;
    // Folders are listed as well as files, so a stray empty folder also shows up.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        names.push_back(fs::relative(e.path(), root).string());
    }
    // Sorted, so that two listings compare equal whatever order the iterator returns them in.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StartupTest, NameOrNumberLeadingOutOfTheProjectFolderIsRefused) {
    struct Case {
        const char* label;
        std::string from;
        std::string to;
        std::string error;  // the start of the error shown
    };
    // Each error is only the start of the text; the loop appends the setup file's path before
    // comparing.
    const Case cases[] = {
        {"name two folders up", ">E2E Test<", ">../../x<",
         "Project name with \"/\", \"\\\" or \"..\" refused: \"../../x\" in element "
         "<qav_project_Name> at line 4 of "},
        {"name into a folder", ">E2E Test<", ">output/x<",
         "Project name with \"/\", \"\\\" or \"..\" refused: \"output/x\" in element "
         "<qav_project_Name> at line 4 of "},
        // The line scanner drops a "/" inside the element's opening: "../T1" reads "..T1".
        {"number one folder up", "projno=\"T1\"", "projno=\"../T1\"",
         "Project number with \"/\", \"\\\" or \"..\" refused: \"..T1\" in element "
         "<qav_project projno> at line 3 of "},
        {"number into another folder", "projno=\"T1\"", "projno=\"..\\T1\"",
         "Project number with \"/\", \"\\\" or \"..\" refused: \"..\\T1\" in element "
         "<qav_project projno> at line 3 of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The project two folders down, so that the folders above it are the test's own.
        E2EProjectCopy copy;
        // The copy is moved two levels down into one/two, so that a name or number leading up or
        // out would land in folders the test owns and FilesBelow can see.
        const std::string start = copy.path("one/two");
        fs::create_directories(start);
        for (const auto& e : fs::directory_iterator(copy.dir())) {
            // "one" is skipped because it is the destination of the move.
            if (e.path().filename() != "one")
                fs::rename(e.path(), fs::path(start) / e.path().filename());
        }
        std::string setup = ReadBytes(start + "/qav_setup_proj.xml");
        // Only the first occurrence of the value is replaced.
        setup.replace(setup.find(c.from), c.from.size(), c.to);
        WriteBytes(start + "/qav_setup_proj.xml", setup);
        // A snapshot of everything under the copy, including the two folders above the project,
        // taken before the open.
        const std::vector<std::string> before = FilesBelow(copy.dir());

        RecordingHost host;
        Context ctx(host);
        ctx.clock = test::FixedClock;
        ctx.shell.StartFolder = start;
        // Each refusal ends the program, shows exactly one error, and is followed by the setup
        // file message.
        EXPECT_EQ(OpenQAVproject(ctx), OpenResult::kMustExit);
        ASSERT_EQ(host.errors.size(), 1U);
        EXPECT_EQ(host.errors[0], c.error + start + "/qav_setup_proj.xml");
        EXPECT_EQ(host.messages,
                  std::vector<std::string>{"Issue with Project Setup File - QAV will exit"});
        // No log, folder or file was made anywhere.
        EXPECT_NE(ctx.syslog.state(), SystemLog::kOpen);
        EXPECT_EQ(FilesBelow(copy.dir()), before);
    }
}

TEST(StartupTest, FirstActivationRunsOnceAndStaffStillOpens) {
    KeepCurrentFolder keep;
    E2EProjectCopy project;
    // The startup sequence takes its start folder from the current folder, as the check on
    // StartFolder below shows.
    fs::current_path(project.dir());
    RecordingHost host;
    Context ctx(host);
    // The staff switch is reported in the result, yet the project is still opened and the log file
    // created.
    const StartupResult r = RunStartupSequence(ctx, {"/staff"});
    EXPECT_TRUE(r.ran);
    EXPECT_TRUE(r.switches.staff);
    EXPECT_EQ(r.open, OpenResult::kOpened);
    EXPECT_EQ(ctx.shell.StartFolder, project.dir());
    EXPECT_EQ(ctx.project.state.ProjectUIState, kUiReady);
    EXPECT_TRUE(fs::exists(project.path(kLog)));

    // A second run reports that it did not run. The changed name survives, so the project was not
    // reopened, and "/auto" produced no message, so no switches were applied.
    ctx.project.rec.ProjName = "changed";
    EXPECT_FALSE(RunStartupSequence(ctx, {"/auto"}).ran);
    EXPECT_EQ(ctx.project.rec.ProjName.str(), "changed");
    EXPECT_TRUE(host.messages.empty());
}

TEST(StartupTest, ClosingTheProject) {
    struct Case {
        bool modified;
        bool answer;
        int saves;
        std::vector<std::string> questions;
    };
    // The save question is asked only for a modified project, and the save callback runs only when
    // the answer is Yes.
    const std::vector<Case> cases = {
        {false, true, 0, {}},
        {true, true, 1, {"Project not saved.. Save Project?"}},
        {true, false, 0, {"Project not saved.. Save Project?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modified ? (c.answer ? "Yes" : "No") : "unmodified");
        Opened o;
        ASSERT_EQ(OpenQAVproject(o.ctx), OpenResult::kOpened);
        o.ctx.project.state.ProjectModified = c.modified ? 1 : 0;
        // One answer is queued per case; a question asked beyond it would get No.
        o.host.answers = {c.answer};
        int saves = 0;
        FormClose(o.ctx, [&] {
            ++saves;
            // The log is closed before the save, so the save cannot reach it.
            EXPECT_EQ(o.ctx.syslog.state(), SystemLog::kClosed);
        });
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(o.host.questions, c.questions);
        // Answering No clears the modified flag, since the changes are dropped.
        if (c.modified && !c.answer) {
            EXPECT_EQ(o.ctx.project.state.ProjectModified, 0);
        }
        const std::string log = ReadBytes(o.project.path(kLog));
        // The last 25 bytes are "QAV log normal shutdown" plus CR LF (23 + 2), so every case
        // closes the log normally.
        EXPECT_EQ(log.substr(log.size() - 25), "QAV log normal shutdown\r\n");

        // Destroying the form unloads the schemas and clears the loaded flags.
        FormDestroy(o.ctx);
        EXPECT_EQ(o.ctx.project.rec.SchemaLoaded[1], 0);
        EXPECT_TRUE(o.ctx.project.schema[1].empty());
    }
}

}  // namespace
}  // namespace qav
