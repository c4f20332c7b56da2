/*
 * Tests how qavReportEntAEntBinit compiles the three match rules of entity 2 from the project's
 * rule cells, and how qavRepMultiMatchSetup turns them into a multi-match code. Each test writes
 * rule text, operators and brackets into the fixture's context, runs the init, and then checks the
 * located positions, copied settings and codes in the run state, the texts written to the system
 * log, or the pairs found by a nested scan. Init has to succeed before setup or matching is
 * checked.
 */
#include "engine/match_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/match_index.h"
#include "engine/multi_match.h"
#include "match_fixture.h"

namespace qav {
namespace {

// Log texts the init writes when one side of rule 2 or rule 3 names an attribute that the App1 or
// application schema lacks; the case table and tests compare the log against them.
const std::string kApp1Rule2 =
    "qavReportEntAEntBinit - cannot engage multi-match as App1 IDV index not located rule 2";
const std::string kAppRule2 =
    "qavReportEntAEntBinit - cannot engage multi-match as App index not located rule 2";
const std::string kApp1Rule3 =
    "qavReportEntAEntBinit - cannot engage multi-match as App1 IDV index not located rule 3";
const std::string kAppRule3 =
    "qavReportEntAEntBinit - cannot engage multi-match as App index not located rule 3";

class MatchRulesTest : public test::MatchFixture {
protected:
    // Runs the init for entity 2 and closes the fixture's log, so the log file is complete before
    // a test reads it.
    int Init() {
        const int result =
            qavReportEntAEntBinit(ctx.project, ctx.stores, ctx.run, ctx.stats, ctx.syslog, 2);
        ctx.syslog.close();
        return result;
    }
    // Every match of every App2 account in App1 (direction B, nested scan).
    std::vector<std::vector<std::uint32_t>> AllMatches() {
        // Builds the rules from the run state that Init left, so Init has to have returned
        // kRulesReady first.
        const MatchRules rules = MatchRules::Of(ctx.run, ctx.report.options, 2);
        std::vector<std::vector<std::uint32_t>> all;
        // One outer record is reused: PrepareOuterCopy refills it for each App2 account before the
        // scan.
        EntSystemMemR outer;
        for (AccountView acc : ctx.stores[2].accounts) {
            PrepareOuterCopy(rules, MatchDirection::kAppOuter, MatchUpper::kAscii, acc, outer);
            // emplace_back adds an empty list for every App2 account even when nothing matches, so
            // the result keeps App2 account order, and each list holds App1 account indices.
            NestedScanMatches(rules, MatchDirection::kAppOuter, outer, ctx.stores[1].accounts,
                              all.emplace_back());
        }
        return all;
    }
};

TEST_F(MatchRulesTest, CompilesRulesAndCodes) {
    // One row per rule configuration: rule1–rule3 are "App1#application" attribute pairs, with
    // "-1#-1" meaning unset; op/brkt go with rules 2 and 3; result is the init's return; multi,
    // op, brkt and code are checked only when init succeeds; log lists the expected log lines.
    struct Case {
        const char* label;
        const char* rule1;
        const char* rule2;
        const char* op2;
        const char* brkt2;
        const char* rule3;
        const char* op3;
        const char* brkt3;
        int result;
        int multi;
        int op;
        int brkt;
        int code;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"rule 1 only",
         "empNo#employeeId",
         "-1#-1",
         "and",
         "",
         "-1#-1",
         "and",
         "",
         0,
         0,
         0,
         0,
         0,
         {}},
        {"1 and 2",
         "empNo#employeeId",
         "mail#email",
         "and",
         "",
         "-1#-1",
         "and",
         "",
         0,
         2,
         2,
         0,
         12,
         {}},
        {"1 or 2", "empNo#employeeId", "mail#email", "or", "", "-1#-1", "", "", 0, 2, 2, 0, 14, {}},
        {"and, or, no bracket",
         "empNo#employeeId",
         "mail#email",
         "and",
         "",
         "sn#surname",
         "or",
         "",
         0,
         3,
         3,
         0,
         21,
         {}},
        {"and, or, bracket after 2",
         "empNo#employeeId",
         "mail#email",
         "and",
         ")",
         "sn#surname",
         "or",
         "",
         0,
         3,
         3,
         2,
         31,
         {}},
        {"and, or, bracket after 3",
         "empNo#employeeId",
         "mail#email",
         "and",
         "",
         "sn#surname",
         "or",
         ")",
         0,
         3,
         3,
         3,
         41,
         {}},
        {"both brackets: the one after 3 wins",
         "empNo#employeeId",
         "mail#email",
         "or",
         ")",
         "sn#surname",
         "and",
         ")",
         0,
         3,
         3,
         3,
         42,
         {}},
        {"rule 2 with an invalid operator and rule 3: unresolved",
         "empNo#employeeId",
         "mail#email",
         "xor",
         "",
         "sn#surname",
         "and",
         "",
         0,
         3,
         3,
         0,
         3,
         {}},
        {"rule 3 with an invalid operator: counted but not combined",
         "empNo#employeeId",
         "mail#email",
         "or",
         "",
         "sn#surname",
         "",
         "",
         0,
         3,
         2,
         0,
         14,
         {}},
        // Rule 2 is counted but, with its operator unusable, never located: rule 1 alone.
        {"rule 2 with an invalid operator alone",
         "empNo#employeeId",
         "mail#email",
         "",
         "",
         "-1#-1",
         "",
         "",
         0,
         0,
         0,
         0,
         0,
         {}},
        {"rule 2 application attribute missing",
         "empNo#employeeId",
         "mail#fax",
         "and",
         "",
         "-1#-1",
         "",
         "",
         0,
         0,
         0,
         0,
         0,
         {kAppRule2}},
        {"rule 2 App1 attribute missing",
         "empNo#employeeId",
         "phone#email",
         "or",
         "",
         "-1#-1",
         "",
         "",
         0,
         0,
         0,
         0,
         0,
         {kApp1Rule2}},
        {"rule 3 App1 attribute missing",
         "empNo#employeeId",
         "mail#email",
         "and",
         "",
         "title#surname",
         "or",
         "",
         0,
         0,
         0,
         0,
         0,
         {kApp1Rule3}},
        {"rule 3 application attribute missing",
         "empNo#employeeId",
         "mail#email",
         "and",
         "",
         "sn#sn",
         "and",
         "",
         0,
         0,
         0,
         0,
         0,
         {kAppRule3}},
        {"rule 3 without rule 2 stays unresolved",
         "empNo#employeeId",
         "-1#-1",
         "and",
         "",
         "sn#surname",
         "and",
         "",
         0,
         3,
         3,
         0,
         3,
         {kApp1Rule2}},
        {"rule 3 without rule 2, rule 3 not located either",
         "empNo#employeeId",
         "-1#-1",
         "or",
         "",
         "sn#fax",
         "or",
         "",
         0,
         3,
         3,
         0,
         3,
         {kApp1Rule2, kAppRule3}},
        {"empty rule 1 choice",
         "-#-",
         "mail#email",
         "and",
         "",
         "-1#-1",
         "",
         "",
         1,
         2,
         2,
         0,
         12,
         {}},
        {"names compared with case",
         "EMPNO#employeeId",
         "-1#-1",
         "",
         "",
         "-1#-1",
         "",
         "",
         1,
         0,
         0,
         0,
         0,
         {}},
        {"rule 1 application attribute missing",
         "empNo#EmployeeId",
         "-1#-1",
         "",
         "",
         "-1#-1",
         "",
         "",
         2,
         0,
         0,
         0,
         0,
         {}},
        {"rule text without #", "empNo", "-1#-1", "", "", "-1#-1", "", "", 1, 0, 0, 0, 0, {}},
    };
    // Each case gets a fresh context and recording host, so no run state or log from an earlier
    // case carries over; only the project and the attribute positions are copied from the fixture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::RecordingHost h;
        Context local(h);
        local.project = ctx.project;
        local.stores[1].positions = ctx.stores[1].positions;
        local.stores[2].positions = ctx.stores[2].positions;
        const std::string logPath = tempDir / "case_syslog.txt";
        ASSERT_EQ(local.syslog.open(logPath), SystemLog::kOpen);
        // In the rule set of entity 2, cells 3, 4 and 5 hold rules 1, 2 and 3, and operators and
        // brackets sit at indices 4 and 5 for rules 2 and 3.
        MatchRuleSet& set = local.project.matchRules.sets[2];
        set.cell[3] = c.rule1;
        set.cell[4] = c.rule2;
        set.op[4] = c.op2;
        set.bracket[4] = c.brkt2;
        set.cell[5] = c.rule3;
        set.op[5] = c.op3;
        set.bracket[5] = c.brkt3;

        EXPECT_EQ(qavReportEntAEntBinit(local.project, local.stores, local.run, local.stats,
                                        local.syslog, 2),
                  c.result);
        // The log is closed before its file is read below.
        local.syslog.close();
        // Cases that expect another result (1 or 2 here) skip these checks, so their multi, op,
        // brkt and code columns are left at zero.
        if (c.result == kRulesReady) {
            std::uint8_t multi = 0;
            std::uint8_t code = 0;
            std::uint8_t brkt = 0;
            // This overload returns the rule count, the code and the bracket position through
            // references, and the same code has to be stored in run.MatchRuleCode.
            qavRepMultiMatchSetup(local.run, 2, multi, code, brkt);
            EXPECT_EQ(multi, c.multi);
            EXPECT_EQ(local.run.EntityMultiMatchOp[2], c.op);
            EXPECT_EQ(brkt, c.brkt);
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(local.run.MatchRuleCode[2], c.code);
        }
        std::vector<std::string> log;
        std::istringstream in(test::ReadBytes(logPath));
        for (std::string line; std::getline(in, line);) {
            // Drops a trailing carriage return so that CRLF lines compare equal.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Keeps the text after the first tab; with no tab, find gives npos, npos + 1 wraps to
            // 0, and the whole line is kept.
            const std::string text = line.substr(line.find('\t') + 1);
            // The start and shutdown lines appear in every log, so they are removed, leaving only
            // the rule messages to compare.
            if (text != "QAV log started" && text != "QAV log normal shutdown") {
                log.push_back(text);
            }
        }
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(MatchRulesTest, EveryOperatorAndBracketCombinationHasItsCode) {
    struct Case {
        const char* o2;
        const char* o3;
        int offset;
    };
    // The offset depends only on the operators of rules 2 and 3: and/and 0, and/or 1, or/and 2,
    // or/or 3.
    const Case ops[] = {{"and", "and", 0}, {"and", "or", 1}, {"or", "and", 2}, {"or", "or", 3}};
    struct Bracket {
        const char* after2;
        const char* after3;
        int base;
    };
    // The base depends on the brackets: none 20, after rule 2 30, after rule 3 40. Both brackets
    // also give 40, because the one after rule 3 wins. For example, or/and with brackets on both
    // gives 40 + 2 = 42, as in the case table.
    const Bracket brackets[] = {{"", "", 20}, {")", "", 30}, {"", ")", 40}, {")", ")", 40}};
    for (const Case& o : ops) {
        for (const Bracket& b : brackets) {
            SCOPED_TRACE(std::string(o.o2) + " " + o.o3 + " [" + b.after2 + "|" + b.after3 + "]");
            // All three rules are rewritten on every pass, so each init call on the shared context
            // sees only this combination.
            SetRule(1, "empNo#employeeId");
            SetRule(2, "mail#email", o.o2, b.after2);
            SetRule(3, "sn#surname", o.o3, b.after3);
            ASSERT_EQ(
                qavReportEntAEntBinit(ctx.project, ctx.stores, ctx.run, ctx.stats, ctx.syslog, 2),
                kRulesReady);
            // This overload returns the code directly, e.g. and/or with a bracket after rule 2
            // gives 30 + 1 = 31.
            EXPECT_EQ(qavRepMultiMatchSetup(ctx.run, 2), b.base + o.offset);
        }
    }
}

TEST_F(MatchRulesTest, LocatesPositionsAndCopiesApplicationSettings) {
    // "comment" (App1) and "note", "home" (App2) are excluded rows: positions, not row
    // numbers, are what the rules must point at.
    SetRule(1, "empNo#employeeId");
    SetRule(2, "mail#email", "or");
    SetRule(3, "sn#surname", "and");
    ctx.project.StoreSystemType(2, "AD");
    ctx.project.StoreGlobMerge(2, "Application");
    // Init is the fixture helper, so the log is closed before any later read.
    ASSERT_EQ(Init(), kRulesReady);

    const xRepVarR& run = ctx.run;
    // The first index is the entity and the second the rule number; the IDV positions 3, 4, 5 and
    // the App positions 2, 3, 4 are schema positions after the excluded rows.
    EXPECT_EQ(run.IDVmatchIndex[2][1], 3);
    EXPECT_EQ(run.AppmatchIndex[2][1], 2);
    EXPECT_EQ(run.IDVmatchIndex[2][2], 4);
    EXPECT_EQ(run.AppmatchIndex[2][2], 3);
    EXPECT_EQ(run.IDVmatchIndex[2][3], 5);
    EXPECT_EQ(run.AppmatchIndex[2][3], 4);
    // Entity rule arrays are indexed by cell (4 is rule 2), while the split attribute names and
    // operators are indexed by rule number.
    EXPECT_EQ(run.EntityMatchArr[2][4], "mail#email");
    EXPECT_EQ(run.EntityMatchIDVx[2][3], "sn");
    EXPECT_EQ(run.EntityMatchAppx[2][3], "surname");
    EXPECT_EQ(run.EntityMatchOp[2][2], "or");
    EXPECT_EQ(run.systemname[1], "Vault");
    EXPECT_EQ(run.systemname[2], "Corp AD");
    EXPECT_EQ(ctx.stats.EntSysName[1], "Vault");
    EXPECT_EQ(ctx.stats.EntSysName[2], "Corp AD");
    EXPECT_EQ(run.systemtype[2], "AD");
    // The stored merge setting "Application" reaches the run state as "App".
    EXPECT_EQ(run.sysGlobMerge[2], "App");
    EXPECT_EQ(run.fieldCount, 1);
}

TEST_F(MatchRulesTest, RuleTextIsReadInItsFirst80Characters) {
    // 83 characters: the application name is cut to the 77 that fit, which is the
    // attribute's real name.
    const std::string name77(77, 'a');
    test::SetSchema(ctx, 2, {{"uid", ""}, {name77.c_str(), ""}});
    BuildAttrPositionMap(ctx.project, ctx.stores, 2);
    SetRule(1, "cn#" + name77 + "bcd");
    ASSERT_EQ(Init(), kRulesReady);
    // 3 bytes of "cn#" plus 77 'a' give exactly 80, so the trailing "bcd" is dropped and the kept
    // name is located at position 2.
    EXPECT_EQ(ctx.run.EntityMatchArr[2][3].size(), 80U);
    EXPECT_EQ(ctx.run.AppmatchIndex[2][1], 2);
}

TEST_F(MatchRulesTest, RuleTextCutKeepsWholeCharacters) {
    // A character across the 80-byte bound is left out whole, so the application half
    // stays a name that a schema can hold.
    struct Case {
        const char* what;
        std::string rule;
        std::string appHalf;
    };
    // "cn#" is 3 bytes: 76 'a' end at byte 79, so a 2-byte character would end at 81; 75 'a' end
    // at 78, so a 3-byte one would end at 81; 77 'a' end exactly at 80. Each overflowing character
    // is dropped whole, together with whatever follows it.
    const std::string a75(75, 'a');
    const std::string a76(76, 'a');
    const std::string a77(77, 'a');
    const Case cases[] = {
        {"two bytes across", "cn#" + a76 + "\xC3\xA9zz", a76},
        {"three bytes across", "cn#" + a75 + "\xE2\x82\xAC", a75},
        {"ends on the bound", "cn#" + a77 + "\xC3\xA9", a77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The schema is rebuilt for each case so that the expected application half is a real
        // attribute and can be located.
        test::SetSchema(ctx, 2, {{"uid", ""}, {c.appHalf.c_str(), ""}});
        BuildAttrPositionMap(ctx.project, ctx.stores, 2);
        SetRule(1, c.rule);
        ASSERT_EQ(Init(), kRulesReady);
        EXPECT_EQ(ctx.run.EntityMatchAppx[2][1], c.appHalf);
        EXPECT_EQ(ctx.run.EntityMatchArr[2][3], "cn#" + c.appHalf);
    }
}

TEST_F(MatchRulesTest, UnlocatedRuleFallsBackToRuleOneForValidityToo) {
    // Rule 2 names a fax attribute App2 does not have. Were rule 2 still counted, every
    // App2 account would lack its rule-2 value and be rejected as invalid.
    SetRule(1, "empNo#employeeId");
    SetRule(2, "mail#fax", "and");
    AddAccount(1, {{"empNo", "00042"}, {"mail", ""}});
    AddAccount(1, {{"empNo", "7"}, {"mail", "x@y"}});
    AddAccount(2, {{"employeeId", "42"}, {"email", ""}});
    AddAccount(2, {{"employeeId", "8"}, {"email", "x@y"}});
    ASSERT_EQ(Init(), kRulesReady);
    // With rule 2 unlocated, setup reports 0 rules and the code is 0, the same as a lone rule 1,
    // and only the application-side message is logged.
    EXPECT_EQ(qavRepMultiMatchSetup(ctx.run, 2), 0);
    EXPECT_EQ(ctx.run.EntityMultiMatch[2], 0);
    EXPECT_EQ(LogTexts(), std::vector<std::string>{kAppRule2});

    // App2 account "42" matches App1 account 0 and account "8" matches nothing; rule 2's empty or
    // missing values play no part.
    const std::vector<std::vector<std::uint32_t>> expected = {{0}, {}};
    EXPECT_EQ(AllMatches(), expected);
}

TEST_F(MatchRulesTest, RuleThreeWithoutRuleTwoMatchesNothing) {
    SetRule(1, "empNo#employeeId");
    SetRule(2, "-1#-1", "and");
    SetRule(3, "sn#surname", "and");
    for (int app : {1, 2}) {
        AddAccount(app, {{app == 1 ? "empNo" : "employeeId", "42"},
                         {app == 1 ? "mail" : "email", "x@y"},
                         {app == 1 ? "sn" : "surname", "Smith"}});
    }
    ASSERT_EQ(Init(), kRulesReady);
    // Code 3 is the unresolved code also seen for an invalid rule-2 operator, and only rule 2's
    // App1-side message is logged, even though rule 3 itself is located.
    EXPECT_EQ(qavRepMultiMatchSetup(ctx.run, 2), 3);
    EXPECT_EQ(LogTexts(), std::vector<std::string>{kApp1Rule2});

    // One App2 account gives one list, and that list is empty.
    const std::vector<std::vector<std::uint32_t>> none = {{}};
    EXPECT_EQ(AllMatches(), none);
    // Both sides carry identical values: only the unresolved rule set keeps them apart.
    const MatchRules rules = MatchRules::Of(ctx.run, ctx.report.options, 2);
    // Checking the single pair directly shows the rejection comes as kPairInvalid, not just as an
    // empty scan result.
    EXPECT_EQ(qavMultiMatchProcess(rules, MatchDirection::kAppOuter, ctx.stores[1].accounts[0],
                                   ctx.stores[2].accounts[0]),
              kPairInvalid);
}

}  // namespace
}  // namespace qav
