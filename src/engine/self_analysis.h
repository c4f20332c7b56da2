#pragma once

#include <array>
#include <string>
#include <string_view>

#include "loading/record_ref.h"

namespace qav {

class Context;
struct qavGlobStatsR;

// Five value positions handed to the self analysis of one account.
using indexArr5 = std::array<int, 5>;

// `qavRepSelfEntX`: the self analysis of the application with mask value CheckEntXsys
// (2 App1, 4, 8, 16, 32 App2..App5) over its accounts in store order, until the last one or
// a stop request. xRCEntPrim is not used. Always 0.
int qavRepSelfEntX(Context& ctx, int CheckEntXsys, int xRCEntPrim);

// `qavSelfProcess`: the dormancy, manager, account-control and entitlement checks of one
// account of application e. Aindex: UID, first name, last name, naming, dn positions;
// Bindex: manager, LLOG1, LLOG2, entitlement positions and 0. Returns 0.
int qavSelfProcess(Context& ctx, int e, const indexArr5& Aindex, const indexArr5& Bindex,
                   RecordRef rec, qavGlobStatsR& stats);
// The same with the account-control position of e given (0: no account-control check), so
// a pass looks it up once.
int qavSelfProcess(Context& ctx, int e, const indexArr5& Aindex, const indexArr5& Bindex,
                   int accntCtrlPos, RecordRef rec, qavGlobStatsR& stats);

// The Aindex and Bindex positions of application e.
indexArr5 SelfIdentityIndex(const Context& ctx, int e);
indexArr5 SelfCheckIndex(const Context& ctx, int e);

// `SelfRow`: one self-analysis row of the account on the business-rule file. Returns the
// run's write status.
int SelfRow(Context& ctx, int e, const indexArr5& Aindex, RecordRef rec, std::string_view message,
            std::string_view kind);

// `FileTimeToText`: a count of 100-nanosecond intervals since 1 January 1601 (as a
// directory's lastLogonTimestamp) as "d/m/yyyy h:m:s" without leading zeros; "0" and any
// text that is not a 64-bit integer give "null".
std::string FileTimeToText(std::string_view v);

enum class LogonDate { NoDate, Before, NotBefore };
// `LogonDateCheck`: the day/month/year date at the start of t against the yyyymmdd cut-off.
LogonDate LogonDateCheck(std::string_view cutOff, std::string_view t);

}  // namespace qav
