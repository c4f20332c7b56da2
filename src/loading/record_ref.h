#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "loading/stores.h"

namespace qav {

// A stored account's values found once: AccountView::slot walks the record from its first
// value, and a pass reads a matched pair's values a few dozen times (rows, rules, changes).
class SlotTable {
public:
    explicit SlotTable(const AccountView& v)
        : m_count(v.usedSlots()), m_cut(v.cutSlots()), m_long(v.holdsLongValues()) {
        v.forEachSlot(kMaxRecordValues, [this](int i, std::string_view value) {
            m_value[static_cast<std::size_t>(i)] = {value.data(), value.size()};
        });
    }
    std::string_view slot(int i) const {
        if (i < 1 || i > m_count) return {};
        const Value& v = m_value[static_cast<std::size_t>(i)];
        return {v.data, v.size};
    }
    std::uint32_t cutSlots() const { return m_cut; }
    bool holdsLongValues() const { return m_long; }

private:
    // Left uninitialised: slots 1..m_count are all set and no other is read (a table is
    // made per matched pair; clearing 31 views cost as much as finding the values).
    struct Value {
        const char* data;
        std::size_t size;
    };
    int m_count;
    std::uint32_t m_cut;
    bool m_long;
    Value m_value[kMaxRecordValues + 1];
};

// The account a report row is written from: a working copy (EntSystemMemR), an account as
// stored (AccountView) or its values found once (SlotTable), so the engine passes
// whichever it holds without copying.
class RecordRef {
public:
    RecordRef(const EntSystemMemR& r) : m_mem(&r) {}  // NOLINT(google-explicit-constructor)
    RecordRef(const AccountView& v) : m_view(&v) {}   // NOLINT(google-explicit-constructor)
    RecordRef(const SlotTable& t) : m_table(&t) {}    // NOLINT(google-explicit-constructor)

    // Slot i (1..30); empty for position 0 ("no such attribute") and unfilled slots.
    std::string_view slot(int i) const {
        if (m_table != nullptr) return m_table->slot(i);
        return m_mem != nullptr ? m_mem->slot(i) : m_view->slot(i);
    }
    // The slots whose value was cut at load (EntSystemMemR::SlotBit of each): no change or
    // rollback record may be written from them.
    std::uint32_t cutSlots() const {
        if (m_table != nullptr) return m_table->cutSlots();
        return m_mem != nullptr ? m_mem->cutSlots() : m_view->cutSlots();
    }
    bool slotCut(int i) const { return (cutSlots() & EntSystemMemR::SlotBit(i)) != 0; }
    // Some value may be kLongValueMark bytes or longer: room for a row is then reserved for
    // values of kMaxValueBytes instead of short ones.
    bool holdsLongValues() const {
        if (m_table != nullptr) return m_table->holdsLongValues();
        return m_mem != nullptr ? m_mem->holdsLongValues() : m_view->holdsLongValues();
    }

private:
    const SlotTable* m_table = nullptr;
    const EntSystemMemR* m_mem = nullptr;
    const AccountView* m_view = nullptr;
};

}  // namespace qav
