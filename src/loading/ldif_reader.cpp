#include "loading/ldif_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/base64.h"
#include "base/text.h"
#include "base/text_encoding.h"
#include "loading/account_store.h"
#include "loading/load_session.h"
#include "loading/load_time.h"

namespace qav {

namespace {

// Lines that end an eDirectory entry without a following DN line.
constexpr std::string_view kAclTerminatorColon = "ACL: 2#entry#[Root]#networkAddress";
constexpr std::string_view kAclTerminatorEquals = "ACL=2#entry#[Root]#networkAddress";
// The first line after the DN of an application object (not an account).
constexpr std::string_view kApplicationMarker = "VXTYPECODE: APPL";

constexpr std::string_view kNotFound = "-1";

constexpr std::array<char, 256> MakeUpperTable() {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        t[static_cast<std::size_t>(c)] =
            static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return t;
}
constexpr std::array<char, 256> kUpper = MakeUpperTable();

char Up(char c) {
    return kUpper[static_cast<unsigned char>(c)];
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// `s` starts with `upper` when `s` is read in ASCII upper case.
bool StartsUpper(std::string_view s, std::string_view upper) {
    if (s.size() < upper.size()) return false;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        if (Up(s[i]) != upper[i]) return false;
    }
    return true;
}

bool EqualsUpper(std::string_view s, std::string_view upper) {
    return s.size() == upper.size() && StartsUpper(s, upper);
}

// Two texts of the same length are equal: compared a word at a time (names are short,
// and a call of memcmp would cost more than the comparison).
bool SameBytes(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    const char* p = a.data();
    const char* q = b.data();
    if (n >= 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        for (std::size_t o = 0; o + 8 < n; o += 8) {
            std::memcpy(&x, p + o, 8);
            std::memcpy(&y, q + o, 8);
            if (x != y) return false;
        }
        std::memcpy(&x, p + n - 8, 8);
        std::memcpy(&y, q + n - 8, 8);
        return x == y;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != q[i]) return false;
    }
    return true;
}

// The first place of `upper` in `s` read in ASCII upper case.
std::size_t FindUpper(std::string_view s, std::string_view upper) {
    if (upper.empty() || s.size() < upper.size()) return std::string_view::npos;
    for (std::size_t i = 0; i + upper.size() <= s.size(); ++i) {
        if (StartsUpper(s.substr(i), upper)) return i;
    }
    return std::string_view::npos;
}

// TextBefore and TextAfter as views: "-1" when the separator is missing or nothing lies
// on that side.
std::string_view Before(std::string_view v, std::string_view sep) {
    const std::size_t p = v.find(sep);
    if (p == std::string_view::npos || p == 0) return kNotFound;
    return v.substr(0, p);
}

std::string_view After(std::string_view v, std::string_view sep) {
    const std::size_t p = v.find(sep);
    if (p == std::string_view::npos || p + sep.size() >= v.size()) return kNotFound;
    return v.substr(p + sep.size());
}

// The DN line of a person's entry.
bool IsPersonStart(std::string_view line, bool ver1) {
    if (ver1) return StartsUpper(line, "CN=");
    return StartsUpper(line, "DN: CN=") || StartsUpper(line, "DN: UID=");
}

// A line that ends the entry being read because it starts the next one: every DN line,
// whatever its entry is ("dn: dc=...", "dn:: ..." included: read as an attribute it would
// overwrite the DN and every value of the entry before it), and the bare DN line of the
// ver1 dialect.
bool IsNextEntry(std::string_view line) {
    if (line.size() < 3) return false;
    // Nearly every line is an attribute line: its first letter settles it.
    const char first = Up(line[0]);
    if (first == 'D') return Up(line[1]) == 'N' && line[2] == ':';
    return first == 'C' && Up(line[1]) == 'N' && line[2] == '=';
}

// A base-64 value: in LDIF the "::" follows the attribute name at once. A "::" further on
// ("fe80::1") is part of a plain value. The older dialect has no such rule: any "::".
bool IsBase64Line(std::string_view line, bool ver1) {
    if (ver1) return line.find("::") != std::string_view::npos;
    const std::size_t p = line.find(':');
    return p != std::string_view::npos && p + 1 < line.size() && line[p + 1] == ':';
}

// The text after the first "::" without its leading blanks; empty when nothing follows.
std::string_view Base64Text(std::string_view line) {
    const std::size_t p = line.find("::");
    std::string_view v = p == std::string_view::npos ? std::string_view() : line.substr(p + 2);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    return v;
}

// What a base-64 value turns out to be.
enum class Base64Value : unsigned char {
    kText,    // UTF-8 text: loaded decoded, as the value it is
    kBinary,  // bytes that are no text (a GUID, a SID, a photo): kept as written, the only
              // form in which they can be shown, compared with other exports and written
    kBad,     // not base-64 at all: reported and not loaded
};

// Decodes the base-64 text of a value into `out` and says what it is. Text may hold TAB
// and line breaks (a postal address, a description of several lines: the reason a server
// writes such a value in base-64); any other control byte or bytes that are not UTF-8
// make it binary.
Base64Value DecodeValue(std::string_view text, std::string& out) {
    if (!DecodeBase64(text, out)) return Base64Value::kBad;
    for (const char c : out) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F) {
            return Base64Value::kBinary;
        }
    }
    return IsValidUtf8(out) ? Base64Value::kText : Base64Value::kBinary;
}

void AppendNumber(std::string& out, long long n) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, r.ptr);
}

}  // namespace

LdifReader::LdifReader(LoadSession& session) : m_s(session) {
    const auto k = static_cast<std::size_t>(m_s.app);
    m_ver1 = m_s.settings.ldifVer1;
    m_ad = m_s.settings.isAD;
    m_appName = m_s.settings.appName;

    // Every name the schema knows, resolved once: the same first position and first row
    // that PositionOfName and SchemaRowOfName give.
    const SchemaList& rows = m_s.project.schema[k];
    std::vector<Named> names;
    for (const EntSchemaR& r : rows) {
        const std::string up = UpperAscii(r.attrName.view());
        if (up.empty() || up.size() > kMaxNameBytes) continue;
        bool known = false;
        for (const Named& n : names) known = known || n.up == up;
        if (known) continue;
        AttrInfo a;
        a.pos = PositionOfName(m_s.stores, m_s.app, up);
        a.row = SchemaRowOfName(m_s.project, m_s.app, up);
        if (a.row == 0) continue;
        a.def = &rows[static_cast<std::size_t>(a.row - 1)];
        a.single = a.def->attrSVMV == "SV" || UpperAscii(a.def->attrSp1.view()) == "DN";
        a.memberOf = m_ad && up == "MEMBEROF";
        names.push_back({r.attrName.str(), up, a});
    }
    for (std::size_t len = 0; len <= kMaxNameBytes; ++len) {
        m_firstOfLength[len] = static_cast<std::uint32_t>(m_names.size());
        for (const Named& n : names) {
            if (n.up.size() == len) m_names.push_back(n);
        }
    }
    m_firstOfLength[kMaxNameBytes + 1] = static_cast<std::uint32_t>(m_names.size());
}

const LdifReader::AttrInfo* LdifReader::lookUp(std::string_view name) const {
    if (name.size() > kMaxNameBytes) return nullptr;
    const std::size_t end = m_firstOfLength[name.size() + 1];
    const std::size_t first = m_firstOfLength[name.size()];
    for (std::size_t i = first; i < end; ++i) {
        if (SameBytes(name, m_names[i].name)) return &m_names[i].info;
    }
    for (std::size_t i = first; i < end; ++i) {
        if (StartsUpper(name, m_names[i].up)) return &m_names[i].info;
    }
    return nullptr;
}

void LdifReader::appendNumberedPrefix(int n) {
    m_text.clear();
    AppendNumber(m_text, n);
    m_text += '|';
}

void LdifReader::logDetectIssue(int n, std::string_view line) {
    appendNumberedPrefix(n);
    m_text += "DNdetectStr issue start|\"";
    for (char c : line.substr(0, 8)) m_text += Up(c);
    m_text += '"';
    m_s.loadLog.writeLine(m_text);
}

void LdifReader::readRecord(std::string_view line) {
    xMemLoadVarR& v = m_s.v;
    const int n = v.LDIFcount + 1;
    if (IsNullValue(line)) {
        appendNumberedPrefix(n);
        m_text += "LDAP start but row null|\"";
        m_text += line;
        m_text += '"';
        m_s.loadLog.writeLine(m_text);
        return;
    }
    m_lineNo = m_s.input.lineNumber();
    const bool dnBase64 = !m_ver1 && StartsUpper(line, "DN::");
    if (!dnBase64 && !IsPersonStart(line, m_ver1)) {
        // Not an entry start: a version line, a comment, or a line of an entry that was
        // dropped. Its lines come back here one by one until the next entry.
        logDetectIssue(n, line);
        return;
    }

    // The DN may go on over lines that start with a blank. `first` is the line after it,
    // a view that holds until the next line is read.
    m_dn.assign(line);
    bool haveFirst = false;
    std::string_view first;
    while (m_s.nextLine(first)) {
        if (!first.empty() && first.front() == ' ') {
            m_dn.append(first.substr(1));
            continue;
        }
        haveFirst = true;
        break;
    }
    auto handBack = [&] {
        if (haveFirst) m_s.setPendingLine(first);
    };

    // A DN in base-64 is decoded before it is judged: it decides the start, the scope, the
    // display and the value the change files name the entry by.
    std::string_view dnLine = m_dn;
    if (dnBase64) {
        m_dnLine = "dn: ";
        const bool decoded = DecodeBase64(Base64Text(m_dn), m_value);
        m_dnLine += m_value;
        if (!decoded || !IsPersonStart(m_dnLine, false)) {
            logDetectIssue(n, m_dn);
            handBack();
            return;
        }
        dnLine = m_dnLine;
    }

    Entry e;
    const std::string& filter = v.ObjClassFilter;
    e.person = filter.empty();
    if (haveFirst) {
        if (!filter.empty() && EqualsUpper(first, filter)) e.person = true;
        if (EqualsUpper(first, kApplicationMarker)) e.skip = true;
    }
    if (!DnInScope(m_s, dnLine)) {
        handBack();
        return;
    }

    m_text = "Working with:";
    AppendNumber(m_text, v.InScopeCount);
    m_text += " Record: ";
    m_text += dnLine;
    m_s.host.setWorkingWith(m_text);
    v.fieldCount = 1;
    // The rows the last entry used are emptied (the others are still empty).
    for (int r = 1; r <= m_exportLastRow; ++r) m_export[static_cast<std::size_t>(r)] = Piece{};
    m_exportUsed = 0;
    m_exportLastRow = 0;

    processLine(dnLine, e, dnBase64 ? std::string_view(m_dn) : std::string_view());
    if (haveFirst) {
        if (e.ended) {
            handBack();
        } else {
            readAttributes(first, e);
        }
    }
    // A value limit ends the load (77); the entry is neither counted nor written.
    if (m_s.valueLimitHit) return;
    finishEntry(e, n);
}

void LdifReader::readAttributes(std::string_view first, Entry& e) {
    // An entry of a DN line only is followed at once by the next one, which must not be
    // read as its attribute.
    if (IsNextEntry(first)) {
        m_s.setPendingLine(first);
        return;
    }
    // `line` is the attribute line being assembled: a view of the line last read, or
    // m_pending once it is continued (or must outlive the next read).
    std::string_view line = first;
    m_lineNo = m_s.input.lineNumber();
    bool copied = false;
    std::string_view next;
    for (;;) {
        const int start = m_s.peekLineStart();
        if (start != ' ' && start != -1) {
            // The next line is no continuation, and looking at it kept `line` valid: the
            // usual case, with no copy.
            processLine(line, e);
            if (e.ended) return;  // the next line is still unread: the driver reads it
            if (!m_s.nextLine(next)) return;
            if (IsNextEntry(next)) {
                m_s.setPendingLine(next);
                return;
            }
            line = next;
            m_lineNo = m_s.input.lineNumber();
            copied = false;
            continue;
        }
        if (!copied) {
            m_pending.assign(line);
            line = m_pending;
            copied = true;
        }
        if (!m_s.nextLine(next)) {
            processLine(line, e);
            return;
        }
        if (!next.empty() && next.front() == ' ') {
            m_pending.append(next.substr(1));
            line = m_pending;
            continue;
        }
        processLine(line, e);
        if (e.ended || IsNextEntry(next)) {
            m_s.setPendingLine(next);
            return;
        }
        line = next;
        m_lineNo = m_s.input.lineNumber();
        copied = false;
    }
}

void LdifReader::processLine(std::string_view line, Entry& e, std::string_view rawBase64Line) {
    xMemLoadVarR& v = m_s.v;

    // The name: TextBefore the first ":" (ver1: "=", or "dn" for a bare DN line).
    std::string_view name;
    // Names are short: a plain scan is quicker than a call of memchr.
    const char separator = m_ver1 ? '=' : ':';
    std::size_t colon = 0;
    while (colon < line.size() && line[colon] != separator) ++colon;
    if (colon == line.size()) colon = std::string_view::npos;
    const bool bareDn =
        m_ver1 && StartsWith(line, "cn=") && line.find(',') != std::string_view::npos;
    if (bareDn) {
        name = "dn";
    } else if (colon == std::string_view::npos || colon == 0) {
        name = kNotFound;
    } else {
        name = line.substr(0, colon);
    }

    if (const AttrInfo* a = lookUp(name)) {
        std::string_view value;
        bool base64 = false;
        bool keptAsWritten = false;  // a binary base-64 value
        bool badValue = false;       // base-64 that does not decode: not loaded
        if (!rawBase64Line.empty()) {
            // The DN of a "dn::" entry, decoded already.
            value = After(line, ": ");
            base64 = true;
        } else if (IsBase64Line(line, m_ver1)) {
            const std::string_view text = Base64Text(line);
            base64 = true;
            switch (DecodeValue(text, m_decoded)) {
                case Base64Value::kText:
                    // "attr:: " with nothing after it is an empty value, read as the
                    // plain "attr:" is.
                    value = m_decoded.empty() ? kNotFound : std::string_view(m_decoded);
                    break;
                case Base64Value::kBinary:
                    value = text;
                    keptAsWritten = true;
                    break;
                case Base64Value::kBad:
                    logBadBase64(name);
                    badValue = true;
                    break;
            }
        } else if (m_ver1) {
            value = bareDn ? line : After(line, "=");
        } else if (colon + 1 < line.size() && line[colon + 1] == ' ') {
            // TextAfter (line, ": ") where the first ":" is followed by its blank.
            value = colon + 2 < line.size() ? line.substr(colon + 2) : kNotFound;
        } else {
            value = After(line, ": ");
        }
        if (base64) {
            m_text = m_appName;
            m_text += " - Line:";
            AppendNumber(m_text, v.fieldCount);
            m_text += " Base 64 decode - ";
            m_text += rawBase64Line.empty() ? line : rawBase64Line;
            m_s.log.write(m_text);
        }
        if (badValue) {
            finishLine(line, e);
            return;
        }

        const std::string_view raw = value;
        if (m_s.settings.loadTimeActive) {
            m_value = processAttrsLoadTime(m_s.settings, value, *a->def);
            if (!IsNullValue(m_value)) value = m_value;
        }
        if (!e.skip && a->pos != 0 && m_s.special.SpecialAccountBol) {
            m_nameUp.assign(name);
            for (char& c : m_nameUp) c = Up(c);
            if (SpecialAccountTest(m_s.project, m_s.stores, m_s.app, m_s.special, a->pos,
                                   kSpecialModeLdif, raw, m_nameUp)) {
                e.skip = true;
            }
        }
        if (a->pos != 0 && v.fieldCount > kMaxRecordValues) {
            m_s.valueLimitHit = true;
            m_s.valueLimitLine = m_s.input.lineNumber();
            e.ended = true;
            return;
        }

        EntSystemMemR& rec = m_s.temp.Data;
        if (a->single) {
            if (a->pos != 0) {
                rec.setSlot(a->pos, value);
                ++v.fieldCount;
            }
            exportValue(a->row, value, false);
        } else {
            // An AD group DN becomes the group's name; a binary base-64 value is kept as
            // written.
            if (a->memberOf && !keptAsWritten) {
                const std::string_view firstPart = Before(value, ",");
                const std::size_t at = FindUpper(firstPart, "CN=");
                value = at == std::string_view::npos ? kNotFound : After(firstPart.substr(at), "=");
            }
            if (a->pos != 0) {
                const std::string_view held = rec.slot(a->pos);
                if (held.empty()) {
                    rec.setSlot(a->pos, value);
                } else {
                    rec.appendToSlot(a->pos, m_s.settings.entitlementDelim, value);
                }
                if (a->memberOf && !e.memberOfCounted) {
                    ++v.fieldCount;
                    e.memberOfCounted = true;
                }
            }
            exportValue(a->row, value, true);
        }
    }

    finishLine(line, e);
}

void LdifReader::finishLine(std::string_view line, Entry& e) const {
    if (!e.person && !m_s.v.ObjClassFilter.empty() && EqualsUpper(line, m_s.v.ObjClassFilter)) {
        e.person = true;
    }
    if (line == kAclTerminatorColon || line == kAclTerminatorEquals) e.ended = true;
}

void LdifReader::logBadBase64(std::string_view name) {
    appendNumberedPrefix(m_s.v.LDIFcount + 1);
    m_text += "Base 64 value does not decode, not loaded|line ";
    AppendNumber(m_text, m_lineNo);
    m_text += ' ';
    m_text += name;
    m_s.loadLog.writeLine(m_text);
}

void LdifReader::exportValue(int row, std::string_view value, bool add) {
    if (row < 1 || row > kLdifExportFields) return;
    if (row > m_exportLastRow) m_exportLastRow = row;
    Piece& p = m_export[static_cast<std::size_t>(row)];
    const bool join = add && p.size > 0;
    // A value added to the piece at the end of the buffer (the usual case: the values of
    // a multi-valued attribute follow each other) grows it in place; any other piece is
    // copied to the end first.
    const bool inPlace = join && p.at + p.size == m_exportUsed;
    const std::size_t need = (join && !inPlace ? p.size : 0) + (join ? 1 : 0) + value.size();
    if (m_exportUsed + need > m_exportBytes.size()) {
        m_exportBytes.resize(
            std::max({m_exportBytes.size() * 2, m_exportUsed + need, std::size_t{4096}}));
    }
    char* base = m_exportBytes.data();
    if (join && !inPlace) {
        std::memcpy(base + m_exportUsed, base + p.at, p.size);
        p.at = m_exportUsed;
        m_exportUsed += p.size;
    } else if (!join) {
        p.at = m_exportUsed;
        p.size = 0;
    }
    if (join) {
        base[m_exportUsed++] = ';';
        ++p.size;
    }
    CopyShort(base + m_exportUsed, value.data(), value.size());
    m_exportUsed += value.size();
    p.size += value.size();
}

void LdifReader::finishEntry(const Entry& e, int n) {
    xMemLoadVarR& v = m_s.v;
    const LoadSettings& st = m_s.settings;
    const EntSystemMemR& rec = m_s.temp.Data;
    ++v.LDIFcount;

    // The load-log line, built in place.
    std::string_view status;
    if (e.person && !e.skip) {
        status = "Record OK =>|";
    } else if (!e.person && e.skip) {
        status = "Skip not in scope;Skip not a Person =>|";
    } else if (!e.person) {
        status = "Skip not a Person =>|";
    } else {
        status = "Skip not in scope =>|";
    }
    const LoadPositions& pos = m_s.positions;
    const std::string_view shown[] = {rec.slot(pos.namingPos), rec.slot(pos.matchPos),
                                      rec.slot(pos.dnPos)};
    char* const line = m_s.loadLog.beginLine(24 + status.size() + shown[0].size() +
                                             shown[1].size() + shown[2].size());
    char* out = std::to_chars(line, line + 12, n).ptr;
    *out++ = '|';
    CopyShort(out, status.data(), status.size());
    out += status.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) *out++ = ' ';
        CopyShort(out, shown[i].data(), shown[i].size());
        out += shown[i].size();
    }
    if (st.verbose) {
        m_text.assign(line, static_cast<std::size_t>(out - line));
        m_s.host.addProgressLine(m_text);
    }
    m_s.loadLog.commitLine(out);
    if (e.person && !e.skip) m_s.keepAccount();
    m_s.countRecordForProgress();

    // The export copy line, built in place: the 50 values joined with "|".
    std::size_t bytes = kLdifExportFields - 1;
    for (int r = 1; r <= m_exportLastRow; ++r) bytes += m_export[static_cast<std::size_t>(r)].size;
    out = m_s.exportCopy.beginLine(bytes);
    const char* base = m_exportBytes.data();
    for (int r = 1; r <= m_exportLastRow; ++r) {
        if (r > 1) *out++ = '|';
        const Piece& p = m_export[static_cast<std::size_t>(r)];
        if (p.size > 0) CopyShort(out, base + p.at, p.size);
        out += p.size;
    }
    // The empty values after the last one.
    const int rest = kLdifExportFields - std::max(m_exportLastRow, 1);
    std::memset(out, '|', static_cast<std::size_t>(rest));
    out += rest;
    m_s.exportCopy.commitLine(out);
}

std::unique_ptr<RecordReader> MakeLdifReader(LoadSession& session) {
    return std::make_unique<LdifReader>(session);
}

}  // namespace qav
