/*
 * Checks the matching-rule dialog for applications 2 to 5. Each rule set pairs an attribute of
 * application 1, shown in the IDV box, with one of the application's own. Rules 1 to 3 live in
 * cells 3 to 5 as "idvName#appName", with "-1#-1" or "" meaning not set. The operators above rules
 * 2 and 3 sit in op cells 4 and 5, and the brackets in cells 4 to 6. Showing reads the set into a
 * view without storing anything. Row, operator and bracket edits store into the set and mark the
 * project modified only while the UI is ready. Warnings list rules a report run could not use.
 */
#include "shell/match_rules_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qav {
namespace {

struct Row {
    const char* name;
    const char* code;
};

// Replaces application k's schema rows with the given names and attr-sp1 codes and marks that
// schema loaded; an unloaded schema offers only "-".
void SetSchema(Project& p, int k, std::vector<Row> rows) {
    p.schema[Ix(k)].clear();
    for (const Row& r : rows) {
        EntSchemaR e;
        e.attrName = r.name;
        e.attrSp1 = r.code;
        p.schema[Ix(k)].push_back(e);
    }
    p.rec.SchemaLoaded[Ix(k)] = 1;
}

// App1 and App2 with a few attributes, one of each side excluded; the project is ready.
Project Demo() {
    Project p;
    // Only applications 1 and 2 are enabled, so the IDV side reads app 1's schema and the edited
    // set is app 2's.
    p.rec.AppEnabled[1] = p.rec.AppEnabled[2] = 1;
    p.ent.systemname[2] = "Corp AD";
    SetSchema(p, 1, {{"cn", "ACCNT"}, {"mail", ""}, {"workforceID", ""}, {"password", "X"}});
    SetSchema(p, 2,
              {{"sAMAccountName", "ACCNT"}, {"mail", ""}, {"employeeID", ""}, {"unicodePwd", "x"}});
    // Edits only mark the project modified in the ready state; see the last test.
    p.state.ProjectUIState = kUiReady;
    return p;
}

// The rule set of application 2, which every edit below targets.
const MatchRuleSet& Set(const Project& p) {
    return p.matchRules.sets[2];
}

// The list always starts with "-", then names in schema order. Only a code of exactly "X" or "x"
// excludes, so "XX", " X" and "EXT" stay offered.
TEST(MatchRulesEditTest, ExcludedAttributesAreNotOffered) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::vector<std::string> list;
    };
    const Case cases[] = {
        {"no rows", {}, {"-"}},
        {"upper-case X", {{"cn", ""}, {"password", "X"}, {"mail", "MAIL"}}, {"-", "cn", "mail"}},
        {"lower-case x", {{"pwd", "x"}, {"uid", "ACCNT"}}, {"-", "uid"}},
        {"codes that only contain an X",
         {{"a", "XX"}, {"b", " X"}, {"c", "EXT"}},
         {"-", "a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        SetSchema(p, 1, c.rows);
        EXPECT_EQ(MatchAttributeList(p.schema[1]), c.list);
    }
}

// For numbers outside 2 to 5 the three edits store nothing and the project stays unmodified. For 2
// and 5 the ready Demo project becomes modified.
TEST(MatchRulesEditTest, ApplicationNumbersOutsideTwoToFiveAreRefused) {
    struct Case {
        int k;
        bool inRange;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {5, true}, {6, false}, {99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(MatchDialogAppInRange(c.k), c.inRange);
        Project p = Demo();
        p.matchRules.sets[Ix(2)].cell[3] = "cn#mail";
        // Edits for a number out of range store nothing.
        ChangeMatchRuleRow(p, c.k, 1, "mail", "mail", false);
        ToggleMatchOperator(p, c.k, 2);
        ClickBracketShape(p, c.k, BracketShape::kRules12);
        EXPECT_EQ(p.state.ProjectModified, c.inRange ? 1 : 0);
    }
    EXPECT_EQ(MatchDialogOutOfRangeText(6), "qavMatch - Entity out of range: 6");
}

// Selections are indexes into the lists, -1 meaning none. For example, "cn#sAMAccountName" selects
// 1 and 1, since "-" holds index 0. A rule with a side that is empty or "-1" selects nothing in
// either box. A set name missing from its list clears only its own box. Name matching is
// case-sensitive, so "Mail" is not "mail". Only "or" is captioned "or", and a bracket is shown for
// ")".
TEST(MatchRulesEditTest, ShowsTheStoredRuleSet) {
    struct Case {
        const char* what;
        std::array<const char*, 3> cells;
        std::array<const char*, 2> ops;       // operator cells 4 and 5
        std::array<const char*, 2> brackets;  // bracket cells 4 and 5
        std::array<int, 3> idv;
        std::array<int, 3> app;
        std::array<const char*, 2> captions;
        std::array<bool, 2> labels;
    };
    const Case cases[] = {
        {"one rule, the rest not set",
         {"workforceID#employeeID", "-1#-1", "-1#-1"},
         {"", ""},
         {"", ""},
         {3, -1, -1},
         {3, -1, -1},
         {"and", "and"},
         {false, false}},
        {"three rules, or, bracket after rule 3",
         {"cn#sAMAccountName", "mail#mail", "workforceID#employeeID"},
         {"or", "and"},
         {"", ")"},
         {1, 2, 3},
         {1, 2, 3},
         {"or", "and"},
         {false, true}},
        // An operator that is neither "and" nor "or" is shown as "and".
        {"odd operators",
         {"", "", ""},
         {"AND", "xor"},
         {")", ""},
         {-1, -1, -1},
         {-1, -1, -1},
         {"and", "and"},
         {true, false}},
        // A name the lists do not hold (renamed, or now excluded) shows no selection.
        {"names not offered",
         {"password#mail", "mail#unicodePwd", "Mail#mail"},
         {"and", "or"},
         {")", ")"},
         {-1, 2, -1},
         {2, -1, 2},
         {"and", "or"},
         {true, true}},
        {"one side not set",
         {"mail#-1", "-1#mail", "#mail"},
         {"", ""},
         {"", ""},
         {-1, -1, -1},
         {-1, -1, -1},
         {"and", "and"},
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = Demo();
        MatchRuleSet& set = p.matchRules.sets[2];
        set.cell[1] = "ActiveDirectory";  // cut to 12 characters when shown
        for (int r = 0; r < 3; ++r) set.cell[static_cast<std::size_t>(r + 3)] = c.cells[r];
        set.op[4] = c.ops[0];
        set.op[5] = c.ops[1];
        set.bracket[4] = c.brackets[0];
        set.bracket[5] = c.brackets[1];
        const MatchDialogView v = ShowMatchRules(p, 2);
        EXPECT_EQ(v.name, "Corp AD");
        EXPECT_EQ(v.type, "ActiveDirect");
        EXPECT_EQ(v.idvAttrs, (std::vector<std::string>{"-", "cn", "mail", "workforceID"}));
        EXPECT_EQ(v.appAttrs,
                  (std::vector<std::string>{"-", "sAMAccountName", "mail", "employeeID"}));
        EXPECT_EQ(v.idvSelected, c.idv);
        EXPECT_EQ(v.appSelected, c.app);
        EXPECT_EQ(v.operators[0], c.captions[0]);
        EXPECT_EQ(v.operators[1], c.captions[1]);
        EXPECT_EQ(v.brackets, c.labels);
        // Showing stores nothing.
        EXPECT_EQ(set.op[4].str(), c.ops[0]);
        EXPECT_EQ(p.state.ProjectModified, 0);
    }
}

// Without app 2's schema its list holds only "-", so its side selects nothing, while the IDV side
// still finds "mail" at index 2.
TEST(MatchRulesEditTest, ShowsOnlyTheEmptyChoiceWithoutSchemas) {
    Project p = Demo();
    p.rec.SchemaLoaded[2] = 0;
    p.matchRules.sets[2].cell[3] = "mail#mail";
    const MatchDialogView v = ShowMatchRules(p, 2);
    EXPECT_EQ(v.appAttrs, std::vector<std::string>{"-"});
    EXPECT_EQ(v.idvSelected[0], 2);
    EXPECT_EQ(v.appSelected[0], -1);
}

// A row change stores what the row's boxes show; rules 2 and 3 carry the operator of the
// button above them, and a "-" empties the rule.
TEST(MatchRulesEditTest, RowChangesStoreTheRule) {
    // ChangeMatchRuleRow returns whether the row was emptied; dash tells it a "-" was chosen.
    struct Step {
        int rule;
        const char* idv;
        const char* app;
        bool dash;
        bool cleared;
    };
    struct Case {
        const char* what;
        std::function<void(Project&)> before;
        std::vector<Step> steps;
        std::array<const char*, 3> cells;
        std::array<const char*, 2> ops;
    };
    // Rule1 has no operator, so its edits leave both op cells alone. A rule 2 or 3 edit stores the
    // caption shown above it: "and" when the cell was empty or odd. Emptying rule 3 keeps its
    // stored "or".
    const Case cases[] = {
        {"mail in both boxes of Rule2 below an or",
         [](Project& p) { p.matchRules.sets[2].op[4] = "or"; },
         {{2, "mail", "", false, false}, {2, "mail", "mail", false, false}},
         {"", "mail#mail", ""},
         {"or", ""}},
        {"- in Rule2's Application box empties the rule",
         [](Project& p) { p.matchRules.sets[2].cell[4] = "mail#mail"; },
         {{2, "mail", "-", true, true}},
         {"", "-1#-1", ""},
         {"and", ""}},
        {"- in Rule3's IDV box",
         [](Project& p) { p.matchRules.sets[2].op[5] = "or"; },
         {{3, "-", "mail", true, true}},
         {"", "", "-1#-1"},
         {"", "or"}},
        // Rule1 keeps what its boxes show, "-" included.
        {"- in Rule1's IDV box",
         [](Project& p) { p.matchRules.sets[2].cell[3] = "cn#sAMAccountName"; },
         {{1, "-", "sAMAccountName", true, false}},
         {"-#sAMAccountName", "", ""},
         {"", ""}},
        {"Rule1 with one box not chosen",
         [](Project&) {},
         {{1, "workforceID", "", false, false}},
         {"workforceID#", "", ""},
         {"", ""}},
        // An odd operator stays until the row is used, then the shown "and" is stored.
        {"odd operator replaced by the caption",
         [](Project& p) { p.matchRules.sets[2].op[4] = "AND"; },
         {{2, "cn", "sAMAccountName", false, false}},
         {"", "cn#sAMAccountName", ""},
         {"and", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = Demo();
        c.before(p);
        for (const Step& s : c.steps) {
            EXPECT_EQ(ChangeMatchRuleRow(p, 2, s.rule, s.idv, s.app, s.dash), s.cleared);
        }
        EXPECT_EQ(Set(p).cell[3].str(), c.cells[0]);
        EXPECT_EQ(Set(p).cell[4].str(), c.cells[1]);
        EXPECT_EQ(Set(p).cell[5].str(), c.cells[2]);
        EXPECT_EQ(Set(p).op[4].str(), c.ops[0]);
        EXPECT_EQ(Set(p).op[5].str(), c.ops[1]);
        EXPECT_EQ(p.state.ProjectModified, 1);
        // Other applications' rule sets are not touched.
        EXPECT_EQ(p.matchRules.sets[3].cell[3].str(), "");
    }
}

// Only a stored "or" turns into "and"; anything else, including "OR" and "", turns into "or", and
// a second click gives the other word.
TEST(MatchRulesEditTest, OperatorButtonsToggleAndStore) {
    struct Case {
        const char* stored;
        const char* first;  // caption after one click
    };
    const Case cases[] = {{"", "or"}, {"and", "or"}, {"or", "and"}, {"OR", "or"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        for (int rule : {2, 3}) {
            Project p = Demo();
            // The operator above rule 2 is in cell 4 and the one above rule 3 in cell 5.
            const auto cell = static_cast<std::size_t>(rule + 2);
            p.matchRules.sets[2].op[cell] = c.stored;
            EXPECT_EQ(ToggleMatchOperator(p, 2, rule), c.first);
            EXPECT_EQ(Set(p).op[cell].str(), c.first);
            EXPECT_EQ(OperatorCaption(Set(p), rule), c.first);
            const std::string second = ToggleMatchOperator(p, 2, rule);
            EXPECT_NE(second, c.first);
            EXPECT_EQ(Set(p).op[cell].str(), second);
            // The other button's cell is untouched.
            EXPECT_EQ(Set(p).op[rule == 2 ? 5 : 4].str(), "");
        }
    }
}

// A shape click toggles its own bracket, and turning one on empties the other and cell 6. A label
// click removes the shown bracket it names. With both brackets stored, a click on either removes
// only its own.
TEST(MatchRulesEditTest, BracketClicksSetAtMostOneBracket) {
    enum Click { kShape12, kShape23, kLabel12, kLabel23 };
    struct Case {
        const char* what;
        std::array<const char*, 3> before;  // bracket cells 4, 5, 6
        std::vector<Click> clicks;
        std::array<const char*, 3> after;
    };
    const Case cases[] = {
        {"rows 1-2 on", {"", "", ""}, {kShape12}, {")", "", ""}},
        {"rows 1-2 on and off", {"", "", ""}, {kShape12, kShape12}, {"", "", ""}},
        {"rows 1-2 then rows 2-3", {"", "", ""}, {kShape12, kShape23}, {"", ")", ""}},
        {"rows 2-3 then rows 1-2", {"", "", ""}, {kShape23, kShape12}, {")", "", ""}},
        {"rows 2-3 empties bracket 6", {")", "", ")"}, {kShape23}, {"", ")", ""}},
        {"label click", {")", "", ""}, {kLabel12}, {"", "", ""}},
        // Both set in the file: a shape click removes its own and leaves the other.
        {"both stored, rows 2-3 off", {")", ")", ""}, {kShape23}, {")", "", ""}},
        {"both stored, rows 2-3 label", {")", ")", ""}, {kLabel23}, {")", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = Demo();
        for (int i = 0; i < 3; ++i) {
            p.matchRules.sets[2].bracket[static_cast<std::size_t>(i + 4)] = c.before[i];
        }
        for (Click click : c.clicks) {
            switch (click) {
                case kShape12:
                    ClickBracketShape(p, 2, BracketShape::kRules12);
                    break;
                case kShape23:
                    ClickBracketShape(p, 2, BracketShape::kRules23);
                    break;
                case kLabel12:
                    ClickBracketLabel(p, 2, BracketShape::kRules12);
                    break;
                case kLabel23:
                    ClickBracketLabel(p, 2, BracketShape::kRules23);
                    break;
            }
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Set(p).bracket[static_cast<std::size_t>(i + 4)].str(), c.after[i]) << i;
        }
        EXPECT_EQ(BracketShown(Set(p), BracketShape::kRules12), std::string(c.after[0]) == ")");
        EXPECT_EQ(BracketShown(Set(p), BracketShape::kRules23), std::string(c.after[1]) == ")");
    }
}

// Rule1 warns when either side is "-", blank or not offered (excluded or renamed). Rules 2 and 3
// warn only when set but not usable, since "-1#-1" and "" count as unset. Rule3 set while rule 2
// is unusable adds the no-Rule2 warning too.
TEST(MatchRulesEditTest, OkWarnsAboutRulesTheRunCannotUse) {
    const std::string rule1 =
        "Rule1 is incomplete - without it the report run cannot match this application";
    const std::string rule2 = "Rule2 is incomplete - the report run does not use it";
    const std::string rule3 = "Rule3 is incomplete - the report run does not use it";
    const std::string noRule2 =
        "Rule3 is set but Rule2 is not - the report run would match no account of this "
        "application";
    struct Case {
        const char* what;
        std::array<const char*, 3> cells;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"rule 1 only", {"workforceID#employeeID", "-1#-1", "-1#-1"}, {}},
        {"three rules", {"cn#sAMAccountName", "mail#mail", "workforceID#employeeID"}, {}},
        {"never set", {"", "", ""}, {rule1}},
        {"rule 1 with -", {"-#employeeID", "-1#-1", ""}, {rule1}},
        {"rule 1 half chosen", {"workforceID#", "-1#-1", "-1#-1"}, {rule1}},
        {"rule 1 on an excluded attribute", {"password#mail", "", ""}, {rule1}},
        {"rule 2 half chosen", {"cn#sAMAccountName", "mail#", "-1#-1"}, {rule2}},
        {"rule 3 on a renamed attribute", {"cn#mail", "mail#mail", "mail#proxyMail"}, {rule3}},
        {"rule 3 without rule 2", {"cn#mail", "-1#-1", "mail#mail"}, {noRule2}},
        {"rule 3 below a half rule 2", {"cn#mail", "#mail", "mail#mail"}, {rule2, noRule2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = Demo();
        for (int r = 0; r < 3; ++r) {
            p.matchRules.sets[2].cell[static_cast<std::size_t>(r + 3)] = c.cells[r];
        }
        EXPECT_EQ(MatchRuleWarnings(p, 2), c.warnings);
    }
    // Warnings are joined with newlines and followed by the question on a line of its own.
    EXPECT_EQ(MatchRuleWarningQuestion({rule1, rule2}),
              rule1 + "\n" + rule2 + "\nKeep these matching rules?");
}

// The rule is stored whatever the UI state; only the modified mark depends on the state being
// ready.
TEST(MatchRulesEditTest, EditsMarkTheProjectModifiedOnlyWhenReady) {
    for (std::uint8_t state : {kUiReady, kUiRefreshing, kUiLoading}) {
        SCOPED_TRACE(int(state));
        Project p = Demo();
        p.state.ProjectUIState = state;
        ChangeMatchRuleRow(p, 2, 1, "mail", "mail", false);
        EXPECT_EQ(Set(p).cell[3].str(), "mail#mail");
        EXPECT_EQ(p.state.ProjectModified, state == kUiReady ? 1 : 0);
    }
}

}  // namespace
}  // namespace qav
