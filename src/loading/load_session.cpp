/*
 * Serves lines to the driver and the readers, with a line handed back served before the file, and
 * keeps accounts. A reader that reads one line too far hands it back through setPendingLine;
 * nextLine returns it next, and inputAtEnd counts it as unread. keepAccount numbers the record,
 * logs any cut values, appends it to the store and offers it to the dump.
 */
#include "loading/load_session.h"

#include <string>

#include "base/text.h"
#include "loading/account_store.h"

namespace qav {

namespace {

// Records counted with "Verbose Display" on before the progress list is emptied.
constexpr std::int32_t kVerboseListRecords = 5500;

}  // namespace

bool LoadSession::nextLine(std::string_view& line) {
    if (m_hasPending) {
        // The swap frees m_pending for the next setPendingLine, while the returned view still
        // points at the held line in m_current.
        m_current.swap(m_pending);
        m_hasPending = false;
        line = m_current;
        return true;
    }
    if (!input.next(line)) return false;
    if (!input.lineProblems().empty()) reportUndecodable();
    return true;
}

void LoadSession::reportUndecodable() {
    for (const LineDecodeProblem& p : input.lineProblems()) {
        ++undecodable;
        loadLog.writeLine("Issue:qavLoadEntXSystemtoMem:" +
                          DescribeLineProblem(inputPath, input.lineNumber(), p));
    }
}

void LoadSession::setPendingLine(std::string_view line) {
    m_pending.assign(line);
    m_hasPending = true;
}

bool LoadSession::inputAtEnd() {
    return !m_hasPending && input.atEnd();
}

void LoadSession::keepAccount() {
    ++v.InScopeCount;
    temp.Data.RecNo = v.InScopeCount;
    // RecNo is set first and the cuts are logged before appending, so each load-log line names the
    // record while temp still holds it.
    if (temp.Data.cutSlots() != 0) [[unlikely]]
        logCutValues();
    AppendAccount(stores, app, temp);
    dump.offer(stores[app].accounts);
}

void LoadSession::logCutValues() {
    const EntSystemMemR& rec = temp.Data;
    // The account as the change files would name it: its account name, else its match
    // value, else its DN; a long name is shown by its start.
    std::string_view name = rec.slot(positions.namingPos);
    // When a slot is blank the name falls back to the next one: naming, then match, then DN.
    if (IsBlank(name)) name = rec.slot(positions.matchPos);
    if (IsBlank(name)) name = rec.slot(v.EntdnIdx);
    constexpr std::size_t kShown = 200;
    for (int i = 1; i <= kMaxRecordValues; ++i) {
        if (!rec.slotCut(i)) continue;
        ++valuesCut;
        std::string text = "Issue:qavLoadEntXSystemtoMem:value cut|record ";
        text += std::to_string(rec.RecNo);
        text += "|account ";
        text += name.substr(0, kShown);
        // A 250-byte name shows its first 200 bytes followed by "...".
        if (name.size() > kShown) text += "...";
        text += "|attribute ";
        text += attrName(i);
        text += "|longer than " + std::to_string(kMaxValueBytes) + " bytes: the first " +
                std::to_string(kMaxValueBytes) +
                " are kept; no change or rollback record is written with this value";
        loadLog.writeLine(text);
    }
}

void LoadSession::countRecordForProgress() {
    ++progress.pageCount;
    ++progress.verboseCount;
    if (progress.pageCount >= progress.pageLines) {
        host.selectLastProgressLine();
        progress.pageCount = 0;
    }
    // verboseCount must pass 5500, so the list clears on the 5501st record and both counters
    // restart.
    if (settings.verbose && progress.verboseCount > kVerboseListRecords) {
        host.clearProgressLines();
        progress.pageCount = 0;
        progress.verboseCount = 0;
    }
}

std::string_view LoadSession::attrName(int pos) const {
    // Position 0, or one past the map, gives an empty name and does not index the map.
    if (pos < 1 || pos > kMapPositions) return {};
    return stores[app].positions.AttrName[static_cast<std::size_t>(pos)].view();
}

}  // namespace qav
