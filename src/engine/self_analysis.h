#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/run_records.h"
#include "loading/record_ref.h"
#include "loading/stores.h"
#include "output/report_files.h"
#include "project/records.h"

namespace qav {

// Value positions of an application's accounts that name the account on a self-analysis
// row: UID, first name, last name, naming attribute, dn (0 where there is none).
using SelfIdentityPositions = std::array<int, 5>;
// Value positions the checks read: manager, LLOG1, LLOG2, entitlement, and 0.
using SelfCheckPositions = std::array<int, 5>;

// The result of a self-analysis pass and of one account's checks: always this.
constexpr int kSelfAnalysisDone = 0;

// `qavRepSelfEntX`: the self analysis of the application with mask value `appMask`
// (2 App1, 4, 8, 16, 32 App2..App5) over its accounts in store order, until the last one or
// a stop request (the host's pump runs after every account). Returns kSelfAnalysisDone.
int qavRepSelfEntX(const RunRecords& records, int appMask);

// `qavSelfProcess`: the dormancy, manager, account-control and entitlement checks of one
// account of application `app`, counted in records.stats. Returns kSelfAnalysisDone.
int qavSelfProcess(const RunRecords& records, int app, const SelfIdentityPositions& identity,
                   const SelfCheckPositions& checks, RecordRef rec);
// The same with the account-control position of the application given (0: no
// account-control check), so a pass looks it up once.
int qavSelfProcess(const RunRecords& records, int app, const SelfIdentityPositions& identity,
                   const SelfCheckPositions& checks, int accntCtrlPos, RecordRef rec);

// The identity and check positions of application `app`.
SelfIdentityPositions SelfIdentityIndex(const Project& project, const Stores& stores, int app);
SelfCheckPositions SelfCheckIndex(const Project& project, const Stores& stores, int app);

// `SelfRow`: one self-analysis row of the account on the business-rule file. Returns the
// run's write status.
ReportResult SelfRow(ReportSink sink, const Project& project, int app,
                     const SelfIdentityPositions& identity, RecordRef rec, std::string_view message,
                     std::string_view kind);

// `FileTimeToText`: a count of 100-nanosecond intervals since 1 January 1601 (as a
// directory's lastLogonTimestamp) as "d/m/yyyy h:m:s" without leading zeros; "0" and any
// text that is not a 64-bit integer give "null".
std::string FileTimeToText(std::string_view v);

enum class LogonDate { NoDate, Before, NotBefore };
// `LogonDateCheck`: the day/month/year date at the start of t against the yyyymmdd cut-off.
LogonDate LogonDateCheck(std::string_view cutOff, std::string_view t);

}  // namespace qav
