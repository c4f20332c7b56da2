/*
 * Checks ReportConfig, which holds the report options, the report mode, a date cut-off and the
 * inclusion flags whose tickable boxes fold into the bit mask qavRepConfComboSelect. Dialog tests
 * call qavRepConfInit first, then DialogOk, which recomputes the mask, or DialogCancel, which
 * returns the inclusion flags to their values at init. setqavUIControls, ResetInclusionDefaults
 * and EditTestModeCount are each checked for which fields they touch and which they leave alone.
 */
#include "project/report_options.h"

#include <gtest/gtest.h>

namespace qav {
namespace {

TEST(ReportOptionsTest, FreshStartDefaults) {
    ReportConfig c;
    EXPECT_EQ(c.options.MatchStrictCase, 1);
    EXPECT_EQ(c.options.BusRuleStrictCase, 1);
    EXPECT_EQ(c.options.IncludeInactive, 1);
    EXPECT_EQ(c.options.SelfAnalysis, 0);
    EXPECT_EQ(c.options.CheckMultipleMatches, 0);
    EXPECT_EQ(c.options.FuzzyMatching, 0);
    EXPECT_EQ(c.options.TestMode, 0);
    EXPECT_EQ(c.options.TestModeRecordCount, 5000);
    EXPECT_EQ(c.reportMode, kModeParallel);
    EXPECT_EQ(c.dateCutOff, "20171201");
    // The default mask 62 is bits 2, 4, 8, 16 and 32 all set, one for each of the five inclusion
    // flags that can be unticked.
    EXPECT_EQ(c.inclusion.qavRepConfComboSelect, 62);
    EXPECT_EQ(c.inclusion.ComputeComboSelect(), 62);
}

TEST(ReportOptionsTest, CascadeSwitchesMultipleMatchesOff) {
    ReportConfig c;
    c.options.CheckMultipleMatches = 1;
    // Choosing parallel leaves CheckMultipleMatches as it was; only cascade clears it.
    c.ChooseReportMode(kModeParallel);
    EXPECT_EQ(c.options.CheckMultipleMatches, 1);
    c.ChooseReportMode(kModeCascade);
    EXPECT_EQ(c.options.CheckMultipleMatches, 0);
    EXPECT_EQ(c.reportMode, kModeCascade);
}

TEST(ReportOptionsTest, CancelRestoresInclusionFlagsButNotOptions) {
    ReportConfig c;
    c.qavRepConfInit();
    c.inclusion.qavRepConfBusRulesDataFlow = 0;
    c.options.FuzzyMatching = 1;
    // Options are outside what cancel restores, so FuzzyMatching is expected to keep its last
    // value, 0.
    c.options.FuzzyMatching = 0;
    c.DialogCancel();
    EXPECT_EQ(c.inclusion.qavRepConfBusRulesDataFlow, 1);
    EXPECT_EQ(c.options.FuzzyMatching, 0);
}

TEST(ReportOptionsTest, OkComputesTheInclusionMask) {
    ReportConfig c;
    c.qavRepConfInit();
    c.inclusion.qavRepConfMatchIDV2EntOrphans = 0;
    c.inclusion.qavRepConfGeneralIDVinactEntact = 0;
    c.DialogOk();
    // Clearing the App1-orphans bit (2) and the inactive-in-App1 bit (32) leaves 62 - 2 - 32 = 28.
    EXPECT_EQ(c.inclusion.qavRepConfComboSelect, 4 + 8 + 16);
}

TEST(ReportOptionsTest, EachInclusionFlagHasItsBitOfTheMask) {
    struct Case {
        const char* name;
        // A pointer to member lets one loop clear a different flag for each row through
        // cfg.inclusion.*c.flag.
        std::uint8_t qavGlobStatsConfR::*flag;
        int mask;  // the mask with only this flag off
    };
    // Each row subtracts one bit from 62: App1 orphans 2 gives 60, App orphans 4 gives 58, data
    // flow 8 gives 54, active in App1 16 gives 46, inactive in App1 32 gives 30.
    const Case cases[] = {
        {"App1 orphans", &qavGlobStatsConfR::qavRepConfMatchIDV2EntOrphans, 60},
        {"App orphans", &qavGlobStatsConfR::qavRepConfMatchEnt2IDVOrphans, 58},
        {"data flow", &qavGlobStatsConfR::qavRepConfBusRulesDataFlow, 54},
        {"active in App1", &qavGlobStatsConfR::qavRepConfGeneralIDVactEntinact, 46},
        {"inactive in App1", &qavGlobStatsConfR::qavRepConfGeneralIDVinactEntact, 30},
        // The boxes that cannot be unticked are no part of the mask.
        {"matches", &qavGlobStatsConfR::qavRepConfMatchIDV2Ent, 62},
        {"duplicates", &qavGlobStatsConfR::qavRepConfMatchEnt2IDVDupMatch, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportConfig cfg;
        cfg.qavRepConfInit();
        cfg.inclusion.*c.flag = 0;
        cfg.DialogOk();
        EXPECT_EQ(cfg.inclusion.qavRepConfComboSelect, c.mask);
    }
}

TEST(ReportOptionsTest, ClearWithProjectLoadedOnlySwitchesSelfAnalysisOff) {
    ReportConfig c;
    c.options.SelfAnalysis = 1;
    c.options.FuzzyMatching = 1;
    c.options.MatchStrictCase = 0;
    c.reportMode = kModeCascade;
    // With true only SelfAnalysis is switched off; with false the options and report mode return
    // to their fresh defaults.
    c.setqavUIControls(true);
    EXPECT_EQ(c.options.SelfAnalysis, 0);
    EXPECT_EQ(c.options.FuzzyMatching, 1);
    EXPECT_EQ(c.options.MatchStrictCase, 0);
    EXPECT_EQ(c.reportMode, kModeCascade);

    c.setqavUIControls(false);
    EXPECT_EQ(c.options.FuzzyMatching, 0);
    EXPECT_EQ(c.options.MatchStrictCase, 1);
    EXPECT_EQ(c.reportMode, kModeParallel);
}

TEST(ReportOptionsTest, InclusionResetKeepsRememberedNames) {
    ReportConfig c;
    c.inclusion.qavRepConfBusRulesDataFlow = 0;
    c.inclusion.qavRepConfMatchEnt2IDVOrphans = 0;
    c.inclusion.qavRepConfComboSelect = 50;
    c.inclusion.qaVmatchorphansFileName = "P_1_matchorphans.csv";
    c.inclusion.qavRepConfUIDval = "241212101010";
    // The five flags and the mask return to their defaults, while the remembered file name and UID
    // value stay.
    c.ResetInclusionDefaults();
    EXPECT_EQ(c.inclusion.qavRepConfBusRulesDataFlow, 1);
    EXPECT_EQ(c.inclusion.qavRepConfMatchEnt2IDVOrphans, 1);
    EXPECT_EQ(c.inclusion.qavRepConfComboSelect, 62);
    EXPECT_EQ(c.inclusion.qaVmatchorphansFileName, "P_1_matchorphans.csv");
    EXPECT_EQ(c.inclusion.qavRepConfUIDval, "241212101010");
}

TEST(ReportOptionsTest, TestModeCountEdit) {
    struct Case {
        const char* text;
        int count;
    };
    // Only a whole number in int range is taken; letters, empty input, a decimal, a lone sign,
    // other characters and a value beyond int range all leave the default 5000.
    const Case cases[] = {{"250", 250}, {"abc", 5000},  {"", 5000},           {"1.5", 5000},
                          {"-", 5000},  {"12/3", 5000}, {"99999999999", 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ReportConfig cfg;
        cfg.EditTestModeCount(c.text);
        EXPECT_EQ(cfg.options.TestModeRecordCount, c.count);
    }
}

TEST(ReportOptionsTest, OptionsTexts) {
    ReportConfig c;
    // Group 2 lists the matching options and group 3 self-analysis and test mode, each as Name:ON
    // or Name:OFF followed by "|", with test mode showing its record count after "ON-".
    EXPECT_EQ(c.OptionsText(2),
              "MultiMatch:OFF|FuzzyMatch:OFF|BusRuleStrictCase:ON|MatchStrictCase:ON|"
              "LDAP Inactive Users:ON|");
    EXPECT_EQ(c.OptionsText(3), "Self:OFF|Test Mode:OFF|");
    c.options.TestMode = 1;
    c.options.TestModeRecordCount = 100;
    c.options.SelfAnalysis = 1;
    EXPECT_EQ(c.OptionsText(3), "Self:ON|Test Mode:ON-100|");
}

}  // namespace
}  // namespace qav
