#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loading/readers.h"
#include "project/records.h"

namespace qav {

class LoadSession;

// The export copy of a directory load keeps this many values per entry, by schema row.
constexpr int kLdifExportFields = 50;

// Reads a directory export: one entry per call. The driver hands it the line it has just
// read; the reader reads the rest of the entry itself and hands the first line of the next
// entry back to the driver (LoadSession::setPendingLine). Entries in the configured
// contexts are counted, logged to the load log and written to the export copy; those that
// are persons and not marked special are kept. Values written in base-64 ("attr::", the DN
// included) are decoded before anything else is done with them; one that is not text (a
// GUID, a photo) is kept in its base-64 form, and one that does not decode is reported in
// the load log with its line and not loaded. A value given by a URL ("attr:< file:...") is
// not fetched: such a line is read as a plain line without ": ", whose value is "-1".
class LdifReader : public RecordReader {
public:
    explicit LdifReader(LoadSession& session);
    void readRecord(std::string_view line) override;

private:
    // What the schema says about an attribute name.
    struct AttrInfo {
        int pos = 0;  // value position (0: not loaded)
        int row = 0;  // schema row (0: not in the schema)
        const EntSchemaR* def = nullptr;
        bool single = false;    // "SV", or the DN attribute: a later value replaces
        bool memberOf = false;  // AD "MEMBEROF": reduced to the group's name
    };
    // Per entry.
    struct Entry {
        bool person = false;
        bool skip = false;
        bool ended = false;  // the ACL terminator or the value limit
        bool memberOfCounted = false;
    };

    // The schema's entry for an attribute name in any letter case; nullptr when the
    // schema does not have it.
    const AttrInfo* lookUp(std::string_view name) const;
    // One assembled attribute line. For the DN line of a "dn::" entry, `line` is the
    // decoded form and `rawBase64Line` the line as written (logged as a base-64 value).
    void processLine(std::string_view line, Entry& e, std::string_view rawBase64Line = {});
    // Reads the rest of the entry from its first line after the DN (a view of the line
    // last read).
    void readAttributes(std::string_view first, Entry& e);
    void finishEntry(const Entry& e, int n);
    // The tests every assembled line gets, whatever its value: the object-class filter
    // and the ACL terminator.
    void finishLine(std::string_view line, Entry& e) const;
    void logDetectIssue(int n, std::string_view line);
    // The load-log line of a base-64 value of attribute `name` (at line m_lineNo) that
    // does not decode.
    void logBadBase64(std::string_view name);
    void appendNumberedPrefix(int n);

    LoadSession& m_s;
    bool m_ver1 = false;  // the "LDIF ver1" dialect: "name=value", bare "cn=" DN lines
    bool m_ad = false;
    std::string m_appName;  // systemname, for the system log's base-64 lines
    // The schema's names in upper case with what they load as (first position, first
    // row), ordered by length; m_firstOfLength[n] .. m_firstOfLength[n + 1] are the names
    // of n bytes (at most 80). Small and contiguous: looked up for every line.
    struct Named {
        std::string name;  // as the schema writes it, which exports mostly use too
        std::string up;
        AttrInfo info;
    };
    static constexpr std::size_t kMaxNameBytes = 80;
    std::vector<Named> m_names;
    std::array<std::uint32_t, kMaxNameBytes + 2> m_firstOfLength{};

    // Reused buffers.
    std::string m_dn;       // the DN line as written, continuations joined
    std::string m_dnLine;   // the DN line as read: "dn: " + the decoded DN for "dn::"
    std::string m_pending;  // an attribute line continued over several lines
    std::string m_nameUp;
    std::string m_value;
    std::string m_decoded;  // a base-64 value decoded
    std::string m_text;
    long long m_lineNo = 0;  // the input line the line being processed starts in
    // The entry's export-copy values by schema row [1..50], as pieces of one buffer that
    // is reused for every entry.
    struct Piece {
        std::size_t at = 0;
        std::size_t size = 0;
    };
    // Sets (or, for a multi-valued row, adds with ";") the export value of `row`.
    void exportValue(int row, std::string_view value, bool add);
    std::array<Piece, kLdifExportFields + 1> m_export{};
    std::vector<char> m_exportBytes;
    std::size_t m_exportUsed = 0;
    int m_exportLastRow = 0;  // rows after it are empty
};

}  // namespace qav
