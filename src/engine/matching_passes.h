#pragma once

#include <array>
#include <cstdint>

#include "output/report_files.h"

namespace qav {

class Context;

// How a pass finds the inner records that match one outer record. Both give the same
// matches in the same order, so rows, counters and business-rule calls are identical.
enum class MatchScan : std::uint8_t {
    kIndexed,  // a candidate index of the inner side, built once per pass (the normal way)
    kNested,   // one evaluator call per inner record: the reference the index is checked on
};

// Value positions of one application that the progress lines show: [0] dn, [1] given name,
// [2] surname, [3] naming attribute, [4] UID; 0 where the application has no such attribute.
using indexArr5 = std::array<int, 5>;
indexArr5 IndexArr5Of(const Context& ctx, int app);

// App1 -> X (direction 1) or X -> App1 (direction 2). Every outer record is classified as
// matched, duplicated, orphaned or invalid: counted in the statistics record, written to
// the match-orphan file or general log and, for matches, shown in the progress list; in
// direction 1 every matching pair goes to the business rules as soon as it is found. After
// every outer record the progress bar moves on, the host pumps its messages and the stop
// flag is read; a stop ends the pass early (still 0) and leaves the rest unexamined. A pass
// entered with the flag already set (the pass before it was stopped) examines nothing.
// Returns 0; X when X's matching rules cannot be set up (or the direction is not 1 or 2);
// kReportWriteFailed when a report file stopped taking lines (the pass ends there, since
// the run must end; ReportWriteError says which file).
int qavRepParallelEnt1EntX(Context& ctx, int X, int direction,
                           MatchScan scan = MatchScan::kIndexed);

// Cascade: every App1 record is matched in turn against every other application of
// AppMask (App1 = 2 ... App5 = 32), in ascending order, in direction 1 only, and after the
// last one its wide business-rule row is written when any finding was stored for it.
// `mode` is always 1. Returns 0; AppMask when the rules of any application of the set
// cannot be set up (or the set lacks App1 or a second application); kReportWriteFailed
// when a report file stopped taking lines.
int qavRepCascadeEnt1EntX(Context& ctx, int AppMask, int mode = 1,
                          MatchScan scan = MatchScan::kIndexed);

}  // namespace qav
