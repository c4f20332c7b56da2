/*
 * Derives the run's totals in the statistics record, turns the record and the project details into
 * the lines of the statistics text file, and writes them to the statistics slot.
 * qavReportCalculate must run before StatsFileLines, because the totals section reads the sums it
 * forms. qavWriteStatsFile opens the file through CreateRunFile, either in place or under its
 * partial name for a staged run. It then writes the lines in order, stops at the first one that
 * fails, and closes the slot. StatsFileLines also settles the report identifier through
 * MakeReportUID, which changes the report options.
 */
#include "output/stats_file.h"

#include "output/log_rows.h"
#include "output/report_files.h"

#ifndef QAV_VERSION
// Without a version from the build, the first line shows "0".
#define QAV_VERSION "0"
#endif

namespace qav {

namespace {

// The forms of the report options' text the file shows: matching options, self analysis.
constexpr int kOptionsTextMatching = 2;
constexpr int kOptionsTextSelf = 3;

std::string Num(std::int32_t v) {
    return std::to_string(v);
}

// A description column followed by the gap to the next column: two TABs after a long
// description, three after a short one.
std::string Described(const std::string& d) {
    // For example, "HR core data overwrite by Payroll" has 33 characters and gets three TABs; a
    // description of 40 or more characters gets two.
    return d + (d.size() > 39 ? "\t\t" : "\t\t\t");
}

}  // namespace

// The index-0 totals and the derived per-application values are zeroed first, because the loop
// below adds into them; without this, a second call would double every total. For each
// application, QAVaccntTotal and IDVEntimpactTots join its two directions.
void qavReportCalculate(qavGlobStatsR& stats, const qavGlobStatsConfR& inclusion, bool cascade) {
    qavGlobStatsR& s = stats;
    const qavGlobStatsConfR& inc = inclusion;
    for (AppCounts* c : {&s.IDVimpactEntX, &s.EntXimpactIDV, &s.IDVimpactEntXaccnt,
                         &s.EntXimpactIDVaccnt, &s.QAVaccntTotal, &s.AccntCtrlIDVactEntinact,
                         &s.AccntCtrlEntactIDVinact, &s.AccntCtrlbothIDVEntinact}) {
        (*c)[0] = 0;
    }
    for (int n = 1; n <= kAppCount; ++n) {
        s.IDVEntimpactTots[static_cast<std::size_t>(n)] = 0;
        s.QAVaccntTotal[static_cast<std::size_t>(n)] = 0;
    }
    s.RepTotalsMatchOrphIDV2ENT = 0;
    s.RepTotalsMatchOrphENT2IDV = 0;
    s.RepTotalsBusRulesIDVsourcematch = 0;
    s.RepTotalsBusRulesIDVsourcematchbill = 0;
    s.RepTotalsAccntCtrl = 0;
    s.ReportTotal = 0;
    s.ReportBillTotal = 0;

    s.qavReportMode = cascade ? kModeCascade : kModeParallel;

    for (int n = 1; n <= kAppCount; ++n) {
        const auto k = static_cast<std::size_t>(n);
        for (AppCounts* c : {&s.IDVimpactEntX, &s.EntXimpactIDV, &s.IDVimpactEntXaccnt,
                             &s.EntXimpactIDVaccnt, &s.AccntCtrlIDVactEntinact,
                             &s.AccntCtrlEntactIDVinact, &s.AccntCtrlbothIDVEntinact}) {
            (*c)[0] += (*c)[k];
        }
        s.QAVaccntTotal[k] = s.IDVimpactEntXaccnt[k] + s.EntXimpactIDVaccnt[k];
        s.IDVEntimpactTots[k] = s.IDVimpactEntX[k] + s.EntXimpactIDV[k];
        s.RepTotalsMatchOrphIDV2ENT += s.IDVtoEntXorphans[k];
        s.RepTotalsMatchOrphENT2IDV += s.EntXtoIDVorphans[k];
    }
    s.QAVaccntTotal[0] = s.IDVimpactEntXaccnt[0] + s.EntXimpactIDVaccnt[0];
    s.RepTotalsBusRulesIDVsourcematch = s.IDVimpactEntX[0] + s.EntXimpactIDV[0];
    // The detailed business-rule total stays 0 unless primary-to-application matching and data
    // flow are both included.
    if (inc.qavRepConfMatchIDV2Ent == 1 && inc.qavRepConfBusRulesDataFlow == 1) {
        s.RepTotalsBusRulesIDVsourcematchbill = s.RepTotalsBusRulesIDVsourcematch;
    }
    if (inc.qavRepConfGeneralIDVactEntinact == 1) {
        s.RepTotalsAccntCtrl += s.AccntCtrlIDVactEntinact[0];
    }
    if (inc.qavRepConfGeneralIDVinactEntact == 1) {
        s.RepTotalsAccntCtrl += s.AccntCtrlEntactIDVinact[0];
    }
    // ReportTotal counts every section; ReportBillTotal counts only the included ones. Take
    // orphans of 10 and 4, business rules of 6 and account control of 3: ReportTotal is 23. With
    // only the first orphan section and account control included, ReportBillTotal is 0 + 3 + 10 =
    // 13.
    s.ReportTotal = s.RepTotalsBusRulesIDVsourcematch + s.RepTotalsMatchOrphIDV2ENT +
                    s.RepTotalsMatchOrphENT2IDV + s.RepTotalsAccntCtrl;
    s.ReportBillTotal = s.RepTotalsBusRulesIDVsourcematchbill + s.RepTotalsAccntCtrl;
    if (inc.qavRepConfMatchIDV2EntOrphans == 1) s.ReportBillTotal += s.RepTotalsMatchOrphIDV2ENT;
    if (inc.qavRepConfMatchEnt2IDVOrphans == 1) s.ReportBillTotal += s.RepTotalsMatchOrphENT2IDV;
}

// Pads the text up to `stops` tab stops of 8 columns, so it appends stops minus the text length
// divided by 8. With 3 stops, "Payroll" (7 characters) gets three TABs and "Human Resources" (15)
// gets two. The count is signed, so a text of 24 or more characters gets no TAB rather than a
// wrapped size.
std::string TabFill(std::string_view text, int stops) {
    std::string out(text);
    const long long tabs = stops - static_cast<long long>(text.size() / 8);
    if (tabs > 0) out.append(static_cast<std::size_t>(tabs), '\t');
    return out;
}

// Builds the file from the top down: header, application table, orphans, business rules, account
// control, totals, an optional self section and two closing rules. `others` keeps applications 2
// and above, because each comparison section pairs them with application 1.
std::vector<std::string> StatsFileLines(const StatsSources& sources) {
    const qavGlobStatsR& s = sources.stats;
    ReportConfig& report = sources.report;
    const qavGlobStatsConfR& inc = report.inclusion;
    const Project& project = sources.project;
    const ProjectRecord& rec = project.rec;
    const auto sysName = [&project](int n) {
        return project.ent.systemname[static_cast<std::size_t>(n)].str();
    };
    const auto sysType = [&project](int n) {
        return project.ent.systemtype[static_cast<std::size_t>(n)].str();
    };
    const std::vector<int> apps = SelectionApps(inc.qavEntityComboSelect);
    std::vector<int> others;
    for (int n : apps) {
        if (n >= 2) others.push_back(n);
    }
    const std::string hyphens(61, '-');
    const std::string s1 = sysName(1);

    std::vector<std::string> out;
    // A stopped run's counts cover only the records examined before the stop; the first
    // line says so, so nobody takes them for a report. A completed run's file is unchanged.
    if (sources.stopped) out.emplace_back(kStatsStoppedLine);
    out.push_back(std::string("QAV version\t:") + QAV_VERSION + "\tDelim:" + rec.RepOutDelim.str());
    out.push_back("Company Name\t:" + rec.CustName.str());
    out.push_back("SI Name\t:" + rec.SIName.str());
    out.push_back("Project No\t:" + rec.ProjNo.str());
    out.push_back("Project Name\t:" + rec.ProjName.str());
    // KeepOrRenew keeps an identifier that a run already set and forms one from `now` otherwise.
    // It stores the value in the report options, so `report` cannot be const.
    out.push_back("Report UID\t:" + MakeReportUID(report, ReportUidMode::KeepOrRenew, sources.now));
    out.push_back("Report Conf\t:" + SelectionListText(inc.qavRepConfComboSelect) + "\t|" +
                  report.OptionsText(kOptionsTextMatching));
    out.push_back(std::string("App Select\t:") +
                  (s.qavReportMode == kModeCascade ? "cascade" : "parallel") + "~" +
                  SelectionListText(inc.qavEntityComboSelect) + "\t|" +
                  report.OptionsText(kOptionsTextSelf));
    out.push_back("QAV Report start:" + s.qavRepCtrlReportDateStart.str() +
                  (sources.stopped ? " - stopped:" : " - completed:") +
                  s.qavRepCtrlReportDateStop.str());
    out.push_back("App #\t\tType\t\tTotal Ids\tIn scope\tApp Name");
    // The names here come from the project's entries, while the self section uses the names stored
    // in the statistics record.
    for (int n : apps) {
        const auto k = static_cast<std::size_t>(n);
        out.push_back("App " + Num(n) + "\t\t" + sysType(n) + "\t\t" + Num(s.EntXTotal[k]) +
                      "\t\t" + Num(s.EntXInscope[k]) + "\t\t" + sysName(n));
    }

    out.push_back("---- Match Orphans ---- PA=Primary App1 | A=Secondary App");
    out.push_back(
        "App \t\t\tPA->A match\tPA->A orphans\tA->PA match\tA->PA orphans\tPA->A Dups\tA->PA Dups");
    for (int n : others) {
        const auto k = static_cast<std::size_t>(n);
        const std::string sn = sysName(n);
        out.push_back(TabFill(sn, 3) + Num(s.IDVtoEntXmatches[k]) + "\t\t" +
                      Num(s.IDVtoEntXorphans[k]) + "\t\t" + Num(s.EntXtoIDVmatches[k]) + "\t\t" +
                      Num(s.EntXtoIDVorphans[k]) + "\t\t" + Num(s.IDVtoEntXdups[k]) + "\t\t" +
                      Num(s.EntXtoIDVdups[k]));
    }

    out.push_back("---- Business Rules: PriApp1->App Matched ----");
    out.push_back("App\t\t\tDescription\t\t\t\t\tTotal Issues\tAccounts impacted");
    for (int n : others) {
        const auto k = static_cast<std::size_t>(n);
        const std::string sn = sysName(n);
        out.push_back(TabFill(s1, 3) + Described(s1 + " core data overwrite by " + sn) +
                      Num(s.EntXimpactIDV[k]));
        out.push_back(TabFill(sn, 3) + Described(sn + " core data overwrite by " + s1) +
                      Num(s.IDVimpactEntX[k]));
        out.push_back("Totals\t\t\t ->\t\t ->\t\t ->\t\t\t" + Num(s.IDVEntimpactTots[k]) + "\t" +
                      Num(s.QAVaccntTotal[k]));
    }

    out.push_back("---- General ----");
    out.push_back("App\t\t\tAccount Control Discrepancy\t\t\tImpacted\tDetailed Report");
    for (int n : others) {
        const auto k = static_cast<std::size_t>(n);
        const std::string sn = sysName(n);
        // Each row is written only when its flag is 1 and its count is non-zero. Both rows name
        // application 1 in the first column and repeat the count.
        if (inc.qavRepConfGeneralIDVinactEntact == 1 && s.AccntCtrlEntactIDVinact[k] != 0) {
            const std::string v = Num(s.AccntCtrlEntactIDVinact[k]);
            out.push_back(TabFill(s1, 3) + Described("Inactive in " + s1 + " but active in " + sn) +
                          v + "\t" + v);
        }
        if (inc.qavRepConfGeneralIDVactEntinact == 1 && s.AccntCtrlIDVactEntinact[k] != 0) {
            const std::string v = Num(s.AccntCtrlIDVactEntinact[k]);
            out.push_back(TabFill(s1, 3) + Described("Active in " + s1 + " but inactive in " + sn) +
                          v + "\t" + v);
        }
    }

    out.push_back("---- Discrepancy Totals ----");
    out.push_back("Section\t\t\tDescription\t\t\t\t\tSub Total\tDetailed Report Total");
    // Appends the figure, and appends it again after a TAB only when the section is in the
    // detailed report.
    const auto withDetail = [](std::string line, std::int32_t v, bool detail) {
        line += Num(v);
        if (detail) line += "\t" + Num(v);
        return line;
    };
    out.push_back(withDetail("App Matching\t\tOrphan accounts: PriApp1 -> App\t\t\t\t",
                             s.RepTotalsMatchOrphIDV2ENT, inc.qavRepConfMatchIDV2EntOrphans == 1));
    out.push_back(withDetail("App Matching\t\tOrphan accounts: App -> PriApp1\t\t\t\t",
                             s.RepTotalsMatchOrphENT2IDV, inc.qavRepConfMatchEnt2IDVOrphans == 1));
    std::string flow =
        "Business Rules\t\tData Flow\t\t\t\t\t\t" + Num(s.RepTotalsBusRulesIDVsourcematch);
    if (inc.qavRepConfBusRulesDataFlow == 1) {
        flow += "\t" + Num(s.RepTotalsBusRulesIDVsourcematchbill);
    }
    out.push_back(flow);
    // Here the detail needs both account-control flags to be 1.
    out.push_back(withDetail(
        "General\t\t\tAccount Control\t\t\t\t\t\t", s.RepTotalsAccntCtrl,
        inc.qavRepConfGeneralIDVactEntinact == 1 && inc.qavRepConfGeneralIDVinactEntact == 1));
    out.push_back(hyphens);
    out.push_back("Report Total: " + Num(s.ReportTotal) +
                  "\tTotal Detailed Report: " + Num(s.ReportBillTotal));
    out.push_back(hyphens);

    // Writes one block per application whose EntSysSel4rept entry is non-zero, each ending in a
    // dotted line; a blank line closes the section.
    if (sources.selfAnalysis) {
        out.push_back("---- Self ----");
        for (int n = 1; n <= kAppCount; ++n) {
            const auto k = static_cast<std::size_t>(n);
            if (s.EntSysSel4rept[k] == 0) continue;
            out.push_back("App:\t\t" + s.EntSysName[k].str());
            out.push_back("Number of Groups Belonged To:\t\t" + Num(s.NumberofGroupsBelongedTo[k]));
            out.push_back("Users with Managers:\t\t\t" + Num(s.UsersWithManagers[k]));
            out.push_back("Users without Managers:\t\t\t" + Num(s.UsersWithoutManagers[k]));
            out.push_back("Non Dormant Users:\t\t\t" + Num(s.NonDormantUsers[k]));
            out.push_back("Dormant Users Old Last Logon:\t\t" + Num(s.DormantUsersOldLL[k]));
            out.push_back("Dormant Users Never Logged On:\t\t" + Num(s.DormantUsersNLO[k]));
            out.push_back("Elevated Privileged Users:\t\t" + Num(s.ElevatedPrivUsers[k]));
            out.push_back(std::string(14, '.'));
        }
        out.emplace_back();
    }
    out.push_back(std::string(37, '_'));
    out.push_back(std::string(39, '.'));
    return out;
}

// The file name is formed and stored in the report options before the file is created. On failure
// the slot becomes 255 and the failure is logged. On success the slot becomes 1, which
// CloseStatsFile checks.
StatsFileOpen OpenStatsFile(ReportSink sink, ReportConfig& report, const Project& project,
                            const std::string& outputFolder) {
    auto& inc = report.inclusion;
    inc.qaVrepstatsFileName = ReportFileName(project, report, ReportFileKind::Stats);
    ReportFile& f = sink.output.files[kSlotStats];
    if (!CreateRunFile(sink.output, f, outputFolder + inc.qaVrepstatsFileName.str())) {
        sink.output.ReportFileState[kSlotStats] = kFileCreateFailed;
        sink.log.write("RepStatsFile cannot create");
        return kStatsFileNotCreated;
    }
    sink.output.ReportFileState[kSlotStats] = kFileOpen;
    sink.log.write("RepStatsFile open");
    return kStatsFileOpened;
}

// Only an open file is closed, and a failing close is recorded as the run's write failure. The
// slot returns to 0 and the log line is written in every case.
ReportResult CloseStatsFile(ReportSink sink) {
    ReportFile& f = sink.output.files[kSlotStats];
    bool ok = true;
    if (sink.output.ReportFileState[kSlotStats] == kFileOpen && !f.close()) {
        RecordReportFileFailure(sink, f);
        ok = false;
    }
    sink.output.ReportFileState[kSlotStats] = kFileClosed;
    sink.log.write("RepStatsFile closed");
    return ok ? kReportOk : kReportWriteFailed;
}

// If the file cannot be created, the call ends before any line is formed. Writing stops at the
// first failed line, because the file drops every line after it. The file is still closed so its
// slot returns to 0.
ReportResult qavWriteStatsFile(ReportSink sink, const StatsSources& sources,
                               const std::string& outputFolder) {
    if (OpenStatsFile(sink, sources.report, sources.project, outputFolder) != kStatsFileOpened) {
        sink.log.write("Cannot open Stats File");
        return kReportFileNotCreated;
    }
    ReportResult result = kReportOk;
    for (const std::string& line : StatsFileLines(sources)) {
        if (WriteSlotLine(sink, kSlotStats, line) != kReportOk) {
            result = kReportWriteFailed;
            break;
        }
    }
    if (CloseStatsFile(sink) != kReportOk) result = kReportWriteFailed;
    return result;
}

}  // namespace qav
