#include "shell/report_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/context.h"
#include "shell/startup.h"
#include "support/e2e_project.h"
#include "support/fixed_clock.h"
#include "support/project_context.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

namespace fs = std::filesystem;
using test::E2EProjectCopy;
using test::ReadBytes;
using test::RecordingHost;

constexpr const char* kStats = "output/E2E_Test_T1_repstats.txt";

// The test project, changed by `change` first, opened for runs over App1 to App3.
struct OpenedProject : test::ProjectContext {
    explicit OpenedProject(const std::function<void(E2EProjectCopy&)>& change = {}) {
        if (change) change(project);
        EXPECT_EQ(OpenQAVproject(ctx), OpenResult::kOpened);
        ctx.selection.AppSelection = {0, 1, 1, 1, 0, 0};
    }
    // A run after an earlier one: the earlier report cleared first, as the user must.
    RunResult RunAgain() {
        if (ctx.selection.ReportRun != 0) {
            host.answers = {true};
            EXPECT_EQ(RunReport(ctx).end, RunEnd::kCleared);
        }
        return RunReport(ctx);
    }
};

// The test project opened, ready for runs (App1 "Vault", App2 "Corp AD", App3 "HR DB").
class ReportRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.clock = test::FixedClock;
        ctx.shell.StartFolder = project.dir();
        ASSERT_EQ(OpenQAVproject(ctx), OpenResult::kOpened);
    }
    void Select(const std::vector<int>& apps) {
        ctx.selection.AppSelection = {};
        for (int a : apps) ctx.selection.AppSelection[static_cast<std::size_t>(a)] = 1;
    }
    bool HasLine(const std::string& line) const {
        return std::find(host.progressLines.begin(), host.progressLines.end(), line) !=
               host.progressLines.end();
    }
    std::string File(const std::string& name) const { return ReadBytes(project.path(name)); }
    bool AllFilesClosed() const {
        for (int slot = 1; slot < kReportSlots; ++slot) {
            if (ctx.output.ReportFileState[static_cast<std::size_t>(slot)] != 0) return false;
        }
        return true;
    }

    E2EProjectCopy project;
    RecordingHost host;
    Context ctx{host};
};

TEST_F(ReportRunTest, SelectionCheck) {
    struct Case {
        std::vector<int> apps;
        bool selfAnalysis;
        RunEnd end;
        std::vector<std::string> messages;
        bool selfAfter;
    };
    const std::vector<Case> cases = {
        {{},
         false,
         RunEnd::kNotStarted,
         {"Please click on at least one App for self analysis"},
         false},
        {{2, 3},
         false,
         RunEnd::kNotStarted,
         {"Please click on the Primary App 1 (ID Vault) and one or more other App - click on a "
          "single App for Self Analysis.."},
         false},
        // A single application switches self analysis on.
        {{1}, false, RunEnd::kCompleted, {}, true},
        {{3}, false, RunEnd::kCompleted, {}, true},
        // Several without App1 run their self analyses when it is on.
        {{2, 3}, true, RunEnd::kCompleted, {}, true},
        {{1, 2}, false, RunEnd::kCompleted, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.apps));
        host.messages.clear();
        ctx.selection.ReportRun = 0;  // each case starts as a first run
        ctx.report.options.SelfAnalysis = c.selfAnalysis ? 1 : 0;
        Select(c.apps);
        const RunResult r = RunReport(ctx);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(ctx.report.options.SelfAnalysis, c.selfAfter ? 1 : 0);
        EXPECT_EQ(ctx.stats.EntReportRunStatus1, 0);
    }
}

TEST_F(ReportRunTest, SelfAnalysisOfSeveralApplicationsWithoutApp1) {
    ctx.report.options.SelfAnalysis = 1;
    Select({2, 3});
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    const std::string rows = File("output/E2E_Test_T1_busrulegen.csv");
    EXPECT_NE(rows.find("B,\"\",\"Corp AD\",\"self-acntctrl\""), std::string::npos) << rows;
    EXPECT_NE(rows.find("B,\"\",\"HR DB\",\"self-acntctrl\""), std::string::npos) << rows;
    EXPECT_EQ(rows.find("\"Vault\""), std::string::npos) << rows;
    EXPECT_EQ(ctx.selection.AppMask, 12);
}

TEST_F(ReportRunTest, LoadedSetDecidesTheRun) {
    // App2 has no export file name: a run selecting it is refused, naming App2 and its
    // configuration file, before anything is created or loaded; it is never left out of a
    // report that would look complete without it.
    ctx.project.ent.EntityFileName[2] = "";
    Select({1, 2});
    EXPECT_EQ(RunReport(ctx).end, RunEnd::kNotStarted);
    EXPECT_EQ(host.errors,
              std::vector<std::string>{"App 2 (Corp AD) cannot be run: its configuration file " +
                                       project.path("E2E_Test_T1_Ent_2_conf.xml") +
                                       " names no export file"});
    EXPECT_TRUE(host.progressLines.empty());
    EXPECT_EQ(ctx.selection.ReportRun, 0);
    EXPECT_FALSE(fs::exists(project.path("output/E2E_Test_T1_App1_Rect_Vault.txt")));

    // Without App2 only App1 is selected and its self analysis runs.
    Select({1});
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    EXPECT_EQ(ctx.selection.AppMask, 2);
    EXPECT_EQ(ctx.report.options.SelfAnalysis, 1);
    EXPECT_FALSE(HasLine("-> Loading AD - App name:Corp AD"));
    EXPECT_NE(File("output/E2E_Test_T1_busrulegen.csv").find("\"self-no_manager\""),
              std::string::npos);

    // App1 without an export name, App2 and App3 loadable: refused too, naming App1.
    host.answers = {true};  // "Report already run. Clear current report?"
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCleared);
    ctx.project.ent.EntityFileName[1] = "";
    ctx.project.ent.EntityFileName[2] = "ad.csv";
    ctx.report.options.SelfAnalysis = 0;
    Select({1, 2, 3});
    host.errors.clear();
    host.messages.clear();
    EXPECT_EQ(RunReport(ctx).end, RunEnd::kNotStarted);
    EXPECT_EQ(host.errors,
              std::vector<std::string>{"App 1 (Vault) cannot be run: its configuration file " +
                                       project.path("E2E_Test_T1_Ent_1_conf.xml") +
                                       " names no export file"});
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(AllFilesClosed());
}

// An application in use whose configuration file, schema file or export file name is missing
// or unreadable: opening the project names the file (message and system log); a run that
// selects the application is refused with a message naming it and the file, before anything
// is created or loaded; a run that does not select it goes on.
TEST(ReportRunFilesTest, SelectedApplicationWithoutItsFilesIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const E2EProjectCopy&)> change;
        std::string atOpen;   // the message of the open ("" none), <dir> for the folder
        std::string refused;  // the error of a run selecting App3
    };
    const std::string config = "<dir>/E2E_Test_T1_Ent_3_conf.xml";
    const std::string schema = "<dir>/E2E_Test_T1_HR_DB_sch.xml";
    const auto replaced = [](const std::string& name, const std::string& from,
                             const std::string& to) {
        return [=](const E2EProjectCopy& p) { p.Replace(name, from, to); };
    };
    const auto folderInPlace = [](const std::string& name) {
        return [=](const E2EProjectCopy& p) {
            fs::remove(p.path(name));
            fs::create_directory(p.path(name));
        };
    };
    const std::vector<Case> cases = {
        {"configuration file missing",
         [](const E2EProjectCopy& p) { fs::remove(p.path("E2E_Test_T1_Ent_3_conf.xml")); },
         "App 3 configuration file " + config + " cannot be found",
         "App 3 cannot be run: its configuration file " + config + " cannot be found"},
        {"configuration file unreadable (a folder in its place)",
         folderInPlace("E2E_Test_T1_Ent_3_conf.xml"),
         "App 3 configuration file " + config + " is a folder, not a file",
         "App 3 cannot be run: its configuration file " + config + " is a folder, not a file"},
        {"schema file missing",
         [](const E2EProjectCopy& p) { fs::remove(p.path("E2E_Test_T1_HR_DB_sch.xml")); },
         "App 3 schema file " + schema + " cannot be found",
         "App 3 (HR DB) cannot be run: its schema file " + schema + " cannot be found"},
        {"schema file unreadable (a folder in its place)",
         folderInPlace("E2E_Test_T1_HR_DB_sch.xml"),
         "App 3 schema file " + schema + " is a folder, not a file",
         "App 3 (HR DB) cannot be run: its schema file " + schema + " is a folder, not a file"},
        {"schema file without a named attribute",
         [](const E2EProjectCopy& p) {
             test::WriteBytes(p.path("E2E_Test_T1_HR_DB_sch.xml"),
                              "<qav_version>1</qav_version>\r\n");
         },
         "App 3 schema file " + schema + " names no attribute",
         "App 3 (HR DB) cannot be run: its schema file " + schema + " names no attribute"},
        // No export is a legitimate state of an application that is not run: nothing is said
        // at the open.
        {"no export file name",
         replaced("E2E_Test_T1_Ent_3_conf.xml", "<qav-ent-systemfile>hr.csv<",
                  "<qav-ent-systemfile><"),
         "",
         "App 3 (HR DB) cannot be run: its configuration file " + config + " names no export file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedProject o(c.change);
        const E2EProjectCopy& project = o.project;
        RecordingHost& host = o.host;
        Context& ctx = o.ctx;
        const auto named = [&](std::string text) {
            for (std::size_t at; (at = text.find("<dir>")) != std::string::npos;) {
                text.replace(at, 5, project.dir());
            }
            return text;
        };
        const std::vector<std::string> atOpen =
            c.atOpen.empty() ? std::vector<std::string>{} : std::vector{named(c.atOpen)};
        EXPECT_EQ(host.messages, atOpen);
        EXPECT_TRUE(host.errors.empty());
        const std::string log = ReadBytes(ctx.syslog.path());
        if (!c.atOpen.empty()) {
            EXPECT_NE(log.find("\tIssue:qavOpenProject:" + named(c.atOpen) + "\r\n"),
                      std::string::npos)
                << log;
        }

        // Selected: refused, nothing written, nothing loaded.
        host.messages.clear();
        ctx.selection.AppSelection = {0, 1, 1, 1, 0, 0};
        const RunResult refused = RunReport(ctx);
        EXPECT_EQ(refused.end, RunEnd::kNotStarted);
        EXPECT_EQ(host.errors, std::vector{named(c.refused)});
        EXPECT_TRUE(host.messages.empty());
        EXPECT_TRUE(host.progressLines.empty());
        EXPECT_EQ(ctx.selection.ReportRun, 0);
        EXPECT_EQ(ctx.stats.EntReportRunStatus1, 0);
        EXPECT_FALSE(fs::exists(project.path("output/E2E_Test_T1_App1_Rect_Vault.txt")));
        EXPECT_NE(ReadBytes(ctx.syslog.path()).find("\tIssue:qavReportRun:" + named(c.refused)),
                  std::string::npos);

        // Not selected: the run goes on without it.
        host.errors.clear();
        ctx.selection.AppSelection = {0, 1, 1, 0, 0, 0};
        EXPECT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
        EXPECT_TRUE(host.errors.empty());
        EXPECT_TRUE(fs::exists(project.path(kStats)));
    }

    // An application that is not in use in the project is not left out silently either.
    OpenedProject o;
    EXPECT_TRUE(o.host.messages.empty());
    o.ctx.selection.AppSelection = {0, 1, 0, 0, 1, 0};
    EXPECT_EQ(RunReport(o.ctx).end, RunEnd::kNotStarted);
    EXPECT_EQ(o.host.errors, std::vector<std::string>{
                                 "App 4 cannot be run: it is not in use in project E2E Test"});
}

// A run writes where the project's folder is now: when that is not the output folder held
// since the open, the run takes the new folder's hold first, and is refused while another copy
// holds it.
TEST_F(ReportRunTest, RunIsRefusedInAnOutputFolderAnotherCopyHolds) {
    E2EProjectCopy elsewhere;
    fs::create_directory(elsewhere.path("output"));
    RecordingHost otherHost;
    Context other(otherHost);
    other.clock = test::FixedClock;
    other.shell.StartFolder = elsewhere.dir();
    ASSERT_EQ(OpenQAVproject(other), OpenResult::kOpened);

    // This project's folder moved to the one the other copy works in.
    const std::string own = ctx.project.rec.ProjPath.str();
    ctx.project.rec.ProjPath = elsewhere.dir() + "/";
    Select({1, 2, 3});
    EXPECT_EQ(RunReport(ctx).end, RunEnd::kNotStarted);
    EXPECT_EQ(host.errors,
              std::vector<std::string>{
                  "Issue with QAV output folder " + fs::canonical(elsewhere.dir()).string() +
                  "/output/ - another copy of QAV is already working in it (QAV log "
                  "file " +
                  other.syslog.path() + ")"});
    EXPECT_FALSE(fs::exists(elsewhere.path("output/E2E_Test_T1_App1_Rect_Vault.txt")));
    EXPECT_EQ(ctx.selection.ReportRun, 0);

    // Back in its own folder, still held since the open, the run goes on.
    ctx.project.rec.ProjPath = own;
    host.errors.clear();
    EXPECT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ReportRunTest, ResultLabelsAfterEachDirection) {
    Select({1, 2, 3});
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    const std::vector<std::pair<std::string, std::string>> parallel = {
        {"Ent1TotLabel1", "Vault accnts: 8"},
        {"Ent2TotLabel1", "Corp AD accnts: 9"},
        {"Ent3TotLabel1", "HR DB accnts: 7"},
        {"VaultEnt2MatchLabel1", "eDir to AD match:6"},
        {"VaultEnt2OrphansLabel1", "eDir to AD orphans:2"},
        {"Ent2VaultMatchLabel1", "AD to eDir match:7"},
        {"Ent2VaultOrphansLabel1", "AD to eDir orphans:2"},
        {"VaultEnt3MatchLabel1", "eDir to JDBC match:6"},
        {"VaultEnt3OrphansLabel1", "eDir to JDBC orphans:2"},
        {"Ent3VaultMatchLabel1", "JDBC to eDir match:6"},
        {"Ent3VaultOrphansLabel1", "JDBC to eDir orphans:1"},
    };
    EXPECT_EQ(host.labels, parallel);
    EXPECT_EQ(host.loadedMarkers, (std::vector<int>{1, 2, 3}));

    // Cascade: one direction only.
    host.answers = {true};
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCleared);
    host.labels.clear();
    ctx.report.ChooseReportMode(kModeCascade);
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    const std::vector<std::pair<std::string, std::string>> cascade = {
        parallel[0],
        parallel[1],
        parallel[2],
        {"VaultEnt2MatchLabel1", "eDir to AD match:6"},
        {"VaultEnt2OrphansLabel1", "eDir to AD orphans:2"},
        {"VaultEnt3MatchLabel1", "eDir to JDBC match:6"},
        {"VaultEnt3OrphansLabel1", "eDir to JDBC orphans:2"},
    };
    EXPECT_EQ(host.labels, cascade);
}

TEST_F(ReportRunTest, ReportAlreadyRunIsClearedBeforeTheNextRun) {
    Select({1, 2, 3});
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    const std::string firstStats = File(kStats);
    EXPECT_EQ(ctx.shell.ReportRunState, 1);

    // No: nothing happens.
    host.answers = {false};
    EXPECT_EQ(RunReport(ctx).end, RunEnd::kNotStarted);
    EXPECT_EQ(host.questions.back(), "Report already run. Clear current report?");
    EXPECT_EQ(ctx.selection.ReportRun, 1);
    EXPECT_EQ(ctx.stats.IDVtoEntXmatches[2], 6);

    // Yes: the report is cleared and the run is not started.
    ctx.report.inclusion.qavRepConfMatchEnt2IDVOrphans = 0;
    host.answers = {true};
    EXPECT_EQ(RunReport(ctx).end, RunEnd::kCleared);
    EXPECT_EQ(ctx.selection.ReportRun, 0);
    EXPECT_EQ(ctx.shell.ReportRunState, 10);
    EXPECT_EQ(ctx.stats.IDVtoEntXmatches[2], 0);
    EXPECT_TRUE(host.progressLines.empty());
    EXPECT_EQ(host.statuses.back(), "Status:");
    EXPECT_EQ(ctx.report.inclusion.qavRepConfMatchEnt2IDVOrphans, 1);
    EXPECT_EQ(ctx.project.state.ProjectUIState, kUiReady);

    // The next run finds everything it needs (schemas included) and reports the same.
    fs::remove(project.path(kStats));
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    EXPECT_EQ(File(kStats), firstStats);
}

TEST_F(ReportRunTest, UnsavedProjectIsOfferedForSaving) {
    int saves = 0;
    RunHooks hooks;
    hooks.saveProject = [&] { ++saves; };
    Select({1, 2});
    ctx.project.state.ProjectModified = 1;
    host.answers = {true};
    ASSERT_EQ(RunReport(ctx, hooks).end, RunEnd::kCompleted);
    EXPECT_EQ(host.questions, std::vector<std::string>{"Project needs saving.. Save Project?"});
    EXPECT_EQ(saves, 1);

    ctx.selection.ReportRun = 0;
    ctx.project.state.ProjectModified = 1;
    host.answers = {false};
    ASSERT_EQ(RunReport(ctx, hooks).end, RunEnd::kCompleted);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(ctx.project.state.ProjectModified, 0);
}

// Opening a project (File Open after its dialog) starts from cleared counts: totals of the
// run before are never shown as the opened project's, and its statistics file stays.
TEST_F(ReportRunTest, OpeningAProjectClearsTheTotalsOfTheLastRun) {
    Select({1, 2, 3});
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    ASSERT_GT(ctx.stats.EntXTotal[1], 0);
    ASSERT_GT(ctx.stats.ReportTotal, 0);
    const std::string statsFile = File(kStats);
    ASSERT_FALSE(statsFile.empty());

    ASSERT_EQ(OpenQAVproject(ctx), OpenResult::kOpened);
    const qavGlobStatsR& s = ctx.stats;
    for (int k = 1; k <= kAppCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.EntXTotal[Ix(k)], 0);
        EXPECT_EQ(s.IDVtoEntXorphans[Ix(k)], 0);
        EXPECT_EQ(s.EntXtoIDVorphans[Ix(k)], 0);
    }
    EXPECT_EQ(s.RepTotalsMatchOrphIDV2ENT, 0);
    EXPECT_EQ(s.RepTotalsMatchOrphENT2IDV, 0);
    EXPECT_EQ(s.ReportTotal, 0);
    EXPECT_EQ(s.ReportBillTotal, 0);
    EXPECT_EQ(s.EntReportRunStatus1, kRunIdle);
    EXPECT_EQ(File(kStats), statsFile);
}

TEST(ReportRunStopTest, StopWhileLoading) {
    // Stop before the Vault's first record (its load then has no records) and after two.
    for (int pumpsBeforeStop : {1, 3}) {
        SCOPED_TRACE(pumpsBeforeStop);
        E2EProjectCopy project;
        RecordingHost host;
        Context ctx(host);
        ctx.shell.StartFolder = project.dir();
        ASSERT_EQ(OpenQAVproject(ctx), OpenResult::kOpened);
        ctx.selection.AppSelection = {0, 1, 1, 1, 0, 0};
        int pumps = 0;
        host.onPump = [&] {
            const auto& lines = host.progressLines;
            if (std::find(lines.begin(), lines.end(), "-> Loading eDir - App name:Vault") ==
                    lines.end() ||
                ++pumps != pumpsBeforeStop) {
                return;
            }
            host.answers = {true};
            EXPECT_TRUE(AskToStopReport(ctx));
            // A second run cannot start while the stopped one is still ending.
            EXPECT_EQ(RunReport(ctx).end, RunEnd::kNotStarted);
        };
        const RunResult r = RunReport(ctx);
        EXPECT_EQ(r.end, RunEnd::kStopped);
        EXPECT_EQ(r.code, 120);
        EXPECT_EQ(host.questions, std::vector<std::string>{"Stop Current Report Run?"});
        EXPECT_EQ(host.statuses.back(), "Status: Report stopped! 120");
        EXPECT_EQ(host.messages, std::vector<std::string>{"Report stopped: 120"});
        const auto& lines = host.progressLines;
        const auto stop = std::find(lines.begin(), lines.end(), "Stopping Report...");
        ASSERT_NE(stop, lines.end());
        EXPECT_EQ(*(stop - 1), "");
        EXPECT_EQ(*(stop + 1), "");
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "-> Loading AD - App name:Corp AD"),
                  lines.end());
        EXPECT_EQ(ctx.selection.Loaded[1], pumpsBeforeStop == 1 ? 0 : 1);
        for (std::uint8_t state : ctx.output.ReportFileState) EXPECT_EQ(state, 0);
        EXPECT_EQ(ctx.selection.ProgressDrawMode, 0);
        EXPECT_EQ(ctx.project.rec.AccountStoreLoaded[1], kStoreEmpty);
        EXPECT_FALSE(fs::exists(project.path("output/E2E_Test_T1_matchorphans.csv")));
        ctx.syslog.close();
        EXPECT_NE(ReadBytes(project.path("E2E_Test_T1_syslog.txt")).find("\tReport stopped\r\n"),
                  std::string::npos);
    }
}

// A stop during matching or self analysis leaves partial counts: the run ends as stopped,
// nothing says the report completed, and the statistics file (kept, so nothing counted is
// lost) says its counts are partial.
TEST(ReportRunStopTest, StopDuringProcessingEndsAsStopped) {
    struct Case {
        const char* name;
        std::vector<int> apps;
        bool cascade;
        bool selfAnalysis;
    };
    const std::vector<Case> cases = {
        {"parallel", {1, 2, 3}, false, false},
        {"cascade", {1, 2, 3}, true, false},
        // Self analysis runs first and lets no messages run; the stop lands in the passes.
        {"self analysis, then parallel", {1, 2}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedProject o;
        const E2EProjectCopy& project = o.project;
        RecordingHost& host = o.host;
        Context& ctx = o.ctx;
        ctx.selection.AppSelection = {};
        for (int a : c.apps) ctx.selection.AppSelection[static_cast<std::size_t>(a)] = 1;
        ctx.report.reportMode = c.cascade ? kModeCascade : kModeParallel;
        ctx.report.options.SelfAnalysis = c.selfAnalysis ? 1 : 0;
        bool pressed = false;
        host.onPump = [&] {
            if (pressed || host.statuses.empty() ||
                host.statuses.back() != "Status: Processing...") {
                return;
            }
            pressed = true;
            host.answers = {true};
            AskToStopReport(ctx);
        };
        const RunResult r = RunReport(ctx);
        ASSERT_TRUE(pressed);
        EXPECT_EQ(r.end, RunEnd::kStopped);
        EXPECT_EQ(r.code, 122);
        EXPECT_EQ(host.statuses.back(), "Status: Report stopped! 122");
        EXPECT_EQ(host.messages, std::vector<std::string>{"Report stopped: 122"});
        EXPECT_EQ(std::find(host.statuses.begin(), host.statuses.end(), "Status: Complete!"),
                  host.statuses.end());
        for (const std::string& line : host.progressLines) {
            EXPECT_EQ(line.find("Complete!"), std::string::npos) << line;
        }
        for (std::uint8_t state : ctx.output.ReportFileState) EXPECT_EQ(state, 0);
        EXPECT_EQ(ctx.stats.EntReportRunStatus1, kRunIdle);

        ctx.syslog.close();
        const std::string log = ReadBytes(project.path("E2E_Test_T1_syslog.txt"));
        EXPECT_NE(log.find("\tReport stopped\r\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("Report complete"), std::string::npos) << log;

        // Kept under its partial name: it must not pass for a complete run's statistics.
        EXPECT_FALSE(fs::exists(project.path(kStats)));
        const std::string stats = ReadBytes(project.path(std::string(kStats) + ".partial"));
        EXPECT_EQ(stats.substr(0, stats.find("\r\n")),
                  "Report Status\t:STOPPED - partial counts, not a complete report");
        EXPECT_NE(stats.find(" - stopped:"), std::string::npos) << stats;
        EXPECT_EQ(stats.find(" - completed:"), std::string::npos) << stats;

        if (c.name == std::string("parallel")) {
            // The first pass stopped after its first App1 account; no pass after it
            // examined any, and the counts the file shows are those partial ones.
            EXPECT_EQ(ctx.stats.IDVtoEntXmatches[2], 1);
            EXPECT_EQ(ctx.stats.EntXtoIDVmatches[2], 0);
            EXPECT_EQ(ctx.stats.IDVtoEntXmatches[3], 0);
            EXPECT_NE(stats.find("Corp AD\t\t\t1\t\t"), std::string::npos) << stats;
        }
    }
}

// The report files of a project's output folder: those under their own names with their
// bytes, and the names of those kept as "<name>.partial" (a file, link or folder).
struct OutputFolder {
    std::map<std::string, std::string> complete;
    std::vector<std::string> partial;
};
OutputFolder ReadOutputFolder(const E2EProjectCopy& project) {
    OutputFolder out;
    const std::string suffix = ".partial";
    for (const auto& e : fs::directory_iterator(project.path("output"))) {
        const std::string name = e.path().filename().string();
        // The loads' own logs and dumps describe the latest load, not the report.
        if (name.rfind("E2E_Test_T1_", 0) != 0) continue;
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            out.partial.push_back(name.substr(0, name.size() - suffix.size()));
        } else {
            out.complete[name] = ReadBytes(e.path().string());
        }
    }
    std::sort(out.partial.begin(), out.partial.end());
    return out;
}

// The names of the files that differ between two folders' report files (or are in one only).
std::vector<std::string> Differing(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a) {
        const auto other = b.find(name);
        if (other == b.end() || other->second != bytes) names.push_back(name);
    }
    for (const auto& [name, bytes] : b) {
        if (a.find(name) == a.end()) names.push_back(name);
    }
    return names;
}

// One more Corp AD account, so that every file of a run differs from the run before it.
void AddAdAccount(E2EProjectCopy& p) {
    const std::string ad = p.path("input/ad.csv");
    test::WriteBytes(ad, ReadBytes(ad) +
                             "\"CN=Zed Newman,OU=Staff,DC=e2e\",zed,Zed,Newman,E099,"
                             "zed@e2e.test,Clerk,512,\"CN=Staff,OU=Groups,DC=e2e\"\r\n");
}

// A run that does not complete leaves the last complete run's report, change, control and
// statistics files byte for byte as they were; what it wrote is kept under "<name>.partial".
// The next complete run puts all of its files in place and leaves nothing partial.
TEST(ReportRunPartialTest, UnfinishedRunLeavesTheLastCompleteReport) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::vector<std::string> changeFiles = {
        "E2E_Test_T1_App1_Rect_Rollback_Vault.txt", "E2E_Test_T1_App1_Rect_Vault.txt",
        "E2E_Test_T1_App2_Rect_Corp AD.txt",        "E2E_Test_T1_App2_Rect_Rollback_Corp AD.txt",
        "E2E_Test_T1_App3_Rect_HR DB.txt",          "E2E_Test_T1_App3_Rect_Rollback_HR DB.txt"};
    std::vector<std::string> allFiles = changeFiles;
    allFiles.insert(allFiles.end(), {"E2E_Test_T1_App3_Rect_Control_HR DB.txt",
                                     "E2E_Test_T1_App3_Rect_Control_Rollback_HR DB.txt",
                                     "E2E_Test_T1_busrulegen.csv", "E2E_Test_T1_busrulegenwide.csv",
                                     "E2E_Test_T1_matchorphans.csv", "E2E_Test_T1_reportlogen.csv",
                                     "E2E_Test_T1_repstats.txt"});
    std::sort(allFiles.begin(), allFiles.end());
    const std::string stats = "output/E2E_Test_T1_repstats.txt";

    // What a complete run over the changed accounts writes.
    OpenedProject reference(AddAdAccount);
    ASSERT_EQ(reference.RunAgain().end, RunEnd::kCompleted);
    const OutputFolder expected = ReadOutputFolder(reference.project);
    ASSERT_EQ(expected.complete.size(), allFiles.size());
    EXPECT_TRUE(expected.partial.empty());

    // A stop pressed during the run once the progress list or the status shows `line`.
    const auto stopAt = [](const std::string& line) {
        return [line](OpenedProject& p) {
            p.host.onPump = [&p, line, pressed = false]() mutable {
                const auto& lines = p.host.progressLines;
                const auto& statuses = p.host.statuses;
                if (pressed || p.ctx.stats.EntReportRunStatus1 != kRunInProgress ||
                    (std::find(lines.begin(), lines.end(), line) == lines.end() &&
                     (statuses.empty() || statuses.back() != line))) {
                    return;
                }
                pressed = true;
                p.host.answers = {true};
                AskToStopReport(p.ctx);
            };
        };
    };
    struct Case {
        const char* name;
        std::function<void(OpenedProject&)> arrange;
        std::function<void(OpenedProject&)> undo;
        RunEnd end;
        int code;
        std::vector<std::string> partial;  // the names kept with ".partial"
    };
    std::string hr;
    const std::vector<Case> cases = {
        {"an export that cannot be opened",
         [&hr](OpenedProject& p) {
             hr = ReadBytes(p.project.path("input/hr.csv"));
             fs::remove(p.project.path("input/hr.csv"));
         },
         [&hr](OpenedProject& p) { test::WriteBytes(p.project.path("input/hr.csv"), hr); },
         RunEnd::kAborted, 3, changeFiles},
        {"a stop while Corp AD loads", stopAt("-> Loading AD - App name:Corp AD"),
         [](OpenedProject&) {}, RunEnd::kStopped, 120, changeFiles},
        {"a stop during matching", stopAt("Status: Processing..."), [](OpenedProject&) {},
         RunEnd::kStopped, 122, allFiles},
        {"a statistics file that cannot be written (a full disk)",
         [stats](OpenedProject& p) {
             fs::create_symlink("/dev/full", p.project.path(stats + ".partial"));
         },
         [stats](OpenedProject& p) { fs::remove(p.project.path(stats + ".partial")); },
         RunEnd::kAborted, kReportWriteFailed, allFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedProject p;
        ASSERT_EQ(p.RunAgain().end, RunEnd::kCompleted);
        const OutputFolder before = ReadOutputFolder(p.project);
        ASSERT_EQ(before.complete.size(), allFiles.size());
        ASSERT_FALSE(Differing(before.complete, expected.complete).empty());

        AddAdAccount(p.project);
        c.arrange(p);
        const RunResult r = p.RunAgain();
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(r.code, c.code);
        const OutputFolder after = ReadOutputFolder(p.project);
        EXPECT_EQ(Differing(after.complete, before.complete), std::vector<std::string>{});
        EXPECT_EQ(after.partial, c.partial);
        if (c.code == kIssueStoppedProcessing) {
            // The stopped run's statistics say so, under the partial name only.
            const std::string partialStats = ReadBytes(p.project.path(stats + ".partial"));
            EXPECT_EQ(partialStats.substr(0, partialStats.find("\r\n")),
                      "Report Status\t:STOPPED - partial counts, not a complete report");
        }

        c.undo(p);
        p.host.onPump = nullptr;
        ASSERT_EQ(p.RunAgain().end, RunEnd::kCompleted);
        const OutputFolder next = ReadOutputFolder(p.project);
        EXPECT_EQ(Differing(next.complete, expected.complete), std::vector<std::string>{});
        EXPECT_EQ(next.partial, std::vector<std::string>{});
    }
}

TEST_F(ReportRunTest, StopIsOnlyOfferedWhileARunIsInProgress) {
    host.answers = {true};
    EXPECT_FALSE(AskToStopReport(ctx));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_FALSE(ctx.StopRequested);

    // Answered No: the run goes on.
    Select({1, 2});
    host.onPump = [&] {
        if (!host.questions.empty()) return;
        host.answers = {false};
        EXPECT_FALSE(AskToStopReport(ctx));
    };
    EXPECT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    EXPECT_EQ(host.questions, std::vector<std::string>{"Stop Current Report Run?"});
}

TEST_F(ReportRunTest, WriteFailureEndsTheRunWithItsCause) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The general log takes no bytes: every write to it fails as on a full disk (the run
    // writes it under its partial name).
    const std::string log = project.path("output/E2E_Test_T1_reportlogen.csv.partial");
    fs::create_directories(project.path("output"));
    fs::create_symlink("/dev/full", log);
    Select({1, 2});
    const RunResult r = RunReport(ctx);
    EXPECT_EQ(r.end, RunEnd::kAborted);
    EXPECT_EQ(r.code, 104);
    EXPECT_EQ(host.errors, std::vector<std::string>{"Cannot write report file " + log +
                                                    ": No space left on device"});
    EXPECT_EQ(host.messages, std::vector<std::string>{"Report issue - code: 104"});
    EXPECT_EQ(host.statuses.back(), "Status: Report abort - issue setting up App! 104");
    EXPECT_FALSE(fs::exists(project.path(kStats)));
    EXPECT_TRUE(AllFilesClosed());
}

TEST(ReportIssueTest, StatusAndMessagesOfEveryCode) {
    struct Case {
        int code;
        std::string status;
        std::vector<std::string> messages;
    };
    const std::string abort = "Status: Report abort - issue setting up App! ";
    const std::vector<Case> cases = {
        {22, abort + "22", {"Report issue - code: 22"}},
        {77, abort + "77", {}},                           // the loader has shown its own message
        {2, abort + "2", {"Report issue - code: 2"}},     // export not opened, rule set-up
        {14, abort + "14", {"Report issue - code: 14"}},  // cascade set-up of App1..App3
        {103, abort + "103", {"Report issue - code: 103"}},
        {104, abort + "104", {"Report issue - code: 104"}},
        {120, "Status: Report stopped! 120", {"Report stopped: 120"}},
        {121, "Status: Report stopped! 121", {"Report stopped: 121"}},
        {123,
         abort + "123",
         {"Report issue - cannot open rectification file: 123", "Report issue - code: 123"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        RecordingHost host;
        Context ctx(host);
        ctx.stats.EntReportRunStatus1 = 1;
        ctx.selection.ProgressDrawMode = 2;
        ReportIssue(ctx, c.code);
        EXPECT_EQ(host.statuses, std::vector<std::string>{c.status});
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(ctx.stats.EntReportRunStatus1, 0);
        EXPECT_EQ(ctx.selection.ProgressDrawMode, 0);
    }
}

TEST_F(ReportRunTest, MissingStatisticsFileFailsTheRun) {
    // A report without its statistics file is not whole: the run is aborted and the user
    // learns which file is missing and why.
    fs::create_directories(project.path(kStats));
    Select({1, 2});
    const RunResult r = RunReport(ctx);
    EXPECT_EQ(r.end, RunEnd::kAborted);
    EXPECT_EQ(r.code, kReportFileNotCreated);
    EXPECT_EQ(host.errors, std::vector<std::string>{"Cannot create statistics file " +
                                                    project.path(kStats) + ": Is a directory"});
    EXPECT_EQ(host.statuses.back(), "Status: Report abort - issue setting up App! 103");
    EXPECT_EQ(ctx.stats.EntReportRunStatus1, kRunIdle);
    // Nothing on the way said the report was complete.
    EXPECT_EQ(std::count(host.statuses.begin(), host.statuses.end(), "Status: Complete!"), 0);
    ctx.syslog.close();
    const std::string log = ReadBytes(project.path("E2E_Test_T1_syslog.txt"));
    EXPECT_EQ(log.find("Report complete"), std::string::npos) << log;
}

// A headerless export that starts with a UTF-8 byte-order mark matches as the same export
// without it: the mark is not part of the first account's key, so that account is no orphan.
TEST_F(ReportRunTest, AByteOrderMarkMakesNoFalseOrphan) {
    std::string hr = File("input/hr.csv");
    hr.erase(0, hr.find('\n') + 1);  // no header line
    ctx.project.ent.EntityCSVHeaderYN[3] = "N";
    Select({1, 3});
    test::WriteBytes(project.path("input/hr.csv"), hr);
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    const std::string orphans = File("output/E2E_Test_T1_matchorphans.csv");
    // Only Ivan, who has no vault account, is an HR orphan.
    EXPECT_NE(orphans.find("\"HR DB -> Vault\""), std::string::npos);
    EXPECT_EQ(orphans.find("\"alice\""), std::string::npos) << orphans;

    test::WriteBytes(project.path("input/hr.csv"), "\xEF\xBB\xBF" + hr);
    host.answers = {true};  // "Report already run. Clear current report?"
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCleared);
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    EXPECT_EQ(File("output/E2E_Test_T1_matchorphans.csv"), orphans);
}

}  // namespace
}  // namespace qav
