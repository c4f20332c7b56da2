/*
 * Turns an application's stored matching-rule set into what the matching dialog shows, and writes
 * the dialog's changes back into that set. Each rule is one "idv#app" cell, and its operator and
 * bracket sit at the same index in parallel arrays. ShowMatchRules builds the view from the
 * project's schemas and cells. MatchRuleWarnings rebuilds that view so rules are judged against
 * the same lists the dialog offers. Every function that stores a change calls MarkModified
 * afterwards.
 */
#include "shell/match_rules_edit.h"

#include "base/text.h"

namespace qav {

namespace {

// The condition cell of rule r (1..3).
constexpr std::size_t CondCell(int rule) {
    // Rule r is kept at index r + 2, so rules 1..3 use cells 3..5; cell 1 holds the entity type.
    return static_cast<std::size_t>(rule + 2);
}

bool ValidOperator(std::string_view op) {
    return op == "and" || op == "or";
}

int Find(const std::vector<std::string>& list, std::string_view text) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) return static_cast<int>(i);
    }
    return -1;
}

// A rule the run takes as set: a name on both sides ("-1", the empty rule, on neither).
bool RuleSet(std::string_view cell) {
    // A rule counts as not set as soon as either side is "-1", so "Dept#-1" is not set.
    return TextBefore(cell, "#") != "-1" && TextAfter(cell, "#") != "-1";
}

// Both sides name an attribute the dialog offers ("-" is the list's empty choice).
bool RuleComplete(std::string_view cell, const MatchDialogView& v) {
    const std::string idv = TextBefore(cell, "#");
    const std::string app = TextAfter(cell, "#");
    // The test is > 0, not >= 0, because index 0 is the "-" entry and a name the list lacks gives
    // -1. For example, "Dept#Dept" with both lists {"-", "Dept"} finds index 1 on each side and is
    // complete.
    return idv != "-" && app != "-" && Find(v.idvAttrs, idv) > 0 && Find(v.appAttrs, app) > 0;
}

std::string RuleName(int rule) {
    return "Rule" + std::to_string(rule);
}

}  // namespace

bool MatchDialogAppInRange(int k) {
    return k >= 2 && k <= kAppCount;
}

std::string MatchDialogOutOfRangeText(int k) {
    return "qavMatch - Entity out of range: " + std::to_string(k);
}

std::vector<std::string> MatchAttributeList(const SchemaList& rows) {
    std::vector<std::string> list{"-"};
    list.reserve(rows.size() + 1);
    for (const EntSchemaR& r : rows) {
        // Rows marked "x" or "X" are skipped; the reserve covers every row plus the leading "-".
        if (UpperAscii(r.attrSp1.view()) == "X") continue;
        list.emplace_back(r.attrName.view());
    }
    return list;
}

MatchDialogView ShowMatchRules(const Project& p, int k) {
    MatchDialogView v;
    // An out-of-range k returns the default view: empty lists, nothing selected, "and" captions
    // and no brackets.
    if (!MatchDialogAppInRange(k)) return v;
    const std::size_t app = Ix(k);
    const MatchRuleSet& set = p.matchRules.sets[app];
    v.name = p.ent.systemname[app].str();
    const std::string_view type = set.cell[1].view();
    v.type = std::string(type.substr(0, Utf8CutLength(type, 12)));
    // A schema not in memory offers nothing but the empty choice.
    v.idvAttrs = p.rec.SchemaLoaded[1] == 1 ? MatchAttributeList(p.schema[1])
                                            : std::vector<std::string>{"-"};
    v.appAttrs = p.rec.SchemaLoaded[app] == 1 ? MatchAttributeList(p.schema[app])
                                              : std::vector<std::string>{"-"};
    for (int rule = 1; rule <= kDialogRules; ++rule) {
        const std::string_view cell = set.cell[CondCell(rule)].view();
        const std::string idv = TextBefore(cell, "#");
        const std::string appName = TextAfter(cell, "#");
        // A rule that is not set keeps -1 in both boxes; a stored name the list lacks also gets -1
        // from Find.
        if (idv == "-1" || appName == "-1") continue;
        // Rule 1 goes to row 0.
        const auto row = static_cast<std::size_t>(rule - 1);
        v.idvSelected[row] = Find(v.idvAttrs, idv);
        v.appSelected[row] = Find(v.appAttrs, appName);
    }
    v.operators = {OperatorCaption(set, 2), OperatorCaption(set, 3)};
    v.brackets = {BracketShown(set, BracketShape::kRules12),
                  BracketShown(set, BracketShape::kRules23)};
    return v;
}

std::string OperatorCaption(const MatchRuleSet& set, int rule) {
    const std::string_view op = set.op[CondCell(rule)].view();
    return ValidOperator(op) ? std::string(op) : std::string("and");
}

bool ChangeMatchRuleRow(Project& p, int k, int rule, std::string_view idv, std::string_view app,
                        bool changedToDash) {
    if (!MatchDialogAppInRange(k) || rule < 1 || rule > kDialogRules) return false;
    MatchRuleSet& set = p.matchRules.sets[Ix(k)];
    bool cleared = false;
    if (rule == 1) {
        // Rule 1 is never cleared: changedToDash is ignored and its operator is left as stored.
        set.cell[3] = std::string(idv) + "#" + std::string(app);
    } else {
        cleared = changedToDash;
        set.cell[CondCell(rule)] =
            cleared ? std::string("-1#-1") : std::string(idv) + "#" + std::string(app);
        // The current caption is written back, so an empty or unknown stored operator is saved as
        // "and".
        set.op[CondCell(rule)] = OperatorCaption(set, rule);
    }
    p.MarkModified();
    return cleared;
}

std::string ToggleMatchOperator(Project& p, int k, int rule) {
    if (!MatchDialogAppInRange(k) || rule < 2 || rule > kDialogRules) return "and";
    MatchRuleSet& set = p.matchRules.sets[Ix(k)];
    // The toggle starts from the caption, so a stored operator that is neither "and" nor "or"
    // reads as "and" and becomes "or".
    const std::string next = OperatorCaption(set, rule) == "and" ? "or" : "and";
    set.op[CondCell(rule)] = next;
    p.MarkModified();
    return next;
}

bool BracketShown(const MatchRuleSet& set, BracketShape shape) {
    // kRules12 reads bracket[4] (after rule 2), and kRules23 reads bracket[5] (after rule 3).
    return set.bracket[shape == BracketShape::kRules12 ? 4 : 5].view() == ")";
}

void ClickBracketShape(Project& p, int k, BracketShape shape) {
    if (!MatchDialogAppInRange(k)) return;
    MatchRuleSet& set = p.matchRules.sets[Ix(k)];
    const bool shown = BracketShown(set, shape);
    if (shape == BracketShape::kRules12) {
        set.bracket[4] = shown ? "" : ")";
        // Setting one shape clears the other, which keeps at most one bracket set. For example,
        // with bracket[4] = ")", a click on kRules23 sets bracket[5] to ")" and blanks bracket[4].
        if (!shown) set.bracket[5] = "";
    } else {
        set.bracket[5] = shown ? "" : ")";
        if (!shown) {
            set.bracket[4] = "";
            // Setting the kRules23 bracket also blanks bracket[6].
            set.bracket[6] = "";
        }
    }
    p.MarkModified();
}

void ClickBracketLabel(Project& p, int k, BracketShape shape) {
    if (!MatchDialogAppInRange(k)) return;
    // The bracket is blanked whether or not it was set, and the project is still marked modified.
    p.matchRules.sets[Ix(k)].bracket[shape == BracketShape::kRules12 ? 4 : 5] = "";
    p.MarkModified();
}

std::vector<std::string> MatchRuleWarnings(const Project& p, int k) {
    std::vector<std::string> out;
    if (!MatchDialogAppInRange(k)) return out;
    const MatchDialogView v = ShowMatchRules(p, k);
    const MatchRuleSet& set = p.matchRules.sets[Ix(k)];
    if (!RuleComplete(set.cell[3].view(), v)) {
        out.push_back(
            "Rule1 is incomplete - without it the report run cannot match this "
            "application");
    }
    for (int rule = 2; rule <= kDialogRules; ++rule) {
        const std::string_view cell = set.cell[CondCell(rule)].view();
        // Only "-1#-1" counts as empty; a cell with one side "-1" is checked and reported as
        // incomplete.
        const bool empty = TextBefore(cell, "#") == "-1" && TextAfter(cell, "#") == "-1";
        if (!empty && !RuleComplete(cell, v)) {
            out.push_back(RuleName(rule) + " is incomplete - the report run does not use it");
        }
    }
    // The run counts rule 3 but finds no operator pair for it without rule 2.
    if (RuleSet(set.cell[5].view()) && !RuleSet(set.cell[4].view())) {
        out.push_back(
            "Rule3 is set but Rule2 is not - the report run would match no account of "
            "this application");
    }
    return out;
}

std::string MatchRuleWarningQuestion(const std::vector<std::string>& warnings) {
    std::string text;
    for (const std::string& w : warnings) text += w + "\n";
    // Each warning ends with a newline and the question comes last, so an empty list yields the
    // question alone.
    return text + "Keep these matching rules?";
}

}  // namespace qav
