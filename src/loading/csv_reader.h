#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loading/readers.h"
#include "project/records.h"

namespace qav {

class LoadSession;

// The audit copy keeps this many fields of a line.
constexpr int kAuditFields = 50;

// "#9" stands for TAB; every other setting is the delimiter as written.
std::string CsvDelimiterOf(std::string_view setting);

// What the scanner knows of a delimiter setting: the class of every byte (delimiter,
// quote, DC3, ";" or ordinary) and whether the setting splits at all.
struct CsvScanner {
    std::array<std::uint8_t, 256> classes{};
    bool splits = false;
    char delim = '\0';
};
CsvScanner CsvScannerFor(std::string_view delim);

// The fields of one line as the reader's scanner splits it: a field ends at the delimiter
// outside double quotes and at the end of the line; quote characters are never kept; only
// a one-character delimiter splits (any other setting gives one field); the control
// character 0x13 ends the line. Two delimiters in a row enclose an empty field and a
// trailing delimiter gives a final empty field.
std::vector<std::string> SplitCsvFields(std::string_view line, std::string_view delim);
// The same split done character by character, one step per position as the scanner is
// described; the reader uses it for a delimiter that is itself a double quote.
std::vector<std::string> SplitCsvFieldsStepwise(std::string_view line, std::string_view delim);

// AD "MEMBEROF" values: a `sep`-joined list of distinguished names becomes the
// `sep`-joined list of the values of their first relative names ("CN=a,OU=x;CN=b,OU=y"
// gives "a;b"). A null value becomes "null"; an element without "," or "=" gives "-1".
std::string MemberOfGroupNames(std::string_view value, std::string_view sep);

// The records of a delimited export, as the load driver hands them to the reader. A record
// is one line, unless a quoted value holds line breaks: then the following lines belong to
// it (joined with LF) up to the line that closes the quote. A quote left open at the end of
// the file, or for more than kMaxRecordLines lines, is reported in the load log and the
// system log with the file and line; that line is then read alone (its quote running to
// its end, as in a one-line record) and the lines after it are read again as records of
// their own, so no account is lost.
class CsvRecords {
public:
    static constexpr int kMaxRecordLines = 100;

    explicit CsvRecords(LoadSession& session);
    // The next record; the view stays valid until the next call.
    bool next(std::string_view& record);
    // The physical line number of the record's first line.
    long long firstLine() const { return m_first; }

private:
    bool take(std::string_view& line, long long& number);
    void reportOpenQuote(const char* why);

    LoadSession& m_s;
    bool m_joins = true;  // false when the delimiter is itself a quote
    long long m_first = 0;
    std::string m_record;
    // Lines read past a quote that was never closed, to be read again, in order.
    std::vector<std::pair<std::string, long long>> m_again;
    std::size_t m_againAt = 0;
    std::string m_current;
};

// Reads the lines of a CSV or UNIX export into the application's store: one account per
// line, field k to schema row k, values of rows not marked "X" into the next free slots.
// Built once per load, after the session's settings and special-account set-up.
class CsvReader : public RecordReader {
public:
    explicit CsvReader(LoadSession& session);
    // One data line (the driver passes only lines for which IsNullValue does not hold).
    void readRecord(std::string_view line) override;

private:
    struct Column {
        const EntSchemaR* row = nullptr;
        bool excluded = false;
        bool memberOf = false;  // AD "MEMBEROF": converted, and freezes the slot counter
        bool name = false;      // UNIX "NAME": the account's user name
        bool shell = false;     // UNIX "SHELL": the group list follows it
    };

    const Column& column(int c) const;
    // One field of the line (`semi`: offset of its first ";"); false stops the scan (value
    // limit).
    bool onField(std::string_view field, std::size_t semi);
    void addAuditField(std::string_view field, std::size_t semi);
    void finishLine();
    void addProgressLine(const char* prefix);
    void appendItem(std::string& out, int pos);

    LoadSession& m_s;
    std::vector<Column> m_columns;  // [1..schema rows]; entry 0 is the empty row
    EntSchemaR m_emptyRow;
    CsvScanner m_scan;
    bool m_unix = false;
    bool m_ad = false;
    bool m_directory = false;  // xSystemType "LDAP": the DN field is tested for scope
    bool m_stepwise = false;   // the delimiter is a double quote
    bool m_plain = false;      // no per-field rule applies to this application

    // Per line.
    int m_column = 1;  // schema row of the next field, excluded rows counted
    int m_field = 0;   // fields seen
    bool m_dnSkip = false;
    bool m_accountSkip = false;
    bool m_memberOfStored = false;
    const Column* m_lastRow = nullptr;
    std::string m_userName;
    char* m_audit = nullptr;  // end of the audit line built in the export copy's buffer
    char* m_auditStart = nullptr;
    // Reused buffers: no allocation per line once they have grown.
    std::string m_fieldBuf;
    std::string m_converted;
    std::string m_normalised;
    std::string m_text;
};

}  // namespace qav
