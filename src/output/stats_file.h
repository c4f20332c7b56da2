#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "output/report_files.h"
#include "output/stats.h"
#include "project/records.h"
#include "project/report_options.h"

namespace qav {

// `qavReportCalculate`: section totals, the issue total and the detailed-report total of
// the statistics record, from the run's counters and the inclusion flags; `cascade` tells
// the run's report mode.
void qavReportCalculate(qavGlobStatsR& stats, const qavGlobStatsConfR& inclusion, bool cascade);

// `TabFill`: the text followed by (stops - length / 8) TABs when that is positive.
std::string TabFill(std::string_view text, int stops);

// What the statistics file shows: the run's counts, the report options (whose report
// identifier it shows, formed from `now` when no run has formed it), the project records
// and whether the run analysed the applications themselves.
struct StatsSources {
    const qavGlobStatsR& stats;
    ReportConfig& report;
    const Project& project;
    bool selfAnalysis = false;
    std::tm now{};
    // The run was stopped during its passes: the file says its counts are partial.
    bool stopped = false;
};

// The first line of the statistics file of a stopped run.
inline constexpr const char* kStatsStoppedLine =
    "Report Status\t:STOPPED - partial counts, not a complete report";

// The statistics file's lines (without line ends) from the current statistics record.
std::vector<std::string> StatsFileLines(const StatsSources& sources);

// What `OpenStatsFile` answers.
enum StatsFileOpen : int { kStatsFileOpened = 0, kStatsFileNotCreated = 255 };

// `OpenStatsFile`: forms and remembers the name and creates the file in `outputFolder`
// (slot 5 = 1, system log "RepStatsFile open"); kStatsFileNotCreated with slot 5 = 255 and
// "RepStatsFile cannot create" when it cannot be created.
StatsFileOpen OpenStatsFile(ReportSink sink, ReportConfig& report, const Project& project,
                            const std::string& outputFolder);
// `CloseStatsFile`: closes the file when slot 5 is 1, sets slot 5 to 0 and logs
// "RepStatsFile closed". kReportOk, or kReportWriteFailed when the file could not be
// written out.
ReportResult CloseStatsFile(ReportSink sink);
// `qavWriteStatsFile`: kReportOk when written; kReportFileNotCreated when the file cannot
// be created (system log "Cannot open Stats File", nothing written); kReportWriteFailed
// when a line could not be written.
ReportResult qavWriteStatsFile(ReportSink sink, const StatsSources& sources,
                               const std::string& outputFolder);

}  // namespace qav
