#pragma once

#include <string_view>

#include "loading/stores.h"

namespace qav {

// The account a report row is written from: a working copy (EntSystemMemR) or an account
// as stored (AccountView), so the engine passes whichever it holds without copying.
class RecordRef {
public:
    RecordRef(const EntSystemMemR& r) : m_mem(&r) {}  // NOLINT(google-explicit-constructor)
    RecordRef(const AccountView& v) : m_view(&v) {}   // NOLINT(google-explicit-constructor)

    // Slot i (1..30); empty for position 0 ("no such attribute") and unfilled slots.
    std::string_view slot(int i) const { return m_mem ? m_mem->slot(i) : m_view->slot(i); }

private:
    const EntSystemMemR* m_mem = nullptr;
    const AccountView* m_view = nullptr;
};

}  // namespace qav
