/*
 * Tests the stats report: qavReportCalculate turns the per-application counters and the inclusion
 * flags into totals, and qavWriteStatsFile writes them as a CRLF text file in the run's output
 * folder. The fixture fills a parallel run of applications 1 and 3, with every match and impact
 * counter on application 3. Tests that check content call qavReportCalculate before the writer so
 * the totals exist. Other tests check the TabFill padding helper, the exact file text, sections
 * that change with names, flags and options, and the return code, slot state and log lines when
 * the file cannot be created or written.
 */
#include "output/stats_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "output/report_files.h"
#include "output_fixture.h"

namespace qav {
namespace {

using test::OutputTest;
using test::WriteBytes;

// A completed parallel run of App1 "Vault" and App3 "HR DB".
class StatsFileTest : public OutputTest {
protected:
    // Applications 1 and 3 get a type and a name; the report prints them in its App table and
    // inside its discrepancy descriptions. The UID expected in FileLineByLine uses the stamp
    // 240303140509, the same moment as the report start set below.
    void SetUp() override {
        OutputTest::SetUp();
        ctx.project.rec.CustName = "Acme";
        ctx.project.rec.SIName = "SI Co";
        ctx.project.ent.systemtype[1] = "IDV";
        ctx.project.ent.systemname[1] = "Vault";
        ctx.project.ent.systemtype[3] = "Generic";
        ctx.project.ent.systemname[3] = "HR DB";
        ctx.report.inclusion.qavEntityComboSelect = 10;
        MakeReportUID(ctx.report, static_cast<ReportUidMode>(2), ctx.now());

        qavGlobStatsR& s = ctx.stats;
        s.qavRepCtrlReportDateStart = "2024-03-03T14:05:09Z";
        s.qavRepCtrlReportDateStop = "2024-03-03T14:07:00Z";
        // Counters are indexed by application number, 0 to 5. These give the rows App 1 with 10
        // ids and 9 in scope and App 3 with 5 and 5; the unused slots print no row.
        s.EntXTotal = {0, 10, 0, 5, 0, 0};
        s.EntXInscope = {0, 9, 0, 5, 0, 0};
        s.IDVtoEntXmatches[3] = 7;
        s.IDVtoEntXorphans[3] = 2;
        s.EntXtoIDVmatches[3] = 4;
        s.EntXtoIDVorphans[3] = 1;
        s.IDVtoEntXdups[3] = 1;
        // The impact counts are printed crosswise: EntXimpactIDV gives the Vault row its 2 and
        // IDVimpactEntX gives the HR DB row its 3, for a data-flow total of 5. The two accnt
        // counts add up to the 3 accounts impacted.
        s.IDVimpactEntX[3] = 3;
        s.EntXimpactIDV[3] = 2;
        s.IDVimpactEntXaccnt[3] = 2;
        s.EntXimpactIDVaccnt[3] = 1;
        // This is the only account-control discrepancy set here, so the file's General section has
        // one line and Account Control totals 1.
        s.AccntCtrlEntactIDVinact[3] = 1;
    }
    // The file name joins the project name with its space turned into an underscore, the project
    // number and repstats.txt.
    std::string StatsText() const { return Output("HR_Sync_P01_repstats.txt"); }
};

TEST_F(StatsFileTest, TotalsFollowTheInclusionFlags) {
    // Application 2 has no name or type, but its counter still counts. It raises the
    // all-applications slot [0] and the account-control total to 4 + 1 = 5. The both-inactive
    // count of 6 reaches only slot [0] and no total.
    ctx.stats.AccntCtrlIDVactEntinact[2] = 4;
    ctx.stats.AccntCtrlbothIDVEntinact[3] = 6;
    struct Case {
        const char* what;
        int orphansA;  // qavRepConfMatchIDV2EntOrphans
        int orphansB;  // qavRepConfMatchEnt2IDVOrphans
        int dataFlow;
        int actInact;  // qavRepConfGeneralIDVactEntinact
        int inactAct;  // qavRepConfGeneralIDVinactEntact
        int accntCtrl;
        int total;
        int bill;
    };
    // Data flow 5, orphans 2 + 1, account control 4 (active/inactive) + 1 (inactive/active).
    const Case cases[] = {
        {"all on", 1, 1, 1, 1, 1, 5, 13, 13},
        {"orphan details off", 0, 0, 1, 1, 1, 5, 13, 10},
        {"data flow off", 1, 1, 0, 1, 1, 5, 13, 8},
        {"account control off", 1, 1, 1, 0, 0, 0, 8, 8},
        {"inactive/active only", 1, 1, 1, 0, 1, 1, 9, 9},
    };
    // With every flag on: 5 + 2 + 1 + 5 = 13 for both totals. Orphan details off keeps ReportTotal
    // at 13 but drops the bill to 10. Data flow off drops the bill to 13 - 5 = 8. Each
    // account-control flag removes its own part from both totals, so inactive/active only leaves 1
    // and a total of 5 + 3 + 1 = 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& inc = ctx.report.inclusion;
        inc.qavRepConfMatchIDV2EntOrphans = static_cast<std::uint8_t>(c.orphansA);
        inc.qavRepConfMatchEnt2IDVOrphans = static_cast<std::uint8_t>(c.orphansB);
        inc.qavRepConfBusRulesDataFlow = static_cast<std::uint8_t>(c.dataFlow);
        inc.qavRepConfGeneralIDVactEntinact = static_cast<std::uint8_t>(c.actInact);
        inc.qavRepConfGeneralIDVinactEntact = static_cast<std::uint8_t>(c.inactAct);
        // Run twice: the totals are recomputed, not added up.
        qavReportCalculate(ctx.stats, ctx.report.inclusion, ctx.run.qavReportMode == kModeCascade);
        qavReportCalculate(ctx.stats, ctx.report.inclusion, ctx.run.qavReportMode == kModeCascade);
        const qavGlobStatsR& s = ctx.stats;
        EXPECT_EQ(s.RepTotalsAccntCtrl, c.accntCtrl);
        EXPECT_EQ(s.ReportTotal, c.total);
        EXPECT_EQ(s.ReportBillTotal, c.bill);
        // The data-flow sum is counted whatever the flag says; only its bill figure follows the
        // flag.
        EXPECT_EQ(s.RepTotalsBusRulesIDVsourcematch, 5);
        EXPECT_EQ(s.RepTotalsBusRulesIDVsourcematchbill, c.dataFlow ? 5 : 0);
        EXPECT_EQ(s.RepTotalsMatchOrphIDV2ENT, 2);
        EXPECT_EQ(s.RepTotalsMatchOrphENT2IDV, 1);
        EXPECT_EQ(s.IDVEntimpactTots[3], 5);
        EXPECT_EQ(s.QAVaccntTotal[3], 3);
        EXPECT_EQ(s.QAVaccntTotal[0], 3);
        EXPECT_EQ(s.AccntCtrlbothIDVEntinact[0], 6);
        EXPECT_EQ(s.AccntCtrlIDVactEntinact[0], 4);
    }
}

// With three stops eight columns apart, the helper adds 3 - length / 8 tabs, never fewer than
// none. So 7 characters need 3 tabs, 8 need 2, 16 or 23 need 1, and text of 24 or more is left as
// it is.
TEST_F(StatsFileTest, TabFillPadsToTheStop) {
    struct Case {
        std::size_t length;
        std::size_t tabs;
    };
    const Case cases[] = {{0, 3}, {7, 3}, {8, 2}, {16, 1}, {23, 1}, {24, 0}, {40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'n');
        EXPECT_EQ(TabFill(text, 3), text + std::string(c.tabs, '\t'));
    }
}

// The whole file is compared, CRLF line ends included. Report Total 9 is 2 + 1 orphans, 5 data
// flow and 1 account control. With every detail flag on, the detailed total equals it.
TEST_F(StatsFileTest, FileLineByLine) {
    qavReportCalculate(ctx.stats, ctx.report.inclusion, ctx.run.qavReportMode == kModeCascade);
    EXPECT_EQ(qavWriteStatsFile(ctx.reportSink(), ctx.statsSources(), RunOutputFolder(ctx)), 0);
    // Lines of 61 hyphens frame the report totals. The closing underscore and dot lines are 37 and
    // 39 characters long.
    const std::string hyphens(61, '-');
    const std::string expected =
        std::string("QAV version\t:") + QAV_VERSION + "\tDelim:,\r\n" +
        "Company Name\t:Acme\r\n"
        "SI Name\t:SI Co\r\n"
        "Project No\t:P01\r\n"
        "Project Name\t:HR Sync\r\n"
        "Report UID\t:" +
        ReportIdentifier(ComputerName(), SignedInUserName(), "240303140509") +
        "\r\n"
        "Report Conf\t:1|2|3|4|5\t|MultiMatch:OFF|FuzzyMatch:OFF|BusRuleStrictCase:ON|"
        "MatchStrictCase:ON|LDAP Inactive Users:ON|\r\n"
        "App Select\t:parallel~1|3\t|Self:OFF|Test Mode:OFF|\r\n"
        "QAV Report start:2024-03-03T14:05:09Z - completed:2024-03-03T14:07:00Z\r\n"
        "App #\t\tType\t\tTotal Ids\tIn scope\tApp Name\r\n"
        "App 1\t\tIDV\t\t10\t\t9\t\tVault\r\n"
        "App 3\t\tGeneric\t\t5\t\t5\t\tHR DB\r\n"
        "---- Match Orphans ---- PA=Primary App1 | A=Secondary App\r\n"
        "App \t\t\tPA->A match\tPA->A orphans\tA->PA match\tA->PA orphans\tPA->A Dups\tA->PA "
        "Dups\r\n"
        "HR DB\t\t\t7\t\t2\t\t4\t\t1\t\t1\t\t0\r\n"
        "---- Business Rules: PriApp1->App Matched ----\r\n"
        "App\t\t\tDescription\t\t\t\t\tTotal Issues\tAccounts impacted\r\n"
        "Vault\t\t\tVault core data overwrite by HR DB\t\t\t2\r\n"
        "HR DB\t\t\tHR DB core data overwrite by Vault\t\t\t3\r\n"
        "Totals\t\t\t ->\t\t ->\t\t ->\t\t\t5\t3\r\n"
        "---- General ----\r\n"
        "App\t\t\tAccount Control Discrepancy\t\t\tImpacted\tDetailed Report\r\n"
        "Vault\t\t\tInactive in Vault but active in HR DB\t\t\t1\t1\r\n"
        "---- Discrepancy Totals ----\r\n"
        "Section\t\t\tDescription\t\t\t\t\tSub Total\tDetailed Report Total\r\n"
        "App Matching\t\tOrphan accounts: PriApp1 -> App\t\t\t\t2\t2\r\n"
        "App Matching\t\tOrphan accounts: App -> PriApp1\t\t\t\t1\t1\r\n"
        "Business Rules\t\tData Flow\t\t\t\t\t\t5\t5\r\n"
        "General\t\t\tAccount Control\t\t\t\t\t\t1\t1\r\n" +
        hyphens + "\r\nReport Total: 9\tTotal Detailed Report: 9\r\n" + hyphens + "\r\n" +
        std::string(37, '_') + "\r\n" + std::string(39, '.') + "\r\n";
    EXPECT_EQ(StatsText(), expected);
    // Writing also records the file name in the inclusion settings and leaves the stats slot
    // closed.
    EXPECT_EQ(ctx.report.inclusion.qaVrepstatsFileName, "HR_Sync_P01_repstats.txt");
    EXPECT_EQ(ctx.output.ReportFileState[kSlotStats], kFileClosed);
    // A successful write logs exactly one open and one close after the log's own start line.
    EXPECT_EQ(SystemLogText(), LogLine("QAV log started") + LogLine("RepStatsFile open") +
                                   LogLine("RepStatsFile closed"));
}

// The 22-character name stays below the 24-column third stop, so one tab follows it where HR DB
// gets three. With the first orphan detail and the inactive/active flag off, Report Total is 2 + 1
// + 5 + 2 = 10, but the detailed total leaves out the 2 orphans and gives 8.
TEST_F(StatsFileTest, LongNamesOptionsOffAndTheSelfSection) {
    ctx.project.ent.systemname[1] = "Identity Vault Primary";  // 22 characters
    auto& inc = ctx.report.inclusion;
    inc.qavRepConfMatchIDV2EntOrphans = 0;
    inc.qavRepConfGeneralIDVinactEntact = 0;
    // The combo select is recomputed so that Report Conf lists only the flags still on.
    inc.qavRepConfComboSelect = inc.ComputeComboSelect();
    ctx.report.options.SelfAnalysis = 1;
    ctx.report.options.TestMode = 1;
    ctx.report.options.TestModeRecordCount = 50;
    ctx.run.qavReportMode = kModeCascade;
    ctx.run.qavEntitySelfAn = 1;
    qavGlobStatsR& s = ctx.stats;
    // The Self block lists applications 1 and 3 under their EntSysName. Counters that are not set
    // print 0.
    s.EntSysSel4rept = {10, 2, 0, 8, 0, 0};
    s.EntSysName[1] = "Identity Vault Primary";
    s.EntSysName[3] = "HR DB";
    s.UsersWithManagers[1] = 4;
    s.DormantUsersNLO[3] = 2;
    s.ElevatedPrivUsers[3] = 1;
    s.AccntCtrlIDVactEntinact[3] = 2;
    qavReportCalculate(ctx.stats, ctx.report.inclusion, ctx.run.qavReportMode == kModeCascade);
    ASSERT_EQ(qavWriteStatsFile(ctx.reportSink(), ctx.statsSources(), RunOutputFolder(ctx)), 0);
    const std::string text = StatsText();

    const char* lines[] = {
        "Report Conf\t:2|3|4\t|",
        "App Select\t:cascade~1|3\t|Self:ON|Test Mode:ON-50|\r\n",
        // A description longer than 39 characters is followed by two TABs.
        "Identity Vault Primary\tIdentity Vault Primary core data overwrite by HR DB\t\t2\r\n",
        "HR DB\t\t\tHR DB core data overwrite by Identity Vault Primary\t\t3\r\n",
        // The inactive/active line is switched off, the active/inactive one is shown.
        "---- General ----\r\nApp\t\t\tAccount Control Discrepancy\t\t\tImpacted\tDetailed "
        "Report\r\nIdentity Vault Primary\tActive in Identity Vault Primary but inactive in HR "
        "DB\t\t2\t2\r\n---- Discrepancy Totals ----",
        "Orphan accounts: PriApp1 -> App\t\t\t\t2\r\n",
        "Account Control\t\t\t\t\t\t2\r\n",
        "Report Total: 10\tTotal Detailed Report: 8\r\n",
        "---- Self ----\r\n"
        "App:\t\tIdentity Vault Primary\r\n"
        "Number of Groups Belonged To:\t\t0\r\n"
        "Users with Managers:\t\t\t4\r\n"
        "Users without Managers:\t\t\t0\r\n"
        "Non Dormant Users:\t\t\t0\r\n"
        "Dormant Users Old Last Logon:\t\t0\r\n"
        "Dormant Users Never Logged On:\t\t0\r\n"
        "Elevated Privileged Users:\t\t0\r\n"
        "..............\r\n"
        "App:\t\tHR DB\r\n"
        "Number of Groups Belonged To:\t\t0\r\n"
        "Users with Managers:\t\t\t0\r\n"
        "Users without Managers:\t\t\t0\r\n"
        "Non Dormant Users:\t\t\t0\r\n"
        "Dormant Users Old Last Logon:\t\t0\r\n"
        "Dormant Users Never Logged On:\t\t2\r\n"
        "Elevated Privileged Users:\t\t1\r\n"
        "..............\r\n"
        "\r\n"
        "_____________________________________\r\n",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_NE(text.find(line), std::string::npos);
    }
    // The inactive/active discrepancy is switched off, so it leaves no line anywhere in the file.
    EXPECT_EQ(text.find("Inactive in"), std::string::npos);
}

// A regular file used as the base folder means the report file cannot be created. The slot records
// the create failure, and since nothing was opened the log has no open or close line.
TEST_F(StatsFileTest, FileThatCannotBeCreated) {
    WriteBytes(dir / "plainfile", "x");
    ctx.run.xRepBasePath = dir / "plainfile";
    EXPECT_EQ(qavWriteStatsFile(ctx.reportSink(), ctx.statsSources(), RunOutputFolder(ctx)),
              kReportFileNotCreated);
    EXPECT_EQ(ctx.output.ReportFileState[kSlotStats], kFileCreateFailed);
    EXPECT_EQ(SystemLogText(), LogLine("QAV log started") + LogLine("RepStatsFile cannot create") +
                                   LogLine("Cannot open Stats File"));
}

TEST_F(StatsFileTest, FullDiskIsReportedAndTheFileClosed) {
    // /dev/full accepts the open but fails every write with ENOSPC, so the write-error path runs
    // after a successful open. The file is still closed, and the message, with its path and the
    // system's error text, is both kept in the output state and logged.
    std::filesystem::create_symlink("/dev/full", OutputPath("HR_Sync_P01_repstats.txt"));
    EXPECT_EQ(qavWriteStatsFile(ctx.reportSink(), ctx.statsSources(), RunOutputFolder(ctx)),
              kReportWriteFailed);
    EXPECT_EQ(ctx.output.ReportFileState[kSlotStats], kFileClosed);
    const std::string message = "Cannot write report file " +
                                OutputPath("HR_Sync_P01_repstats.txt") +
                                ": No space left on device";
    EXPECT_EQ(ReportWriteError(ctx.output), message);
    EXPECT_EQ(SystemLogText(), LogLine("QAV log started") + LogLine("RepStatsFile open") +
                                   LogLine(message) + LogLine("RepStatsFile closed"));
}

}  // namespace
}  // namespace qav
