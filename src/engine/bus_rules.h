#pragma once

#include <cstdint>
#include <string_view>

#include "engine/run_records.h"
#include "loading/record_ref.h"

namespace qav {

// Account control, then data flow, for one pair matched App1 -> application `app`: App1's
// record `a`, the application's `b`. Findings are counted in the statistics and written to
// the business-rule, change and (cascade) wide files; the application's plan is kept in the
// run record.
void qavBusRuleProcess(const RunRecords& records, int app, RecordRef a, RecordRef b);

// Which value a synchronisation would overwrite for one schema-map row.
enum BusRuleFlow : std::uint8_t {
    kFlowNone = 0,
    kFlowApp1OverwritesX = 1,
    kFlowXOverwritesApp1 = 2,
    kFlowApp1OverwritesXNoMerge = 3,  // merge authority "None"
};
// The direction of a row from its subscribe, publish and merge-authority cells (exact texts).
BusRuleFlow BusRuleFlowOf(std::string_view sub, std::string_view pub, std::string_view ma);

// An AD userAccountControl is a bit field: the account-disabled bit (2) decides, whatever
// other bits the account carries (65536 password never expires, 32 password not required,
// 4096 workstation trust ...). A value that is no non-negative 32-bit integer text
// (optional "+") carries no bits to read.
enum class AdAccountState : std::uint8_t { kNoBits, kEnabled, kDisabled };
AdAccountState AdAccountStateOf(std::string_view v);
// The value has the account-disabled bit set (514, 546, 66050, 66082 among others).
bool IsAdDisabledCode(std::string_view v);

// Two data-flow values are the same: byte for byte, or with strictCase off ignoring the
// letter case of ASCII and of the Latin letters of UTF-8 (EqualsIgnoreCaseUtf8).
bool BusRuleValuesEqual(std::string_view a, std::string_view b, bool strictCase);

}  // namespace qav
