/*
 * Checks the builders that turn a run's statistics (qavGlobStatsR) and report options
 * (qavGlobStatsConfR) into list tables, chart series and labels. The checks cover how counts are
 * padded, which applications get rows, where cascade mode puts dash cells, and how options drop
 * rows, columns or bars. ThreeApps builds one fixed statistics set whose counts differ per field
 * and per application, so a value read from the wrong field or entry shows. Points flattens a
 * chart series into "label=value#colour" strings so that whole series compare at once.
 */
#include "output/report_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace qav {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Each extra digit removes two leading spaces: 9 for one digit, 7 for two, 5 for three, 3 for
// four, and none from five digits on; -5 is padded like a two-digit number.
TEST(ReportViewTest, PadCountLinesNumbersUpOnTheRight) {
    struct Case {
        std::int64_t n;
        const char* shown;
    };
    const Case cases[] = {
        {0, "         0"},    {7, "         7"}, {12, "       12"},
        {123, "     123"},    {1234, "   1234"}, {12345, "12345"},
        {1234567, "1234567"}, {-5, "       -5"},  // a sign counts as a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(PadCount(c.n), c.shown);
    }
    // The dash cell has the same width as a one-digit count.
    EXPECT_EQ(std::string(kDashCell), std::string(9, ' ') + "-");
}

// App1 "Vault", App2 "AD", App3 "HR DB" of a run; the counts differ per field so that a
// field read from the wrong array or entry shows.
qavGlobStatsR ThreeApps(bool cascade) {
    qavGlobStatsR st;
    // A report mode of 1 is cascade, 0 is parallel.
    st.qavReportMode = cascade ? 1 : 0;
    // Entry 0 and the entries of App1 to App3 are set, while App4 keeps a zero entry although it
    // has a name and counts from 94 to 99, so any row or point showing those numbers would mean
    // the selection was ignored.
    st.EntSysSel4rept = {14, 2, 4, 8, 0, 0};
    st.EntSysName[1] = "Vault";
    st.EntSysName[2] = "AD";
    st.EntSysName[3] = "HR DB";
    st.EntSysName[4] = "Unused";  // configured but not in the run
    st.EntXTotal = {0, 100, 40, 30, 99, 0};
    st.EntXInscope = {0, 90, 38, 29, 98, 0};
    st.IDVtoEntXmatches = {0, 0, 35, 25, 97, 0};
    st.IDVtoEntXorphans = {0, 0, 55, 65, 96, 0};
    st.EntXtoIDVmatches = {0, 0, 34, 24, 95, 0};
    st.EntXtoIDVorphans = {0, 0, 4, 5, 94, 0};
    // Entry 0 of EntXimpactIDV, 11, is the Vault slice of the business-rule chart.
    st.IDVimpactEntX = {13, 0, 6, 7, 0, 0};
    st.EntXimpactIDV = {11, 0, 3, 8, 0, 0};
    st.IDVEntimpactTots = {0, 0, 9, 15, 0, 0};
    st.QAVaccntTotal = {0, 0, 2, 12, 0, 0};
    st.AccntCtrlEntactIDVinact = {0, 0, 1, 0, 0, 0};
    st.AccntCtrlIDVactEntinact = {0, 0, 0, 21, 0, 0};
    // The totals read by TotalsList and TotalsChart; each differs from the others, apart from the
    // two business-rule figures.
    st.RepTotalsMatchOrphIDV2ENT = 120;
    st.RepTotalsMatchOrphENT2IDV = 9;
    st.RepTotalsBusRulesIDVsourcematch = 24;
    st.RepTotalsBusRulesIDVsourcematchbill = 24;
    st.RepTotalsAccntCtrl = 22;
    st.ReportTotal = 175;
    st.ReportBillTotal = 166;
    return st;
}

TEST(ReportViewTest, MatchingListRowsPerModeAndSelection) {
    qavGlobStatsConfR inc;
    const qavGlobStatsR parallel = ThreeApps(false);
    const qavGlobStatsR cascade = ThreeApps(true);
    qavGlobStatsR noApp1 = ThreeApps(false);
    // A zero entry for App1 drops its row and leaves the others.
    noApp1.EntSysSel4rept[1] = 0;
    const std::string dash = kDashCell;
    struct Case {
        const char* what;
        const qavGlobStatsR& st;
        Rows rows;
    };
    // App1's row has only Accounts and In scope, 100 and 90; every other application has six
    // counts, and in cascade mode its last two are dash cells.
    const Case cases[] = {
        {"parallel",
         parallel,
         {{"Vault", "     100", "       90"},
          {"AD", "       40", "       38", "       35", "       55", "       34", "         4"},
          {"HR DB", "       30", "       29", "       25", "       65", "       24",
           "         5"}}},
        {"cascade: dash cells for the direction it does not match",
         cascade,
         {{"Vault", "     100", "       90"},
          {"AD", "       40", "       38", "       35", "       55", dash, dash},
          {"HR DB", "       30", "       29", "       25", "       65", dash, dash}}},
        {"App1 not selected",
         noApp1,
         {{"AD", "       40", "       38", "       35", "       55", "       34", "         4"},
          {"HR DB", "       30", "       29", "       25", "       65", "       24",
           "         5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReportList list = MatchingList({c.st, inc});
        // The first header is "App" padded to 26 characters.
        EXPECT_EQ(list.columns,
                  (std::vector<std::string>{"App" + std::string(23, ' '), "Accounts", "In scope",
                                            "Match->", "Orphan->", "<-Match", "<-Orphan"}));
        EXPECT_EQ(list.rows, c.rows);
    }
}

TEST(ReportViewTest, BusinessRuleListHasThreeRowsPerApplication) {
    qavGlobStatsConfR inc;
    const qavGlobStatsR st = ThreeApps(false);
    const ReportList list = BusinessRuleList({st, inc});
    EXPECT_EQ(list.columns, (std::vector<std::string>{"App" + std::string(23, ' '), "Description",
                                                      "Issues", "Accnts Impacted"}));
    // Traced for AD: 3 is EntXimpactIDV[2], 6 is IDVimpactEntX[2], and the totals row holds
    // IDVEntimpactTots[2] = 9 and QAVaccntTotal[2] = 2.
    const Rows expected{
        {"Vault", "Vault core data overwrite by AD", "         3"},
        {"AD", "AD core data overwrite by Vault", "         6"},
        {"Totals", "->", "         9", "         2"},
        {"Vault", "Vault core data overwrite by HR DB", "         8"},
        {"HR DB", "HR DB core data overwrite by Vault", "         7"},
        {"Totals", "->", "       15", "       12"},
    };
    EXPECT_EQ(list.rows, expected);
    // Every third row, from row 2 on, is a totals row; the check runs past the six rows built
    // here.
    for (std::size_t r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(IsBusinessRuleTotalsRow(r), r == 2 || r == 5 || r == 8 || r == 11);
    }

    qavGlobStatsR noApp1 = st;
    noApp1.EntSysSel4rept[1] = 0;
    // Without App1 there are no rows at all, though App2 and App3 are still selected.
    EXPECT_TRUE(BusinessRuleList({noApp1, inc}).rows.empty());
}

TEST(ReportViewTest, AccountControlListFollowsCountsAndOptions) {
    const qavGlobStatsR st = ThreeApps(false);
    struct Case {
        const char* what;
        std::uint8_t inactiveInApp1;
        std::uint8_t activeInApp1;
        Rows rows;
    };
    // Only non-zero counts give rows: 1 is AccntCtrlEntactIDVinact[2] and 21 is
    // AccntCtrlIDVactEntinact[3]; each count fills both number columns.
    const Rows both{
        {"Vault", "Inactive in Vault but active in AD", "         1", "         1"},
        {"HR DB", "Active in Vault but inactive in HR DB", "       21", "       21"},
    };
    const Case cases[] = {
        {"both options on: only the non-zero counts", 1, 1, both},
        {"only inactive-in-App1 on", 1, 0, {both[0]}},
        {"only active-in-App1 on", 0, 1, {both[1]}},
        {"both off", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qavGlobStatsConfR inc;
        inc.qavRepConfGeneralIDVinactEntact = c.inactiveInApp1;
        inc.qavRepConfGeneralIDVactEntinact = c.activeInApp1;
        const ReportList list = AccountControlList({st, inc});
        // The first header is padded one space less than in the matching list.
        EXPECT_EQ(list.columns[0], "App" + std::string(22, ' '));
        EXPECT_EQ(list.columns[1], "Account Control Discrepancy" + std::string(15, ' '));
        EXPECT_EQ(list.rows, c.rows);
    }
}

TEST(ReportViewTest, TotalsListDashCells) {
    const std::string dash = kDashCell;
    struct Case {
        const char* what;
        bool cascade;
        bool allOptions;
        Rows rows;
    };
    // Sub totals come from the RepTotals fields, for example 120 from RepTotalsMatchOrphIDV2ENT
    // and 9 from RepTotalsMatchOrphENT2IDV; the detailed column repeats them while the option is
    // on.
    const Case cases[] = {
        {"parallel, every option",
         false,
         true,
         {{"App Matching", "Orphan accounts: App1 -> App", "     120", "     120"},
          {"System Matching", "Orphan accounts: App -> App1", "         9", "         9"},
          {"Business Rules", "Data Flow", "       24", "       24"},
          {"General", "Account Control", "       22", "       22"}}},
        {"cascade: no App -> App1 figures",
         true,
         true,
         {{"App Matching", "Orphan accounts: App1 -> App", "     120", "     120"},
          {"System Matching", "Orphan accounts: App -> App1", dash, dash},
          {"Business Rules", "Data Flow", "       24", "       24"},
          {"General", "Account Control", "       22", "       22"}}},
        {"parallel, no detail options",
         false,
         false,
         {{"App Matching", "Orphan accounts: App1 -> App", "     120", dash},
          {"System Matching", "Orphan accounts: App -> App1", "         9", dash},
          {"Business Rules", "Data Flow", "       24", dash},
          {"General", "Account Control", "       22", dash}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qavGlobStatsR st = ThreeApps(c.cascade);
        qavGlobStatsConfR inc;
        // All five options off: every detailed cell becomes a dash, while the sub totals stay.
        if (!c.allOptions) {
            inc.qavRepConfMatchIDV2EntOrphans = 0;
            inc.qavRepConfMatchEnt2IDVOrphans = 0;
            inc.qavRepConfBusRulesDataFlow = 0;
            inc.qavRepConfGeneralIDVactEntinact = 0;
            inc.qavRepConfGeneralIDVinactEntact = 0;
        }
        const ReportList list = TotalsList({st, inc});
        EXPECT_EQ(list.columns, (std::vector<std::string>{"Report Section", "Description",
                                                          "Sub Total", "Detailed Total"}));
        EXPECT_EQ(list.rows, c.rows);
    }
}

TEST(ReportViewTest, SelfListSevenRowsPerApplicationInTheRun) {
    qavGlobStatsR st;
    st.EntSysSel4rept = {8, 0, 0, 8, 0, 0};  // App3 alone
    st.EntSysName[1] = "Vault";
    st.EntSysName[3] = "HR DB";
    st.EntXTotal[3] = 30;
    st.EntXInscope[3] = 29;
    st.NumberofGroupsBelongedTo[3] = 1;
    st.UsersWithManagers[3] = 2;
    st.UsersWithoutManagers[3] = 3;
    st.NonDormantUsers[3] = 4;
    st.DormantUsersOldLL[3] = 5;
    st.DormantUsersNLO[3] = 6;
    st.DisabledUsers[3] = 7;
    st.ElevatedPrivUsers[3] = 8;
    // SelfList takes only the statistics; no option changes it.
    const ReportList list = SelfList(st);
    const std::string item = "Item" + std::string(50, ' ');
    const std::string value = "Value" + std::string(4, ' ');
    EXPECT_EQ(list.columns,
              (std::vector<std::string>{"App" + std::string(23, ' '), item, value, item, value}));
    // Six rows of items and a separator row holding "-"; the first row builds its counts into the
    // text, such as "Total Accounts:" followed by PadCount(30).
    const Rows expected{
        {"HR DB", "Total Accounts:       30", "In Scope:       29"},
        {"HR DB", "Number of Groups Belonged To", "         1"},
        {"HR DB", "Users with Managers", "         2", "Users without Managers", "         3"},
        {"HR DB", "Non Dormant Users", "         4"},
        {"HR DB", "Dormant Users Old Last Logon", "         5", "Dormant Users Never Logged On",
         "         6"},
        {"HR DB", "Disabled Users", "         7", "Elevated Privileged Users", "         8"},
        {"-"},
    };
    EXPECT_EQ(list.rows, expected);

    st.EntSysSel4rept = {14, 2, 4, 8, 0, 0};
    // Three applications in the run give three groups of seven rows.
    EXPECT_EQ(SelfList(st).rows.size(), 21U);
}

// Points as "label=value#colour" for compact tables.
std::vector<std::string> Points(const ChartSeries& s) {
    std::vector<std::string> out;
    for (const ChartPoint& p : s.points) {
        char colour[8];
        // "%06X" gives six uppercase hex digits, and the 8-byte buffer holds them with the
        // terminating null.
        std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(p.colour));
        out.push_back(p.label + "=" + std::to_string(p.value) + "#" + colour);
    }
    return out;
}

TEST(ReportViewTest, MatchingChartSeries) {
    qavGlobStatsConfR inc;
    struct Case {
        const char* what;
        qavGlobStatsR st;
        std::vector<std::pair<std::string, std::vector<std::string>>> series;
    };
    qavGlobStatsR app145 = ThreeApps(false);
    // App1, App4 and App5 in the run; App4 reuses ThreeApps' counts from 94 to 99, and App5's are
    // set here.
    app145.EntSysSel4rept = {50, 2, 0, 0, 16, 32};
    app145.EntSysName[4] = "Unix";
    app145.EntSysName[5] = "SAP";
    app145.EntXInscope[5] = 7;
    app145.IDVtoEntXmatches[5] = 6;
    app145.IDVtoEntXorphans[5] = 1;
    app145.EntXtoIDVorphans[5] = 2;
    // App1 never has a point of its own; Accounts shows the in-scope count (38 for AD, not 40),
    // and Match labels carry "App1->" before the name.
    const Case cases[] = {
        {"parallel App1, App2, App3",
         ThreeApps(false),
         {{"Accounts", {"AD=38#FF0000", "HR DB=29#FF0000"}},
          {"Match", {"App1->AD=35#A6CAF0", "App1->HR DB=25#A6CAF0"}},
          {"Orphans P->S", {"AD=55#C0DCC0", "HR DB=65#C0DCC0"}},
          {"Orphans S->P", {"AD=4#0000FF", "HR DB=5#0000FF"}}}},
        {"cascade: no S->P series",
         ThreeApps(true),
         {{"Accounts", {"AD=38#FF0000", "HR DB=29#FF0000"}},
          {"Match", {"App1->AD=35#A6CAF0", "App1->HR DB=25#A6CAF0"}},
          {"Orphans P->S", {"AD=55#C0DCC0", "HR DB=65#C0DCC0"}}}},
        {"parallel App1, App4, App5",
         app145,
         {{"Accounts", {"Unix=98#FF0000", "SAP=7#FF0000"}},
          {"Match", {"App1->Unix=97#A6CAF0", "App1->SAP=6#A6CAF0"}},
          {"Orphans P->S", {"Unix=96#C0DCC0", "SAP=1#C0DCC0"}},
          {"Orphans S->P", {"Unix=94#0000FF", "SAP=2#0000FF"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChartModel chart = MatchingChart({c.st, inc});
        EXPECT_EQ(chart.title, "Application Matching");
        // ASSERT, so the loop below never indexes past the series that were built.
        ASSERT_EQ(chart.series.size(), c.series.size());
        for (std::size_t i = 0; i < c.series.size(); ++i) {
            EXPECT_EQ(chart.series[i].title, c.series[i].first);
            EXPECT_EQ(Points(chart.series[i]), c.series[i].second);
        }
    }
}

TEST(ReportViewTest, BusinessRuleChartSlices) {
    qavGlobStatsConfR inc;
    qavGlobStatsR st = ThreeApps(false);
    st.EntSysName[4] = "Unix";
    st.EntSysName[5] = "SAP";
    st.IDVimpactEntX = {0, 0, 6, 0, 4, 5};  // App3 has none: no slice
    ChartModel chart = BusinessRuleChart({st, inc});
    EXPECT_EQ(chart.title, "Business Rules");
    ASSERT_EQ(chart.series.size(), 1U);
    // The Vault slice comes from EntXimpactIDV[0]; each application then adds a slice for a
    // non-zero IDVimpactEntX entry.
    EXPECT_EQ(Points(chart.series[0]),
              (std::vector<std::string>{"Vault impact=11#FF0000", "AD impact=6#0000FF",
                                        "Unix impact=4#FFFF00", "SAP impact=5#A6CAF0"}));
    st.IDVimpactEntX = {0, 0, 0, 3, 0, 0};
    st.EntXimpactIDV = {};
    // With EntXimpactIDV cleared, the Vault slice is gone too, so a zero value drops its slice.
    EXPECT_EQ(Points(BusinessRuleChart({st, inc}).series[0]),
              (std::vector<std::string>{"HR DB impact=3#C0DCC0"}));
    st.IDVimpactEntX = {};
    // With every value zero, the single series still exists but has no points.
    EXPECT_TRUE(BusinessRuleChart({st, inc}).series[0].points.empty());
}

TEST(ReportViewTest, TotalsChartBarsFollowOptionsAndMode) {
    struct Case {
        const char* what;
        bool cascade;
        std::uint8_t orphansApp;  // Ent2IDV orphans detailed
        std::uint8_t orphansApp1;
        std::uint8_t dataFlow;
        std::uint8_t accountControl;  // one of the two options
        std::vector<std::string> bars;
    };
    // Total (ReportTotal, 175) and Detailed (ReportBillTotal, 166) always appear; the other bars
    // follow their options, and Orph S (9) is also left out in cascade mode.
    const Case cases[] = {
        {"parallel, every option",
         false,
         1,
         1,
         1,
         1,
         {"Total=175#008000", "Detailed=166#FF0000", "Orph S=9#0000FF", "Orph P=120#A0A0A4",
          "Bus Rule=24#C0DCC0", "Gen=22#FFFF00"}},
        {"cascade: no Orph S",
         true,
         1,
         1,
         1,
         1,
         {"Total=175#008000", "Detailed=166#FF0000", "Orph P=120#A0A0A4", "Bus Rule=24#C0DCC0",
          "Gen=22#FFFF00"}},
        {"no options", false, 0, 0, 0, 0, {"Total=175#008000", "Detailed=166#FF0000"}},
        {"only account control",
         false,
         0,
         0,
         0,
         1,
         {"Total=175#008000", "Detailed=166#FF0000", "Gen=22#FFFF00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qavGlobStatsR st = ThreeApps(c.cascade);
        qavGlobStatsConfR inc;
        inc.qavRepConfMatchEnt2IDVOrphans = c.orphansApp;
        inc.qavRepConfMatchIDV2EntOrphans = c.orphansApp1;
        inc.qavRepConfBusRulesDataFlow = c.dataFlow;
        // Only one account-control option is switched on, which is enough for the Gen bar.
        inc.qavRepConfGeneralIDVactEntinact = 0;
        inc.qavRepConfGeneralIDVinactEntact = c.accountControl;
        const ChartModel chart = TotalsChart({st, inc});
        EXPECT_EQ(chart.title, "Report Totals");
        ASSERT_EQ(chart.series.size(), 1U);
        EXPECT_EQ(Points(chart.series[0]), c.bars);
    }
}

TEST(ReportViewTest, Labels) {
    ProjectRecord rec;
    rec.ProjNo = "D1";
    rec.ProjName = "Demo Sync";
    // Project number, a colon, the name and a trailing space.
    EXPECT_EQ(ReportProjectLabel(rec), "D1:Demo Sync ");
    qavGlobStatsConfR inc;
    inc.qavRepConfUIDval = "261213143005";
    // "p:" for parallel and "c:" for cascade, followed by the stored time part.
    EXPECT_EQ(RunIdentifierLabel(ThreeApps(false), inc), "p:261213143005");
    EXPECT_EQ(RunIdentifierLabel(ThreeApps(true), inc), "c:261213143005");
}

TEST(ReportViewTest, ShortFolderText) {
    struct Case {
        const char* path;
        const char* shown;
    };
    // The short form keeps the first three characters, then "..", then the last folder with its
    // separators, as in "/ho" + ".." + "/acme/"; paths where nothing would be left out come back
    // unchanged.
    const Case cases[] = {
        {"C:\\Data\\Proj\\", "C:\\..\\Proj\\"},
        {"/home/consultant/projects/acme/", "/ho../acme/"},
        {"/home/consultant/projects/acme", "/ho../acme"},
        {"", ""},
        {"C:", "C:"},
        {"project", "project"},        // no separator
        {"/data/", "/data/"},          // only the final separator past the first one
        {"C:\\Data\\", "C:\\Data\\"},  // nothing would be left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ShortFolderText(c.path), c.shown);
    }
}

}  // namespace
}  // namespace qav
