#pragma once

#include <array>
#include <cstdint>

namespace qav {

class Context;

// Results of qavReportEntAEntBinit.
enum : int {
    kRulesReady = 0,      // rule 1 compiled and located
    kRule1NotInApp1 = 1,  // the App1 attribute of rule 1 is not in App1's position map
    kRule1NotInApp = 2,   // the application attribute of rule 1 is not in X's position map
};

// Every code the pair evaluator knows (besides 2 and 3, which never match):
// 0 rule 1 only; 12 "1 and 2"; 14 "1 or 2"; 2x no bracket, 3x bracket after rule 2,
// 4x bracket after rule 3, x = 0 and/and, 1 and/or, 2 or/and, 3 or/or.
constexpr std::array<std::uint8_t, 15> kMatchRuleCodes = {0,  12, 14, 20, 21, 22, 23, 30,
                                                          31, 32, 33, 40, 41, 42, 43};

// Compiles the matching rules of application X (2..5) into the run record: names, value
// positions in App1's and X's records, rules in force, operators and bracket; copies the
// names and global settings of App1 and X. Rules 2 and 3 never make the result non-zero:
// one that cannot be located is dropped with a system-log line and the application is
// then matched on rule 1 alone. A rule 3 defined while rule 2 is not stays unresolved
// (code 3): no account of the application matches.
// Returns kRulesReady, kRule1NotInApp1 or kRule1NotInApp (also for X outside 1..5).
int qavReportEntAEntBinit(Context& ctx, int X);

// Reads back the three working bytes of X and resolves the operators into the
// MatchRuleCode, which is returned in MatchMultiCodeOp and kept in run.MatchRuleCode[X].
void qavRepMultiMatchSetup(Context& ctx, int X, std::uint8_t& MatchMultiCode,
                           std::uint8_t& MatchMultiCodeOp, std::uint8_t& MatchMultiCodeOpBrkt);
// The same, returning the MatchRuleCode.
std::uint8_t qavRepMultiMatchSetup(Context& ctx, int X);

}  // namespace qav
