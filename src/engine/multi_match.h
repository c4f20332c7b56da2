#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/match_values.h"
#include "engine/run_state.h"
#include "loading/stores.h"
#include "project/report_options.h"

namespace qav {

// Results of the pair evaluator.
enum PairResult : int {
    kPairInvalid = -1,  // the inner record lacks a value a rule in force needs; not compared
    kPairNoMatch = 0,
    kPairMatch = 1,
};

// Which side a pass walks in its outer loop. "A": App1 is outer and the application's
// records are scanned; "B": the application is outer and App1's records are scanned.
enum class MatchDirection : std::uint8_t { kApp1Outer, kAppOuter };

// The compiled rules of one application as a pass uses them, taken from the run record
// once per pass so that the per-pair work reads no tables.
struct MatchRules {
    int app = 0;
    int multiMatch = 0;           // EntityMultiMatch: 0 rule 1 only, 2, 3
    int code = 0;                 // MatchRuleCode
    std::array<int, 4> idvPos{};  // [rule 1..3] IDVmatchIndex: slot in App1 records
    std::array<int, 4> appPos{};  // [rule 1..3] AppmatchIndex: slot in the app's records
    bool strictCase = true;       // MatchStrictCase

    // Application `app` as rule set-up left it in the run record (with its MatchRuleCode as
    // qavRepMultiMatchSetup resolved it), compared as the options say.
    static MatchRules Of(const xRepVarR& run, const ReportOptions& options, int app);
    // The same with a given code (cascade keeps one code per application).
    static MatchRules Of(const xRepVarR& run, const ReportOptions& options, int app, int code);

    // The slots of the outer and of the inner record.
    const std::array<int, 4>& outerPos(MatchDirection d) const {
        return d == MatchDirection::kApp1Outer ? idvPos : appPos;
    }
    const std::array<int, 4>& innerPos(MatchDirection d) const {
        return d == MatchDirection::kApp1Outer ? appPos : idvPos;
    }
    // How many rules' values the evaluator reads (1..3): those in force and those the
    // code compares.
    int rulesRead() const;

    bool operator==(const MatchRules&) const = default;
};

// The values of rules 1..3 of one record (entry 0 unused); a position of 0 gives the empty
// text, which every null test takes as null.
using RuleValues = std::array<std::string_view, 4>;

// Reads rules 1..n of any record with slot(i): EntSystemMemR, AccountView, RecordRef.
template <class Rec>
RuleValues RuleValuesOf(const Rec& rec, const std::array<int, 4>& pos, int n) {
    RuleValues v{};
    for (int r = 1; r <= n; ++r)
        v[static_cast<std::size_t>(r)] = rec.slot(pos[static_cast<std::size_t>(r)]);
    return v;
}

// The outer copy: the caller's private copy of the outer record whose rule values (those
// at a non-zero position) are normalised once per outer record, upper-cased with `upper`
// unless the comparison is case-strict. Parallel direction A uses kAsciiOrEmpty; direction
// B and cascade use kAscii.
void NormalizeOuterCopy(const MatchRules& rules, MatchDirection dir, MatchUpper upper,
                        EntSystemMemR& copy);
// outer.copyTo(copy), then NormalizeOuterCopy.
void PrepareOuterCopy(const MatchRules& rules, MatchDirection dir, MatchUpper upper,
                      const AccountView& outer, EntSystemMemR& copy);

// The rule values of an outer record exactly as RuleValuesOf reads them from its outer copy
// (PrepareOuterCopy), without copying the record. Points into `outer` or `buf`.
RuleValues NormalizedOuterValues(const MatchRules& rules, MatchDirection dir, MatchUpper upper,
                                 const AccountView& outer, std::array<MatchValueBuffer, 4>& buf);

// Rule values compared after normalisation: equal bytes, and not null. Two accounts that
// both lack a value (empty, "NULL", "-", ...) are not the same identity for that rule.
bool RuleValuesEqual(std::string_view outer, std::string_view inner);

// The inner record is usable: rule 1 is not null when it is the only rule in force, and
// the values of rules 2 and 3 in force are not null.
bool InnerRecordValid(const MatchRules& rules, const RuleValues& innerRaw);
// The inner value of rule r as it is compared: in direction A a blank rule-1 value stays
// as it is, rules 2 and 3 are normalised only while in force; upper-casing turns a blank
// value into the empty text. Points into `raw` or `buf`.
std::string_view InnerMatchValue(const MatchRules& rules, MatchDirection dir, int r,
                                 std::string_view raw, MatchValueBuffer& buf);

// The evaluator on values: `outer` as the outer copy holds them (already normalised),
// `innerRaw` as stored. Returns kPairInvalid, kPairNoMatch or kPairMatch. Only the rule
// comparisons the code needs are made, left to right, stopping once the result is known.
int EvaluateRulePair(const MatchRules& rules, MatchDirection dir, const RuleValues& outer,
                     const RuleValues& innerRaw);

// Whether one App1 account and one application account are the same identity. The outer
// record (App1's in direction A, the application's in B) is the normalised outer copy; the
// inner one is read as stored and is not changed. Neither record is copied.
template <class App1Rec, class AppRec>
int qavMultiMatchProcess(const MatchRules& rules, MatchDirection dir, const App1Rec& app1Record,
                         const AppRec& appRecord) {
    const int n = rules.rulesRead();
    const RuleValues app1 = RuleValuesOf(app1Record, rules.idvPos, n);
    const RuleValues app = RuleValuesOf(appRecord, rules.appPos, n);
    return dir == MatchDirection::kApp1Outer ? EvaluateRulePair(rules, dir, app1, app)
                                             : EvaluateRulePair(rules, dir, app, app1);
}

}  // namespace qav
