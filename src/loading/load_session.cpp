#include "loading/load_session.h"

#include "loading/account_store.h"
#include "shell/context.h"

namespace qav {

namespace {

// Records counted with "Verbose Display" on before the progress list is emptied.
constexpr std::int32_t kVerboseListRecords = 5500;

}  // namespace

InputKind InputKindOf(std::string_view inputType) {
    if (inputType == "CSV") return InputKind::Csv;
    if (inputType == "UNIX") return InputKind::Unix;
    if (inputType == "XML") return InputKind::Xml;
    if (inputType == "LDIF") return InputKind::Ldif;
    return InputKind::Other;
}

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
    AppendAccount(ctx, app, temp);
    dump.offer(ctx.stores[app].accounts);
}

void LoadSession::countRecordForProgress() {
    xRepVarR& run = ctx.run;
    ++run.ListBoxPageCount;
    ++run.ListBoxVerboseCount;
    if (run.ListBoxPageCount >= run.ListboxPageLines) {
        ctx.host.selectLastProgressLine();
        run.ListBoxPageCount = 0;
    }
    if (settings.verbose && run.ListBoxVerboseCount > kVerboseListRecords) {
        ctx.host.clearProgressLines();
        run.ListBoxPageCount = 0;
        run.ListBoxVerboseCount = 0;
    }
}

std::string_view LoadSession::attrName(int pos) const {
    if (pos < 1 || pos > kMapPositions) return {};
    return ctx.stores[app].positions.AttrName[static_cast<std::size_t>(pos)].view();
}

}  // namespace qav
