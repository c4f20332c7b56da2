#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qav {

class Context;

// `qavReportCalculate`: section totals, the issue total and the detailed-report total of
// the statistics record, from the run's counters and the inclusion flags.
void qavReportCalculate(Context& ctx);

// `TabFill`: the text followed by (stops - length / 8) TABs when that is positive.
std::string TabFill(std::string_view text, int stops);

// The statistics file's lines (without line ends) from the current statistics record.
std::vector<std::string> StatsFileLines(Context& ctx);

// `OpenStatsFile`: forms and remembers the name and creates the file (slot 5 = 1, system
// log "RepStatsFile open"); 255 with slot 5 = 255 and "RepStatsFile cannot create" when it
// cannot be created, else 0.
int OpenStatsFile(Context& ctx);
// `CloseStatsFile`: closes the file when slot 5 is 1, sets slot 5 to 0 and logs
// "RepStatsFile closed". 0, or kReportWriteFailed when the file could not be written out.
int CloseStatsFile(Context& ctx);
// `qavWriteStatsFile`: 0 when written; 103 when the file cannot be created (system log
// "Cannot open Stats File", nothing written); kReportWriteFailed when a line could not be
// written.
int qavWriteStatsFile(Context& ctx);

}  // namespace qav
