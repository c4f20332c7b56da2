/*
 * Builds one application's compiled matching rules as a MatchRules value and decides whether an
 * outer and an inner record are the same account. The outer record's rule values are normalised
 * once per outer record, by NormalizeOuterCopy or NormalizedOuterValues. Inner values are
 * normalised per comparison by InnerMatchValue. EvaluateRulePair then combines the per-rule
 * equality tests as the resolved code says. rulesRead sets how many rule values a caller reads
 * before evaluating.
 */
#include "engine/multi_match.h"

#include <cstring>

#include "base/text.h"

namespace qav {

namespace {

// The highest rule a code compares (codes that never match compare none).
int RulesOfCode(int code) {
    // Example: code 14 (rule 1 or rule 2) reads two rules, and every code from 20 to 43 reads
    // three. The unresolved codes 2 and 3 fall to the default and compare none.
    switch (code) {
        case 0:
            return 1;
        case 12:
        case 14:
            return 2;
        case 20:
        case 21:
        case 22:
        case 23:
        case 30:
        case 31:
        case 32:
        case 33:
        case 40:
        case 41:
        case 42:
        case 43:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

MatchRules MatchRules::Of(const xRepVarR& run, const ReportOptions& options, int app) {
    // An application outside 1..kAppCount gets code 0 without touching the run record's arrays.
    const int code = app >= 1 && app <= kAppCount ? run.MatchRuleCode[Ix(app)] : 0;
    return Of(run, options, app, code);
}

MatchRules MatchRules::Of(const xRepVarR& run, const ReportOptions& options, int app, int code) {
    MatchRules r;
    r.app = app;
    r.code = code;
    r.strictCase = options.MatchStrictCase != 0;
    // Out of range, every position stays 0 and multiMatch stays 0. Each rule value then reads as
    // empty text, so InnerRecordValid rejects every inner record.
    if (app < 1 || app > kAppCount) return r;
    const std::size_t x = Ix(app);
    r.multiMatch = run.EntityMultiMatch[x];
    // Only rules 1..3 are taken. Entry 0 stays 0, and entry 4 of the run record's arrays is not
    // read here.
    for (std::size_t k = 1; k <= 3; ++k) {
        r.idvPos[k] = run.IDVmatchIndex[x][k];
        r.appPos[k] = run.AppmatchIndex[x][k];
    }
    return r;
}

int MatchRules::rulesRead() const {
    int n = RulesOfCode(code);
    // Rules in force can raise the count above what the code compares. Example: code 0 with
    // multiMatch 2 reads rules 1 and 2, because InnerRecordValid tests rule 2 for null. The result
    // is never below 1, so rule 1 is read even for codes that compare nothing.
    if (multiMatch >= 3) {
        n = 3;
    } else if (multiMatch >= 2 && n < 2) {
        n = 2;
    }
    return n < 1 ? 1 : n;
}

void NormalizeOuterCopy(const MatchRules& rules, MatchDirection dir, MatchUpper upper,
                        EntSystemMemR& copy) {
    const std::array<int, 4>& pos = rules.outerPos(dir);
    // Every non-zero position of rules 1..3 is normalised, not just the first rulesRead(). Callers
    // read only rulesRead() of them.
    for (std::size_t r = 1; r <= 3; ++r) {
        if (pos[r] == 0) continue;
        MatchValueBuffer buf;
        const std::string_view v =
            NormalizeMatchValue(copy.slot(pos[r]), upper, rules.strictCase, buf);
        // The result may point into the slot it replaces.
        MatchValueBuffer out;
        char* const held = out.room(v.size());
        // The copy is skipped for an empty value, whose data() may be null.
        if (!v.empty()) std::memcpy(held, v.data(), v.size());
        const bool cut = copy.slotCut(pos[r]);
        copy.setSlot(pos[r], std::string_view(held, v.size()));
        // Normalising keeps the length: a value cut at load stays marked cut.
        if (cut) copy.markCut(pos[r]);
    }
}

void PrepareOuterCopy(const MatchRules& rules, MatchDirection dir, MatchUpper upper,
                      const AccountView& outer, EntSystemMemR& copy) {
    // The copy must hold the outer record's values before they are normalised in place.
    outer.copyTo(copy);
    NormalizeOuterCopy(rules, dir, upper, copy);
}

RuleValues NormalizedOuterValues(const MatchRules& rules, MatchDirection dir, MatchUpper upper,
                                 const AccountView& outer, std::array<MatchValueBuffer, 4>& buf) {
    // What NormalizeOuterCopy leaves in the rule positions. Normalising is idempotent, so a
    // position that two rules name (normalised twice there) needs no special case.
    const std::array<int, 4>& pos = rules.outerPos(dir);
    RuleValues v{};
    const auto n = static_cast<std::size_t>(rules.rulesRead());
    for (std::size_t r = 1; r <= n; ++r) {
        // A position of 0 keeps the empty view from v{}, which is what reading slot 0 gives.
        if (pos[r] != 0)
            v[r] = NormalizeMatchValue(outer.slot(pos[r]), upper, rules.strictCase, buf[r]);
    }
    return v;
}

bool RuleValuesEqual(std::string_view outer, std::string_view inner) {
    // Example: two empty values are equal bytes, but IsNullValue rejects them, so accounts without
    // an identifier never match each other. Only outer is tested, since equal bytes make inner
    // null as well.
    return outer == inner && !IsNullValue(outer);
}

bool InnerRecordValid(const MatchRules& rules, const RuleValues& in) {
    // With two or three rules a null rule-1 value alone is acceptable: another rule may
    // still identify the account.
    if (rules.multiMatch < 2 && IsNullValue(in[1])) return false;
    // Example: multiMatch 3 with rule 1 null and rules 2 and 3 set is valid. With rule 3 null it
    // is invalid, whatever the code compares.
    if (rules.multiMatch == 2 && IsNullValue(in[2])) return false;
    if (rules.multiMatch == 3 && (IsNullValue(in[2]) || IsNullValue(in[3]))) return false;
    return true;
}

std::string_view InnerMatchValue(const MatchRules& rules, MatchDirection dir, int r,
                                 std::string_view raw, MatchValueBuffer& buf) {
    // A blank rule-1 value is returned unchanged only in direction A. A rule above multiMatch is
    // compared raw; for example, with multiMatch 2, rule 3 is raw.
    if (r == 1) {
        if (dir == MatchDirection::kApp1Outer && IsBlank(raw)) return raw;
    } else if (rules.multiMatch < r) {
        return raw;
    }
    // Inner values always use kAsciiOrEmpty, whichever upper mode the outer copy was normalised
    // with.
    return NormalizeMatchValue(raw, MatchUpper::kAsciiOrEmpty, rules.strictCase, buf);
}

int EvaluateRulePair(const MatchRules& rules, MatchDirection dir, const RuleValues& outer,
                     const RuleValues& in) {
    // The validity test comes first, so an invalid inner record gives kPairInvalid even when a
    // rule would have matched.
    if (!InnerRecordValid(rules, in)) return kPairInvalid;
    std::array<MatchValueBuffer, 4> buf;
    // Each call normalises one inner value into its own buffer. Because && and || short-circuit,
    // rules are not normalised once the result is known.
    auto m = [&](int r) {
        const std::size_t k = Ix(r);
        return RuleValuesEqual(outer[k], InnerMatchValue(rules, dir, r, in[k], buf[k]));
    };
    bool match = false;
    // Example: code 21 is (rule 1 and rule 2) or rule 3. When rule 1 differs, m(2) is skipped and
    // m(3) decides.
    switch (rules.code) {
        case 0:
            match = m(1);
            break;
        case 12:
            match = m(1) && m(2);
            break;
        case 14:
            match = m(1) || m(2);
            break;
        case 20:
        case 30:
        case 40:
            match = m(1) && m(2) && m(3);
            break;
        case 21:
        case 31:
            match = (m(1) && m(2)) || m(3);
            break;
        case 22:
        case 42:
            match = m(1) || (m(2) && m(3));
            break;
        case 23:
        case 33:
        case 43:
            match = m(1) || m(2) || m(3);
            break;
        case 32:
            match = (m(1) || m(2)) && m(3);
            break;
        case 41:
            match = m(1) && (m(2) || m(3));
            break;
        default:
            // 2 and 3: operators that could not be resolved never match.
            match = false;
            break;
    }
    return match ? kPairMatch : kPairNoMatch;
}

}  // namespace qav
