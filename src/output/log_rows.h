#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "loading/record_ref.h"
#include "output/row_buffer.h"

namespace qav {

class Context;

// The writers below return the run's write status: 0, or kReportWriteFailed once any
// report file of the run could not take a line (the run then ends, ReportWriteError says
// why).

// The delimiter of every report row: the project's output delimiter, "," when it is blank
// or a null value.
std::string ReportDelimiter(const Context& ctx);
// A double quote, the text unchanged, a double quote.
std::string Quoted(std::string_view v);
// The applications of a mask (App1 = 2 ... App5 = 32) in ascending order joined by "|":
// "1|3|5" for 42.
std::string SelectionListText(int mask);
// The application numbers of a mask in ascending order.
std::vector<int> SelectionApps(int mask);

// Value positions of an application's dn, account, UID, first-name and last-name
// attributes (0 where it has none).
struct IdentityPositions {
    int dn = 0;
    int account = 0;
    int uid = 0;
    int first = 0;
    int last = 0;
};
IdentityPositions IdentityPositionsOf(const Context& ctx, int app);

// The five identity labels of one application block: prefix + ":" + attribute name, "-"
// for a missing attribute and "dn placeholder" for a missing dn.
std::array<std::string, 5> IdentityLabels(const Context& ctx, int app, std::string_view prefix);
// The 17-field header row of the match-orphan file and general log (select 1 or 3) or of
// the business-rule file (select 2), for the run's applications (selection AppMask).
std::string LogHeaderRow(const Context& ctx, int select);
// The two header rows of the wide business-rule file for the applications of `mask`.
std::array<std::string, 2> WideHeaderRows(const Context& ctx, int mask);

// `xRepWriteFileHeaders`: 1 match-orphans, 2 business rules, 3 general log, 5 the
// rectification headers and control files, 14 the wide file (repMode: the run's mask in
// cascade mode). Any other select writes nothing.
int xRepWriteFileHeaders(Context& ctx, int select, int repMode);

// `xRepWriteEntXLog1`: one row for the outcome "Match", "Duplicate Match", "Orphan" or
// "Invalid Match Criteria" of direction 'A' (App1 to application x) or 'B'. `a` is the App1
// record and `b` the application's record (for direction 'B' orphans and invalid rows
// both are the application's record). Orphans go to the match-orphan file, the others to
// the general log; any other outcome writes nothing.
int xRepWriteEntXLog1(Context& ctx, char EntPrim, int x, RecordRef a, RecordRef b,
                      std::string_view LogArgStr);

// What xRepWriteEntXLog1's rows for application x take from the run's settings (the
// delimiter, system and attribute names, identity positions), worked out once: a pass
// writes a row for every account and match, and the settings do not change while it runs.
class LogRowParts {
public:
    // The outcomes "Match", "Duplicate Match", "Orphan" and "Invalid Match Criteria".
    enum Kind { kMatch, kDuplicate, kOrphan, kInvalid, kKinds };

    LogRowParts(const Context& ctx, int x);
    // xRepWriteEntXLog1(ctx, EntPrim, x, a, b, LogArgStr), for the settings taken.
    int write(Context& ctx, char EntPrim, RecordRef a, RecordRef b,
              std::string_view LogArgStr) const;
    // The same for an outcome the caller already knows.
    int write(Context& ctx, char EntPrim, Kind kind, RecordRef a, RecordRef b) const;
    // The "Match" row of the pair (without its line end) appended to `out`: what write
    // puts in the general log. Reads only the two records and what was taken, so another
    // thread may make it while the pass runs.
    void appendMatchRow(char EntPrim, RecordRef a, RecordRef b, RowBuffer& out) const;

private:
    // The row of kind `kind` as write makes it, written at `at` (room for m_maxRowBytes);
    // where it ends.
    char* formatAt(char EntPrim, Kind kind, RecordRef a, RecordRef b, char* at) const;
    std::string m_delim;
    std::size_t m_maxRowBytes = 0;  // the most any row takes (values are at most 255 bytes)
    IdentityPositions m_posA;
    IdentityPositions m_posX;
    // Per direction (0 'A', 1 'B') and kind: the first four fields as the row starts, and
    // the description field (quoted) that ends it.
    std::array<std::array<std::string, kKinds>, 2> m_head;
    std::array<std::array<std::string, kKinds>, 2> m_tail;
};

// `BusRuleRow`: one business-rule row for the pair App1 record `a` / application x record
// `b`; filter "busruleattr" (data flow) or "Acntctrl" (account control); the message is the
// description. flagCode (8, 16, 32) does not change the row.
int BusRuleRow(Context& ctx, int x, RecordRef a, RecordRef b, int flagCode,
               std::string_view message, std::string_view filter);

// `WideSlotStore` (cascade runs only): one data-flow finding of the pair App1 record `a` /
// application x record `b` for the wide row. Kind 11: App1's value at position c would
// overwrite x's value at position b (stored in x's slot); kind 12: x's value would
// overwrite App1's (stored in App1's slot).
void WideSlotStore(Context& ctx, int x, RecordRef a, RecordRef b, int kind, int bPos, int cPos);
// True when any application slot holds a finding for the current App1 account.
bool WideSlotsHaveFinding(const Context& ctx);
// `xRepWriteWideFile1`: writes the wide row of the current App1 account. 0 or
// kReportWriteFailed.
int xRepWriteWideFile1(Context& ctx);
// Empties the wide slots (before a cascade run and after each App1 account).
void ClearWideSlots(Context& ctx);
// After the last application of an App1 account: writes the wide row when any slot holds
// a finding, then empties the slots.
int FinishWideRow(Context& ctx);

}  // namespace qav
