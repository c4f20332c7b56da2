/*
 * Tests how one App1 account is matched against one application account by up to three rules.
 * NormalizeMatchValue turns a raw slot value into its comparable form. NormalizeOuterCopy applies
 * that in place to the outer record's copy, at that side's rule positions. qavMultiMatchProcess
 * then compares the copy with the raw inner record under a rule code. Cases run in both
 * directions, with the App1 record always passed before the application record. The last test
 * checks that NormalizedOuterValues, which fills caller buffers instead of a copy, agrees with
 * what PrepareOuterCopy leaves in a copy.
 */
#include "engine/multi_match.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/match_values.h"
#include "loading/account_store.h"

namespace qav {
namespace {

// A puts the App1 record on the outer side and B the application record; Evaluate orders the
// arguments to suit.
constexpr auto A = MatchDirection::kApp1Outer;
constexpr auto B = MatchDirection::kAppOuter;
// The tests below pair kOrEmpty with direction A and kAscii with direction B.
constexpr auto kOrEmpty = MatchUpper::kAsciiOrEmpty;
constexpr auto kAscii = MatchUpper::kAscii;

// Leading zeros go only at the very start of numeric text, so "-05" keeps its zero while "00-"
// loses both, and all-zero text ends up empty. Any letter makes the value text, and text keeps its
// zeros. Strict keeps case; otherwise letters, UTF-8 ones included, are uppercased. Only kOrEmpty
// without strict empties "null", blanks and "\N", yet uppercase "NULL" survives it.
TEST(MatchValuesTest, NormalisesNumbersAndCase) {
    struct Case {
        const char* value;
        MatchUpper upper;
        bool strict;
        const char* expected;
    };
    const Case cases[] = {
        {"000123", kOrEmpty, true, "123"},
        {"000123", kOrEmpty, false, "123"},
        {"0", kOrEmpty, true, ""},
        {"000", kAscii, false, ""},
        {"-05", kOrEmpty, false, "-05"},
        {"0.50", kOrEmpty, false, ".50"},
        {"007/12", kAscii, true, "7/12"},
        {"-", kAscii, false, "-"},  // numeric text: only its zeros could go
        {"00-", kAscii, false, "-"},
        {"0123a", kOrEmpty, false, "0123A"},  // a letter makes it text: zeros stay
        {"0123a", kOrEmpty, true, "0123a"},
        {"Smith", kOrEmpty, true, "Smith"},
        {"Smith", kOrEmpty, false, "SMITH"},
        {"m\xfcller", kAscii, false, "M\xfcLLER"},  // a byte that is not UTF-8 stays
        {"müller", kAscii, false, "MÜLLER"},
        {"łukasz", kOrEmpty, false, "ŁUKASZ"},
        {"łukasz", kOrEmpty, true, "łukasz"},
        {"null", kOrEmpty, false, ""},
        {"null", kAscii, false, "NULL"},
        {"null", kOrEmpty, true, "null"},
        {" ", kOrEmpty, false, ""},
        {" ", kAscii, false, " "},
        {"\\N", kOrEmpty, false, ""},
        {"NULL", kOrEmpty, false, "NULL"},  // null, but not blank
        {"", kAscii, false, ""},
    };
    for (const Case& c : cases) {
        // The trace names value, strictness and mode, so a failing row can be found in the table.
        SCOPED_TRACE(std::string(c.value) + (c.strict ? " strict" : "") +
                     (c.upper == kAscii ? " UpperAscii" : " UpperCaseOrEmpty"));
        EXPECT_EQ(NormalizeMatchValue(c.value, c.upper, c.strict), c.expected);
    }
    // StripLeadingZeros empties "0" and leaves "-05" alone because the sign comes first.
    EXPECT_EQ(StripLeadingZeros("000123"), "123");
    EXPECT_EQ(StripLeadingZeros("0"), "");
    EXPECT_EQ(StripLeadingZeros("-05"), "-05");
    // A lone tab counts as empty, as a lone blank does in the table.
    EXPECT_EQ(UpperCaseOrEmpty("\t"), "");
    EXPECT_EQ(UpperCaseOrEmpty("ab-c"), "AB-C");
    // A full 255-byte value keeps all its bytes.
    const std::string longValue(255, 'q');
    EXPECT_EQ(NormalizeMatchValue(longValue, kAscii, false), std::string(255, 'Q'));
}

// Rules 1..3 at slots 1..3 on both sides.
MatchRules Rules(int code, int multi, bool strict = true) {
    // Entry 0 of each position array is a placeholder. A 0 at a rule's index means that rule has
    // no slot, as the position tests below use.
    MatchRules r;
    r.app = 2;
    r.code = code;
    r.multiMatch = multi;
    r.idvPos = {0, 1, 2, 3};
    r.appPos = {0, 1, 2, 3};
    r.strictCase = strict;
    return r;
}

EntSystemMemR Record(const std::array<const char*, 3>& values) {
    EntSystemMemR rec;
    // Slots are numbered from 1, so values[0] goes to slot 1.
    for (int i = 1; i <= 3; ++i) rec.setSlot(i, values[static_cast<std::size_t>(i - 1)]);
    return rec;
}

// The pair as a pass hands it over: the outer record normalised in its copy, the inner
// record as stored.
int Evaluate(const MatchRules& rules, MatchDirection dir, MatchUpper upper,
             const std::array<const char*, 3>& outerValues,
             const std::array<const char*, 3>& innerValues) {
    EntSystemMemR outer = Record(outerValues);
    // Only the outer record is normalised here and the inner one goes in raw. The "leading zeros
    // on the inner side" row still matches, so qavMultiMatchProcess must compare the inner values
    // in normalised form.
    NormalizeOuterCopy(rules, dir, upper, outer);
    const EntSystemMemR inner = Record(innerValues);
    // In direction B the outer record is the application one, so it goes second.
    return dir == A ? qavMultiMatchProcess(rules, dir, outer, inner)
                    : qavMultiMatchProcess(rules, dir, inner, outer);
}

TEST(MultiMatchTest, FormulaOfEveryCode) {
    // Results for M1..M3 as bits 0..2 of the position in the text.
    struct Case {
        int code;
        const char* truth;
    };
    // Character k of a truth string is the result for mask k. Code 12 ("00010001") is true only at
    // masks 3 and 7, where M1 and M2 both agree. Codes 2, 3 and 99 are all zeros: they never
    // match.
    const Case cases[] = {
        {0, "01010101"},  {12, "00010001"}, {14, "01110111"}, {20, "00000001"}, {21, "00011111"},
        {22, "01010111"}, {23, "01111111"}, {30, "00000001"}, {31, "00011111"}, {32, "00000111"},
        {33, "01111111"}, {40, "00000001"}, {41, "00010101"}, {42, "01010111"}, {43, "01111111"},
        {2, "00000000"},  {3, "00000000"},  {99, "00000000"},
    };
    for (const Case& c : cases) {
        for (int mask = 0; mask < 8; ++mask) {
            SCOPED_TRACE("code " + std::to_string(c.code) + " mask " + std::to_string(mask));
            const std::array<const char*, 3> app1 = {"a1", "b2", "c3"};
            // "x", "y" and "z" make a rule differ while the other rules still agree.
            const std::array<const char*, 3> app = {(mask & 1) != 0 ? "a1" : "x",
                                                    (mask & 2) != 0 ? "b2" : "y",
                                                    (mask & 4) != 0 ? "c3" : "z"};
            const int expected = c.truth[mask] == '1' ? kPairMatch : kPairNoMatch;
            EXPECT_EQ(Evaluate(Rules(c.code, 3), A, kOrEmpty, app1, app), expected);
            // The records are swapped for B, so the App1 values stay on the App1 side and the same
            // truth table holds.
            EXPECT_EQ(Evaluate(Rules(c.code, 3), B, kAscii, app, app1), expected);
        }
    }
}

TEST(MultiMatchTest, ValidityNormalisationAndNulls) {
    struct Case {
        const char* label;
        MatchDirection dir;
        int code;
        int multi;
        bool strict;
        std::array<const char*, 3> outer;
        std::array<const char*, 3> inner;
        int expected;
    };
    // 1, 0 and -1 read as match, no match and invalid pair, as the labels and kPairInvalid below
    // show. In these rows, code 0 makes any null-like inner rule-1 value invalid. With more rules,
    // a null rule 1 is accepted but never equal, while a null in any rule up to multiMatch makes
    // the pair invalid.
    const Case cases[] = {
        {"leading zeros on the outer side", A, 0, 0, true, {"000123"}, {"123"}, 1},
        {"leading zeros on the inner side", B, 0, 0, true, {"123"}, {"000123"}, 1},
        {"a sign keeps its zeros", A, 0, 0, true, {"-05"}, {"-5"}, 0},
        {"zeros alone are no identifier", A, 0, 0, true, {"0"}, {"000"}, 0},
        {"inner -", A, 0, 0, true, {"x"}, {"-"}, -1},
        {"inner NULL", B, 0, 0, true, {"x"}, {"NULL"}, -1},
        {"inner null", A, 0, 0, false, {"x"}, {"null"}, -1},
        {"inner \\N", A, 0, 0, true, {"x"}, {"\\N"}, -1},
        {"inner blank", A, 0, 0, true, {"x"}, {" "}, -1},
        {"inner TAB", A, 0, 0, true, {"x"}, {"\t"}, -1},
        {"inner empty", B, 0, 0, true, {"x"}, {""}, -1},
        {"inner -#-", A, 0, 0, true, {"x"}, {"-#-"}, -1},
        {"strict case: case differs", A, 0, 0, true, {"Smith"}, {"SMITH"}, 0},
        {"case ignored", A, 0, 0, false, {"Smith"}, {"sMITH"}, 1},
        {"case ignored, direction B", B, 0, 0, false, {"smith"}, {"Smith"}, 1},
        {"1 or 2: null rule 1 accepted, rule 2 decides",
         A,
         14,
         2,
         true,
         {"a", "m"},
         {"NULL", "m"},
         1},
        {"1 or 2: rule 2 null is invalid", A, 14, 2, true, {"a", "m"}, {"a", "-"}, -1},
        {"1 and 2: rule 2 empty is invalid though rule 1 is equal",
         A,
         12,
         2,
         true,
         {"a", "m"},
         {"a", ""},
         -1},
        {"1 and 2: null rule 1 never equal", A, 12, 2, true, {"a", "m"}, {"null", "m"}, 0},
        // Two accounts that both lack rule 1 are not one identity because of it.
        {"1 or 2: nulls on both sides do not match", B, 14, 2, false, {"", "m"}, {"null", "n"}, 0},
        {"1 or 2: - on both sides does not match", B, 14, 2, true, {"-", "m"}, {"-", "n"}, 0},
        {"rule 3 not in force: its null does not count",
         A,
         12,
         2,
         true,
         {"a", "m", "s"},
         {"a", "m", ""},
         1},
        {"rule 3 in force but not combined: its null still counts",
         A,
         12,
         3,
         true,
         {"a", "m", "s"},
         {"a", "m", ""},
         -1},
        {"rule 2 case is normalised while in force",
         A,
         12,
         2,
         false,
         {"a", "Mail"},
         {"A", "MAIL"},
         1},
        {"rule 2 numbers are normalised while in force",
         B,
         12,
         2,
         true,
         {"a", "42"},
         {"a", "0042"},
         1},
        {"unresolved code 3 never matches", A, 3, 3, true, {"a", "m", "s"}, {"a", "m", "s"}, 0},
        {"code 2 never matches", A, 2, 2, true, {"a", "m"}, {"a", "m"}, 0},
        {"(1 or 2) and 3", A, 32, 3, false, {"x", "m", "s"}, {"y", "M", "S"}, 1},
        {"1 and (2 or 3)", B, 41, 3, true, {"a", "m", "s"}, {"a", "n", "t"}, 0},
        {"1 or (2 and 3)", A, 22, 3, true, {"q", "m", "s"}, {"a", "m", "s"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const char* const empty = "";
        // A row listing fewer than three values leaves null pointers in the rest; they become ""
        // here before Record stores them.
        std::array<const char*, 3> outer = c.outer;
        std::array<const char*, 3> inner = c.inner;
        for (auto* v : {&outer, &inner}) {
            for (const char*& s : *v) {
                if (s == nullptr) s = empty;
            }
        }
        // The same direction and upper-mode pairing as the formula test.
        const MatchUpper upper = c.dir == A ? kOrEmpty : kAscii;
        EXPECT_EQ(Evaluate(Rules(c.code, c.multi, c.strict), c.dir, upper, outer, inner),
                  c.expected);
    }
}

TEST(MultiMatchTest, RuleInForceWithoutPositionReadsAsNull) {
    // Rule 2 is counted but has no slot on the inner side: no record can be checked.
    MatchRules rules = Rules(12, 2);
    // This removes rule 2's slot on the application side, which is the inner side in direction A.
    rules.appPos[2] = 0;
    const EntSystemMemR app1 = Record({"a", "m", ""});
    const EntSystemMemR app = Record({"a", "m", ""});
    EXPECT_EQ(qavMultiMatchProcess(rules, A, app1, app), kPairInvalid);
    // On the outer side the missing slot is a null value, which equals nothing.
    rules = Rules(14, 2);
    // Under code 14 rule 1 differs ("a" against "b"), so only rule 2, now without an outer slot,
    // could make a match.
    rules.idvPos[2] = 0;
    EXPECT_EQ(qavMultiMatchProcess(rules, A, Record({"a", "m", ""}), Record({"b", "m", ""})),
              kPairNoMatch);
}

TEST(MultiMatchTest, OuterCopyIsNormalisedOnlyAtRulePositions) {
    MatchRules rules = Rules(14, 2, false);
    rules.idvPos = {0, 2, 0, 0};  // rule 1 on slot 2; rule 2 not located on the App1 side
    EntSystemMemR copy = Record({"keep me", "00abc", "null"});
    NormalizeOuterCopy(rules, A, kOrEmpty, copy);
    EXPECT_EQ(copy.slot(1), "keep me");
    // Slot 2 holds letters, so it is text: its zeros stay and only its case changes. Slots 1 and 3
    // belong to no rule and are left untouched.
    EXPECT_EQ(copy.slot(2), "00ABC");
    EXPECT_EQ(copy.slot(3), "null");

    // Two rules on the same slot: normalising twice gives what normalising once does.
    rules.idvPos = {0, 1, 1, 3};
    copy = Record({"0042", "x", "null"});
    NormalizeOuterCopy(rules, A, kOrEmpty, copy);
    EXPECT_EQ(copy.slot(1), "42");
    // Rule 3 still normalises slot 3 although multiMatch is 2, and kOrEmpty empties "null".
    EXPECT_EQ(copy.slot(3), "");
    copy = Record({"0042", "x", "null"});
    NormalizeOuterCopy(rules, B, kAscii, copy);  // B reads the application's positions
    EXPECT_EQ(copy.slot(1), "42");
    EXPECT_EQ(copy.slot(2), "X");
    // kAscii keeps "null" as text and uppercases it instead of emptying it.
    EXPECT_EQ(copy.slot(3), "NULL");
}

// Looking ahead, a pass reads an outer record's rule values without copying it: they must
// be what its normalised copy holds, for every layout of rule positions (a slot named by
// two rules is normalised twice, also by a rule the code does not read).
TEST(MultiMatchTest, OuterValuesWithoutACopyAreTheCopysValues) {
    const std::array<const char*, 3> values[] = {{"0042", "abc", "NULL"},
                                                 {" ", "00x1", ""},
                                                 {"Ab 01", "0", "-"},
                                                 {"", "", "007"},
                                                 {"000", "0-0.0", "aB"}};
    const int codes[][2] = {{0, 0}, {14, 2}, {12, 0}, {23, 3}, {41, 3}};
    AccountStore store;
    for (const auto& v : values) store.append(Record(v));
    int checked = 0;
    for (int layout = 0; layout < 27; ++layout) {
        // pos[1] is layout%3 (0 means no slot), pos[2] is layout/3%3+1 and pos[3] is layout/9. For
        // example, layout 5 gives {0, 2, 2, 0}: rules 1 and 2 share slot 2 and rule 3 has none.
        const std::array<int, 4> pos = {0, layout % 3, layout / 3 % 3 + 1, layout / 9};
        for (const auto& code : codes) {
            for (bool strict : {false, true}) {
                MatchRules rules = Rules(code[0], code[1], strict);
                rules.idvPos = pos;
                // The application side gets the same slots under other rules, so the two
                // directions read different layouts.
                rules.appPos = {0, pos[3], pos[1], pos[2]};
                for (MatchDirection dir : {A, B}) {
                    for (MatchUpper upper : {kOrEmpty, kAscii}) {
                        for (std::size_t i = 0; i < store.size(); ++i) {
                            // A fresh copy per record keeps one record's normalisation out of the
                            // next.
                            EntSystemMemR copy;
                            PrepareOuterCopy(rules, dir, upper, store[i], copy);
                            const int n = rules.rulesRead();
                            // The reference values are read from the prepared copy at the outer
                            // side's positions, for the number of rules the code reads.
                            const RuleValues expected = RuleValuesOf(copy, rules.outerPos(dir), n);
                            std::array<MatchValueBuffer, 4> buf;
                            const RuleValues got =
                                NormalizedOuterValues(rules, dir, upper, store[i], buf);
                            SCOPED_TRACE("layout " + std::to_string(layout) + " code " +
                                         std::to_string(code[0]) + " record " + std::to_string(i));
                            // All three rule indexes are compared, including those beyond n.
                            for (std::size_t r = 1; r <= 3; ++r) EXPECT_EQ(got[r], expected[r]);
                            ++checked;
                        }
                    }
                }
            }
        }
    }
    // 27 layouts × 5 codes × 2 strict modes × 2 directions × 2 upper modes × 5 records = 5400, so
    // a loop that skipped cases would fail here.
    EXPECT_EQ(checked, 27 * 5 * 2 * 2 * 2 * 5);
}

}  // namespace
}  // namespace qav
