#include "loading/csv_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/text.h"
#include "loading/account_store.h"
#include "loading/load_session.h"
#include "loading/load_time.h"
#include "loading/side_files.h"

namespace qav {

namespace {

constexpr char kQuote = '"';
// The control character DC3 ends a line for the scanner.
constexpr char kLineStop = '\x13';

// Byte classes of the scanner.
enum : std::uint8_t {
    kOrdinary = 0,
    kDelimiter = 1,
    kQuoteByte = 2,
    kStopByte = 3,
    kSemicolon = 4,  // noted for the audit copy, otherwise ordinary
};

// The scanner. A field ends at the delimiter outside quotes or at the end of the line;
// quote characters toggle the quoted state and are dropped, except that two quotes in a
// row inside quotes are one quote of the value (`"a ""b"""` is `a "b"`). Fields without quotes
// (nearly all of them) are handed out as views of the line, without a copy; a field with quotes is
// collected in `buf`. `semi` is the offset of the field's first ";" (npos when none), which the
// audit copy turns into ",". Equivalent to SplitLineStepwise for every delimiter but the double
// quote (checked on random lines by the tests).
template <class OnField>
void SplitLine(std::string_view line, const CsvScanner& scan, std::string& buf, OnField&& onField) {
    constexpr std::size_t npos = std::string_view::npos;
    const std::size_t n = line.size();
    if (n == 0) {
        onField(std::string_view(), npos);
        return;
    }
    const char* p = line.data();
    const char* const end = p + n;
    auto find = [end](const char* from, char ch) {
        return static_cast<const char*>(
            std::memchr(from, ch, static_cast<std::size_t>(end - from)));
    };
    if (find(p, kQuote) == nullptr && find(p, kLineStop) == nullptr) {
        // No quotes and no DC3: cut at the delimiters with memchr, which is several times
        // faster than looking at every byte. `nextSemi` is the next ";" at or after p.
        const char* nextSemi = find(p, ';');
        for (;;) {
            const char* q = scan.splits ? find(p, scan.delim) : nullptr;
            const char* stop = q == nullptr ? end : q;
            if (nextSemi != nullptr && nextSemi < p) nextSemi = find(p, ';');
            const std::size_t semiAt = nextSemi != nullptr && nextSemi < stop
                                           ? static_cast<std::size_t>(nextSemi - p)
                                           : npos;
            if (!onField(std::string_view(p, static_cast<std::size_t>(stop - p)), semiAt)) return;
            if (q == nullptr) return;
            p = q + 1;
        }
    }
    const char* start = p;
    std::size_t semi = npos;
    bool open = false;
    bool buffered = false;  // the field has quotes: its text is collected in buf
    auto classOf = [&scan](char ch) { return scan.classes[static_cast<unsigned char>(ch)]; };
    auto emit = [&](const char* stop) -> bool {
        const auto len = static_cast<std::size_t>(stop - start);
        if (!buffered) return onField(std::string_view(start, len), semi);
        buf.append(start, len);
        return onField(std::string_view(buf), buf.find(';'));
    };
    for (;;) {
        while (p < end && classOf(*p) == kOrdinary) ++p;
        // DC3 ends the line like its end does: the field read so far is closed.
        if (p == end || classOf(*p) == kStopByte) {
            emit(p);
            return;
        }
        switch (classOf(*p)) {
            case kSemicolon:
                if (semi == npos) semi = static_cast<std::size_t>(p - start);
                ++p;
                break;
            case kQuoteByte:
                if (open && p + 1 < end && p[1] == kQuote) {
                    // A doubled quote inside quotes: one quote is kept, the field stays open.
                    const auto len = static_cast<std::size_t>(p + 1 - start);
                    if (buffered) {
                        buf.append(start, len);
                    } else {
                        buf.assign(start, len);
                        buffered = true;
                    }
                    p += 2;
                    start = p;
                    break;
                }
                if (buffered) {
                    buf.append(start, static_cast<std::size_t>(p - start));
                } else {
                    buf.assign(start, static_cast<std::size_t>(p - start));
                    buffered = true;
                }
                open = !open;
                start = ++p;
                break;
            default:  // the delimiter
                if (open) {
                    ++p;
                    break;
                }
                if (!emit(p)) return;
                start = ++p;
                semi = npos;
                buffered = false;
                break;
        }
    }
}

// The scanner one position at a time (positions 1 .. length + 1), with the
// delimiter-ahead mark. The mark is cleared whenever a field ends; left set, it would end
// every later field after its first character.
template <class OnField>
void SplitLineStepwise(std::string_view line, std::string_view delim, std::string& field,
                       OnField&& onField) {
    const std::size_t len = line.size();
    auto isDelim = [&](char ch) { return delim.size() == 1 && ch == delim[0]; };
    field.clear();
    bool open = false;
    bool ahead = false;
    // With a quote as the delimiter a doubled quote is an empty field, not a quote.
    const bool doubling = !isDelim(kQuote);
    for (std::size_t s = 1; s < len + 2;) {
        const bool past = s > len;
        const char ch = past ? '\0' : line[s - 1];
        if (!past && ch == kLineStop) {
            onField(std::string_view(field));
            return;
        }
        if (doubling && open && ch == kQuote && s < len && line[s] == kQuote) {
            field.push_back(kQuote);
            s += 2;
            continue;
        }
        if (!past && ch == kQuote) {
            open = !open;
            ahead = false;
        }
        if ((!past && isDelim(ch) && !open) || ahead || past) {
            if (!onField(std::string_view(field))) return;
            field.clear();
            ahead = false;
            ++s;
        } else {
            if (ch != kQuote) field.push_back(ch);
            ++s;
            if (!open && s <= len && isDelim(line[s - 1])) ahead = true;
        }
    }
}

// TextBefore / TextAfter as views ("-1" when the separator is missing or nothing lies
// on that side).
std::string_view BeforeView(std::string_view v, std::string_view sep) {
    const std::size_t p = v.find(sep);
    if (p == std::string_view::npos || p == 0) return "-1";
    return v.substr(0, p);
}

std::string_view AfterView(std::string_view v, std::string_view sep) {
    const std::size_t p = v.find(sep);
    if (p == std::string_view::npos || p + sep.size() >= v.size()) return "-1";
    return v.substr(p + sep.size());
}

void AppendMemberOf(std::string& out, std::string_view value, std::string_view sep) {
    out.clear();
    if (IsNullValue(value)) {
        out = "null";
        return;
    }
    std::string_view rest = value;
    bool first = true;
    for (;;) {
        if (!first) out += sep;
        first = false;
        out += AfterView(BeforeView(rest, ","), "=");
        if (sep.empty() || rest.find(sep) == std::string_view::npos) break;
        const std::string_view next = AfterView(rest, sep);
        // "-1" itself may hold the separator; a remainder that does not shrink would
        // never end.
        if (next.size() >= rest.size()) break;
        rest = next;
    }
}

void AppendNumber(std::string& out, long long n) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, r.ptr);
}

}  // namespace

std::string CsvDelimiterOf(std::string_view setting) {
    return setting == "#9" ? std::string("\t") : std::string(setting);
}

CsvScanner CsvScannerFor(std::string_view delim) {
    CsvScanner scan;
    auto set = [&scan](char ch, std::uint8_t c) {
        scan.classes[static_cast<unsigned char>(ch)] = c;
    };
    set(';', kSemicolon);
    // Only a one-character delimiter ever matches; DC3 ends the line before it could.
    if (delim.size() == 1 && delim[0] != kLineStop) {
        scan.splits = true;
        scan.delim = delim[0];
        set(delim[0], kDelimiter);
    }
    set(kQuote, kQuoteByte);
    set(kLineStop, kStopByte);
    return scan;
}

std::vector<std::string> SplitCsvFields(std::string_view line, std::string_view delim) {
    std::vector<std::string> out;
    std::string buf;
    auto collect = [&](std::string_view f, std::size_t = 0) {
        out.emplace_back(f);
        return true;
    };
    if (delim.size() == 1 && delim[0] == kQuote) {
        SplitLineStepwise(line, delim, buf, collect);
    } else {
        SplitLine(line, CsvScannerFor(delim), buf, collect);
    }
    return out;
}

std::vector<std::string> SplitCsvFieldsStepwise(std::string_view line, std::string_view delim) {
    std::vector<std::string> out;
    std::string buf;
    SplitLineStepwise(line, delim, buf, [&](std::string_view f) {
        out.emplace_back(f);
        return true;
    });
    return out;
}

std::string MemberOfGroupNames(std::string_view value, std::string_view sep) {
    std::string out;
    AppendMemberOf(out, value, sep);
    return out;
}

// ---- the records -----------------------------------------------------------------------

namespace {

enum class QuoteEnd { Closed, Open, Stopped };

// Whether a quote is open at the end of `text` when it starts with `open`: quotes toggle
// (a doubled quote toggles twice, as it stays one quote inside the value); a DC3 ends the
// record, open or not. Lines without a quote take one memchr.
QuoteEnd QuoteStateAfter(std::string_view text, bool open) {
    const char* p = text.data();
    const char* end = p + text.size();
    const char* q =
        text.empty() ? nullptr : static_cast<const char*>(std::memchr(p, kQuote, text.size()));
    if (q == nullptr && !open) return QuoteEnd::Closed;
    const auto* stop =
        text.empty() ? nullptr : static_cast<const char*>(std::memchr(p, kLineStop, text.size()));
    if (stop != nullptr) end = stop;
    while (q != nullptr && q < end) {
        open = !open;
        p = q + 1;
        q = static_cast<const char*>(std::memchr(p, kQuote, static_cast<std::size_t>(end - p)));
    }
    if (stop != nullptr) return QuoteEnd::Stopped;
    return open ? QuoteEnd::Open : QuoteEnd::Closed;
}

}  // namespace

CsvRecords::CsvRecords(LoadSession& session)
    : m_s(session),
      m_joins(!(session.settings.delim.size() == 1 && session.settings.delim[0] == kQuote)) {}

bool CsvRecords::take(std::string_view& line, long long& number) {
    if (m_againAt < m_again.size()) {
        m_current.swap(m_again[m_againAt].first);
        number = m_again[m_againAt].second;
        if (++m_againAt == m_again.size()) {
            m_again.clear();
            m_againAt = 0;
        }
        line = m_current;
        return true;
    }
    if (!m_s.nextLine(line)) return false;
    number = m_s.input.lineNumber();
    return true;
}

bool CsvRecords::next(std::string_view& record) {
    std::string_view line;
    m_s.recordJoined = false;
    if (!take(line, m_first)) return false;
    m_s.recordLine = m_first;
    record = line;
    if (!m_joins || QuoteStateAfter(line, false) != QuoteEnd::Open) return true;

    // A quoted value goes on in the next line.
    m_record.assign(line);
    const std::size_t firstBytes = m_record.size();
    std::vector<std::pair<std::string, long long>> held;
    for (;;) {
        std::string_view more;
        long long number = 0;
        if (static_cast<int>(held.size()) + 1 >= kMaxRecordLines) {
            reportOpenQuote(("within " + std::to_string(kMaxRecordLines) + " lines").c_str());
            break;
        }
        if (!take(more, number)) {
            reportOpenQuote("before the end of the file");
            break;
        }
        held.emplace_back(std::string(more), number);
        m_record += '\n';
        m_record += more;
        if (QuoteStateAfter(more, true) != QuoteEnd::Open) {
            m_s.recordJoined = true;
            record = m_record;
            return true;
        }
    }
    // Never closed: the first line alone, and the lines after it read again.
    held.insert(held.end(),
                std::make_move_iterator(m_again.begin() + static_cast<std::ptrdiff_t>(m_againAt)),
                std::make_move_iterator(m_again.end()));
    m_again = std::move(held);
    m_againAt = 0;
    m_record.resize(firstBytes);
    record = m_record;
    return true;
}

void CsvRecords::reportOpenQuote(const char* why) {
    const std::string text = "Issue:qavLoadEntXSystemtoMem:quoted value opened in line " +
                             std::to_string(m_first) + " of " + m_s.inputPath + " is not closed " +
                             why + "; the line is read on its own";
    m_s.loadLog.writeLine(text);
    m_s.log.write(text);
}

// ---- the reader ----------------------------------------------------------------------

CsvReader::CsvReader(LoadSession& session) : m_s(session) {
    const SchemaList& rows = m_s.project.schema[static_cast<std::size_t>(m_s.app)];
    m_unix = m_s.settings.kind == InputKind::Unix;
    m_ad = m_s.settings.isAD;
    m_directory = m_s.v.xSystemType == "LDAP";
    m_stepwise = m_s.settings.delim.size() == 1 && m_s.settings.delim[0] == kQuote;
    m_scan = CsvScannerFor(m_s.settings.delim);

    m_columns.resize(rows.size() + 1);
    m_columns[0].row = &m_emptyRow;
    bool plainColumns = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Column& col = m_columns[i + 1];
        col.row = &rows[i];
        col.excluded = IsExcludedRow(m_s.project, m_s.app, static_cast<int>(i) + 1);
        const std::string up = UpperAscii(rows[i].attrName.view());
        col.memberOf = m_ad && up == "MEMBEROF";
        col.name = m_unix && up == "NAME";
        col.shell = m_unix && up == "SHELL";
        if (col.excluded || col.memberOf) plainColumns = false;
    }
    // Without any of the per-field rules every field simply goes to the next slot.
    m_plain = plainColumns && !m_unix && !m_directory && !m_s.special.SpecialAccountBol &&
              !m_s.settings.loadTimeActive;
}

const CsvReader::Column& CsvReader::column(int c) const {
    const auto k = static_cast<std::size_t>(c);
    return k < m_columns.size() ? m_columns[k] : m_columns[0];
}

void CsvReader::readRecord(std::string_view line) {
    m_column = 1;
    m_field = 0;
    m_dnSkip = false;
    m_accountSkip = false;
    m_memberOfStored = false;
    m_lastRow = nullptr;
    m_userName.clear();
    // The audit line is built in place in the export copy's buffer and written only when
    // the record is kept. Quotes only shrink a line, so the line plus the padding of
    // empty fields is always room enough.
    m_audit = m_s.exportCopy.beginLine(line.size() + kAuditFields);
    m_auditStart = m_audit;
    if (m_stepwise) {
        SplitLineStepwise(line, m_s.settings.delim, m_fieldBuf,
                          [this](std::string_view f) { return onField(f, f.find(';')); });
    } else {
        SplitLine(line, m_scan, m_fieldBuf,
                  [this](std::string_view f, std::size_t semi) { return onField(f, semi); });
    }
    finishLine();
}

bool CsvReader::onField(std::string_view field, std::size_t semi) {
    const int c = m_column++;
    if (++m_field <= kAuditFields) addAuditField(field, semi);
    xMemLoadVarR& v = m_s.v;
    if (m_plain) {
        if (v.fieldCount > kMaxRecordValues) {
            m_s.valueLimitHit = true;
            return false;
        }
        m_s.temp.Data.setSlot(v.fieldCount++, field);
        return true;
    }

    if (m_directory && v.fieldCount == v.EntdnIdx && !DnInScope(m_s, field)) m_dnSkip = true;
    if (!m_dnSkip && !m_accountSkip && m_s.special.SpecialAccountBol &&
        SpecialAccountTest(m_s.project, m_s.stores, m_s.app, m_s.special, c, kSpecialModeCsv,
                           field)) {
        m_accountSkip = true;
    }
    if (m_dnSkip || m_accountSkip) return true;
    const Column& col = column(c);
    if (col.excluded) return true;

    m_lastRow = &col;
    std::string_view value = field;
    if (col.memberOf) {
        AppendMemberOf(m_converted, field, m_s.settings.entitlementDelim);
        value = m_converted;
    }
    if (col.name) m_userName.assign(field);
    if (m_s.settings.loadTimeActive) {
        m_normalised = processAttrsLoadTime(m_s.settings, value, *col.row);
        if (!IsNullValue(m_normalised)) value = m_normalised;
    }
    if (v.fieldCount > kMaxRecordValues) {
        m_s.valueLimitHit = true;
        return false;
    }
    m_s.temp.Data.setSlot(v.fieldCount, value);
    // After the first AD MEMBEROF column every later column of the line shares the one
    // next slot.
    if (!m_memberOfStored) ++v.fieldCount;
    if (col.memberOf) m_memberOfStored = true;
    return true;
}

void CsvReader::addAuditField(std::string_view field, std::size_t semi) {
    if (m_field > 1) *m_audit++ = '|';
    if (field.size() <= 64) {
        CopyShort(m_audit, field.data(), field.size());
    } else {
        std::memcpy(m_audit, field.data(), field.size());
    }
    if (semi != std::string_view::npos) m_audit[semi] = ',';
    m_audit += field.size();
}

void CsvReader::finishLine() {
    xMemLoadVarR& v = m_s.v;
    EntSystemMemR& rec = m_s.temp.Data;
    // A skipped record is dropped, so its group list is not looked up (nor can it reach
    // the value limit).
    const bool skipped = m_dnSkip || m_accountSkip;
    if (!m_s.valueLimitHit && !skipped && m_lastRow != nullptr && m_lastRow->shell) {
        if (v.fieldCount > kMaxRecordValues) {
            m_s.valueLimitHit = true;
        } else {
            rec.setSlot(v.fieldCount, GroupsOfUser(m_s.project, m_s.stores, m_s.app, m_userName));
            ++v.fieldCount;
            ++m_column;
        }
    }
    if (m_s.valueLimitHit) {
        m_s.valueLimitLine = m_s.recordLine;
        return;
    }

    ++v.CSVcount;
    m_text.assign("Working with:");
    AppendNumber(m_text, v.InScopeCount);
    m_text += " Record: ";
    m_text += ' ';
    m_text += rec.slot(m_s.positions.lastNamePos);
    m_s.host.setWorkingWith(m_text);

    if (!m_dnSkip && !m_accountSkip && processAccntExclLoadTime(m_s.settings, m_s.host, rec)) {
        m_accountSkip = true;
    }
    if (m_dnSkip || m_accountSkip) {
        if (m_s.settings.verbose) {
            addProgressLine(m_dnSkip ? "Skip not in scope DN =>" : "Skip not in scope Accnt =>");
        }
    } else {
        m_s.keepAccount();
        // Every audit line has 50 fields.
        const int present = std::min(m_field, kAuditFields);
        const auto pad = static_cast<std::size_t>(kAuditFields - std::max(present, 1));
        std::memset(m_audit, '|', pad);
        // The export copy keeps one line per account: line breaks of a value that went on
        // over several lines show as blanks there (the store keeps them).
        if (m_s.recordJoined) std::replace(m_auditStart, m_audit, '\n', ' ');
        m_s.exportCopy.commitLine(m_audit + pad);
        if (m_s.settings.verbose) addProgressLine(nullptr);
    }
    m_s.countRecordForProgress();
}

void CsvReader::appendItem(std::string& out, int pos) {
    out += m_s.attrName(pos);
    out += ' ';
    out += m_s.temp.Data.slot(pos);
}

void CsvReader::addProgressLine(const char* prefix) {
    const LoadPositions& st = m_s.positions;
    m_text.clear();
    if (prefix != nullptr) {
        m_text += prefix;
        m_text += m_s.temp.Data.slot(st.namingPos);
        m_text += ' ';
    }
    appendItem(m_text, st.matchPos);
    m_text += ' ';
    appendItem(m_text, st.firstNamePos);
    m_text += ' ';
    appendItem(m_text, st.lastNamePos);
    m_s.host.addProgressLine(m_text);
}

}  // namespace qav
