#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/stats.h"
#include "project/records.h"
#include "project/report_options.h"

namespace qav {

// What the summary and self windows show of the statistics record, worked out here so that
// the windows only move texts: the number cells, the rows of every list, the chart series
// and the labels.

// A number lined up on the right in a proportional font where a digit is as wide as two
// blanks: 9 blanks before 1 digit, 7 before 2, 5 before 3, 3 before 4, none from 5 on.
std::string PadCount(std::int64_t n);
// The cell of a figure that does not apply: as wide as a one-digit number.
inline constexpr const char* kDashCell = "         -";

// One report-style list: its column captions and its rows of cells (a row may hold fewer
// cells than there are columns; the rest stay blank).
struct ReportList {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

// The statistics record and the inclusion flags of the last run.
struct SummarySource {
    const qavGlobStatsR& stats;
    const qavGlobStatsConfR& inclusion;
};

// The four lists of the summary window.
ReportList MatchingList(const SummarySource& s);
ReportList BusinessRuleList(const SummarySource& s);
// Rows whose position is in here are the "Totals" rows of the business-rule list.
bool IsBusinessRuleTotalsRow(std::size_t row);
ReportList AccountControlList(const SummarySource& s);
ReportList TotalsList(const SummarySource& s);
// The self window's list: seven rows per application that took part.
ReportList SelfList(const qavGlobStatsR& stats);

// The chart colours, as 0xRRGGBB.
enum ChartColour : std::uint32_t {
    kChartRed = 0xFF0000,
    kChartGreen = 0x008000,
    kChartBlue = 0x0000FF,
    kChartYellow = 0xFFFF00,
    kChartSkyBlue = 0xA6CAF0,
    kChartMoneyGreen = 0xC0DCC0,
    kChartMediumGrey = 0xA0A0A4,
};

struct ChartPoint {
    std::string label;
    std::int32_t value = 0;
    std::uint32_t colour = 0;
};
struct ChartSeries {
    std::string title;
    std::vector<ChartPoint> points;
};
struct ChartModel {
    std::string title;
    std::vector<ChartSeries> series;
};

// "Application Matching" (bars), "Business Rules" (one pie series) and "Report Totals" (one
// bar series).
ChartModel MatchingChart(const SummarySource& s);
ChartModel BusinessRuleChart(const SummarySource& s);
ChartModel TotalsChart(const SummarySource& s);

// The project label: number, ":", name and a blank.
std::string ReportProjectLabel(const ProjectRecord& rec);
// The run identifier label: "p:" or "c:" (the run's mode) and the identifier's time part.
std::string RunIdentifierLabel(const qavGlobStatsR& stats, const qavGlobStatsConfR& inclusion);

// A folder shortened for a label: its first 3 characters, "..", and the path from its last
// separator that is not the final character. A path of up to 2 characters, without a
// separator, or one where nothing would be left out, is shown as it is.
std::string ShortFolderText(std::string_view path);

}  // namespace qav
