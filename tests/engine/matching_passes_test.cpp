#include "engine/matching_passes.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "output/report_files.h"
#include "passes_fixture.h"

namespace qav {
namespace {

using test::OutputFiles;
using test::PassProject;

// The fields of a report row ("," delimited, text fields quoted without escapes).
std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : row) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// The rows of a match-orphan file or general log after its header, each shortened to
// "direction outcome App1-account app-account" (fields 1, 2, 6 and 12).
std::vector<std::string> Outcomes(const std::string& text) {
    std::vector<std::string> out;
    const auto lines = test::CrLfLines(text);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto f = Fields(lines[i]);
        out.push_back(f[0] + " " + f[1] + " " + f[5] + " " + f[11]);
    }
    return out;
}

class MatchingPassesTest : public ::testing::Test {
protected:
    test::TempFolder dir;
    PassProject p{dir.path()};
};

// Rule 1 only (App1 empNo, App2 employeeID): ann matches b1 and b3 (leading zeros), bob
// has a null number, cy has no partner, dan matches b4 only when case is ignored; b2 has
// a null number and b5 no partner.
void AddStandardAccounts(PassProject& r) {
    r.AddAccount(1, {{"dn", "cn=ann"},
                     {"cn", "ann"},
                     {"givenName", "Ann"},
                     {"sn", "Lee"},
                     {"empNo", "000123"}});
    r.AddAccount(1, {{"dn", "cn=bob"}, {"cn", "bob"}, {"empNo", "NULL"}});
    r.AddAccount(1, {{"dn", "cn=cy"}, {"cn", "cy"}, {"empNo", "555"}});
    r.AddAccount(1, {{"dn", "cn=dan"}, {"cn", "dan"}, {"empNo", "e77"}});
    r.AddAccount(
        2, {{"sAMAccountName", "b1"}, {"givenName", "Anne"}, {"sn", "Lee"}, {"employeeID", "123"}});
    r.AddAccount(2, {{"sAMAccountName", "b2"}, {"employeeID", "-"}});
    r.AddAccount(
        2,
        {{"sAMAccountName", "b3"}, {"givenName", "Annie"}, {"sn", "Lee"}, {"employeeID", "0123"}});
    r.AddAccount(2, {{"sAMAccountName", "b4"}, {"employeeID", "E77"}});
    r.AddAccount(2, {{"sAMAccountName", "b5"}, {"employeeID", "999"}});
}

TEST_F(MatchingPassesTest, ParallelPassesCountAndLogEveryOutcome) {
    struct Case {
        bool multi;
        bool strict;
        // Direction A: matches, duplicates, invalid, orphans; direction B likewise.
        std::array<int, 4> a;
        std::array<int, 4> b;
        int findings;  // App1's given name would overwrite App2's
        std::vector<std::string> genLog;
        std::vector<std::string> orphans;
    };
    const Case cases[] = {
        {false,
         true,
         {1, 0, 1, 3},
         {2, 0, 1, 3},
         1,
         {"A Match ann b1", "A Invalid Match Criteria bob ", "B Match ann b1",
          "B Invalid Match Criteria  b2", "B Match ann b3"},
         {"A Orphan bob ", "A Orphan cy ", "A Orphan dan ", "B Orphan  b2", "B Orphan  b4",
          "B Orphan  b5"}},
        {true,
         true,
         {2, 1, 1, 3},
         {2, 0, 1, 3},
         2,
         {"A Match ann b1", "A Match ann b3", "A Duplicate Match ann b3",
          "A Invalid Match Criteria bob ", "B Match ann b1", "B Invalid Match Criteria  b2",
          "B Match ann b3"},
         {"A Orphan bob ", "A Orphan cy ", "A Orphan dan ", "B Orphan  b2", "B Orphan  b4",
          "B Orphan  b5"}},
        {false,
         false,
         {2, 0, 1, 2},
         {3, 0, 1, 2},
         1,
         {"A Match ann b1", "A Invalid Match Criteria bob ", "A Match dan b4", "B Match ann b1",
          "B Invalid Match Criteria  b2", "B Match ann b3", "B Match dan b4"},
         {"A Orphan bob ", "A Orphan cy ", "B Orphan  b2", "B Orphan  b5"}},
        {true,
         false,
         {3, 1, 1, 2},
         {3, 0, 1, 2},
         2,
         {"A Match ann b1", "A Match ann b3", "A Duplicate Match ann b3",
          "A Invalid Match Criteria bob ", "A Match dan b4", "B Match ann b1",
          "B Invalid Match Criteria  b2", "B Match ann b3", "B Match dan b4"},
         {"A Orphan bob ", "A Orphan cy ", "B Orphan  b2", "B Orphan  b5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.multi ? "multiple matches" : "first match") +
                     (c.strict ? ", strict case" : ", any case"));
        test::TempFolder caseDir;
        PassProject r(caseDir / "p");
        r.ctx.report.options.CheckMultipleMatches = c.multi ? 1 : 0;
        r.ctx.report.options.MatchStrictCase = c.strict ? 1 : 0;
        AddStandardAccounts(r);
        r.Open(2 + 4, kModeParallel);
        ASSERT_EQ(r.Run(2 + 4, kModeParallel, MatchScan::kIndexed), 0);
        const OutputFiles files = r.Close();

        const qavGlobStatsR& s = r.ctx.stats;
        EXPECT_EQ((std::array<int, 4>{s.IDVtoEntXmatches[2], s.IDVtoEntXdups[2],
                                      s.IDVtoEntinvalidMatchVal[2], s.IDVtoEntXorphans[2]}),
                  c.a);
        EXPECT_EQ((std::array<int, 4>{s.EntXtoIDVmatches[2], s.EntXtoIDVdups[2],
                                      s.EnttoIDVinvalidMatchVal[2], s.EntXtoIDVorphans[2]}),
                  c.b);
        // Every pair of ann goes to the business rules; her account counts once.
        EXPECT_EQ(s.IDVimpactEntX[2], c.findings);
        EXPECT_EQ(s.IDVimpactEntXaccnt[2], 1);
        EXPECT_EQ(Outcomes(r.File(files, "_reportlogen.csv")), c.genLog);
        EXPECT_EQ(Outcomes(r.File(files, "_matchorphans.csv")), c.orphans);
        EXPECT_EQ(test::CrLfLines(r.File(files, "_busrulegen.csv")).size(),
                  static_cast<std::size_t>(1 + c.findings));
        // Parallel mode writes no wide row; both passes moved the bar once per record.
        EXPECT_EQ(r.File(files, "_busrulegenwide.csv"), "");
        EXPECT_EQ(r.host.progress, 4 + 5);
        EXPECT_EQ(r.host.pumps, 4 + 5);
    }
}

TEST_F(MatchingPassesTest, OuterRecordWithNullRuleOneValue) {
    // Direction B: with rule 2 in force a null rule-1 value is left to the evaluator;
    // direction A counts it invalid whatever the rules.
    struct Case {
        bool rule2;
        int invalidA, invalidB, matchesB;
    };
    const Case cases[] = {{false, 1, 1, 0}, {true, 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule2 ? "rules 1 or 2" : "rule 1 only");
        test::TempFolder caseDir;
        PassProject r(caseDir / "p");
        r.SetRules(2, test::AllRuleSetups()[c.rule2 ? 2 : 0]);  // code 14 or 0
        r.AddAccount(1, {{"cn", "ann"}, {"empNo", "-"}, {"mail", "ann@x.org"}});
        r.AddAccount(2, {{"sAMAccountName", "b1"}, {"employeeID", "-"}, {"mail", "ANN@X.ORG"}});
        r.ctx.report.options.MatchStrictCase = 0;
        r.Open(2 + 4, kModeParallel);
        ASSERT_EQ(r.Run(2 + 4, kModeParallel, MatchScan::kIndexed), 0);
        const OutputFiles files = r.Close();
        const qavGlobStatsR& s = r.ctx.stats;
        EXPECT_EQ(s.IDVtoEntinvalidMatchVal[2], c.invalidA);
        EXPECT_EQ(s.IDVtoEntXorphans[2], 1);
        EXPECT_EQ(s.EnttoIDVinvalidMatchVal[2], c.invalidB);
        EXPECT_EQ(s.EntXtoIDVmatches[2], c.matchesB);
        EXPECT_EQ(s.EntXtoIDVorphans[2], 1 - c.matchesB);
    }
}

// An App1 account's cn and an App3 account's login, and whether they must match.
struct NamePair {
    const char* app1;
    const char* app3;
    bool strict;  // MatchStrictCase
    bool match;
};

// Matches the pair alone (rule 1 cn#login) in `mode` through `scan` and checks the counts.
void ExpectPairMatches(const NamePair& c, std::uint8_t mode, MatchScan scan) {
    test::TempFolder caseDir;
    PassProject r(caseDir / "p");
    r.ctx.report.options.MatchStrictCase = c.strict ? 1 : 0;
    r.SetRule1(3, "cn#login");
    r.AddAccount(1, {{"cn", c.app1}, {"empNo", "1"}});
    r.AddAccount(3, {{"login", c.app3}, {"empno", "2"}});
    r.Open(2 + 8, mode);
    ASSERT_EQ(r.Run(2 + 8, mode, scan), 0);
    r.Close();
    EXPECT_EQ(r.ctx.stats.IDVtoEntXmatches[3], c.match ? 1 : 0);
    EXPECT_EQ(r.ctx.stats.IDVtoEntXorphans[3], c.match ? 0 : 1);
}

TEST_F(MatchingPassesTest, CascadeNormalisesItsOuterCopyAsParallelModeDoes) {
    // Identical or zero-padded identifiers, and case differences when the comparison
    // ignores case, match in cascade mode exactly as they do in parallel mode.
    const NamePair cases[] = {
        {"000123", "123", true, true},      {"123", "00123", true, true},
        {"jsmith", "jsmith", true, true},   {"JSmith", "jsmith", true, false},
        {"JSmith", "jsmith", false, true},  {"0042", "0042", true, true},
        {"jsmith", "jsmyth", false, false},
    };
    for (const NamePair& c : cases) {
        SCOPED_TRACE(std::string(c.app1) + " / " + c.app3 + (c.strict ? " strict" : ""));
        for (std::uint8_t mode : {kModeParallel, kModeCascade}) {
            SCOPED_TRACE(mode == kModeCascade ? "cascade" : "parallel");
            ExpectPairMatches(c, mode, MatchScan::kIndexed);
        }
    }
}

TEST_F(MatchingPassesTest, AccentedLettersMatchInAnyCaseUnlessCaseIsStrict) {
    // UTF-8 names: with strict case off the Latin letters fold as ASCII ones do, in both
    // modes, through the candidate index and through the plain scan alike.
    const NamePair cases[] = {
        {"José", "JOSÉ", false, true},
        {"José", "JOSÉ", true, false},
        {"Łukasz", "ŁUKASZ", false, true},
        {"Łukasz", "ŁUKASZ", true, false},
        {"Zoë Müller", "ZOË MÜLLER", false, true},
        {"ÿvonne", "ŸVONNE", false, true},
        {"Øyvind", "øyvind", false, true},
        {"José", "JOSE", false, false},
        {"Straße", "STRASSE", false, false},
        {"José", "José", true, true},
    };
    for (const NamePair& c : cases) {
        SCOPED_TRACE(std::string(c.app1) + " / " + c.app3 + (c.strict ? " strict" : ""));
        for (std::uint8_t mode : {kModeParallel, kModeCascade}) {
            for (MatchScan scan : {MatchScan::kIndexed, MatchScan::kNested}) {
                SCOPED_TRACE(std::string(mode == kModeCascade ? "cascade" : "parallel") +
                             (scan == MatchScan::kNested ? " nested" : " indexed"));
                ExpectPairMatches(c, mode, scan);
            }
        }
    }
}

TEST_F(MatchingPassesTest, CascadeMatchesEachApp1AccountAgainstEveryApplicationInTurn) {
    p.AddAccount(1, {{"dn", "cn=ann"}, {"cn", "ann"}, {"empNo", "1"}, {"givenName", "Ann"}});
    p.AddAccount(1, {{"dn", "cn=bob"}, {"cn", "bob"}, {"empNo", "2"}, {"givenName", "Bob"}});
    p.AddAccount(1, {{"dn", "cn=cy"}, {"cn", "cy"}, {"empNo", "3"}});
    // ann only in App3 (with another given name: a finding), bob in both (no finding), cy
    // in neither.
    p.AddAccount(2, {{"sAMAccountName", "bob2"}, {"employeeID", "2"}, {"givenName", "Bob"}});
    p.AddAccount(3, {{"login", "bob3"}, {"empno", "002"}, {"first", "Bob"}});
    p.AddAccount(3, {{"login", "ann3"}, {"empno", "1"}, {"first", "Anna"}});
    p.ctx.report.verboseDisplay = 1;
    p.Open(2 + 4 + 8, kModeCascade);
    ASSERT_EQ(p.Run(2 + 4 + 8, kModeCascade, MatchScan::kIndexed), 0);
    const OutputFiles files = p.Close();

    const qavGlobStatsR& s = p.ctx.stats;
    EXPECT_EQ(s.IDVtoEntXmatches[2], 1);
    EXPECT_EQ(s.IDVtoEntXorphans[2], 2);
    EXPECT_EQ(s.IDVtoEntXmatches[3], 2);
    EXPECT_EQ(s.IDVtoEntXorphans[3], 1);
    for (int x = 2; x <= 3; ++x) {
        EXPECT_EQ(s.EntXtoIDVmatches[static_cast<std::size_t>(x)] +
                      s.EntXtoIDVorphans[static_cast<std::size_t>(x)],
                  0);
    }
    EXPECT_EQ(p.ctx.run.qavActiveApp, 14);
    EXPECT_EQ(p.ctx.selection.CascadeList, "1|2|3");
    // Record by record, each application in turn.
    EXPECT_EQ(Outcomes(p.File(files, "_matchorphans.csv")),
              (std::vector<std::string>{"A Orphan ann ", "A Orphan cy ", "A Orphan cy "}));
    EXPECT_EQ(
        Outcomes(p.File(files, "_reportlogen.csv")),
        (std::vector<std::string>{"A Match ann ann3", "A Match bob bob2", "A Match bob bob3"}));
    EXPECT_EQ(p.host.progressLines,
              (std::vector<std::string>{"Match:Vault to HR DB cn=ann  -> Anna ",
                                        "Match:Vault to Corp AD cn=bob  -> Bob ",
                                        "Match:Vault to HR DB cn=bob  -> Bob "}));
    // One wide row, for ann: App1's given name would overwrite HR DB's.
    const auto wide = test::CrLfLines(p.File(files, "_busrulegenwide.csv"));
    ASSERT_EQ(wide.size(), 3U);
    EXPECT_NE(wide[2].find("\"P1-Vault\",\"Ann\",\"Anna\""), std::string::npos) << wide[2];
    EXPECT_EQ(p.host.progress, 3);
}

TEST_F(MatchingPassesTest, WideRowIsWrittenWhenAnEarlierApplicationHoldsTheOnlyFinding) {
    // The finding is against App2; App3, examined last, has none and the App1 slot is
    // empty (App1 is the authority): the row is still written.
    p.AddAccount(1, {{"dn", "cn=ann"}, {"cn", "ann"}, {"empNo", "1"}, {"givenName", "Ann"}});
    p.AddAccount(1, {{"dn", "cn=bob"}, {"cn", "bob"}, {"empNo", "2"}, {"givenName", "Bob"}});
    p.AddAccount(2, {{"sAMAccountName", "ann2"}, {"employeeID", "1"}, {"givenName", "Anne"}});
    p.AddAccount(2, {{"sAMAccountName", "bob2"}, {"employeeID", "2"}, {"givenName", "Bob"}});
    p.AddAccount(3, {{"login", "bob3"}, {"empno", "2"}, {"first", "Bob"}});
    p.Open(2 + 4 + 8, kModeCascade);
    ASSERT_EQ(p.Run(2 + 4 + 8, kModeCascade, MatchScan::kIndexed), 0);
    const OutputFiles files = p.Close();
    const auto wide = test::CrLfLines(p.File(files, "_busrulegenwide.csv"));
    ASSERT_EQ(wide.size(), 3U);
    EXPECT_NE(wide[2].find("\"Ann\",\"Anne\""), std::string::npos) << wide[2];
    EXPECT_EQ(wide[2].find("bob"), std::string::npos) << wide[2];
}

TEST_F(MatchingPassesTest, RuleSetUpFailureExaminesNothing) {
    struct Case {
        std::uint8_t mode;
        int mask;
        int failingApp;
        int expected;
    };
    const Case cases[] = {
        {kModeParallel, 2 + 8, 3, 3},
        {kModeCascade, 2 + 4 + 8, 3, 14},
        {kModeCascade, 2 + 4 + 8 + 32, 5, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask));
        test::TempFolder caseDir;
        PassProject r(caseDir / "p");
        r.SetRule1(c.failingApp, "nope#login");
        r.AddAccount(1, {{"cn", "ann"}, {"empNo", "1"}});
        r.Open(c.mask, c.mode);
        EXPECT_EQ(r.Run(c.mask, c.mode, MatchScan::kIndexed), c.expected);
        const OutputFiles files = r.Close();
        EXPECT_NE(r.SystemLogText().find("\tqavRepCheckEnt1EntX - cannot init App for matching - " +
                                         std::to_string(c.expected) + "\r\n"),
                  std::string::npos);
        EXPECT_EQ(test::CrLfLines(r.File(files, "_matchorphans.csv")).size(), 1U);
        EXPECT_EQ(r.host.pumps, 0);
    }
}

TEST_F(MatchingPassesTest, CascadeRefusesASetWithoutApp1OrASecondApplication) {
    for (int mask : {2, 4 + 8, 1 + 2 + 4, 64 + 2 + 4}) {
        SCOPED_TRACE(mask);
        EXPECT_EQ(qavRepCascadeEnt1EntX(p.ctx.runRecords(), mask), mask);
    }
    EXPECT_EQ(qavRepParallelEnt1EntX(p.ctx.runRecords(), 6, PassDirection::kApp1ToApp, p.passBack),
              6);
    EXPECT_EQ(
        qavRepParallelEnt1EntX(p.ctx.runRecords(), 2, static_cast<PassDirection>(3), p.passBack),
        2);
}

TEST_F(MatchingPassesTest, StopEndsThePassAfterTheCurrentOuterRecord) {
    // Five App1 accounts, none in App2: the stop is pressed during the second pump. The
    // remaining accounts are neither matched nor orphans, and the passes after the stop
    // (direction B, the next application) examine nothing.
    struct Case {
        std::uint8_t mode;
        int mask;
    };
    const Case cases[] = {{kModeParallel, 2 + 4 + 8}, {kModeCascade, 2 + 4 + 8}};
    for (const Case& c : cases) {
        for (MatchScan scan : {MatchScan::kIndexed, MatchScan::kNested}) {
            SCOPED_TRACE(std::string(c.mode == kModeCascade ? "cascade" : "parallel") +
                         (scan == MatchScan::kNested ? " nested" : " indexed"));
            test::TempFolder caseDir;
            PassProject r(caseDir / "p");
            for (int i = 1; i <= 5; ++i) {
                r.AddAccount(1, {{"cn", "u" + std::to_string(i)}, {"empNo", std::to_string(i)}});
            }
            r.AddAccount(2, {{"sAMAccountName", "x"}, {"employeeID", "99"}});
            r.AddAccount(3, {{"login", "y"}, {"empno", "98"}});
            r.host.onPump = [&r] {
                if (r.host.pumps == 2) r.ctx.StopRequested = true;
            };
            r.Open(c.mask, c.mode);
            EXPECT_EQ(r.Run(c.mask, c.mode, scan), 0);
            const OutputFiles files = r.Close();
            const qavGlobStatsR& s = r.ctx.stats;
            EXPECT_EQ(r.host.pumps, 2);
            EXPECT_EQ(r.host.progress, 2);
            EXPECT_EQ(s.IDVtoEntXorphans[2], 2);
            EXPECT_EQ(s.IDVtoEntXorphans[3], c.mode == kModeCascade ? 2 : 0);
            EXPECT_EQ(s.EntXtoIDVorphans[2] + s.EntXtoIDVorphans[3], 0);
            EXPECT_EQ(Outcomes(r.File(files, "_matchorphans.csv")).size(),
                      c.mode == kModeCascade ? 4U : 2U);
            // Count numbers the outer records of the last pass that ran (from 1).
            EXPECT_EQ(r.ctx.run.Count, c.mode == kModeCascade ? 3 : 1);
        }
    }
}

TEST_F(MatchingPassesTest, IndexingALargeStoreLetsTheWindowTurnAndHonoursAStop) {
    // App2 holds enough accounts that indexing them takes a while before the first App1
    // account is examined: the host pumps meanwhile. A stop pressed during the indexing
    // ends the passes before any account is examined, as a stop between two accounts does.
    struct Case {
        const char* name;
        bool stopWhileIndexing;
        long long examined;  // App1 accounts examined (the progress bar's steps)
        int orphans;         // App1 accounts without a partner
    };
    const Case cases[] = {{"no stop", false, 3 + 20001, 2}, {"stop while indexing", true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder caseDir;
        PassProject r(caseDir / "p");
        for (int i = 1; i <= 3; ++i)
            r.AddAccount(1, {{"cn", "u" + std::to_string(i)}, {"empNo", std::to_string(i)}});
        for (int i = 0; i < 20000; ++i) {
            r.AddAccount(2, {{"sAMAccountName", "b" + std::to_string(i)},
                             {"employeeID", std::to_string(1000 + i)}});
        }
        r.AddAccount(2, {{"sAMAccountName", "ann"}, {"employeeID", "2"}});
        int pumpsBeforeFirstAccount = 0;
        r.host.onPump = [&] {
            // The bar moves on before the pump that ends each outer account.
            if (r.host.progress != 0) return;
            ++pumpsBeforeFirstAccount;
            if (c.stopWhileIndexing) r.ctx.StopRequested = true;
        };
        r.Open(2 + 4, kModeParallel);
        EXPECT_EQ(r.Run(2 + 4, kModeParallel, MatchScan::kIndexed), 0);
        r.Close();
        EXPECT_GT(pumpsBeforeFirstAccount, 0);
        EXPECT_EQ(r.host.progress, c.examined);
        EXPECT_EQ(r.ctx.stats.IDVtoEntXorphans[2], c.orphans);
        EXPECT_EQ(r.ctx.stats.IDVtoEntXmatches[2], c.stopWhileIndexing ? 0 : 1);
    }
}

TEST_F(MatchingPassesTest, ProgressLinesAndPaging) {
    // 120 App1 accounts that each match one App2 account, the first also a second one:
    // 121 matches and a duplicate in direction A, 121 matches in direction B.
    struct Case {
        bool verbose;
        std::size_t lines;
        int scrolls;
    };
    const Case cases[] = {{true, 2 * 120 + 2 + 1, 2 * 120 + 2}, {false, 0, (2 * 120 + 2) / 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verbose ? "verbose" : "plain");
        test::TempFolder caseDir;
        PassProject r(caseDir / "p");
        r.ctx.report.verboseDisplay = c.verbose ? 1 : 0;
        r.ctx.report.options.CheckMultipleMatches = 1;
        for (int i = 1; i <= 120; ++i) {
            const std::string n = std::to_string(i);
            r.AddAccount(
                1, {{"dn", "cn=u" + n}, {"sn", "S" + n}, {"givenName", "G" + n}, {"empNo", n}});
            r.AddAccount(2, {{"givenName", "g" + n}, {"sn", "s" + n}, {"employeeID", n}});
        }
        r.AddAccount(2, {{"givenName", "twin"}, {"sn", "t"}, {"employeeID", "1"}});
        r.Open(2 + 4, kModeParallel);
        ASSERT_EQ(r.Run(2 + 4, kModeParallel, MatchScan::kIndexed), 0);
        r.Close();
        ASSERT_EQ(r.host.progressLines.size(), c.lines);
        EXPECT_EQ(r.host.lastLineSelections, c.scrolls);
        if (!c.verbose) continue;
        const auto& l = r.host.progressLines;
        EXPECT_EQ(l[0], "Match:Vault to Corp AD cn=u1 S1 -> g1 s1");
        EXPECT_EQ(l[1], "Match:Vault to Corp AD cn=u1 S1 -> twin t");
        EXPECT_EQ(l[2], "-> Duplicate Match:Vault to Corp AD cn=u1 S1 -> twin t");
        EXPECT_EQ(l[3], "Match:Vault to Corp AD cn=u2 S2 -> g2 s2");
        // Direction B names the application first.
        EXPECT_EQ(l[122], "Match:Corp AD to Vault g1 s1 -> cn=u1 S1");
        EXPECT_EQ(l.back(), "Match:Corp AD to Vault twin t -> cn=u1 S1");
    }
}

TEST_F(MatchingPassesTest, DuplicateLineInDirectionBKeepsApp1First) {
    p.ctx.report.verboseDisplay = 1;
    p.ctx.report.options.CheckMultipleMatches = 1;
    p.AddAccount(1, {{"dn", "cn=a"}, {"sn", "A"}, {"empNo", "7"}});
    p.AddAccount(1, {{"dn", "cn=b"}, {"sn", "B"}, {"empNo", "007"}});
    p.AddAccount(2, {{"givenName", "g"}, {"sn", "s"}, {"employeeID", "7"}});
    p.Open(2 + 4, kModeParallel);
    ASSERT_EQ(qavRepParallelEnt1EntX(p.ctx.runRecords(), 2, PassDirection::kAppToApp1, p.passBack),
              0);
    p.Close();
    EXPECT_EQ(p.host.progressLines,
              (std::vector<std::string>{"Match:Corp AD to Vault g s -> cn=a A",
                                        "Match:Corp AD to Vault g s -> cn=b B",
                                        "-> Duplicate Match:Vault to Corp AD cn=b B -> g s"}));
    EXPECT_EQ(p.ctx.stats.EntXtoIDVdups[2], 1);
    EXPECT_EQ(p.ctx.run.Count2, 3);
}

TEST_F(MatchingPassesTest, WriteFailureEndsThePass) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // About 2 MB of orphan rows: a failed buffer is noticed at the latest when the next
    // one is handed over.
    for (int i = 0; i < 20000; ++i)
        p.AddAccount(1, {{"cn", "u" + std::to_string(i)}, {"empNo", std::to_string(i)}});
    p.AddAccount(2, {{"employeeID", "x"}});
    p.Open(2 + 4, kModeParallel);
    // Every orphan row goes to a file that takes no bytes.
    ASSERT_TRUE(p.ctx.output.files[kSlotMatchOrphans].create("/dev/full"));
    EXPECT_EQ(qavRepParallelEnt1EntX(p.ctx.runRecords(), 2, PassDirection::kApp1ToApp, p.passBack),
              kReportWriteFailed);
    EXPECT_GT(p.host.pumps, 0);
    EXPECT_LT(p.host.pumps, 20000);
    EXPECT_NE(ReportWriteError(p.ctx.output).find("/dev/full"), std::string::npos);
    CloseReportFiles(p.ctx.reportSink());
}

}  // namespace
}  // namespace qav
