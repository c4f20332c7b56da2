#include "loading/xml_reader.h"

#include <memory>

#include "base/text.h"
#include "loading/account_store.h"
#include "loading/load_session.h"
#include "loading/load_time.h"
#include "project/tag_scanner.h"

namespace qav {

namespace {

std::string_view TrimBlanks(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

// An element that is whole on its line: "<a>value</a>" or "<a/>". The first or last line
// of an element split over several lines is not, and supplies no value (an opening line
// alone would otherwise store an empty one).
bool IsWholeElement(std::string_view line) {
    if (line.size() < 3 || line.front() != '<') return false;
    if (line.find("</", 1) != std::string_view::npos) return true;
    return line.substr(line.size() - 2) == "/>";
}

}  // namespace

XmlReader::XmlReader(LoadSession& session) : m_s(session) {
    const auto k = static_cast<std::size_t>(m_s.app);
    for (int i = 1; i <= 5; ++i) {
        const std::string_view name =
            m_s.project.ent.EntityXMLheaderUser1[k][static_cast<std::size_t>(i)].view();
        // An unset name would match every line without an element name.
        if (!IsNullValue(name)) m_headers.emplace_back(name);
    }
    m_directory = m_s.v.xSystemType == "LDAP";
}

bool XmlReader::isHeader(std::string_view tag) const {
    for (const std::string& h : m_headers) {
        if (h == tag) return true;
    }
    return false;
}

void XmlReader::readRecord(std::string_view line) {
    xMemLoadVarR& v = m_s.v;
    v.RecWritten = false;
    v.StartBlockFound = false;
    v.AttrHeaderWritten = false;
    v.xAttrDone = false;
    v.fieldCount = 1;
    m_ordinal = 0;
    m_dnSkip = false;
    m_accountSkip = false;
    if (IsNullValue(line)) return;

    std::string_view current = line;
    for (;;) {
        takeLine(current);
        if (v.RecWritten || m_s.stopRequested) return;
        if (!m_s.nextLine(current)) break;
    }
    // The input ended inside a record: it is kept as read, and said so, rather than lost.
    if (v.StartBlockFound && m_ordinal > 0) {
        logUnclosed("before the end of the file");
        completeRecord();
    }
}

void XmlReader::takeLine(std::string_view raw) {
    xMemLoadVarR& v = m_s.v;
    // Exports are often indented; the element starts at its "<".
    const std::string_view line = TrimBlanks(raw);
    const TagLine t = ScanTagLine(line);
    const bool closing = line.size() >= 2 && line[1] == '/';

    if (!closing && isHeader(t.tag)) {
        if (!v.AttrHeaderWritten) {
            // A record opens (or, after a wrapper element of a header name, opens again).
            v.StartBlockFound = true;
            m_openAt = m_s.input.lineNumber();
            m_openTag = t.tag;
        } else {
            // A record opens inside one that has values and was never closed: that one is
            // kept as read, and this line opens the next record on the next call.
            logUnclosed("before line " + std::to_string(m_s.input.lineNumber()));
            completeRecord();
            m_s.setPendingLine(raw);
            return;
        }
    }
    if (closing && isHeader(t.tag)) {
        // A closing line with no record open (a wrapper's, or the rest of a record that
        // ended early) is ignored.
        if (v.StartBlockFound) {
            v.xAttrDone = true;
            v.AttrHeaderWritten = false;
        }
    }

    if (v.StartBlockFound && !v.xAttrDone && !closing && IsWholeElement(line)) {
        const int pos = PositionOfName(m_s.stores, m_s.app, UpperAscii(t.tag));
        if (pos != 0) {
            ++m_ordinal;
            v.AttrHeaderWritten = true;
            std::string_view value = t.value;
            if (m_directory && pos == v.EntdnIdx && !DnInScope(m_s, value)) m_dnSkip = true;
            if (!m_dnSkip && !m_accountSkip && m_s.special.SpecialAccountBol &&
                SpecialAccountTest(m_s.project, m_s.stores, m_s.app, m_s.special, pos,
                                   kSpecialModeXml, value)) {
                m_accountSkip = true;
            }
            if (m_dnSkip || m_accountSkip) {
                // The record ends here; its remaining lines are read later, outside it.
                v.xAttrDone = true;
            } else {
                if (m_s.settings.loadTimeActive) {
                    const int row =
                        m_s.stores[m_s.app].positions.SchemaRowOfPos[static_cast<std::size_t>(pos)];
                    const SchemaList& rows = m_s.project.schema[static_cast<std::size_t>(m_s.app)];
                    if (row >= 1 && static_cast<std::size_t>(row) <= rows.size()) {
                        m_value = processAttrsLoadTime(m_s.settings, value,
                                                       rows[static_cast<std::size_t>(row - 1)]);
                        if (!IsNullValue(m_value)) value = m_value;
                    }
                }
                m_s.temp.Data.setSlot(pos, value);
            }
        }
    }

    if (v.xAttrDone && v.StartBlockFound) completeRecord();
}

void XmlReader::completeRecord() {
    xMemLoadVarR& v = m_s.v;
    v.RecWritten = true;
    ++v.XMLcount;
    m_s.countRecordForProgress();
    if (m_dnSkip || m_accountSkip) {
        if (m_s.settings.verbose) addProgressLine(true);
        return;
    }
    if (m_s.settings.verbose) addProgressLine(false);
    m_s.keepAccount();
}

void XmlReader::addProgressLine(bool skipped) {
    const LoadPositions& st = m_s.positions;
    const EntSystemMemR& rec = m_s.temp.Data;
    // App1 shows its DN and last name, the others first and last name.
    const int third = m_s.app == 1 ? st.dnPos : st.firstNamePos;
    m_text.clear();
    if (skipped) {
        m_text += "Skip not in scope =>";
        m_text += rec.slot(st.namingPos);
        m_text += ' ';
    }
    m_text += rec.slot(st.matchPos);
    m_text += ' ';
    m_text += rec.slot(third);
    m_text += ' ';
    m_text += rec.slot(st.lastNamePos);
    m_s.host.addProgressLine(m_text);
}

void XmlReader::logUnclosed(std::string_view why) {
    m_s.log.write("Issue:qavLoadEntXSystemtoMem:XML record <" + m_openTag + "> opened in line " +
                  std::to_string(m_openAt) + " of " + m_s.inputPath + " is not closed " +
                  std::string(why) + "; loaded as read");
}

std::unique_ptr<RecordReader> MakeXmlReader(LoadSession& session) {
    return std::make_unique<XmlReader>(session);
}

}  // namespace qav
