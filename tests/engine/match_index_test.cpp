#include "engine/match_index.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/match_rules.h"
#include "engine/multi_match.h"
#include "match_fixture.h"

namespace qav {
namespace {

// Small pools, so that equal values, duplicates, nulls, numbers with leading zeros and
// case differences are frequent.
const std::vector<std::string> kIds = {"123",  "0123", "00123", "456", "0456", "789", "7", "007",
                                       "0",    "000",  "-05",   "-5",  "12a",  "12A", "",  "null",
                                       "NULL", "-",    "\\N",   " ",   "-#-",  "\t"};
const std::vector<std::string> kMails = {"ann@x.org", "ANN@X.ORG", "Ann@x.org", "bob@x.org",
                                         "BOB@x.org", "cy@y.net",  "",          "null",
                                         "-",         "NULL"};
const std::vector<std::string> kNames = {"smith", "Smith", "SMITH", "jones", "Jones",
                                         "brown", "lee",   "",      "null",  "-"};
const std::vector<std::string> kLogins = {"asmith", "ASmith", "bjones", "0042", "42", "", "null"};

// Attribute pairs a rule may name (App1 attribute, App2 attribute); the last ones cross
// pools or name attributes that do not exist.
struct Pair {
    const char* idv;
    const char* app;
};
const Pair kPairs[] = {{"empNo", "employeeId"}, {"mail", "email"}, {"sn", "surname"},
                       {"cn", "uid"},           {"empNo", "uid"},  {"cn", "employeeId"}};
const Pair kMissingPairs[] = {{"phone", "email"}, {"mail", "fax"}};

class MatchIndexTest : public test::MatchFixture {
protected:
    std::mt19937 rng;

    const std::string& Pick(const std::vector<std::string>& pool) {
        return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
    }
    bool Chance(int percent) { return std::uniform_int_distribution<int>(1, 100)(rng) <= percent; }

    void FillStores(std::size_t app1Count, std::size_t appCount) {
        for (std::size_t i = 0; i < app1Count; ++i) {
            AddAccount(1, {{"dn", ("cn=u" + std::to_string(i)).c_str()},
                           {"cn", Pick(kLogins).c_str()},
                           {"empNo", Pick(kIds).c_str()},
                           {"mail", Pick(kMails).c_str()},
                           {"sn", Pick(kNames).c_str()}});
        }
        for (std::size_t i = 0; i < appCount; ++i) {
            AddAccount(2, {{"uid", Pick(kLogins).c_str()},
                           {"employeeId", Pick(kIds).c_str()},
                           {"email", Pick(kMails).c_str()},
                           {"surname", Pick(kNames).c_str()}});
        }
    }

    struct Tally {
        long long outers = 0;
        long long matches = 0;
        long long outersWithDuplicates = 0;
        long long mismatches = 0;
    };

    // For every outer record of the pass: the index's matches equal the nested scan's.
    void Compare(const MatchRules& rules, MatchDirection dir, MatchUpper upper,
                 const std::string& what, Tally& tally) {
        const AccountStore& outerStore =
            ctx.stores[dir == MatchDirection::kApp1Outer ? 1 : 2].accounts;
        const AccountStore& innerStore =
            ctx.stores[dir == MatchDirection::kApp1Outer ? 2 : 1].accounts;
        MatchCandidateIndex index;
        index.build(rules, dir, innerStore);
        EntSystemMemR copy;
        std::vector<std::uint32_t> nested;
        std::vector<std::uint32_t> indexed;
        std::vector<std::uint32_t> scratch;
        for (std::size_t i = 0; i < outerStore.size(); ++i) {
            PrepareOuterCopy(rules, dir, upper, outerStore[i], copy);
            NestedScanMatches(rules, dir, copy, innerStore, nested);
            IndexedMatches(index, copy, innerStore, indexed, scratch);
            ++tally.outers;
            tally.matches += static_cast<long long>(nested.size());
            if (nested.size() > 1) ++tally.outersWithDuplicates;
            if (indexed != nested && tally.mismatches++ == 0) {
                ADD_FAILURE() << what << ", outer record " << i << ": " << indexed.size()
                              << " indexed matches, " << nested.size() << " by the nested scan";
            }
        }
    }

    // Both directions, both case modes, and in direction A both outer upper-casings
    // (parallel and cascade).
    void CompareAllPasses(MatchRules rules, const std::string& what, Tally& tally) {
        for (bool strict : {true, false}) {
            rules.strictCase = strict;
            const std::string mode = what + (strict ? ", strict case" : ", any case");
            Compare(rules, MatchDirection::kApp1Outer, MatchUpper::kAsciiOrEmpty,
                    mode + ", App1 outer", tally);
            Compare(rules, MatchDirection::kApp1Outer, MatchUpper::kAscii,
                    mode + ", App1 outer (cascade)", tally);
            Compare(rules, MatchDirection::kAppOuter, MatchUpper::kAscii, mode + ", App2 outer",
                    tally);
        }
    }

    int Position(int app, const char* name) {
        return PositionOfName(ctx.stores, app, UpperAscii(name));
    }

    // Rule 1 matches the employee number, rule 2 the mail address, "1 or 2".
    MatchRules EmpNoOrMailRules() {
        SetRule(1, "empNo#employeeId");
        SetRule(2, "mail#email", "or");
        EXPECT_EQ(qavReportEntAEntBinit(ctx.project, ctx.stores, ctx.run, ctx.stats, ctx.syslog, 2),
                  kRulesReady);
        EXPECT_EQ(qavRepMultiMatchSetup(ctx.run, 2), 14);
        MatchRules rules = MatchRules::Of(ctx.run, ctx.report.options, 2);
        rules.strictCase = false;
        return rules;
    }
};

TEST_F(MatchIndexTest, IndexGivesTheNestedScanMatchesForEveryCode) {
    const std::uint32_t seed = 20240611;
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed);
    FillStores(220, 180);

    std::vector<int> codes(kMatchRuleCodes.begin(), kMatchRuleCodes.end());
    codes.push_back(2);
    codes.push_back(3);
    Tally tally;
    for (int code : codes) {
        for (int multi : {0, 2, 3}) {
            MatchRules rules;
            rules.app = 2;
            rules.code = code;
            rules.multiMatch = multi;
            // Random pairs; the same pair for two rules now and then (shared slots).
            for (std::size_t r = 1; r <= 3; ++r) {
                const Pair& p = kPairs[std::uniform_int_distribution<std::size_t>(0, 5)(rng)];
                rules.idvPos[r] = Position(1, p.idv);
                rules.appPos[r] = Position(2, p.app);
            }
            CompareAllPasses(
                rules, "code " + std::to_string(code) + " rules in force " + std::to_string(multi),
                tally);
        }
    }
    EXPECT_EQ(tally.mismatches, 0);
    // The data must exercise the index: matches, and outer records with several.
    EXPECT_GT(tally.matches, tally.outers);
    EXPECT_GT(tally.outersWithDuplicates, tally.outers / 10);
}

// Values are compared whole: two long values that agree in their first few hundred bytes
// (or kilobytes) are different values, and equal ones match in any case.
TEST_F(MatchIndexTest, LongValuesMatchOnlyWhenTheWholeValuesAreEqual) {
    struct Case {
        std::string app1;
        std::string app2;
        bool match;
    };
    const std::string head(300, 'm');
    // With the case number in front, values of exactly kMaxValueBytes.
    const std::string big(kMaxValueBytes - 3, 'g');
    const Case cases[] = {
        {head + "a@x", head + "a@x", true},
        {head + "a@x", head + "b@x", false},  // the same first 300 bytes
        {head + "a@x", head + "A@X", true},   // case ignored
        {std::string(255, 'q') + "1", std::string(255, 'q') + "2", false},
        {big + "a", big + "A", true},
        {big + "a", big + "b", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each case's values start with its own number: no two cases can match.
        const std::string tag = std::to_string(i) + "-";
        AddAccount(1, {{"dn", ("cn=u" + std::to_string(i)).c_str()},
                       {"mail", (tag + cases[i].app1).c_str()}});
        AddAccount(2, {{"email", (tag + cases[i].app2).c_str()}});
    }
    SetRule(1, "mail#email");
    ASSERT_EQ(qavReportEntAEntBinit(ctx.project, ctx.stores, ctx.run, ctx.stats, ctx.syslog, 2),
              kRulesReady);
    MatchRules rules = MatchRules::Of(ctx.run, ctx.report.options, 2);
    rules.strictCase = false;

    const AccountStore& app1 = ctx.stores[1].accounts;
    const AccountStore& app2 = ctx.stores[2].accounts;
    MatchCandidateIndex index;
    index.build(rules, MatchDirection::kApp1Outer, app2);
    EntSystemMemR copy;
    std::vector<std::uint32_t> nested;
    std::vector<std::uint32_t> indexed;
    std::vector<std::uint32_t> scratch;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        PrepareOuterCopy(rules, MatchDirection::kApp1Outer, MatchUpper::kAsciiOrEmpty, app1[i],
                         copy);
        NestedScanMatches(rules, MatchDirection::kApp1Outer, copy, app2, nested);
        IndexedMatches(index, copy, app2, indexed, scratch);
        const std::vector<std::uint32_t> expected =
            cases[i].match ? std::vector<std::uint32_t>{static_cast<std::uint32_t>(i)}
                           : std::vector<std::uint32_t>{};
        EXPECT_EQ(nested, expected);
        EXPECT_EQ(indexed, expected);
    }
}

TEST_F(MatchIndexTest, IndexGivesTheNestedScanMatchesForCompiledRules) {
    const std::uint32_t seed = 7321;
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed);
    FillStores(200, 240);

    const char* const ops[] = {"and", "or", "and", "or", "", "xor"};
    Tally tally;
    int compiled = 0;
    for (int config = 0; config < 40; ++config) {
        std::string what = "rules";
        for (int r = 1; r <= 3; ++r) {
            std::string text = "-1#-1";
            if (r == 1 || Chance(75)) {
                const Pair& p = r > 1 && Chance(10)
                                    ? kMissingPairs[std::uniform_int_distribution<int>(0, 1)(rng)]
                                    : kPairs[std::uniform_int_distribution<int>(0, 5)(rng)];
                text = std::string(p.idv) + "#" + p.app;
            }
            const char* op = r == 1 ? "" : ops[std::uniform_int_distribution<int>(0, 5)(rng)];
            const char* bracket = r > 1 && Chance(30) ? ")" : "";
            SetRule(r, text, op, bracket);
            what += " " + text + " " + op + bracket;
        }
        if (qavReportEntAEntBinit(ctx.project, ctx.stores, ctx.run, ctx.stats, ctx.syslog, 2) !=
            kRulesReady)
            continue;
        ++compiled;
        const int code = qavRepMultiMatchSetup(ctx.run, 2);
        CompareAllPasses(MatchRules::Of(ctx.run, ctx.report.options, 2),
                         what + " (code " + std::to_string(code) + ", in force " +
                             std::to_string(ctx.run.EntityMultiMatch[2]) + ")",
                         tally);
    }
    EXPECT_GT(compiled, 30);
    EXPECT_EQ(tally.mismatches, 0);
    EXPECT_GT(tally.matches, tally.outers);
}

TEST_F(MatchIndexTest, CandidatesAscendWithoutRepeatsAndSkipInvalidRecords) {
    // App2 accounts 0..3; account 2 has no rule-2 value and is invalid under "1 or 2".
    AddAccount(1, {{"empNo", "7"}, {"mail", "a@x"}});
    AddAccount(2, {{"employeeId", "7"}, {"email", "b@x"}});
    AddAccount(2, {{"employeeId", "8"}, {"email", "a@x"}});
    AddAccount(2, {{"employeeId", "007"}, {"email", "-"}});
    AddAccount(2, {{"employeeId", "0007"}, {"email", "A@x"}});
    MatchRules rules = EmpNoOrMailRules();
    for (bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict case" : "any case");
        rules.strictCase = strict;
        MatchCandidateIndex index;
        index.build(rules, MatchDirection::kApp1Outer, ctx.stores[2].accounts);
        EXPECT_EQ(index.indexedRecords(), 3U);
        EXPECT_EQ(index.termCount(), 2U);
        EntSystemMemR copy;
        PrepareOuterCopy(rules, MatchDirection::kApp1Outer, MatchUpper::kAsciiOrEmpty,
                         ctx.stores[1].accounts[0], copy);
        std::vector<std::uint32_t> scratch;
        const auto found = index.candidates(copy, scratch);
        // Rule 1 finds 0 and 3, rule 2 finds 1 (and 3 as well once case is ignored): the
        // union comes in store order with 3 listed once.
        const std::vector<std::uint32_t> expected = {0, 1, 3};
        EXPECT_EQ(std::vector<std::uint32_t>(found.begin(), found.end()), expected);
    }
}

// A large inner side is indexed in two halves at once: lists that run across the halves
// must still ascend and hold every record once, and every valid record is counted.
TEST_F(MatchIndexTest, LargeIndexBuiltInHalvesGivesTheNestedScanMatches) {
    rng.seed(4242);
    // The halves meet at record 35000: the accounts either side of it match outer ones.
    FillStores(150, 34998);
    AddAccount(1, {{"empNo", "0123"}, {"mail", "zed@x.org"}});
    for (int k = 0; k < 4; ++k) AddAccount(2, {{"employeeId", "123"}, {"email", "zed@x.org"}});
    FillStores(0, 34998);
    const MatchRules rules = EmpNoOrMailRules();
    const AccountStore& outer = ctx.stores[1].accounts;
    const AccountStore& inner = ctx.stores[2].accounts;
    MatchCandidateIndex index;
    index.build(rules, MatchDirection::kApp1Outer, inner);

    std::size_t valid = 0;
    for (std::size_t k = 0; k < inner.size(); ++k) {
        if (InnerRecordValid(rules, RuleValuesOf(inner[k], rules.appPos, rules.rulesRead()))) {
            ++valid;
        }
    }
    EXPECT_EQ(index.indexedRecords(), valid);

    EntSystemMemR copy;
    std::vector<std::uint32_t> nested;
    std::vector<std::uint32_t> indexed;
    std::vector<std::uint32_t> scratch;
    long long matches = 0;
    long long mismatches = 0;
    for (std::size_t i = 0; i < outer.size(); ++i) {
        PrepareOuterCopy(rules, MatchDirection::kApp1Outer, MatchUpper::kAsciiOrEmpty, outer[i],
                         copy);
        NestedScanMatches(rules, MatchDirection::kApp1Outer, copy, inner, nested);
        IndexedMatches(index, copy, inner, indexed, scratch);
        matches += static_cast<long long>(nested.size());
        if (indexed != nested && mismatches++ == 0) {
            ADD_FAILURE() << "outer record " << i << ": " << indexed.size() << " indexed, "
                          << nested.size() << " nested";
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(matches, 150LL * 1000);  // long lists, across both halves
}

// The helper works through pieces of records ahead of the pass in a few reused buffers: over
// many more pieces than buffers, asked for with records and whole pieces left out (as
// invalid records and a stopped pass leave them), every answer is IndexedMatches' and
// every copy holds the matched record's values.
TEST_F(MatchIndexTest, MatchesFoundAheadOverManyPiecesEqualTheIndexedScan) {
    rng.seed(99);
    // More than twice as many pieces as the helper has buffers (16).
    const std::size_t outerCount = 37 * MatchAhead::kChunk + 37;
    FillStores(outerCount, 60);
    const MatchRules rules = EmpNoOrMailRules();
    const AccountStore& outer = ctx.stores[1].accounts;
    const AccountStore& inner = ctx.stores[2].accounts;
    MatchCandidateIndex index;
    index.build(rules, MatchDirection::kApp1Outer, inner);

    EntSystemMemR copy;
    std::vector<std::uint32_t> expected;
    std::vector<std::uint32_t> scratch;
    long long matches = 0;
    long long mismatches = 0;
    // A pass that stops at the first match is given only that one. With a row maker the
    // helper makes the rows of the pieces it is ahead with (here: from the pause on) and
    // leaves the others to the pass.
    const auto rowOf = [](const AccountView& a, const AccountView& b) {
        return std::to_string(a.RecNo) + ">" + std::to_string(b.RecNo);
    };
    struct Variant {
        bool firstOnly;
        bool rows;
    };
    long long rowsMade = 0;
    for (const Variant v : {Variant{false, false}, Variant{true, false}, Variant{true, true}}) {
        MatchAheadOptions options;
        options.firstOnly = v.firstOnly;
        if (v.rows) {
            options.rowMaker = [&rowOf](const AccountView& a, const AccountView& b,
                                        RowBuffer& out) {
                const std::string row = rowOf(a, b);
                char* at = out.reserve(row.size());
                row.copy(at, row.size());
                out.commit(at + row.size());
            };
        }
        const bool firstOnly = v.firstOnly;
        MatchAhead ahead(index, MatchUpper::kAsciiOrEmpty, outer, inner, options);
        for (std::size_t i = 0; i < outer.size(); ++i) {
            // Pieces 3 and 4 are passed over entirely, and every fifth record elsewhere.
            const std::size_t piece = i / MatchAhead::kChunk;
            if (piece == 3 || piece == 4 || i % 5 == 2) continue;
            PrepareOuterCopy(rules, MatchDirection::kApp1Outer, MatchUpper::kAsciiOrEmpty, outer[i],
                             copy);
            IndexedMatches(index, copy, inner, expected, scratch);
            if (firstOnly && expected.size() > 1) expected.resize(1);
            const auto found = ahead.matchesOf(i);
            bool same = std::vector<std::uint32_t>(found.begin(), found.end()) == expected;
            for (std::size_t j = 0; same && j < found.size(); ++j) {
                const AccountView held = ahead.matchedRecord(i, j);
                const AccountView stored = inner[found[j]];
                same = held.RecNo == stored.RecNo && held.usedSlots() == stored.usedSlots();
                for (int k = 1; same && k <= stored.usedSlots(); ++k) {
                    same = held.slot(k) == stored.slot(k);
                }
                const std::string_view row = ahead.matchedRow(i, j);
                if (!row.empty()) {
                    same = same && v.rows && row == rowOf(outer[i], stored);
                    ++rowsMade;
                }
            }
            matches += static_cast<long long>(expected.size());
            if (!same && mismatches++ == 0) {
                ADD_FAILURE() << "outer record " << i << (firstOnly ? ", first match only" : "");
            }
            // Give the helper time to get far ahead: it must wait for buffers the pass is
            // done with, not overwrite the ones still being read.
            if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(matches, static_cast<long long>(outerCount));
    EXPECT_GT(rowsMade, 0);

    // A pass that stops early leaves the helper waiting for a free buffer: ending it
    // must not wait for the rest.
    MatchAhead stopped(index, MatchUpper::kAsciiOrEmpty, outer, inner);
    stopped.matchesOf(0);
}

}  // namespace
}  // namespace qav
