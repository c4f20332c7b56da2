#include "engine/match_rules.h"

#include <algorithm>
#include <string_view>

#include "base/text.h"
#include "loading/stores.h"
#include "project/records.h"

namespace qav {

namespace {

// Rule texts and attribute names are compared in their first 80 characters.
constexpr std::size_t kRuleTextLimit = 80;

bool IsValidOperator(std::string_view op) {
    return op == "and" || op == "or";
}

// Both halves of the rule were chosen (an empty rule holds "-1" on both sides).
bool IsDefined(const xRepVarR& run, std::size_t x, std::size_t r) {
    return run.EntityMatchIDVx[x][r] != "-1" && run.EntityMatchAppx[x][r] != "-1";
}

// The first position 1..bound whose attribute name equals `name` exactly; 0 when none.
int Locate(const AttrPositionMap& map, std::string_view name, int bound) {
    for (int i = 1; i <= bound; ++i) {
        if (map.AttrName[Ix(i)] == name) return i;
    }
    return 0;
}

}  // namespace

RuleSetUpResult qavReportEntAEntBinit(const Project& project, const Stores& stores, xRepVarR& run,
                                      qavGlobStatsR& stats, SystemLog& log, int app) {
    if (app < 1 || app > kAppCount) return kRule1NotInApp1;
    const EntityR& ent = project.ent;
    const std::size_t x = Ix(app);

    // SchemaRowCount holds rows + 1, so the bound is the larger row count + 2; a position
    // map has no more than 50 entries.
    const int bound =
        std::min(1 + std::max(project.SchemaRowCount[1], project.SchemaRowCount[x]), kMapPositions);
    const AttrPositionMap& app1Map = stores[1].positions;
    // Only read here, so the application's map is used in place rather than copied.
    const AttrPositionMap& appMap = stores[app].positions;

    run.fieldCount = 1;
    for (std::size_t k : {x, std::size_t{1}}) {
        run.EntityMultiMatch[k] = 0;
        run.EntityMultiMatchOp[k] = 0;
        run.EntityMultiMatchOpBrkt[k] = 0;
    }
    // Positions of an earlier pass must not survive a rule that is not searched this time.
    run.IDVmatchIndex[x].fill(0);
    run.AppmatchIndex[x].fill(0);

    for (std::size_t k : {std::size_t{1}, x}) {
        run.systemtype[k] = ent.systemtype[k].view();
        run.systemname[k] = ent.systemname[k].view();
        stats.EntSysName[k] = ent.systemname[k].view();
        run.sysGlobMerge[k] = ent.sysGlobMerge[k].view();
        run.sysGlobSub[k] = ent.sysGlobSub[k].view();
        run.sysGlobPub[k] = ent.sysGlobPub[k].view();
    }

    const MatchRuleSet& rules = project.matchRules.sets[x];
    for (std::size_t r = 1; r <= 3; ++r) {
        const std::string_view whole = rules.cell[r + 2].view();
        // Never half a character: the halves are compared with whole attribute names.
        const std::string_view text = whole.substr(0, Utf8CutLength(whole, kRuleTextLimit));
        run.EntityMatchArr[x][r + 2] = text;
        run.EntityMatchIDVx[x][r] = TextBefore(text, "#");
        run.EntityMatchAppx[x][r] = TextAfter(text, "#");
    }
    // Operator and bracket cells 4 and 5 belong to rules 2 and 3.
    run.EntityMatchOp[x][2] = rules.op[4].view();
    run.EntityMatchOp[x][3] = rules.op[5].view();

    const bool rule2Defined = IsDefined(run, x, 2);
    const bool rule3Defined = IsDefined(run, x, 3);
    if (rule2Defined) {
        run.EntityMultiMatch[x] = 2;
        if (IsValidOperator(run.EntityMatchOp[x][2].view())) run.EntityMultiMatchOp[x] = 2;
    }
    if (rule3Defined) {
        run.EntityMultiMatch[x] = 3;
        if (IsValidOperator(run.EntityMatchOp[x][3].view())) run.EntityMultiMatchOp[x] = 3;
    }

    run.EntityMatchOpBrkt[x][2] = rules.bracket[4].view();
    if (run.EntityMatchOpBrkt[x][2] == ")") run.EntityMultiMatchOpBrkt[x] = 2;
    run.EntityMatchOpBrkt[x][3] = rules.bracket[5].view();
    if (run.EntityMatchOpBrkt[x][3] == ")") run.EntityMultiMatchOpBrkt[x] = 3;

    run.IDVmatchIndex[x][1] = Locate(app1Map, run.EntityMatchIDVx[x][1].view(), bound);
    if (run.IDVmatchIndex[x][1] == 0) return kRule1NotInApp1;
    run.AppmatchIndex[x][1] = Locate(appMap, run.EntityMatchAppx[x][1].view(), bound);
    if (run.AppmatchIndex[x][1] == 0) return kRule1NotInApp;

    // A rule 3 without a rule 2 is left unresolved on purpose: the application then
    // matches nothing, rather than quietly matching on fewer rules than were asked for.
    const bool rule3WithoutRule2 = rule3Defined && !rule2Defined;

    auto locateRule = [&](std::size_t r) {
        const char* const rule = r == 2 ? "2" : "3";
        run.IDVmatchIndex[x][r] = Locate(app1Map, run.EntityMatchIDVx[x][r].view(), bound);
        if (run.IDVmatchIndex[x][r] == 0) {
            log.write(std::string("qavReportEntAEntBinit - cannot engage multi-match as App1 IDV "
                                  "index not located rule ") +
                      rule);
            return;
        }
        run.AppmatchIndex[x][r] = Locate(appMap, run.EntityMatchAppx[x][r].view(), bound);
        if (run.AppmatchIndex[x][r] == 0) {
            log.write(std::string("qavReportEntAEntBinit - cannot engage multi-match as App index "
                                  "not located rule ") +
                      rule);
        }
    };
    if (run.EntityMultiMatchOp[x] >= 2 || rule3WithoutRule2) locateRule(2);
    if (run.EntityMultiMatch[x] >= 3) locateRule(3);

    // A rule in force whose attribute was not located (or, with an invalid operator, never
    // looked for) has no value to compare: fall back to rule 1 alone for the validity
    // checks and the normalisation too, not only for the comparison.
    if (!rule3WithoutRule2) {
        bool located = true;
        for (std::size_t r = 2; r <= run.EntityMultiMatch[x] && r <= 3; ++r) {
            if (run.IDVmatchIndex[x][r] == 0 || run.AppmatchIndex[x][r] == 0) located = false;
        }
        if (!located) {
            run.EntityMultiMatch[x] = 0;
            run.EntityMultiMatchOp[x] = 0;
        }
    }
    return kRulesReady;
}

void qavRepMultiMatchSetup(xRepVarR& run, int app, std::uint8_t& rulesInForce,
                           std::uint8_t& ruleCode, std::uint8_t& bracketAfter) {
    rulesInForce = 0;
    ruleCode = 0;
    bracketAfter = 0;
    if (app < 1 || app > kAppCount) return;
    const std::size_t x = Ix(app);
    rulesInForce = run.EntityMultiMatch[x];
    ruleCode = run.EntityMultiMatchOp[x];
    bracketAfter = run.EntityMultiMatchOpBrkt[x];

    if (rulesInForce != 0) {
        const std::string_view o2 = run.EntityMatchOp[x][2].view();
        const std::string_view o3 = run.EntityMatchOp[x][3].view();
        if (ruleCode == 2) {
            if (o2 == "and") ruleCode = 12;
            if (o2 == "or") ruleCode = 14;
        } else if (ruleCode == 3 && IsDefined(run, x, 2) && IsValidOperator(o2)) {
            // An undefined rule 2 has no operator, whatever its cell holds: no pair applies.
            const int offset = (o2 == "or" ? 2 : 0) + (o3 == "or" ? 1 : 0);
            const int base = bracketAfter == 3 ? 40 : (bracketAfter == 2 ? 30 : 20);
            ruleCode = static_cast<std::uint8_t>(base + offset);
        }
    }
    run.MatchRuleCode[x] = ruleCode;
}

std::uint8_t qavRepMultiMatchSetup(xRepVarR& run, int app) {
    std::uint8_t rulesInForce = 0;
    std::uint8_t ruleCode = 0;
    std::uint8_t bracketAfter = 0;
    qavRepMultiMatchSetup(run, app, rulesInForce, ruleCode, bracketAfter);
    return ruleCode;
}

}  // namespace qav
