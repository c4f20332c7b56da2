#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "project/records.h"

namespace qav {

// The matching rules dialog's decisions, made here so that the dialog only moves texts:
// which attributes it offers, what each rule row and button shows, and what a change of a
// row, an operator or a bracket stores into the application's rule set. Every store marks
// the project modified (which counts only while the project is ready).

// The rules the dialog shows; a fourth condition exists in the rule set but is never shown.
inline constexpr int kDialogRules = 3;

// The applications whose rules the dialog edits: those matched against App1.
bool MatchDialogAppInRange(int k);
// The message for any other number (the dialog is then not shown).
std::string MatchDialogOutOfRangeText(int k);

// A matching list: "-" and the names of the schema rows in schema order, leaving out the
// rows marked "X" (in either letter case): an excluded attribute gets no value slot, so a
// rule naming it could never be located and would end every run at rule set-up.
std::vector<std::string> MatchAttributeList(const SchemaList& rows);

// What the dialog shows of application k's rule set (`qavMDSetupComboBoxes`).
struct MatchDialogView {
    std::string name;  // the application's name
    std::string type;  // the rule set's entity type, at most 12 characters
    // The lists every IDV box and every Application box holds (empty without a schema).
    std::vector<std::string> idvAttrs;
    std::vector<std::string> appAttrs;
    // The entries rules 1..3 select (index 0 is rule 1); -1 shows no selection: a rule that
    // is not set, or a stored name the list does not hold.
    std::array<int, kDialogRules> idvSelected{-1, -1, -1};
    std::array<int, kDialogRules> appSelected{-1, -1, -1};
    // The captions of the operator buttons above Rule2 and Rule3.
    std::array<std::string, 2> operators{"and", "and"};
    // The ")" labels of the bracket over Rule1..Rule2 and over Rule2..Rule3.
    std::array<bool, 2> brackets{false, false};
};
MatchDialogView ShowMatchRules(const Project& p, int k);

// The caption of the operator button above rule r (2 or 3): the stored operator when it is
// "and" or "or", otherwise "and".
std::string OperatorCaption(const MatchRuleSet& set, int rule);

// A box of rule row r (1..3) changed; idv and app are the texts the row's boxes select
// ("" for a box without selection) and changedToDash tells that the box just changed now
// shows "-". Rule1 stores the pair as it is. Rule2 and Rule3 turn a "-" into a rule that is
// not set ("-1" on both sides) and store with it the caption of the operator button above
// the row. Returns true when the row must now show no selection.
bool ChangeMatchRuleRow(Project& p, int k, int rule, std::string_view idv, std::string_view app,
                        bool changedToDash);

// The operator button above rule r (2 or 3) was clicked: its caption toggles between "and"
// and "or" and is stored. Returns the new caption.
std::string ToggleMatchOperator(Project& p, int k, int rule);

// The two bracket shapes: over Rule1..Rule2 (bracket after rule 2) and over Rule2..Rule3
// (bracket after rule 3). At most one bracket is set from the dialog.
enum class BracketShape { kRules12 = 0, kRules23 = 1 };
// A click on a shape: its bracket is removed when set, otherwise set in place of the other.
void ClickBracketShape(Project& p, int k, BracketShape shape);
// A click on a shown ")" label removes its bracket.
void ClickBracketLabel(Project& p, int k, BracketShape shape);
// Whether a shape's ")" label is shown: its bracket cell holds ")".
bool BracketShown(const MatchRuleSet& set, BracketShape shape);

// What OK finds wrong with application k's rules before it closes, one line per fault,
// empty when there is nothing to say: Rule1 not complete (the run cannot match the
// application), Rule2 or Rule3 with one side only (the run leaves it out), Rule3 set while
// Rule2 is not (the run would match no account of the application).
std::vector<std::string> MatchRuleWarnings(const Project& p, int k);
// The question OK asks when there are warnings.
std::string MatchRuleWarningQuestion(const std::vector<std::string>& warnings);

}  // namespace qav
