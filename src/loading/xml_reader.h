#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "loading/readers.h"

namespace qav {

class LoadSession;

// Reads an XML export of one element per line: a user record runs from an opening to a
// closing line whose element name is one of the application's (up to five) header names,
// compared exactly; every complete element line inside it whose name is a loaded schema
// attribute (compared in upper case) supplies that attribute's value, a repeated element
// replacing the earlier value. One record per call; lines outside records are read and
// ignored. Nothing is written to the load log or the export copy.
class XmlReader : public RecordReader {
public:
    explicit XmlReader(LoadSession& session);
    void readRecord(std::string_view line) override;

private:
    // One line of the record loop.
    void takeLine(std::string_view line);
    bool isHeader(std::string_view tag) const;
    void completeRecord();
    void addProgressLine(bool skipped);
    void logUnclosed(std::string_view why);

    LoadSession& m_s;
    std::vector<std::string> m_headers;  // the header names that are set
    bool m_directory = false;            // the DN element is tested for scope

    // Per record.
    bool m_dnSkip = false;
    bool m_accountSkip = false;
    int m_ordinal = 0;       // schema attributes met in the record
    long long m_openAt = 0;  // input line of the record's opening line
    std::string m_openTag;   // the record's element name
    std::string m_value;
    std::string m_text;
};

}  // namespace qav
