#pragma once

#include "base/host.h"
#include "base/system_log.h"
#include "engine/run_state.h"
#include "loading/stores.h"
#include "output/log_rows.h"
#include "output/report_files.h"
#include "output/stats.h"
#include "project/records.h"
#include "project/report_options.h"

namespace qav {

// What a matching or self-analysis pass works on: the project and report options it reads,
// the accounts it compares, the run record and statistics it fills, the report files it
// writes, the host it shows progress on and the stop flag it reads after every record.
// Made once per pass by the caller; the pass keeps no other state of the program.
struct RunRecords {
    const Project& project;
    const ReportConfig& report;
    const Stores& stores;
    xRepVarR& run;
    qavGlobStatsR& stats;
    ReportOutput& output;
    SystemLog& log;
    Host& host;
    // Set by a stop request (the host's pump runs between records and may set it).
    const bool& stopRequested;
    // The run's loaded applications (App1 = 2 ... App5 = 32), which the rows name.
    int appMask = 0;

    ReportSink reportSink() const { return {output, log}; }
    RowSources rowSources() const {
        return {project,           stores,           appMask, run.qavReportMode == kModeCascade,
                run.IDVmatchIndex, run.AppmatchIndex};
    }
};

}  // namespace qav
