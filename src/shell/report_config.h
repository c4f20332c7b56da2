#pragma once

#include <string>

#include "project/report_options.h"

namespace qav {

class Context;

// The message OK shows for a date cut-off that names no day, followed by the text typed.
inline constexpr const char* kDateCutOffNotADateText =
    "Date cut off must be a real date written yyyymmdd: ";

// The statistics record holds the figures of a completed run that was not cleared since:
// only then can the statistics file be written again from it.
bool CompletedReportInMemory(const Context& ctx);

// How OK in the report configuration dialog ended.
enum class ReportConfigOkEnd {
    kRefused,          // the date cut-off is not a real date: message shown, dialog stays open
    kApplied,          // closed; no completed report in memory, the statistics file untouched
    kStatsRewritten,   // closed; totals and statistics file redone with the new flags
    kStatsNotWritten,  // closed; the statistics file could not be written (message shown),
                       // the file of the run stays as it was
};

// One showing of the report configuration dialog. Check boxes and edits write the options
// the moment they change; the session remembers the whole configuration as shown, so that
// Cancel can put back everything the user changed (a cancelled change must never reach the
// next run).
class ReportConfigSession {
public:
    // `qavRepConfInit`: the inclusion flags saved, the path-changed flag cleared.
    explicit ReportConfigSession(Context& ctx);

    // Cancel: every option, flag, mode, path and edit back as they were when shown.
    void Cancel();
    // OK: refused while the date cut-off is not a real date; otherwise the inclusion mask
    // computed, a changed path applied, and the totals and the statistics file redone when a
    // completed report is in memory.
    ReportConfigOkEnd Ok();

private:
    Context& ctx_;
    ReportConfig shown_;
};

// The statistics file of the completed report in memory written again from its counters and
// the current inclusion flags: written beside and then put in place of the old one, so a
// failure leaves the old file whole. False (message naming the file) when it failed.
bool RewriteStatsFile(Context& ctx);

}  // namespace qav
