#include "output/log_rows.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "base/delimited.h"
#include "base/text.h"
#include "loading/account_store.h"
#include "output/rect_files.h"
#include "output/report_files.h"

namespace qav {

namespace {

std::string_view SystemName(const RowSources& src, int app) {
    if (!ValidApp(app)) return {};
    return src.project.ent.systemname[static_cast<std::size_t>(app)].view();
}

// The attribute name at a position of an application's map; "" outside 1..50.
std::string_view AttrNameAt(const RowSources& src, int app, int pos) {
    if (!ValidApp(app) || pos < 1 || pos > kMapPositions) return {};
    return src.stores[app].positions.AttrName[static_cast<std::size_t>(pos)].view();
}

// Position of the first matching rule of an application in App1 records / in its records.
int Rule1PosInApp1(const RowSources& src, int app) {
    return ValidApp(app) ? src.rulePosInApp1[static_cast<std::size_t>(app)][1] : 0;
}
int Rule1PosInApp(const RowSources& src, int app) {
    return ValidApp(app) ? src.rulePosInApp[static_cast<std::size_t>(app)][1] : 0;
}

// A row written in place into room reserved beforehand for the most it can take (a log
// row's fields are few and a value twice its length with every quote in it doubled; see
// RowValueBytes), so no field checks for room. Quoted fields double the quotes they hold, and
// values from an export (cells) that a spreadsheet would run as formulas get the guard.
// Each call keeps the position in a local while it writes: a byte stored through a
// member pointer would make the compiler read the pointer again after every byte.
class RowCursor {
public:
    RowCursor(char* at, std::string_view delim) : m_p(at), m_delim(delim) {}
    RowCursor(const RowCursor&) = delete;
    RowCursor& operator=(const RowCursor&) = delete;

    char* end() const { return m_p; }
    // Goes on at `at` (the row's buffer moved), with the fields written so far.
    void moveTo(char* at) { m_p = at; }
    std::string_view delim() const { return m_delim; }

    RowCursor& raw(std::string_view v) {
        char* p = delimiter(m_p);
        m_p = Put(p, v);
        return *this;
    }
    // Fields built before, delimiters included, as the row's start.
    RowCursor& start(std::string_view fields) {
        m_p = Put(m_p, fields);
        m_first = false;
        return *this;
    }
    RowCursor& q(std::string_view v) { return qFields({v}); }
    // One quoted field made of several pieces, without building it first.
    RowCursor& q(std::initializer_list<std::string_view> pieces) {
        char* p = delimiter(m_p);
        *p++ = '"';
        for (std::string_view v : pieces) p = PutInQuotes(p, v);
        *p++ = '"';
        m_p = p;
        return *this;
    }
    // Several quoted fields: a row is mostly these.
    RowCursor& qFields(std::initializer_list<std::string_view> values) {
        return fields<false>(values);
    }
    // Quoted values of accounts, which people open in spreadsheets.
    RowCursor& cells(std::initializer_list<std::string_view> values) {
        return fields<true>(values);
    }
    RowCursor& cell(std::string_view v) { return cells({v}); }
    RowCursor& qEmpty(int times) {
        const std::string_view d = m_delim;
        char* p = m_p;
        bool first = m_first;
        m_first = false;
        for (int i = 0; i < times; ++i) {
            if (!first) p = PutDelimiter(p, d);
            first = false;
            *p++ = '"';
            *p++ = '"';
        }
        m_p = p;
        return *this;
    }

private:
    template <bool kCells>
    RowCursor& fields(std::initializer_list<std::string_view> values) {
        const std::string_view d = m_delim;
        char* p = m_p;
        bool first = m_first;
        m_first = false;
        for (std::string_view v : values) {
            if (!first) p = PutDelimiter(p, d);
            first = false;
            *p++ = '"';
            if (kCells && LooksLikeFormula(v)) *p++ = kFormulaGuard;
            p = PutInQuotes(p, v);
            *p++ = '"';
        }
        m_p = p;
        return *this;
    }
    char* delimiter(char* p) {
        if (m_first) {
            m_first = false;
            return p;
        }
        return PutDelimiter(p, m_delim);
    }
    static char* PutDelimiter(char* p, std::string_view d) {
        if (d.size() == 1) {
            *p = d[0];
            return p + 1;
        }
        return Put(p, d);
    }
    static char* Put(char* p, std::string_view v) {
        CopyShort(p, v.data(), v.size());
        return p + v.size();
    }
    // Text between quotes: a quote in it is doubled. Few values hold one, and one memchr
    // finds out.
    static char* PutInQuotes(char* p, std::string_view v) {
        return HoldsQuote(v) ? PutQuotesDoubled(p, v) : Put(p, v);
    }

    char* m_p;
    std::string_view m_delim;
    bool m_first = true;
};

// A row of any length appended to the caller's string (which holds exactly the row's
// bytes again once the Row is gone): each call makes room for what it writes, then
// writes it with a RowCursor.
class Row {
public:
    Row(std::string& out, std::string_view delim)
        : m_out(out), m_used(out.size()), m_cursor(nullptr, delim) {}
    ~Row() { m_out.resize(m_used); }
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

    Row& raw(std::string_view v) {
        return write(v.size(), [&](RowCursor& c) { c.raw(v); });
    }
    Row& q(std::string_view v) { return qFields({v}); }
    Row& q(std::initializer_list<std::string_view> pieces) {
        std::size_t bytes = 2;
        for (std::string_view v : pieces) bytes += 2 * v.size();
        return write(bytes, [&](RowCursor& c) { c.q(pieces); });
    }
    Row& qFields(std::initializer_list<std::string_view> values) {
        std::size_t bytes = values.size() * (m_cursor.delim().size() + 2);
        for (std::string_view v : values) bytes += 2 * v.size();
        return write(bytes, [&](RowCursor& c) { c.qFields(values); });
    }

private:
    // Grown by this much more than asked, so that a row needs few resizes.
    static constexpr std::size_t kSlack = 256;

    // Room for `bytes` and a delimiter, then what `put` writes there.
    template <class Put>
    Row& write(std::size_t bytes, Put&& put) {
        const std::size_t need = m_used + m_cursor.delim().size() + bytes;
        if (need > m_out.size()) m_out.resize(need + kSlack);
        m_cursor.moveTo(m_out.data() + m_used);
        put(m_cursor);
        m_used = static_cast<std::size_t>(m_cursor.end() - m_out.data());
        return *this;
    }

    std::string& m_out;
    std::size_t m_used;
    RowCursor m_cursor;
};

// The longest value a row of these two accounts can hold: nearly every account holds
// short values only, and its rows keep to room sized for those.
std::size_t RowValueBytes(RecordRef a, RecordRef b) {
    return a.holdsLongValues() || b.holdsLongValues() ? kMaxValueBytes : kLongValueMark - 1;
}
// The room for a row of `values` values with `fixed` bytes besides them.
std::size_t RowRoom(std::size_t fixed, std::size_t values, RecordRef a, RecordRef b) {
    return fixed + values * QuotedFieldRoom(RowValueBytes(a, b));
}

// How a missing dn attribute shows in a row: as "" or as an empty field.
enum class MissingDn { QuotedEmpty, EmptyField };

// Fields 5..9 or 11..15: dn, account, UID, first name and last name of one record.
void IdentityFields(RowCursor& row, const IdentityPositions& pos, RecordRef rec,
                    MissingDn missing) {
    if (pos.dn == 0 && missing == MissingDn::EmptyField) {
        row.raw({});
        row.cells(
            {rec.slot(pos.account), rec.slot(pos.uid), rec.slot(pos.first), rec.slot(pos.last)});
    } else {
        row.cells({rec.slot(pos.dn), rec.slot(pos.account), rec.slot(pos.uid), rec.slot(pos.first),
                   rec.slot(pos.last)});
    }
}

// The application block labels: one application after App1 when at most two take part,
// the group of all of them when three or more do, "-" texts when App1 is alone.
std::array<std::string, 5> ApplicationLabels(const RowSources& src) {
    const std::vector<int> apps = SelectionApps(src.appMask);
    std::vector<int> others;
    for (int n : apps) {
        if (n != 1) others.push_back(n);
    }
    if (apps.size() >= 3) {
        std::string group;
        for (int n : others) {
            if (!group.empty()) group += '~';
            group += std::to_string(n) + "-" + std::string(SystemName(src, n));
        }
        return {group + ":dn", group + ":account", group + ":UID", group + ":First Name",
                group + ":Last Name"};
    }
    if (others.empty()) return {"-", "-", "-", "-", "-"};
    const int n = others.front();
    return IdentityLabels(src, n, std::to_string(n) + "-" + std::string(SystemName(src, n)));
}

// The positions of application g that the wide file shows: 1 .. its schema row count + 1
// (at most 50) whose attribute name is not a null value.
std::vector<int> WidePositions(const RowSources& src, int app) {
    std::vector<int> out;
    const int last =
        std::min(src.project.SchemaRowCount[static_cast<std::size_t>(app)] + 1, kMapPositions);
    for (int i = 1; i <= last; ++i) {
        if (!IsNullValue(AttrNameAt(src, app, i))) out.push_back(i);
    }
    return out;
}

bool AccountsLoaded(const RowSources& src, int app) {
    return src.project.rec.AccountStoreLoaded[static_cast<std::size_t>(app)] == kStoreReady;
}

ReportResult WriteChannel(ReportSink sink, ReportChannel channel, std::string_view line) {
    WriteChannelLine(sink, channel, line);
    return ReportWriteStatus(sink.output);
}

}  // namespace

std::string ReportDelimiter(const Project& project) {
    const std::string_view d = project.rec.RepOutDelim.view();
    return IsNullValue(d) ? std::string(",") : std::string(d);
}

std::string Quoted(std::string_view v) {
    std::string out;
    out.reserve(v.size() + 2);
    AppendQuotedField(out, v);
    return out;
}

std::string QuotedCell(std::string_view v) {
    std::string out;
    out.reserve(v.size() + 3);
    AppendQuotedCell(out, v);
    return out;
}

std::vector<int> SelectionApps(int mask) {
    std::vector<int> apps;
    for (int n = 1; n <= kAppCount; ++n) {
        if ((mask & (1 << n)) != 0) apps.push_back(n);
    }
    return apps;
}

std::string SelectionListText(int mask) {
    std::string list;
    for (int n : SelectionApps(mask)) {
        if (!list.empty()) list += '|';
        list += std::to_string(n);
    }
    return list;
}

IdentityPositions IdentityPositionsOf(const RowSources& sources, int app) {
    if (!ValidApp(app)) return {};
    const auto k = static_cast<std::size_t>(app);
    const EntityR& e = sources.project.ent;
    const auto at = [&](int row) { return PositionOfRow(sources.stores, app, row); };
    return {at(e.EntdnIdx[k]), at(e.EntNamingIdx[k]), at(e.EntUIDIdx[k]), at(e.EntFirstNameIdx[k]),
            at(e.EntLastNameIdx[k])};
}

std::array<std::string, 5> IdentityLabels(const RowSources& sources, int app,
                                          std::string_view prefix) {
    const IdentityPositions pos = IdentityPositionsOf(sources, app);
    const auto name = [&](int p, std::string_view missing) {
        return std::string(prefix) + ":" +
               std::string(p == 0 ? missing : AttrNameAt(sources, app, p));
    };
    return {name(pos.dn, "dn placeholder"), name(pos.account, "-"), name(pos.uid, "-"),
            name(pos.first, "-"), name(pos.last, "-")};
}

std::string LogHeaderRow(const RowSources& sources, ReportHeader header) {
    const std::string d = ReportDelimiter(sources.project);
    std::string out;
    {
        Row row(out, d);
        row.q("RowID");
        if (header == ReportHeader::BusRules) {
            row.q("App1").q("Integrated system");
        } else {
            row.q("Operation").q("Directive");
        }
        row.q("Filter");
        for (const std::string& label :
             IdentityLabels(sources, 1, "1-" + std::string(SystemName(sources, 1)))) {
            row.q(label);
        }
        row.q(" - ");
        for (const std::string& label : ApplicationLabels(sources)) row.q(label);
        row.q(" - ").q("Description");
    }
    return out;
}

std::array<std::string, 2> WideHeaderRows(const RowSources& sources, int mask) {
    const std::string d = ReportDelimiter(sources.project);
    const std::string_view s1 = SystemName(sources, 1);
    std::string group = "-";
    for (int i = 0; i < 6; ++i) group += d + Quoted(s1);
    std::string columns = Quoted("RowID") + d + Quoted("Primary System 1");
    for (int i = 1; i <= 5; ++i) columns += d + Quoted("Id Attr" + std::to_string(i));
    std::string secondary;

    for (int g : SelectionApps(mask)) {
        if (!AccountsLoaded(sources, g)) continue;
        const std::string_view sg = SystemName(sources, g);
        std::string& part = g == 1 ? columns : secondary;
        if (g != 1) {
            // Every application block starts with its identity columns, so the columns
            // stay in line with the data rows even for a block without positions.
            for (int i = 0; i < 6; ++i) group += d + Quoted(sg);
            if (!secondary.empty()) secondary += d;
            secondary += Quoted("Secondary App " + std::to_string(g));
            for (int i = 1; i <= 5; ++i) secondary += d + Quoted("Id Attr" + std::to_string(i));
        }
        for (int i : WidePositions(sources, g)) {
            const std::string name(AttrNameAt(sources, g, i));
            const std::string groupCell = d + Quoted(std::to_string(i) + "-" + std::string(sg));
            group += groupCell + groupCell + groupCell;
            part += d + Quoted("Auth-" + name) + d + Quoted("New-" + name) + d + Quoted(name);
        }
    }
    return {group, columns + d + secondary};
}

ReportResult xRepWriteFileHeaders(ReportSink sink, const RowSources& sources,
                                  const ReportConfig& report, const std::string& outputFolder,
                                  ReportHeader header, int cascadeMask) {
    switch (header) {
        case ReportHeader::MatchOrphans:
            return WriteChannel(sink, kChannelMatchOrphans, LogHeaderRow(sources, header));
        case ReportHeader::BusRules:
            return WriteChannel(sink, kChannelBusRules, LogHeaderRow(sources, header));
        case ReportHeader::GenLog:
            return WriteChannel(sink, kChannelGenLog, LogHeaderRow(sources, header));
        case ReportHeader::Rect:
            return WriteRectHeaders(sink, sources, report, outputFolder);
        case ReportHeader::BusRulesWide: {
            const auto rows = WideHeaderRows(sources, cascadeMask);
            WriteSlotLine(sink, kSlotBusRulesWide, rows[0]);
            WriteSlotLine(sink, kSlotBusRulesWide, rows[1]);
            return ReportWriteStatus(sink.output);
        }
    }
    return ReportWriteStatus(sink.output);
}

ReportResult xRepWriteEntXLog1(ReportSink sink, const RowSources& sources, char primarySide,
                               int app, RecordRef a, RecordRef b, std::string_view outcome) {
    return LogRowParts(sources, app).write(sink, primarySide, a, b, outcome);
}

LogRowParts::LogRowParts(const RowSources& sources, int app)
    : m_delim(ReportDelimiter(sources.project)),
      m_posA(IdentityPositionsOf(sources, 1)),
      m_posX(IdentityPositionsOf(sources, app)) {
    const std::string_view s1 = SystemName(sources, 1);
    const std::string_view sx = SystemName(sources, app);
    const std::string_view args[kKinds] = {"Match", "Duplicate Match", "Orphan",
                                           "Invalid Match Criteria"};
    for (std::size_t d = 0; d < 2; ++d) {
        const bool dirB = d == 1;
        const std::string_view from = dirB ? sx : s1;
        const std::string_view to = dirB ? s1 : sx;
        for (std::size_t k = 0; k < kKinds; ++k) {
            {
                Row head(m_head[d][k], m_delim);
                head.raw(dirB ? "B" : "A").q(args[k]).q({from, " -> ", to});
                head.q(dirB ? "match B-A" : "match A-B");
            }
            {
                Row tail(m_tail[d][k], m_delim);
                if (k == kOrphan || k == kInvalid) {
                    tail.q(
                        {k == kOrphan ? "No match " : "Invalid Match Criteria ", from, " to ", to});
                } else {
                    tail.q({"Matched on ", s1, " ",
                            AttrNameAt(sources, 1, Rule1PosInApp1(sources, app)), " to ", sx, " ",
                            AttrNameAt(sources, app, Rule1PosInApp(sources, app))});
                }
            }
            // Every kind has at most 10 values and 16 fields; one more byte for a direction
            // letter other than A and B.
            m_fixedRowBytes =
                std::max(m_fixedRowBytes,
                         m_head[d][k].size() + 1 + m_tail[d][k].size() + 16 * (m_delim.size() + 2));
        }
    }
}

ReportResult LogRowParts::write(ReportSink sink, char primarySide, RecordRef a, RecordRef b,
                                std::string_view outcome) const {
    Kind kind{};
    if (outcome == "Match") {
        kind = kMatch;
    } else if (outcome == "Duplicate Match") {
        kind = kDuplicate;
    } else if (outcome == "Orphan") {
        kind = kOrphan;
    } else if (outcome == "Invalid Match Criteria") {
        kind = kInvalid;
    } else {
        return ReportWriteStatus(sink.output);
    }
    return write(sink, primarySide, kind, a, b);
}

ReportResult LogRowParts::write(ReportSink sink, char primarySide, Kind kind, RecordRef a,
                                RecordRef b) const {
    const ReportChannel channel = kind == kOrphan ? kChannelMatchOrphans : kChannelGenLog;
    WriteChannelLineAt(sink, channel, RowRoom(m_fixedRowBytes, kRowValues, a, b),
                       [&](char* at) { return formatAt(primarySide, kind, a, b, at); });
    return ReportWriteStatus(sink.output);
}

void LogRowParts::appendMatchRow(char primarySide, RecordRef a, RecordRef b, RowBuffer& out) const {
    out.commit(formatAt(primarySide, kMatch, a, b,
                        out.reserve(RowRoom(m_fixedRowBytes, kRowValues, a, b))));
}

char* LogRowParts::formatAt(char primarySide, Kind kind, RecordRef a, RecordRef b, char* at) const {
    const bool dirB = primarySide == kPrimaryApp;
    RowCursor row(at, m_delim);
    if (primarySide == kPrimaryApp1 || dirB) {
        row.start(m_head[dirB ? 1 : 0][kind]);
    } else {
        // Any other direction letter is written as given, with direction A's texts.
        row.raw(std::string_view(&primarySide, 1));
        row.start(std::string_view(m_head[0][kind]).substr(1));
    }
    const std::string& tail = m_tail[dirB ? 1 : 0][kind];
    if (kind == kOrphan || kind == kInvalid) {
        if (dirB) {
            row.qEmpty(5).qEmpty(1);
            if (kind == kOrphan) {
                IdentityFields(row, m_posX, b, MissingDn::QuotedEmpty);
            } else {
                // The application's dn is never shown for invalid match values.
                row.qEmpty(1).cells({b.slot(m_posX.account), b.slot(m_posX.uid),
                                     b.slot(m_posX.first), b.slot(m_posX.last)});
            }
        } else {
            IdentityFields(row, m_posA, a, MissingDn::QuotedEmpty);
            row.qEmpty(1).qEmpty(5);
        }
        row.raw({}).raw(tail);
    } else {
        const MissingDn missing = kind == kMatch ? MissingDn::QuotedEmpty : MissingDn::EmptyField;
        IdentityFields(row, m_posA, a, missing);
        row.raw({});
        IdentityFields(row, m_posX, b, missing);
        row.raw({}).raw(tail);
    }
    return row.end();
}

ReportResult BusRuleRow(ReportSink sink, const RowSources& sources, int app, RecordRef a,
                        RecordRef b, std::string_view message, std::string_view filter) {
    const std::string d = ReportDelimiter(sources.project);
    const std::string_view s1 = SystemName(sources, 1);
    const std::string_view sx = SystemName(sources, app);
    // 17 fields, 10 of them values; quotes in any text are doubled.
    const std::size_t maxBytes = RowRoom(
        1 + 2 * (s1.size() + sx.size() + filter.size() + message.size()) + 17 * (d.size() + 2), 10,
        a, b);
    WriteChannelLineAt(sink, kChannelBusRules, maxBytes, [&](char* at) {
        RowCursor row(at, d);
        row.raw("A").q(s1).q(sx).q(filter);
        IdentityFields(row, IdentityPositionsOf(sources, 1), a, MissingDn::QuotedEmpty);
        row.raw({});
        IdentityFields(row, IdentityPositionsOf(sources, app), b, MissingDn::QuotedEmpty);
        row.raw({});
        row.q(message);
        return row.end();
    });
    return ReportWriteStatus(sink.output);
}

void WideSlotStore(ReportOutput& output, const RowSources& sources, int app, RecordRef a,
                   RecordRef b, WideFinding finding, int appPos, int app1Pos) {
    if (!sources.cascade) return;
    if (app < 2 || app > kAppCount ||
        (finding != WideFinding::App1Overwrites && finding != WideFinding::AppOverwrites)) {
        return;
    }
    if (appPos < 1 || appPos > kMapPositions || app1Pos < 1 || app1Pos > kMapPositions) return;

    const auto fillIdent = [&sources](WideSlot& slot, int slotApp, RecordRef rec, int matchPos) {
        const IdentityPositions pos = IdentityPositionsOf(sources, slotApp);
        slot.ident = {std::string(rec.slot(pos.dn)), std::string(rec.slot(matchPos)),
                      std::string(rec.slot(pos.account)), std::string(rec.slot(pos.first)),
                      std::string(rec.slot(pos.last))};
        slot.touched = true;
    };
    WideSlot& app1 = output.wide[1];
    WideSlot& appX = output.wide[static_cast<std::size_t>(app)];
    fillIdent(app1, 1, a, Rule1PosInApp1(sources, app));
    fillIdent(appX, app, b, Rule1PosInApp(sources, app));

    if (finding == WideFinding::App1Overwrites) {
        const auto i = static_cast<std::size_t>(appPos);
        appX.label[i] = "P1-" + std::string(SystemName(sources, 1));
        appX.first[i] = a.slot(app1Pos);
        appX.second[i] = b.slot(appPos);
        ++appX.count;
    } else {
        const auto i = static_cast<std::size_t>(app1Pos);
        app1.label[i] = "S" + std::to_string(app) + "-" + std::string(SystemName(sources, app));
        app1.first[i] = b.slot(appPos);
        app1.second[i] = a.slot(app1Pos);
        ++app1.count;
    }
}

bool WideSlotsHaveFinding(const ReportOutput& output) {
    for (int g = 1; g <= kAppCount; ++g) {
        if (output.wide[static_cast<std::size_t>(g)].count > 0) return true;
    }
    return false;
}

ReportResult xRepWriteWideFile1(ReportSink sink, const RowSources& sources) {
    const std::string d = ReportDelimiter(sources.project);
    std::string primary = Quoted({}) + d + Quoted("1-" + std::string(SystemName(sources, 1)));
    std::string secondary;
    for (int g : SelectionApps(sources.appMask)) {
        if (!AccountsLoaded(sources, g)) continue;
        const WideSlot& slot = sink.output.wide[static_cast<std::size_t>(g)];
        std::string& part = g == 1 ? primary : secondary;
        if (g == 1) {
            for (const std::string& t : slot.ident) part += d + QuotedCell(t);
        } else {
            if (!secondary.empty()) secondary += d;
            secondary += Quoted(std::to_string(g) + "-" + std::string(SystemName(sources, g)));
            for (const std::string& t : slot.ident) secondary += d + QuotedCell(t);
        }
        for (int i : WidePositions(sources, g)) {
            const auto k = static_cast<std::size_t>(i);
            part += d + Quoted(slot.label[k]) + d + QuotedCell(slot.first[k]) + d +
                    QuotedCell(slot.second[k]);
        }
    }
    WriteSlotLine(sink, kSlotBusRulesWide, primary + d + secondary + d + Quoted({}));
    return ReportWriteStatus(sink.output);
}

void ClearWideSlots(ReportOutput& output) {
    for (WideSlot& slot : output.wide) {
        if (slot.touched) slot = WideSlot{};
    }
}

ReportResult FinishWideRow(ReportSink sink, const RowSources& sources) {
    ReportResult result = ReportWriteStatus(sink.output);
    if (WideSlotsHaveFinding(sink.output)) result = xRepWriteWideFile1(sink, sources);
    ClearWideSlots(sink.output);
    return result;
}

}  // namespace qav
