#pragma once

#include <cstdint>
#include <memory>

#include "engine/run_records.h"

namespace qav {

// How a pass finds the inner records that match one outer record. Both give the same
// matches in the same order, so rows, counters and business-rule calls are identical.
enum class MatchScan : std::uint8_t {
    kIndexed,  // a candidate index of the inner side, built once per pass (the normal way)
    kNested,   // one evaluator call per inner record: the reference the index is checked on
};

// The two passes of an application in parallel mode, numbered as the progress labels and
// logs number them.
enum class PassDirection : int {
    kApp1ToApp = 1,  // App1's accounts matched against the application's
    kAppToApp1 = 2,  // the application's accounts matched against App1's
};

// A pass that ran to its end, or was stopped (the other results are the application or
// mask whose rules could not be set up, and kReportWriteFailed).
constexpr int kPassCompleted = 0;

// With rule 1 alone, what the App1 -> application pass looked up tells the pass back which
// App1 accounts each application account may match, so the pass back needs no index of
// App1. The first pass hands these candidates back, the caller carries them to the pass
// back of the same application, which uses them only when the application, its rules and
// both applications' accounts are still those they were gathered from. Empty when there is
// nothing to carry.
struct GatheredCandidates;
using PassBackCandidates = std::shared_ptr<GatheredCandidates>;

// App1 -> app (kApp1ToApp) or app -> App1 (kAppToApp1). Every outer record is classified as
// matched, duplicated, orphaned or invalid: counted in the statistics record, written to
// the match-orphan file or general log and, for matches, shown in the progress list; in
// direction kApp1ToApp every matching pair goes to the business rules as soon as it is
// found. After every outer record the progress bar moves on, the host pumps its messages
// and the stop flag is read; a stop ends the pass early (still kPassCompleted) and leaves
// the rest unexamined. A pass entered with the flag already set (the pass before it was
// stopped) examines nothing.
// `gatheredForPassBack`: kApp1ToApp replaces it with what it gathered for the pass back
// (left empty when it gathered nothing or was stopped); kAppToApp1 takes it (it is empty
// afterwards) and falls back to indexing App1 when it does not fit.
// Returns kPassCompleted; app when its matching rules cannot be set up (or the direction is
// neither); kReportWriteFailed when a report file stopped taking lines (the pass ends there,
// since the run must end; ReportWriteError says which file).
int qavRepParallelEnt1EntX(const RunRecords& records, int app, PassDirection direction,
                           PassBackCandidates& gatheredForPassBack,
                           MatchScan scan = MatchScan::kIndexed);

// Cascade: every App1 record is matched in turn against every other application of
// appMask (App1 = 2 ... App5 = 32), in ascending order, in direction kApp1ToApp only, and
// after the last one its wide business-rule row is written when any finding was stored for
// it. Returns kPassCompleted; appMask when the rules of any application of the set cannot be
// set up (or the set lacks App1 or a second application); kReportWriteFailed when a report
// file stopped taking lines.
int qavRepCascadeEnt1EntX(const RunRecords& records, int appMask,
                          MatchScan scan = MatchScan::kIndexed);

}  // namespace qav
