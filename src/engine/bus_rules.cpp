#include "engine/bus_rules.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/letter_case.h"
#include "base/text.h"
#include "engine/match_values.h"
#include "loading/account_store.h"
#include "output/log_rows.h"
#include "output/rect_files.h"

namespace qav {

namespace {

std::string_view AttrNameAt(const Stores& stores, int app, int pos) {
    if (pos < 1 || pos > kMapPositions) return {};
    return stores[app].positions.AttrName[static_cast<std::size_t>(pos)].view();
}

// The first position 1..last of the application whose attribute name is `name` exactly.
int FindPosition(const Stores& stores, int app, std::string_view name, int last) {
    if (name.empty()) return 0;
    for (int p = 1; p <= last; ++p) {
        if (AttrNameAt(stores, app, p) == name) return p;
    }
    return 0;
}

void BuildPlan(const Project& project, const Stores& stores, int app, BusRulePlan& plan) {
    plan = BusRulePlan{};
    plan.ready = true;
    const EntityR& ent = project.ent;
    const auto x = static_cast<std::size_t>(app);

    plan.app1IsAD = ent.systemtype[1] == "AD";
    plan.appXIsAD = ent.systemtype[x] == "AD";
    const std::string_view attr1 = ent.EntityAccntCtrlAttr[1].view();
    const std::string_view val1 = ent.EntityAccntCtrlAttrVal[1].view();
    const std::string_view attrX = ent.EntityAccntCtrlAttr[x].view();
    const std::string_view valX = ent.EntityAccntCtrlAttrVal[x].view();
    if (!IsNullValue(attr1) && !IsNullValue(val1) && !IsNullValue(attrX) && !IsNullValue(valX)) {
        plan.ctrlPosA = PositionOfName(stores, 1, UpperAscii(attr1));
        plan.ctrlPosX = PositionOfName(stores, app, UpperAscii(attrX));
        // An attribute that is not loaded has no value to compare: no account control.
        plan.accntCtrl = plan.ctrlPosA != 0 && plan.ctrlPosX != 0;
        // Upper-cased as the account's values are (UpperCaseInto).
        plan.enabledA = UpperUtf8(val1);
        plan.enabledX = UpperUtf8(valX);
    }

    const int size = std::max(project.SchemaRowCount[1], project.SchemaRowCount[x]) + 1;
    // The map has 50 rows and a record 50 named positions at most; a larger schema must
    // not read past them.
    const int lastRow = std::min(size, kSchemaMapRows);
    const int lastPos = std::min(size, kMapPositions);
    const auto& rows = project.schemaMap.cells[x];
    for (int i = 1; i <= lastRow; ++i) {
        const auto& cells = rows[static_cast<std::size_t>(i)];
        const std::string idvx = TextBefore(cells[1].view(), "#");
        const std::string appx = TextAfter(cells[1].view(), "#");
        const int p = IsNullValue(idvx) ? 0 : FindPosition(stores, 1, idvx, lastPos);
        const int q = FindPosition(stores, app, appx, lastPos);
        if (p == 0 || q == 0) continue;
        const BusRuleFlow flow = BusRuleFlowOf(cells[3].view(), cells[4].view(), cells[2].view());
        if (flow == kFlowNone) continue;
        plan.rows.push_back({i, p, q, flow});
    }
    plan.lastRow = lastRow;
}

// The working fields: every application's entries empty, `app`'s holding schema-map row
// `row`.
void SetWorkingFields(xRepVarR& run, const Project& project, int app, int row) {
    // Only this function writes them: left as they are when already set for app and row.
    const std::int32_t setFor = app * 100 + row;
    if (run.VltEntXMapFor == setFor) return;
    run.VltEntXMapFor = setFor;
    for (std::size_t k = 1; k <= kAppCount; ++k) {
        for (auto& cell : run.VltEntXMapRep[k]) cell.clear();
        run.VltEntXMapIDVx[k].clear();
        run.VltEntXMapAppx[k].clear();
    }
    if (row < 1 || row > kSchemaMapRows) return;
    const auto x = static_cast<std::size_t>(app);
    const auto& cells = project.schemaMap.cells[x][static_cast<std::size_t>(row)];
    for (std::size_t c = 1; c <= 4; ++c) run.VltEntXMapRep[x][c] = cells[c].view();
    run.VltEntXMapIDVx[x] = TextBefore(run.VltEntXMapRep[x][1].view(), "#");
    run.VltEntXMapAppx[x] = TextAfter(run.VltEntXMapRep[x][1].view(), "#");
}

enum class SideState : std::uint8_t { kActive, kInactive, kUnknown };

// One side of a pair, from its upper-cased account-control value. An AD account is judged
// by its disabled bit, so 66048 (password never expires) or 544 is as active as 512. An AD
// value without bits counts as active only when it is the configured "enabled" value; it
// is never taken as disabled. Other types compare with their "enabled" value.
SideState SideStateOf(bool isAD, std::string_view value, std::string_view enabled) {
    if (isAD) {
        switch (AdAccountStateOf(value)) {
            case AdAccountState::kEnabled:
                return SideState::kActive;
            case AdAccountState::kDisabled:
                return SideState::kInactive;
            case AdAccountState::kNoBits:
                return value == enabled ? SideState::kActive : SideState::kUnknown;
        }
    }
    return value == enabled ? SideState::kActive : SideState::kInactive;
}

void AccountControl(const RunRecords& records, int app, const BusRulePlan& plan, RecordRef a,
                    RecordRef b) {
    if (!plan.accntCtrl) return;
    // Compared upper-cased, once per pair: made on the stack, not as strings.
    MatchValueBuffer bufA;
    MatchValueBuffer bufB;
    const std::string_view va = UpperCaseInto(a.slot(plan.ctrlPosA), bufA);
    const std::string_view vb = UpperCaseInto(b.slot(plan.ctrlPosX), bufB);
    if (IsNullValue(va) || IsNullValue(vb)) return;
    const SideState sideA = SideStateOf(plan.app1IsAD, va, plan.enabledA);
    const SideState sideX = SideStateOf(plan.appXIsAD, vb, plan.enabledX);
    // A side that cannot be judged gives no finding: nothing is claimed about the pair.
    if (sideA == SideState::kUnknown || sideX == SideState::kUnknown) return;
    const bool activeA = sideA == SideState::kActive;
    const bool activeX = sideX == SideState::kActive;
    const auto x = static_cast<std::size_t>(app);
    qavGlobStatsR& stats = records.stats;

    const auto message = [&](const char* head, const char* middle) {
        std::string m(head);
        m.append(AttrNameAt(records.stores, 1, plan.ctrlPosA))
            .append("=")
            .append(va)
            .append(middle);
        m.append(AttrNameAt(records.stores, app, plan.ctrlPosX)).append("=").append(vb);
        return m;
    };
    if (activeA && !activeX) {
        ++stats.AccntCtrlIDVactEntinact[x];
        BusRuleRow(records.reportSink(), records.rowSources(), app, a, b,
                   message("Primary App1 Active:", " - App Inactive:"), "Acntctrl");
    } else if (!activeA && activeX) {
        ++stats.AccntCtrlEntactIDVinact[x];
        BusRuleRow(records.reportSink(), records.rowSources(), app, a, b,
                   message("Primary App1 Inactive:", " - App Active:"), "Acntctrl");
    } else if (!activeA && !activeX) {
        ++stats.AccntCtrlbothIDVEntinact[x];
    }
}

void DataFlow(const RunRecords& records, int app, const BusRulePlan& plan, RecordRef a,
              RecordRef b) {
    const bool strict = records.report.options.BusRuleStrictCase != 0;
    const auto x = static_cast<std::size_t>(app);
    qavGlobStatsR& stats = records.stats;
    for (const BusRulePlan::Row& row : plan.rows) {
        const std::string_view vA = a.slot(row.posA);
        const std::string_view vX = b.slot(row.posX);
        if (IsNullValue(vA) && IsNullValue(vX)) continue;
        if (BusRuleValuesEqual(vA, vX, strict)) continue;

        const std::string_view nA = AttrNameAt(records.stores, 1, row.posA);
        const std::string_view appx = AttrNameAt(records.stores, app, row.posX);
        const bool app1Wins = row.flow != kFlowXOverwritesApp1;
        const bool firstOfAccount = stats.EntRepObjectCounted[x] == 0;
        const char* verb = " will overwrite ";
        if (app1Wins) {
            ++stats.IDVimpactEntX[x];
            if (firstOfAccount) ++stats.IDVimpactEntXaccnt[x];
            if (row.flow == kFlowApp1OverwritesXNoMerge) verb = " (ma=none) will overwrite ";
        } else {
            ++stats.EntXimpactIDV[x];
            if (firstOfAccount) ++stats.EntXimpactIDVaccnt[x];
            verb = " will be overwritten by ";
        }
        // One buffer for the findings of the whole run (they are written before the next).
        thread_local std::string message;
        message.assign(records.project.ent.systemname[1].view());
        message += ' ';
        message += nA;
        message += ':';
        message += vA;
        message += verb;
        message += records.project.ent.systemname[x].view();
        message += ' ';
        message += appx;
        message += ':';
        message += vX;
        // A byte that wrapped to 0 after 255 findings would count the account again.
        if (stats.EntRepObjectCounted[x] < 255) ++stats.EntRepObjectCounted[x];

        const RowSources sources = records.rowSources();
        const ReportSink sink = records.reportSink();
        const bool cut = a.slotCut(row.posA) || b.slotCut(row.posX);
        if (app1Wins) {
            RectiFileProcess(sink, sources, {app, appx, vX, vA, message, records.run.Count, cut},
                             b);
            WideSlotStore(records.output, sources, app, a, b, WideFinding::App1Overwrites, row.posX,
                          row.posA);
        } else {
            RectiFileProcess(sink, sources, {1, nA, vA, vX, message, records.run.Count, cut}, a);
            WideSlotStore(records.output, sources, app, a, b, WideFinding::AppOverwrites, row.posX,
                          row.posA);
        }
        BusRuleRow(sink, sources, app, a, b, message, "busruleattr");
    }
}

}  // namespace

BusRuleFlow BusRuleFlowOf(std::string_view sub, std::string_view pub, std::string_view ma) {
    if (sub == "sync" && pub == "sync" && ma == "IDV") return kFlowApp1OverwritesX;
    if (sub == "sync" && pub == "ignore") return kFlowApp1OverwritesX;
    if (sub == "sync" && pub == "sync" && ma == "App") return kFlowXOverwritesApp1;
    if (sub == "ignore" && pub == "sync") return kFlowXOverwritesApp1;
    if (sub == "sync" && pub == "sync" && ma == "None") return kFlowApp1OverwritesXNoMerge;
    return kFlowNone;
}

AdAccountState AdAccountStateOf(std::string_view v) {
    // Only digits after an optional "+" ("+-514" is no integer text); a negative value or
    // one beyond 32 bits is no account-control value.
    std::string_view digits = v;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return AdAccountState::kNoBits;
    for (char c : digits) {
        if (c < '0' || c > '9') return AdAccountState::kNoBits;
    }
    long long n = 0;
    if (!ParseInt(v, n) || n < 0 || n > 0xFFFFFFFFLL) return AdAccountState::kNoBits;
    constexpr long long kAccountDisabled = 2;
    return (n & kAccountDisabled) != 0 ? AdAccountState::kDisabled : AdAccountState::kEnabled;
}

bool IsAdDisabledCode(std::string_view v) {
    return AdAccountStateOf(v) == AdAccountState::kDisabled;
}

bool BusRuleValuesEqual(std::string_view a, std::string_view b, bool strictCase) {
    if (strictCase) return a == b;
    return EqualsIgnoreCaseUtf8(a, b);
}

void qavBusRuleProcess(const RunRecords& records, int app, RecordRef a, RecordRef b) {
    if (app < 2 || app > kAppCount) return;
    BusRulePlan& plan = records.run.BusRulePlans[static_cast<std::size_t>(app)];
    if (!plan.ready) BuildPlan(records.project, records.stores, app, plan);
    AccountControl(records, app, plan, a, b);
    DataFlow(records, app, plan, a, b);
    SetWorkingFields(records.run, records.project, app, plan.lastRow);
}

}  // namespace qav
