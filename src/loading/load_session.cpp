#include "loading/load_session.h"

#include "loading/account_store.h"

namespace qav {

namespace {

// Records counted with "Verbose Display" on before the progress list is emptied.
constexpr std::int32_t kVerboseListRecords = 5500;

}  // namespace

bool LoadSession::nextLine(std::string_view& line) {
    if (m_hasPending) {
        m_current.swap(m_pending);
        m_hasPending = false;
        line = m_current;
        return true;
    }
    return input.next(line);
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
    AppendAccount(stores, app, temp);
    dump.offer(stores[app].accounts);
}

void LoadSession::countRecordForProgress() {
    ++progress.pageCount;
    ++progress.verboseCount;
    if (progress.pageCount >= progress.pageLines) {
        host.selectLastProgressLine();
        progress.pageCount = 0;
    }
    if (settings.verbose && progress.verboseCount > kVerboseListRecords) {
        host.clearProgressLines();
        progress.pageCount = 0;
        progress.verboseCount = 0;
    }
}

std::string_view LoadSession::attrName(int pos) const {
    if (pos < 1 || pos > kMapPositions) return {};
    return stores[app].positions.AttrName[static_cast<std::size_t>(pos)].view();
}

}  // namespace qav
