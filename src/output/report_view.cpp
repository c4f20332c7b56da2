/*
 * Turns the last run's statistics record and inclusion flags into what the summary and self
 * windows show: list rows of padded number cells, chart series and short labels. Each builder
 * reads only its SummarySource (or the record alone) and returns a new value, so the builders
 * share no state and can be called in any order. Application 1 is the primary. The matching and
 * business-rule rows and the chart points compare applications 2..5 with it. In a cascade run,
 * which matches only from application 1 outward, the reverse-direction figures become kDashCell or
 * are left out.
 */
#include "output/report_view.h"

#include <array>

namespace qav {

namespace {

constexpr std::size_t kFirstApp = 1;
constexpr std::size_t kLastApp = 5;

// An application takes part when its EntSysSel4rept entry is non-zero.
bool Selected(const qavGlobStatsR& st, std::size_t n) {
    return st.EntSysSel4rept[n] != 0;
}

bool Cascade(const qavGlobStatsR& st) {
    return st.qavReportMode == kModeCascade;
}

std::string Name(const qavGlobStatsR& st, std::size_t n) {
    return st.EntSysName[n].str();
}

std::string Pad(std::int32_t n) {
    return PadCount(n);
}

// "App" followed by `blanks` blanks: the first column's caption, sized for a system name.
std::string AppCaption(std::size_t blanks) {
    return "App" + std::string(blanks, ' ');
}

}  // namespace

// Picks the blank count by the number of characters, and a minus sign counts as one: -7 gets 7
// blanks, the same as 42. For example, 0 gives 9 blanks before "0", 1234 gives 3 blanks, and 12345
// gets none. Entry 0 is never read, because std::to_string always yields at least one character.
std::string PadCount(std::int64_t n) {
    std::string digits = std::to_string(n);
    static constexpr std::array<std::size_t, 5> kBlanks{0, 9, 7, 5, 3};
    const std::size_t blanks = digits.size() < kBlanks.size() ? kBlanks[digits.size()] : 0;
    return std::string(blanks, ' ') + digits;
}

// The primary's row holds only its name, its total and its in-scope count, so the other four
// columns stay blank. Each selected secondary application gets all seven cells, and in a cascade
// run its two reverse-direction cells are dashes.
ReportList MatchingList(const SummarySource& s) {
    const qavGlobStatsR& st = s.stats;
    ReportList list;
    list.columns = {AppCaption(23), "Accounts", "In scope", "Match->",
                    "Orphan->",     "<-Match",  "<-Orphan"};
    if (Selected(st, kFirstApp)) {
        list.rows.push_back({Name(st, 1), Pad(st.EntXTotal[1]), Pad(st.EntXInscope[1])});
    }
    for (std::size_t n = 2; n <= kLastApp; ++n) {
        if (!Selected(st, n)) continue;
        std::vector<std::string> row{Name(st, n), Pad(st.EntXTotal[n]), Pad(st.EntXInscope[n]),
                                     Pad(st.IDVtoEntXmatches[n]), Pad(st.IDVtoEntXorphans[n])};
        // A cascade run matches in one direction only.
        if (Cascade(st)) {
            row.insert(row.end(), {kDashCell, kDashCell});
        } else {
            row.insert(row.end(), {Pad(st.EntXtoIDVmatches[n]), Pad(st.EntXtoIDVorphans[n])});
        }
        list.rows.push_back(std::move(row));
    }
    return list;
}

// Every row compares an application with application 1, so nothing is listed when application 1 is
// not selected. Each selected secondary adds exactly three rows, in this order: application 1
// overwritten by it, it overwritten by application 1, then a four-cell Totals row.
// IsBusinessRuleTotalsRow relies on that count.
ReportList BusinessRuleList(const SummarySource& s) {
    const qavGlobStatsR& st = s.stats;
    ReportList list;
    list.columns = {AppCaption(23), "Description", "Issues", "Accnts Impacted"};
    if (!Selected(st, kFirstApp)) return list;
    const std::string s1 = Name(st, 1);
    for (std::size_t n = 2; n <= kLastApp; ++n) {
        if (!Selected(st, n)) continue;
        const std::string sn = Name(st, n);
        list.rows.push_back({s1, s1 + " core data overwrite by " + sn, Pad(st.EntXimpactIDV[n])});
        list.rows.push_back({sn, sn + " core data overwrite by " + s1, Pad(st.IDVimpactEntX[n])});
        list.rows.push_back(
            {"Totals", "->", Pad(st.IDVEntimpactTots[n]), Pad(st.QAVaccntTotal[n])});
    }
    return list;
}

// This follows from the three rows per application, with Totals last: rows 2, 5, 8 and 11 are
// Totals rows.
bool IsBusinessRuleTotalsRow(std::size_t row) {
    return row % 3 == 2;
}

// Applications 2..5 are visited without checking their selection. A row appears only when its
// count is non-zero and its inclusion flag is 1, and the same count fills both the Impacted cell
// and the Detailed Items cell.
ReportList AccountControlList(const SummarySource& s) {
    const qavGlobStatsR& st = s.stats;
    const qavGlobStatsConfR& inc = s.inclusion;
    ReportList list;
    list.columns = {AppCaption(22), "Account Control Discrepancy" + std::string(15, ' '),
                    "Impacted", "Detailed Items"};
    const std::string s1 = Name(st, 1);
    for (std::size_t n = 2; n <= kLastApp; ++n) {
        const std::string sn = Name(st, n);
        const std::int32_t inactiveInApp1 = st.AccntCtrlEntactIDVinact[n];
        if (inactiveInApp1 != 0 && inc.qavRepConfGeneralIDVinactEntact == 1) {
            list.rows.push_back({s1, "Inactive in " + s1 + " but active in " + sn,
                                 Pad(inactiveInApp1), Pad(inactiveInApp1)});
        }
        const std::int32_t activeInApp1 = st.AccntCtrlIDVactEntinact[n];
        if (activeInApp1 != 0 && inc.qavRepConfGeneralIDVactEntinact == 1) {
            list.rows.push_back({sn, "Active in " + s1 + " but inactive in " + sn,
                                 Pad(activeInApp1), Pad(activeInApp1)});
        }
    }
    return list;
}

// There are always four rows. cell() shows a dash where a figure does not apply. The System
// Matching row is all dashes in a cascade run, and each Detailed Total is a dash unless its
// section is included. Account control shows its detail when either of its two flags is set.
ReportList TotalsList(const SummarySource& s) {
    const qavGlobStatsR& st = s.stats;
    const qavGlobStatsConfR& inc = s.inclusion;
    const bool parallel = !Cascade(st);
    const auto cell = [](bool shown, std::int32_t n) { return shown ? Pad(n) : kDashCell; };
    const bool accountControl =
        inc.qavRepConfGeneralIDVactEntinact == 1 || inc.qavRepConfGeneralIDVinactEntact == 1;
    ReportList list;
    list.columns = {"Report Section", "Description", "Sub Total", "Detailed Total"};
    list.rows.push_back(
        {"App Matching", "Orphan accounts: App1 -> App", Pad(st.RepTotalsMatchOrphIDV2ENT),
         cell(inc.qavRepConfMatchIDV2EntOrphans == 1, st.RepTotalsMatchOrphIDV2ENT)});
    list.rows.push_back(
        {"System Matching", "Orphan accounts: App -> App1",
         cell(parallel, st.RepTotalsMatchOrphENT2IDV),
         cell(inc.qavRepConfMatchEnt2IDVOrphans == 1 && parallel, st.RepTotalsMatchOrphENT2IDV)});
    // The sub total is the full business-rule count. The detailed cell shows the counted part,
    // which qavReportCalculate leaves at 0 unless matching and data flow are both included.
    list.rows.push_back(
        {"Business Rules", "Data Flow", Pad(st.RepTotalsBusRulesIDVsourcematch),
         cell(inc.qavRepConfBusRulesDataFlow == 1, st.RepTotalsBusRulesIDVsourcematchbill)});
    list.rows.push_back({"General", "Account Control", Pad(st.RepTotalsAccntCtrl),
                         cell(accountControl, st.RepTotalsAccntCtrl)});
    return list;
}

// Each selected application, application 1 included, gets seven rows: six of figures, then a
// one-cell "-" row as a separator. Rows of three cells leave the second item and value columns
// blank.
ReportList SelfList(const qavGlobStatsR& st) {
    ReportList list;
    const std::string item = "Item" + std::string(50, ' ');
    const std::string value = "Value" + std::string(4, ' ');
    list.columns = {AppCaption(23), item, value, item, value};
    for (std::size_t n = kFirstApp; n <= kLastApp; ++n) {
        if (!Selected(st, n)) continue;
        const std::string sn = Name(st, n);
        list.rows.push_back(
            {sn, "Total Accounts:" + Pad(st.EntXTotal[n]), "In Scope:" + Pad(st.EntXInscope[n])});
        list.rows.push_back(
            {sn, "Number of Groups Belonged To", Pad(st.NumberofGroupsBelongedTo[n])});
        list.rows.push_back({sn, "Users with Managers", Pad(st.UsersWithManagers[n]),
                             "Users without Managers", Pad(st.UsersWithoutManagers[n])});
        list.rows.push_back({sn, "Non Dormant Users", Pad(st.NonDormantUsers[n])});
        list.rows.push_back({sn, "Dormant Users Old Last Logon", Pad(st.DormantUsersOldLL[n]),
                             "Dormant Users Never Logged On", Pad(st.DormantUsersNLO[n])});
        list.rows.push_back({sn, "Disabled Users", Pad(st.DisabledUsers[n]),
                             "Elevated Privileged Users", Pad(st.ElevatedPrivUsers[n])});
        list.rows.push_back({"-"});
    }
    return list;
}

// Each bar series has one point per selected secondary application and a fixed colour; application
// 1 is never a point. "Orphans S->P" is added only in a parallel run, so a cascade chart has three
// series.
ChartModel MatchingChart(const SummarySource& s) {
    const qavGlobStatsR& st = s.stats;
    ChartModel chart;
    chart.title = "Application Matching";
    const auto series = [&st](std::string title, std::uint32_t colour, std::string prefix,
                              const AppCounts& counts) {
        ChartSeries out;
        out.title = std::move(title);
        for (std::size_t n = 2; n <= kLastApp; ++n) {
            if (Selected(st, n)) out.points.push_back({prefix + Name(st, n), counts[n], colour});
        }
        return out;
    };
    chart.series.push_back(series("Accounts", kChartRed, "", st.EntXInscope));
    chart.series.push_back(series("Match", kChartSkyBlue, "App1->", st.IDVtoEntXmatches));
    chart.series.push_back(series("Orphans P->S", kChartMoneyGreen, "", st.IDVtoEntXorphans));
    if (!Cascade(st)) {
        chart.series.push_back(series("Orphans S->P", kChartBlue, "", st.EntXtoIDVorphans));
    }
    return chart;
}

// This is a single pie series. The first slice is EntXimpactIDV[0], the total over all
// applications formed by qavReportCalculate, labelled with application 1's name. Then comes one
// slice per application 2..5. Zero counts are skipped, so the pie has no empty slices.
ChartModel BusinessRuleChart(const SummarySource& s) {
    const qavGlobStatsR& st = s.stats;
    ChartModel chart;
    chart.title = "Business Rules";
    ChartSeries slices;
    slices.title = chart.title;
    if (st.EntXimpactIDV[0] != 0) {
        slices.points.push_back({Name(st, 1) + " impact", st.EntXimpactIDV[0], kChartRed});
    }
    // Indexed by application number. Entries 0 and 1 are never read, because the loop starts at 2.
    static constexpr std::array<std::uint32_t, 6> kAppColour{
        0, 0, kChartBlue, kChartMoneyGreen, kChartYellow, kChartSkyBlue};
    for (std::size_t n = 2; n <= kLastApp; ++n) {
        if (st.IDVimpactEntX[n] != 0) {
            slices.points.push_back({Name(st, n) + " impact", st.IDVimpactEntX[n], kAppColour[n]});
        }
    }
    chart.series.push_back(std::move(slices));
    return chart;
}

// The Total and Detailed bars are always shown. Every other bar needs its section to be included,
// and "Orph S" also needs a parallel run.
ChartModel TotalsChart(const SummarySource& s) {
    const qavGlobStatsR& st = s.stats;
    const qavGlobStatsConfR& inc = s.inclusion;
    ChartModel chart;
    chart.title = "Report Totals";
    ChartSeries bars;
    bars.title = chart.title;
    bars.points.push_back({"Total", st.ReportTotal, kChartGreen});
    bars.points.push_back({"Detailed", st.ReportBillTotal, kChartRed});
    if (inc.qavRepConfMatchEnt2IDVOrphans == 1 && !Cascade(st)) {
        bars.points.push_back({"Orph S", st.RepTotalsMatchOrphENT2IDV, kChartBlue});
    }
    if (inc.qavRepConfMatchIDV2EntOrphans == 1) {
        bars.points.push_back({"Orph P", st.RepTotalsMatchOrphIDV2ENT, kChartMediumGrey});
    }
    if (inc.qavRepConfBusRulesDataFlow == 1) {
        bars.points.push_back(
            {"Bus Rule", st.RepTotalsBusRulesIDVsourcematchbill, kChartMoneyGreen});
    }
    if (inc.qavRepConfGeneralIDVactEntinact == 1 || inc.qavRepConfGeneralIDVinactEntact == 1) {
        bars.points.push_back({"Gen", st.RepTotalsAccntCtrl, kChartYellow});
    }
    chart.series.push_back(std::move(bars));
    return chart;
}

std::string ReportProjectLabel(const ProjectRecord& rec) {
    return rec.ProjNo.str() + ":" + rec.ProjName.str() + " ";
}

// The label is "c:" for a cascade run and "p:" otherwise, followed by the identifier text kept in
// the inclusion flags.
std::string RunIdentifierLabel(const qavGlobStatsR& stats, const qavGlobStatsConfR& inclusion) {
    return std::string(Cascade(stats) ? "c" : "p") + ":" + inclusion.qavRepConfUIDval.str();
}

std::string ShortFolderText(std::string_view path) {
    if (path.size() <= 2) return std::string(path);
    const auto isSep = [](char c) { return c == '/' || c == '\\'; };
    // The last separator that is not the final character.
    std::size_t last = std::string_view::npos;
    for (std::size_t i = path.size() - 1; i-- > 0;) {
        if (isSep(path[i])) {
            last = i;
            break;
        }
    }
    // Without such a separator, or when the tail reaches into the first 3 characters,
    // nothing would be left out: ".." would claim a gap that is not there.
    if (last == std::string_view::npos || last < 3) return std::string(path);
    // For example, "C:/data/projects/run/" skips its final '/', finds the separator at index 16
    // and becomes "C:/../run/". "C:/x" has its only separator at index 2, so it is returned
    // unchanged.
    return std::string(path.substr(0, 3)) + ".." + std::string(path.substr(last));
}

}  // namespace qav
