/*
 * Runs the self-analysis of one application, checking every loaded account on its own, with no
 * matching. The checks are last-logon dormancy, a missing manager, a not-enabled account-control
 * value and entitlement memberships. qavRepSelfEntX resolves the identity, check and
 * account-control positions once, then calls qavSelfProcess for each account, pumping host
 * messages after each one and reading the stop flag. Each finding raises a per-application counter
 * in the statistics record and writes a fixed-layout row through SelfRow to the business-rules
 * channel. A numeric logon value is read as a Windows file time and rendered as day/month/year
 * text before LogonDateCheck compares it with the report's cut-off.
 */
#include "engine/self_analysis.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "base/text.h"
#include "engine/bus_rules.h"
#include "loading/account_store.h"
#include "loading/side_files.h"
#include "output/log_rows.h"
#include "output/report_files.h"
#include "output/stats.h"

namespace qav {

namespace {

// Entries of the identity and check positions.
enum : std::size_t { kAUid = 0, kAFirst = 1, kALast = 2, kANaming = 3, kADn = 4 };
enum : std::size_t { kBManager = 0, kBLastLogon = 1, kBLastLogon2 = 2, kBEntitlement = 3 };

// The application of a mask value: 2 -> 1, 4 -> 2 ... 32 -> 5; 0 for any other value.
int AppOfMask(int mask) {
    // Only a single-bit mask maps to an application. A mask of several applications, such as 6
    // (App1 and App2), gives 0, and self-analysis then examines nothing.
    for (int app = 1; app <= kAppCount; ++app) {
        if (mask == AppBit(app)) return app;
    }
    return 0;
}

// The position of the application's account-control attribute; 0 when it is not
// configured, has no "enabled" value or is not loaded.
int AccntCtrlPosition(const Project& project, const Stores& stores, int app) {
    const auto k = static_cast<std::size_t>(app);
    // Without an "enabled" value no account could ever count as enabled, and every account
    // would be reported as not enabled.
    if (IsNullValue(project.ent.EntityAccntCtrlAttrVal[k].view())) return 0;
    // The configured attribute name is upper-cased before the position lookup.
    return PositionOfName(stores, app, UpperAscii(project.ent.EntityAccntCtrlAttr[k].view()));
}

// An account-control value that marks the account as not enabled. An AD account is judged
// by its disabled bit (66048 or 544 are enabled accounts); an AD value without bits, and
// every other type, by an exact, case-sensitive comparison with the "enabled" value
// ("true" is not "TRUE" here).
bool NotEnabled(const Project& project, int app, std::string_view v) {
    const auto k = static_cast<std::size_t>(app);
    if (project.ent.systemtype[k] == "AD") {
        const AdAccountState state = AdAccountStateOf(v);
        if (state != AdAccountState::kNoBits) return state == AdAccountState::kDisabled;
    }
    return v != project.ent.EntityAccntCtrlAttrVal[k].view();
}

std::string_view TrimBlanksAndTabs(std::string_view v) {
    const auto first = v.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = v.find_last_not_of(" \t");
    return v.substr(first, last - first + 1);
}

// Days since 1 January 1970 to a proleptic Gregorian date.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    // The day count is shifted so that each 400-year era holds 146097 days and each computed year
    // starts in March, which puts the leap day last. Months count from March (mp 0 is March), so
    // January and February belong to the next calendar year, hence the final ++y.
    z += 719468;
    // Subtracting 146096 before dividing makes the division floor for negative counts, so days
    // before the era start land in the previous era.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

void Dormancy(const RunRecords& records, int app, const SelfIdentityPositions& identity, int pos,
              RecordRef rec) {
    qavGlobStatsR& stats = records.stats;
    const auto k = static_cast<std::size_t>(app);
    const std::string_view raw = rec.slot(pos);
    // A numeric value is taken as a file-time tick count and turned into text. Any other value is
    // compared as stored.
    const std::string t = IsNumericText(raw) ? FileTimeToText(raw) : std::string(raw);
    const std::string& cutOff = records.report.dateCutOff;
    std::string message;
    // Every outcome raises one counter and writes one row, so each account with a logon position
    // gets exactly one dormancy row. Before means the date is earlier than the cut-off.
    switch (LogonDateCheck(cutOff, t)) {
        case LogonDate::NoDate:
            ++stats.DormantUsersNLO[k];
            message = "Not logged on " + t;
            break;
        case LogonDate::Before:
            ++stats.DormantUsersOldLL[k];
            message = "Last Logon " + t + " > date cut off - " + cutOff;
            break;
        case LogonDate::NotBefore:
            ++stats.NonDormantUsers[k];
            message = "Last Logon ok " + t;
            break;
    }
    SelfRow(records.reportSink(), records.project, app, identity, rec, message,
            "self-account_quiescence");
}

void Entitlements(const RunRecords& records, int app, const SelfIdentityPositions& identity,
                  int pos, RecordRef rec) {
    qavGlobStatsR& stats = records.stats;
    const auto k = static_cast<std::size_t>(app);
    const std::string_view list = rec.slot(pos);
    // A null list is neither counted nor reported.
    if (IsNullValue(list)) return;
    std::string_view sep = records.project.ent.EntityCSVentitlementdelim[k].view();
    // An unset delimiter defaults to a comma.
    if (sep.empty()) sep = ",";
    std::int32_t count = 0;
    std::string rest(list);
    std::string value;
    // The list is split on the first delimiter each time. Example: with sep "," and list "a,,b",
    // the items are "a", "" (skipped as null) and "b", giving a count of 2. A trailing delimiter
    // leaves nothing behind it.
    while (!rest.empty()) {
        std::string item;
        if (Contains(rest, sep)) {
            // TextBefore/TextAfter give "-1" for an empty side.
            item = TextBefore(rest, sep);
            if (item == "-1") item.clear();
            rest = TextAfter(rest, sep);
            if (rest == "-1") rest.clear();
        } else {
            item = std::move(rest);
            rest.clear();
        }
        if (IsNullValue(item)) continue;
        ++count;
        // An item found by AuxValueOf counts as elevated privilege and gets its own row. Items not
        // found are only counted.
        if (AuxValueOf(records.project, records.stores, app, item, value) == kAuxFound) {
            ++stats.ElevatedPrivUsers[k];
            SelfRow(records.reportSink(), records.project, app, identity, rec,
                    "Member of entitlement:" + item, "self-entitlement");
        }
    }
    // This is assignment, not a sum, so each account replaces the previous account's count.
    stats.NumberofGroupsBelongedTo[k] = count;
}

}  // namespace

SelfIdentityPositions SelfIdentityIndex(const Project& project, const Stores& stores, int app) {
    // An invalid application gives all-zero positions, so every identity cell is read from
    // position 0.
    if (!ValidApp(app)) return {};
    const auto k = static_cast<std::size_t>(app);
    const EntityR& ent = project.ent;
    return {PositionOfRow(stores, app, ent.EntUIDIdx[k]),
            PositionOfRow(stores, app, ent.EntFirstNameIdx[k]),
            PositionOfRow(stores, app, ent.EntLastNameIdx[k]),
            PositionOfRow(stores, app, ent.EntNamingIdx[k]),
            PositionOfRow(stores, app, ent.EntdnIdx[k])};
}

SelfCheckPositions SelfCheckIndex(const Project& project, const Stores& stores, int app) {
    if (!ValidApp(app)) return {};
    const auto k = static_cast<std::size_t>(app);
    const EntityR& ent = project.ent;
    // The fifth entry is always 0; the check enum names only four entries.
    return {PositionOfRow(stores, app, ent.EntMGRIdx[k]),
            PositionOfRow(stores, app, ent.EntLLOG1Idx[k]),
            PositionOfRow(stores, app, ent.EntLLOG2Idx[k]),
            PositionOfRow(stores, app, ent.EntENTMTIdx[k]), 0};
}

ReportResult SelfRow(ReportSink sink, const Project& project, int app,
                     const SelfIdentityPositions& identity, RecordRef rec, std::string_view message,
                     std::string_view kind) {
    const std::string d = ReportDelimiter(project);
    const std::string empty = Quoted({});
    // Row layout: "B", an empty field, the system name, the kind, five empty fields, field 10,
    // five identity cells, field 16, then the message. Fields 10 and 16 get no quotes at all,
    // while the other empty fields carry quoted empty text.
    std::string row = "B" + d + empty + d;
    row += Quoted(project.ent.systemname[static_cast<std::size_t>(app)].view());
    row += d + Quoted(kind);
    for (int i = 0; i < 5; ++i) row += d + empty;
    row += d;  // field 10 is empty
    // Identity cells go out in a different order from the enum: DN first, then naming, UID, first
    // name and last name.
    for (std::size_t i : {kADn, kANaming, kAUid, kAFirst, kALast}) {
        row += d + QuotedCell(rec.slot(identity[i]));
    }
    row += d;  // field 16 is empty
    row += d + Quoted(message);
    WriteChannelLine(sink, kChannelBusRules, row);
    return ReportWriteStatus(sink.output);
}

std::string FileTimeToText(std::string_view v) {
    // Only "0" exactly is special. Any text that does not parse as an integer also gives "null".
    if (v == "0") return "null";
    long long n = 0;
    if (!ParseInt(v, n)) return "null";
    // To whole milliseconds, rounded to the nearest, then days and time of day.
    constexpr long long kTicksPerMs = 10000;
    constexpr long long kMsPerDay = 86400000;
    long long ms = n / kTicksPerMs;
    long long rest = n % kTicksPerMs;
    // Adjusting the remainder floors negative tick counts. Example: n = 15000 gives ms 1 and rest
    // 5000, which rounds up to 2. n = -5000 gives ms -1 and rest 5000, which rounds back to 0.
    if (rest < 0) {
        --ms;
        rest += kTicksPerMs;
    }
    if (rest >= kTicksPerMs / 2) ++ms;
    long long days = ms / kMsPerDay;
    long long inDay = ms % kMsPerDay;
    if (inDay < 0) {
        --days;
        inDay += kMsPerDay;
    }
    // 1 January 1601 is 134774 days before 1 January 1970.
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days - 134774, year, month, day);
    const long long secs = inDay / 1000;
    // No field is zero-padded. LogonDateCheck later pads a one-digit day or month back to two
    // digits.
    return std::to_string(day) + "/" + std::to_string(month) + "/" + std::to_string(year) + " " +
           std::to_string(secs / 3600) + ":" + std::to_string(secs / 60 % 60) + ":" +
           std::to_string(secs % 60);
}

LogonDate LogonDateCheck(std::string_view cutOff, std::string_view t) {
    // The date is rebuilt as year, month, day digits and compared as a number. The cut-off
    // therefore orders correctly only when written in that same digit order.
    if (IsNullValue(cutOff) || IsNullValue(t)) return LogonDate::NoDate;
    const std::string_view text = TrimBlanksAndTabs(t);
    // Day, month and year: the first three fields between blanks, "/" and ":".
    std::array<std::string, 3> field;
    std::size_t fieldNo = 0;
    std::string token;
    // Only the first 39 characters are scanned. The extra step with i == n flushes the last token.
    // Fields after the third (the time) are dropped, and two separators in a row make an empty
    // field.
    const std::size_t n = std::min<std::size_t>(text.size(), 39);
    for (std::size_t i = 0; i <= n; ++i) {
        const bool endMark = i == n;
        const char c = endMark ? '\0' : text[i];
        if (!endMark && c != ' ' && c != '/' && c != ':') {
            token += c;
            continue;
        }
        if (fieldNo < field.size()) field[fieldNo] = token;
        ++fieldNo;
        token.clear();
    }
    for (std::size_t i : {std::size_t{0}, std::size_t{1}}) {
        // Example: text "d/m/yyyy h:m:s" gives fields d, m and yyyy, and a one-digit day or month
        // gains a leading 0. An empty day or month becomes "0".
        if (field[i].size() < 2) field[i].insert(0, "0");
    }
    const std::string date = field[2] + field[1] + field[0];
    if (IsNullValue(date)) return LogonDate::NoDate;
    long long dateValue = 0;
    long long cutOffValue = 0;
    // A date or cut-off that is not a number (a month in letters) gives no date.
    if (!ParseInt(date, dateValue) || !ParseInt(cutOff, cutOffValue)) return LogonDate::NoDate;
    // A date equal to the cut-off counts as NotBefore.
    return dateValue < cutOffValue ? LogonDate::Before : LogonDate::NotBefore;
}

int qavSelfProcess(const RunRecords& records, int app, const SelfIdentityPositions& identity,
                   const SelfCheckPositions& checks, RecordRef rec) {
    if (!ValidApp(app)) return kSelfAnalysisDone;
    // This overload looks up the account-control position on every call. qavRepSelfEntX resolves
    // it once and uses the other overload.
    return qavSelfProcess(records, app, identity, checks,
                          AccntCtrlPosition(records.project, records.stores, app), rec);
}

int qavSelfProcess(const RunRecords& records, int app, const SelfIdentityPositions& identity,
                   const SelfCheckPositions& checks, int accntCtrlPos, RecordRef rec) {
    if (!ValidApp(app)) return kSelfAnalysisDone;
    const auto k = static_cast<std::size_t>(app);
    qavGlobStatsR& stats = records.stats;

    // Checks run in a fixed order (dormancy, manager, account control, entitlements), so an
    // account's rows appear in that order. A position of 0 skips its check.
    if (checks[kBLastLogon] != 0) Dormancy(records, app, identity, checks[kBLastLogon], rec);

    if (checks[kBManager] != 0) {
        // Every account with a manager position is counted on exactly one side, and only a blank
        // value is reported.
        if (IsBlank(rec.slot(checks[kBManager]))) {
            ++stats.UsersWithoutManagers[k];
            SelfRow(records.reportSink(), records.project, app, identity, rec,
                    "User does not have a manager", "self-no_manager");
        } else {
            ++stats.UsersWithManagers[k];
        }
    }

    if (accntCtrlPos != 0) {
        const std::string_view v = rec.slot(accntCtrlPos);
        // A null value is counted neither as enabled nor as not enabled.
        if (!IsNullValue(v) && NotEnabled(records.project, app, v)) {
            ++stats.DisabledUsers[k];
            SelfRow(records.reportSink(), records.project, app, identity, rec,
                    "User NOT enabled:" + std::string(v), "self-acntctrl");
        }
    }

    if (checks[kBEntitlement] != 0)
        Entitlements(records, app, identity, checks[kBEntitlement], rec);
    return kSelfAnalysisDone;
}

int qavRepSelfEntX(const RunRecords& records, int appMask) {
    const int app = AppOfMask(appMask);
    if (app == 0) return kSelfAnalysisDone;
    const auto k = static_cast<std::size_t>(app);
    const EntityR& ent = records.project.ent;
    // These are copied before the loop, so they are set even when the store holds no accounts.
    records.run.systemtype[k] = ent.systemtype[k].view();
    records.run.systemname[k] = ent.systemname[k].view();
    records.stats.EntSysName[k] = ent.systemname[k].view();

    const SelfIdentityPositions identity = SelfIdentityIndex(records.project, records.stores, app);
    const SelfCheckPositions checks = SelfCheckIndex(records.project, records.stores, app);
    // All positions are resolved once for the whole pass rather than once per account.
    const int accntCtrlPos = AccntCtrlPosition(records.project, records.stores, app);
    for (AccountView account : records.stores[app].accounts) {
        records.stats.EntRepObjectCounted[k] = 0;
        qavSelfProcess(records, app, identity, checks, accntCtrlPos, account);
        // Messages run here as in the matching passes: without it the window would freeze
        // for the whole pass and a Stop could never reach the flag read below.
        records.host.pump();
        // The flag is read only after an account is fully processed, so a stop never leaves an
        // account half-checked. The pass still returns kSelfAnalysisDone.
        if (records.stopRequested) break;
    }
    return kSelfAnalysisDone;
}

}  // namespace qav
