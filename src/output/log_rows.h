#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loading/record_ref.h"
#include "loading/stores.h"
#include "output/report_files.h"
#include "output/row_buffer.h"
#include "project/records.h"

namespace qav {

// The writers below return the run's write status: kReportOk, or kReportWriteFailed once
// any report file of the run could not take a line (the run then ends, ReportWriteError
// says why).

// [application 1..5][rule 1..4]: value-slot positions of each matching rule's attributes
// (0 = not located).
using RulePositions = std::array<std::array<std::int32_t, 5>, 6>;

// What report rows are made of besides the accounts, as the run has set it up: the open
// project's records (names, identity attributes, delimiter), the applications' attribute
// position maps, the run's applications and where each application's matching rules find
// their attributes (rule 1 names the match rows and fills the wide rows).
struct RowSources {
    const Project& project;
    const Stores& stores;
    int appMask = 0;  // App1 = 2 ... App5 = 32
    bool cascade = false;
    const RulePositions& rulePosInApp1;  // the App1 attribute's position in App1 records
    const RulePositions& rulePosInApp;   // the application attribute's in its own records
};

// Which side a log row's direction starts from: 'A' App1 to the application, 'B' the
// application to App1. Any other letter is written as given, with direction A's texts.
constexpr char kPrimaryApp1 = 'A';
constexpr char kPrimaryApp = 'B';

// The header rows `xRepWriteFileHeaders` writes.
enum class ReportHeader : int {
    MatchOrphans = 1,
    BusRules = 2,
    GenLog = 3,
    Rect = 5,  // the rectification headers and control files
    BusRulesWide = 14,
};

// The delimiter of every report row: the project's output delimiter, "," when it is blank
// or a null value.
std::string ReportDelimiter(const Project& project);
// The text as a quoted field: a double quote, the text with every double quote doubled, a
// double quote.
std::string Quoted(std::string_view v);
// The same for a value from an export: one a spreadsheet would run as a formula ("=...",
// "@...") gets an apostrophe in front, so that the cell shows as text.
std::string QuotedCell(std::string_view v);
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
IdentityPositions IdentityPositionsOf(const RowSources& sources, int app);

// The five identity labels of one application block: prefix + ":" + attribute name, "-"
// for a missing attribute and "dn placeholder" for a missing dn.
std::array<std::string, 5> IdentityLabels(const RowSources& sources, int app,
                                          std::string_view prefix);
// The 17-field header row of the match-orphan file and general log or of the
// business-rule file, for the run's applications.
std::string LogHeaderRow(const RowSources& sources, ReportHeader header);
// The two header rows of the wide business-rule file for the applications of `mask`.
std::array<std::string, 2> WideHeaderRows(const RowSources& sources, int mask);

// `xRepWriteFileHeaders`: the header rows of one file (the rectification headers and
// control files, whose control files go to `outputFolder`); `cascadeMask` is the run's
// mask in cascade mode (the wide file's applications). Any other header writes nothing.
ReportResult xRepWriteFileHeaders(ReportSink sink, const RowSources& sources,
                                  const ReportConfig& report, const std::string& outputFolder,
                                  ReportHeader header, int cascadeMask);

// `xRepWriteEntXLog1`: one row for the outcome "Match", "Duplicate Match", "Orphan" or
// "Invalid Match Criteria" of direction 'A' (App1 to application `app`) or 'B'. `a` is the
// App1 record and `b` the application's record (for direction 'B' orphans and invalid rows
// both are the application's record). Orphans go to the match-orphan file, the others to
// the general log; any other outcome writes nothing.
ReportResult xRepWriteEntXLog1(ReportSink sink, const RowSources& sources, char primarySide,
                               int app, RecordRef a, RecordRef b, std::string_view outcome);

// What xRepWriteEntXLog1's rows for one application take from the run's settings (the
// delimiter, system and attribute names, identity positions), worked out once: a pass
// writes a row for every account and match, and the settings do not change while it runs.
class LogRowParts {
public:
    // The outcomes "Match", "Duplicate Match", "Orphan" and "Invalid Match Criteria".
    enum Kind { kMatch, kDuplicate, kOrphan, kInvalid, kKinds };

    LogRowParts(const RowSources& sources, int app);
    // xRepWriteEntXLog1(sink, sources, primarySide, app, a, b, outcome), for the settings
    // taken.
    ReportResult write(ReportSink sink, char primarySide, RecordRef a, RecordRef b,
                       std::string_view outcome) const;
    // The same for an outcome the caller already knows.
    ReportResult write(ReportSink sink, char primarySide, Kind kind, RecordRef a,
                       RecordRef b) const;
    // The "Match" row of the pair (without its line end) appended to `out`: what write
    // puts in the general log. Reads only the two records and what was taken, so another
    // thread may make it while the pass runs.
    void appendMatchRow(char primarySide, RecordRef a, RecordRef b, RowBuffer& out) const;

private:
    // The row of kind `kind` as write makes it, written at `at` (room for m_maxRowBytes);
    // where it ends.
    char* formatAt(char primarySide, Kind kind, RecordRef a, RecordRef b, char* at) const;
    std::string m_delim;
    // Every kind has at most kRowValues values; the most any row takes besides them.
    static constexpr std::size_t kRowValues = 10;
    std::size_t m_fixedRowBytes = 0;
    IdentityPositions m_posA;
    IdentityPositions m_posX;
    // Per direction (0 'A', 1 'B') and kind: the first four fields as the row starts, and
    // the description field (quoted) that ends it.
    std::array<std::array<std::string, kKinds>, 2> m_head;
    std::array<std::array<std::string, kKinds>, 2> m_tail;
};

// `BusRuleRow`: one business-rule row for the pair App1 record `a` / application `app`
// record `b`; filter "busruleattr" (data flow) or "Acntctrl" (account control); the message
// is the description.
ReportResult BusRuleRow(ReportSink sink, const RowSources& sources, int app, RecordRef a,
                        RecordRef b, std::string_view message, std::string_view filter);

// The data-flow findings the wide row keeps (codes as the business rules number them).
enum class WideFinding : int {
    App1Overwrites = 11,  // App1's value would overwrite the application's
    AppOverwrites = 12,   // the application's value would overwrite App1's
};
// `WideSlotStore` (cascade runs only): one data-flow finding of the pair App1 record `a` /
// application `app` record `b` for the wide row: with App1Overwrites App1's value at
// `app1Pos` would overwrite the application's at `appPos` (stored in the application's
// slot); with AppOverwrites the reverse (stored in App1's slot).
void WideSlotStore(ReportOutput& output, const RowSources& sources, int app, RecordRef a,
                   RecordRef b, WideFinding finding, int appPos, int app1Pos);
// True when any application slot holds a finding for the current App1 account.
bool WideSlotsHaveFinding(const ReportOutput& output);
// `xRepWriteWideFile1`: writes the wide row of the current App1 account.
ReportResult xRepWriteWideFile1(ReportSink sink, const RowSources& sources);
// Empties the wide slots (before a cascade run and after each App1 account).
void ClearWideSlots(ReportOutput& output);
// After the last application of an App1 account: writes the wide row when any slot holds
// a finding, then empties the slots.
ReportResult FinishWideRow(ReportSink sink, const RowSources& sources);

}  // namespace qav
