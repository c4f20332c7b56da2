/*
 * Tests of ReportConfigSession, which snapshots the report settings when it is built. Cancel puts
 * that snapshot back. Ok refuses a cut-off date that is not a real calendar day and otherwise
 * applies the settings. When a completed report's statistics file exists, Ok also rewrites that
 * file's "Report Conf" line through its partial path, keeping the report's identifier and times.
 * If that write fails, the old file stays.
 */
#include "shell/report_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/line_writer.h"
#include "shell/context.h"
#include "shell/report_run.h"
#include "shell/startup.h"
#include "support/e2e_project.h"
#include "support/fixed_clock.h"
#include "support/recording_host.h"
#include "support/report_settings.h"

namespace qav {
namespace {

namespace fs = std::filesystem;
using test::E2EProjectCopy;
using test::ReadBytes;
using test::RecordingHost;
using test::ReportSettings;

// Each case changes one group of settings. ReportSettings renders all of them as text, so one
// comparison covers every field.
TEST(ReportConfigSessionTest, CancelPutsBackEverythingChanged) {
    struct Case {
        const char* name;
        std::function<void(ReportConfig&)> change;
    };
    const std::vector<Case> cases = {
        {"self analysis", [](ReportConfig& c) { c.options.SelfAnalysis = 1; }},
        {"multiple matches", [](ReportConfig& c) { c.options.CheckMultipleMatches = 0; }},
        {"fuzzy", [](ReportConfig& c) { c.options.FuzzyMatching = 1; }},
        {"bus rule case", [](ReportConfig& c) { c.options.BusRuleStrictCase = 0; }},
        {"match case", [](ReportConfig& c) { c.options.MatchStrictCase = 0; }},
        {"inactive", [](ReportConfig& c) { c.options.IncludeInactive = 0; }},
        {"test mode and count",
         [](ReportConfig& c) {
             c.options.TestMode = 1;
             c.EditTestModeCount("12");
         }},
        {"cascade (multiple matches off)",
         [](ReportConfig& c) {
             c.options.CheckMultipleMatches = 0;
             c.ChooseReportMode(kModeCascade);
         }},
        {"ldif ver1 and base 64",
         [](ReportConfig& c) {
             c.ldifVer1 = 1;
             c.base64 = 0;
         }},
        {"date cut-off", [](ReportConfig& c) { c.dateCutOff = "20200101"; }},
        {"path and its locks",
         [](ReportConfig& c) {
             c.path = "/elsewhere/";
             c.qavRepConfPathChangedBol = 1;
             c.pathLock = 1;
             c.inputOverride = 1;
             c.memLoad = 1;
         }},
        {"boxes without effect",
         [](ReportConfig& c) {
             c.otherBoxes = {1, 1, 1, 1, 1};
         }},
        {"inclusion flags",
         [](ReportConfig& c) {
             c.inclusion.qavRepConfBusRulesDataFlow = 0;
             c.inclusion.qavRepConfMatchIDV2EntOrphans = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        Context ctx{host};
        // Not the defaults, so a restore to defaults would show.
        ctx.report.options.CheckMultipleMatches = 1;
        ctx.report.options.TestModeRecordCount = 700;
        ctx.report.path = "/work/reports/";
        // The session is built after the non-default values are set, so Cancel must bring back
        // these values rather than the defaults.
        ReportConfigSession session(ctx);
        const std::string shown = ReportSettings(ctx.report);
        c.change(ctx.report);
        // This guards against a change that leaves the rendered text the same, which would let the
        // Cancel check pass without testing anything.
        ASSERT_NE(ReportSettings(ctx.report), shown);
        session.Cancel();
        EXPECT_EQ(ReportSettings(ctx.report), shown);
    }
}

TEST(ReportConfigSessionTest, OkTakesOnlyARealCutOffDate) {
    struct Case {
        const char* cutOff;
        bool accepted;
    };
    // 20240229 falls in a leap year and 20230229 does not. 20230230 is a day past the month's end,
    // 20231301 has month 13, and 2023121 has seven digits. The dashed form and the empty string
    // are not eight plain digits.
    const Case cases[] = {{"20240229", true},  {"20171201", true}, {"20230229", false},
                          {"20230230", false}, {"2023121", false}, {"2023-12-01", false},
                          {"", false},         {"20231301", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutOff);
        RecordingHost host;
        Context ctx{host};
        ReportConfigSession session(ctx);
        ctx.report.dateCutOff = c.cutOff;
        // A change is made, so the resulting combo value shows whether Ok applied the settings or
        // stopped at the date check.
        ctx.report.inclusion.qavRepConfBusRulesDataFlow = 0;
        const ReportConfigOkEnd end = session.Ok();
        if (c.accepted) {
            EXPECT_EQ(end, ReportConfigOkEnd::kApplied);
            EXPECT_TRUE(host.messages.empty());
            EXPECT_EQ(ctx.report.inclusion.qavRepConfComboSelect, 54);
        } else {
            EXPECT_EQ(end, ReportConfigOkEnd::kRefused);
            // The refusal message is the fixed text followed by the rejected date as typed; for
            // the empty date it is the text alone.
            EXPECT_EQ(host.messages,
                      std::vector<std::string>{std::string(kDateCutOffNotADateText) + c.cutOff});
            EXPECT_EQ(ctx.report.inclusion.qavRepConfComboSelect, 62);
        }
    }
}

constexpr const char* kStats = "output/E2E_Test_T1_repstats.txt";

// The line of the statistics file that starts with `head`.
std::string LineOf(const std::string& file, const std::string& head) {
    // The first match is taken, so `head` must be unique within the file.
    const std::size_t at = file.find(head);
    if (at == std::string::npos) return {};
    // The line ends before its CRLF. If no CRLF follows, find gives npos, the length becomes huge,
    // and substr takes the rest of the file.
    return file.substr(at, file.find("\r\n", at) - at);
}

class ReportConfigStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.clock = test::FixedClock;
        ctx.shell.StartFolder = project.dir();
        ASSERT_EQ(OpenQAVproject(ctx), OpenResult::kOpened);
        // The first, fifth and sixth slots stay 0, so the runs cover App1 to App3 only.
        ctx.selection.AppSelection = {0, 1, 1, 1, 0, 0};
    }
    std::string Stats() const { return ReadBytes(project.path(kStats)); }

    E2EProjectCopy project;
    RecordingHost host;
    Context ctx{host};
};

TEST_F(ReportConfigStatsTest, OkRewritesTheStatisticsOfACompletedReport) {
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    const std::string before = Stats();
    // "Report Conf\t:" is 13 characters, and "1|2|3|4|5\t" is 10 more, making 23. So the check is
    // on the prefix up to the first tab after the inclusion list.
    ASSERT_EQ(LineOf(before, "Report Conf\t:").substr(0, 23), "Report Conf\t:1|2|3|4|5\t");

    ReportConfigSession session(ctx);
    ctx.report.inclusion.qavRepConfMatchIDV2EntOrphans = 0;
    ctx.report.inclusion.qavRepConfGeneralIDVinactEntact = 0;
    // With two inclusion flags cleared, the rewritten line lists 2|3|4 before the options text.
    EXPECT_EQ(session.Ok(), ReportConfigOkEnd::kStatsRewritten);
    EXPECT_EQ(ctx.report.inclusion.qavRepConfComboSelect, 28);

    const std::string after = Stats();
    EXPECT_EQ(LineOf(after, "Report Conf\t:"),
              "Report Conf\t:2|3|4\t|" + ctx.report.OptionsText(2));
    // The same report: its identifier and times are kept.
    for (const char* head : {"Report UID\t:", "QAV Report start:", "App Select\t:"}) {
        SCOPED_TRACE(head);
        EXPECT_FALSE(LineOf(after, head).empty());
        EXPECT_EQ(LineOf(after, head), LineOf(before, head));
    }
    // A successful rewrite leaves nothing under the partial name.
    EXPECT_FALSE(fs::exists(PartialPath(project.path(kStats))));
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ReportConfigStatsTest, NoCompletedReportLeavesTheStatisticsFileAlone) {
    struct Case {
        const char* name;
        std::function<void(Context&)> after;  // what happened after the completed run
    };
    const std::vector<Case> cases = {
        {"report cleared", [](Context& c) { qavReportClear(c); }},
        {"project opened again",
         [](Context& c) { ASSERT_EQ(OpenQAVproject(c), OpenResult::kOpened); }},
        {"a run in progress", [](Context& c) { c.stats.EntReportRunStatus1 = kRunInProgress; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting these two fields lets each case start a fresh completed run on the shared
        // fixture without the clear-report question.
        ctx.selection.ReportRun = 0;
        ctx.stats.EntReportRunStatus1 = kRunIdle;
        ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
        const std::string before = Stats();
        c.after(ctx);
        ReportConfigSession session(ctx);
        ctx.report.inclusion.qavRepConfBusRulesDataFlow = 0;
        // Each case takes away the completed report's standing, so Ok only applies the settings
        // and the file bytes stay the same.
        EXPECT_EQ(session.Ok(), ReportConfigOkEnd::kApplied);
        EXPECT_EQ(Stats(), before);
    }
}

TEST_F(ReportConfigStatsTest, FailedRewriteKeepsTheOldFile) {
    ASSERT_EQ(RunReport(ctx).end, RunEnd::kCompleted);
    const std::string before = Stats();
    // A folder where the new file would be written first.
    const std::string partial = PartialPath(project.path(kStats));
    // A folder at the partial path makes writing the new statistics file fail before the old file
    // could be replaced.
    fs::create_directory(partial);

    ReportConfigSession session(ctx);
    ctx.report.inclusion.qavRepConfBusRulesDataFlow = 0;
    EXPECT_EQ(session.Ok(), ReportConfigOkEnd::kStatsNotWritten);
    EXPECT_EQ(Stats(), before);
    ASSERT_EQ(host.errors.size(), 1u);
    // The single error names the statistics file's final path, not its partial path.
    EXPECT_NE(host.errors[0].find(project.path(kStats)), std::string::npos) << host.errors[0];
    // The failed rewrite does not remove the folder blocking the partial path.
    EXPECT_TRUE(fs::is_directory(partial));
}

}  // namespace
}  // namespace qav
