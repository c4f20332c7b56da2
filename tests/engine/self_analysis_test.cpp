/*
 * Tests the self-analysis checks: converting 100-nanosecond counts since 1601 to day/month/year
 * text, comparing such text with a YYYYMMDD cut-off, and checking each account of an application.
 * Those checks cover logon age, entitlements, manager and account control, and each one adds to
 * per-application counters in ctx.stats and writes rows to the business-rule file. The fixture
 * sets up App2 "HR DB" with its auxiliary entitlement file and opens the log files. Process builds
 * the identity and check positions and hands one record to qavSelfProcess, while qavRepSelfEntX
 * runs the same checks over a whole store for the applications in a bit mask. Lines flushes and
 * reads back everything written so far.
 */
#include "engine/self_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "loading/account_store.h"
#include "loading/side_files.h"
#include "output/log_rows.h"
#include "output/output_fixture.h"
#include "output/report_files.h"
#include "output/stats.h"
#include "shell/load_steps.h"

namespace qav {
namespace {

using test::OutputTest;

// Each count is divided by ten million into seconds after 1/1/1601, so 116444736000000000 gives
// 11644473600 seconds, which is 1/1/1970. Zero, text that is not all digits, a decimal point and a
// value too large for 64 bits all give "null".
TEST(FileTimeToTextTest, HundredNanosecondCountsSince1601) {
    struct Case {
        const char* v;
        const char* text;
    };
    // The expected text has no leading zeros in the day, month, hour, minute or second.
    const Case cases[] = {
        {"133500000000000000", "17/1/2024 21:20:0"},
        {"131000000000000000", "15/2/2016 8:53:20"},
        {"116444736000000000", "1/1/1970 0:0:0"},
        {"94353120000000000", "30/12/1899 0:0:0"},
        {"1", "1/1/1601 0:0:0"},
        {"9999999", "1/1/1601 0:0:1"},  // to the nearest millisecond
        {"0", "null"},
        {"31/12/2020", "null"},
        {"-", "null"},
        {"1.5", "null"},
        {"99999999999999999999", "null"},  // beyond 64 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(FileTimeToText(c.v), c.text);
    }
}

// A date before the cut-off day is Before, and the cut-off day itself or later is NotBefore.
// "null", empty text, a month that is not a number, ISO form, or a cut-off that is not eight plain
// digits all give NoDate. Leading blanks and anything after the date are ignored, and a leading
// zero such as "05/03" still reads.
TEST(LogonDateCheckTest, DayMonthYearAgainstTheCutOff) {
    struct Case {
        const char* cutOff;
        const char* t;
        LogonDate result;
    };
    const Case cases[] = {
        {"20171201", "5/3/2017 10:00:00", LogonDate::Before},
        {"20171201", "30/11/2017", LogonDate::Before},
        {"20171201", "1/12/2017", LogonDate::NotBefore},
        {"20171201", "17/1/2024 21:20:0", LogonDate::NotBefore},
        {"20171201", " \t5/3/2018 ", LogonDate::NotBefore},
        {"20171201", "05/03/2017", LogonDate::Before},
        {"20171201", "2017", LogonDate::Before},  // a lone number is the day: date "0" + "2017"
        {"20171201", "null", LogonDate::NoDate},
        {"20171201", "", LogonDate::NoDate},
        {"20171201", "-", LogonDate::NoDate},
        {"20171201", "5/Mar/2017", LogonDate::NoDate},
        {"20171201", "2017-03-05T10:00:00Z", LogonDate::NoDate},
        {"", "5/3/2017", LogonDate::NoDate},
        {"NULL", "5/3/2017", LogonDate::NoDate},
        {"2017-12-01", "5/3/2017", LogonDate::NoDate},
        {"20240101", "5/3/2017 10:00:00 plus a long tail well past the 39th byte",
         LogonDate::Before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cutOff) + " | " + c.t);
        EXPECT_EQ(LogonDateCheck(c.cutOff, c.t), c.result);
    }
}

// "HR DB" (Generic, no dn) with every attribute the checks read; its auxiliary file lists
// two privileged entitlements; the business-rule file created.
class SelfAnalysisTest : public OutputTest {
protected:
    // SetUp points the start folder at the test directory so the output files land there. Each
    // AddApp pair is an attribute name and its code, and "status" has none.
    void SetUp() override {
        OutputTest::SetUp();
        ctx.shell.StartFolder = dir.str();
        AddApp(2, "Generic", "HR DB",
               {{"login", "ACCNT"},
                {"first", "GN"},
                {"last", "SN"},
                {"empno", "UID"},
                {"manager", "MGR"},
                {"lastLogon", "LLOG1"},
                {"groups", "ENTMT"},
                {"status", ""}});
        // The account-control attribute is written "Status", but it still finds the schema's
        // "status": ManagersAndDisabledAccounts relies on that match.
        ctx.project.ent.EntityAccntCtrlAttr[2] = "Status";
        ctx.project.ent.EntityAccntCtrlAttrVal[2] = "Active";
        // Each auxiliary line is "name#description" ending in CR LF. "root#" has an empty
        // description, yet EntitlementLists still treats root as privileged.
        test::WriteBytes(dir / "input/hr_aux.txt",
                         "admins#Domain administrators\r\nusers#Everybody\r\nroot#\r\n");
        ctx.project.ent.EntityFileNameAux1[2] = "hr_aux.txt";
        ASSERT_EQ(qavLoadAuxXSystemtoMem(ctx, 2), kSideFileLoaded);
        // Mask 4 is bit 1 << 2 and selects App2. PassOverTheStore uses 8 to select App3.
        ctx.selection.AppMask = 4;
        // The log file names must be assigned before CreateLogFiles opens them. CreateLogFiles
        // returns 0 on success.
        AssignLogFiles(ctx.report, ctx.project);
        ASSERT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)), 0);
    }

    // Rows stay buffered until the flush, and the file keeps growing across calls. Tests therefore
    // note the line count before each case and look only at the lines added after it.
    std::string BusRules() {
        EXPECT_EQ(FlushLogFiles(ctx.reportSink()), 0);
        return Output(ctx.report.inclusion.qaVbusrulegenFileName.view());
    }
    std::vector<std::string> Lines() { return test::CrLfLines(BusRules()); }
    // The row of the standard account: no dn, login, empno, first, last.
    static std::string Row(const char* kind, const std::string& message) {
        // The fields are "B", an empty dn, the system name and the row kind, then blank fields,
        // then login, empno, first and last name, and finally the quoted message.
        return std::string(R"(B,"","HR DB",")") + kind +
               R"(","","","","","",,"","jdoe","E7","John","Doe",,)" + Quoted(message);
    }
    // The values follow the attribute order given to AddApp: login, first, last, empno, manager,
    // lastLogon, groups, status.
    static EntSystemMemR Account(const char* lastLogon, const char* manager, const char* groups,
                                 const char* status) {
        return Rec({"jdoe", "John", "Doe", "E7", manager, lastLogon, groups, status});
    }
    // The positions are rebuilt on every call, so a delimiter or account-control setting changed
    // between calls takes effect at once.
    int Process(const EntSystemMemR& rec) {
        const SelfIdentityPositions A = SelfIdentityIndex(ctx.project, ctx.stores, 2);
        const SelfCheckPositions B = SelfCheckIndex(ctx.project, ctx.stores, 2);
        return qavSelfProcess(ctx.runRecords(), 2, A, B, rec);
    }
};

// The count 133500000000000000 is 17/1/2024, which is not before the cut-off, so the logon is
// "ok". "1/12/2017 08:00" falls on the cut-off day and is also ok. Text without a time is taken as
// a count, fails to convert, and ends as "null", which means never logged on.
TEST_F(SelfAnalysisTest, DormancyOutcomes) {
    struct Case {
        const char* lastLogon;
        const char* message;
        int nonDormant, oldLogon, neverLoggedOn;
    };
    const Case cases[] = {
        {"133500000000000000", "Last Logon ok 17/1/2024 21:20:0", 1, 0, 0},
        {"131000000000000000", "Last Logon 15/2/2016 8:53:20 > date cut off - 20171201", 0, 1, 0},
        {"5/3/2017 10:00:00", "Last Logon 5/3/2017 10:00:00 > date cut off - 20171201", 0, 1, 0},
        {"1/12/2017 08:00", "Last Logon ok 1/12/2017 08:00", 1, 0, 0},
        // Digits and "/" only: read as a count, which it is not.
        {"1/12/2017", "Not logged on null", 0, 0, 1},
        {"0", "Not logged on null", 0, 0, 1},
        {"31/12/2020", "Not logged on null", 0, 0, 1},
        {"", "Not logged on ", 0, 0, 1},
        {"never", "Not logged on never", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastLogon);
        // The counters are reset for each case so that they reflect this one account only.
        ctx.stats = qavGlobStatsR{};
        Process(Account(c.lastLogon, "boss", "", "Active"));
        EXPECT_EQ(ctx.stats.NonDormantUsers[2], c.nonDormant);
        EXPECT_EQ(ctx.stats.DormantUsersOldLL[2], c.oldLogon);
        EXPECT_EQ(ctx.stats.DormantUsersNLO[2], c.neverLoggedOn);
        const std::vector<std::string> lines = Lines();
        ASSERT_FALSE(lines.empty());
        // With a manager, no groups and status "Active", the account produces only its quiescence
        // row, so that row is last.
        EXPECT_EQ(lines.back(), Row("self-account_quiescence", c.message));
    }
}

// Moving the cut-off to 20250101 makes the 2024 logon Before, and the message quotes the new
// cut-off.
TEST_F(SelfAnalysisTest, ChangedCutOffMovesTheBoundary) {
    ctx.report.dateCutOff = "20250101";
    Process(Account("133500000000000000", "boss", "", "Active"));
    EXPECT_EQ(ctx.stats.DormantUsersOldLL[2], 1);
    EXPECT_EQ(Lines().back(), Row("self-account_quiescence",
                                  "Last Logon 17/1/2024 21:20:0 > date cut off - 20250101"));
}

// An empty delimiter acts as a comma. Empty items and the null markers "NULL" and "-" are not
// counted. A delimiter can be longer than one character, as ";;" shows.
TEST_F(SelfAnalysisTest, EntitlementLists) {
    struct Case {
        const char* delim;
        const char* groups;
        int groupsCounted;
        std::vector<std::string> privileged;
    };
    const Case cases[] = {
        {"", "admins,,users,", 2, {"admins", "users"}},
        {"", "guests", 1, {}},
        {"", ",,", 0, {}},
        {"", "NULL,admins,-", 1, {"admins"}},
        {"", "Admins, users", 2, {}},  // exact names: case and blanks count
        {"|", "admins|users|root", 3, {"admins", "users", "root"}},
        {"|", "admins,users", 1, {}},
        {";;", "admins;;users", 2, {"admins", "users"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.delim) + " " + c.groups);
        ctx.stats = qavGlobStatsR{};
        // The value 99 is set first to show that the count replaces the stored figure rather than
        // adding to it.
        ctx.stats.NumberofGroupsBelongedTo[2] = 99;
        ctx.project.ent.EntityCSVentitlementdelim[2] = c.delim;
        const std::size_t before = Lines().size();
        Process(Account("133500000000000000", "boss", c.groups, "Active"));
        EXPECT_EQ(ctx.stats.NumberofGroupsBelongedTo[2], c.groupsCounted);
        EXPECT_EQ(ctx.stats.ElevatedPrivUsers[2], static_cast<int>(c.privileged.size()));
        const std::vector<std::string> lines = Lines();
        // The line at before + 1 is the quiescence row, and the privileged-entitlement rows follow
        // it in list order.
        ASSERT_EQ(lines.size(), before + 1 + c.privileged.size());
        for (std::size_t i = 0; i < c.privileged.size(); ++i) {
            EXPECT_EQ(lines[before + 1 + i],
                      Row("self-entitlement", "Member of entitlement:" + c.privileged[i]));
        }
    }
    // A null list leaves the previous account's figure.
    ctx.stats.NumberofGroupsBelongedTo[2] = 7;
    Process(Account("133500000000000000", "boss", "-", "Active"));
    EXPECT_EQ(ctx.stats.NumberofGroupsBelongedTo[2], 7);
}

// Releasing the auxiliary store means no entitlement is privileged, but the groups are still
// counted.
TEST_F(SelfAnalysisTest, NoAuxiliaryFileNoPrivilegedEntitlements) {
    ReleaseAuxStore(ctx.project, ctx.stores, 2);
    Process(Account("133500000000000000", "boss", "admins,users", "Active"));
    EXPECT_EQ(ctx.stats.NumberofGroupsBelongedTo[2], 2);
    EXPECT_EQ(ctx.stats.ElevatedPrivUsers[2], 0);
}

// An empty, "null" or blank manager counts as no manager. The status is compared exactly with
// "Active", and an empty or "-" status is never counted as disabled. The rows appear in this
// order: quiescence, then no manager, then account control.
TEST_F(SelfAnalysisTest, ManagersAndDisabledAccounts) {
    struct Case {
        const char* manager;
        const char* status;
        bool hasManager;
        const char* disabledMessage;  // nullptr: not counted as disabled
    };
    const Case cases[] = {
        {"boss", "Active", true, nullptr},
        {"", "Active", false, nullptr},
        {"null", "Active", false, nullptr},
        {" ", "Active", false, nullptr},
        {"-", "Active", true, nullptr},  // null but not blank: a manager
        {"NULL", "Active", true, nullptr},
        {"boss", "active", true, "User NOT enabled:active"},  // exact comparison
        {"boss", "Disabled", true, "User NOT enabled:Disabled"},
        {"boss", "", true, nullptr},
        {"boss", "-", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.manager) + "|" + c.status);
        ctx.stats = qavGlobStatsR{};
        const std::size_t before = Lines().size();
        Process(Account("133500000000000000", c.manager, "", c.status));
        EXPECT_EQ(ctx.stats.UsersWithManagers[2], c.hasManager ? 1 : 0);
        EXPECT_EQ(ctx.stats.UsersWithoutManagers[2], c.hasManager ? 0 : 1);
        EXPECT_EQ(ctx.stats.DisabledUsers[2], c.disabledMessage ? 1 : 0);
        std::vector<std::string> expected = {
            Row("self-account_quiescence", "Last Logon ok 17/1/2024 21:20:0")};
        if (!c.hasManager)
            expected.push_back(Row("self-no_manager", "User does not have a manager"));
        if (c.disabledMessage) expected.push_back(Row("self-acntctrl", c.disabledMessage));
        const std::vector<std::string> lines = Lines();
        // Only the rows this case appended are compared.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
                  expected);
    }
}

// An AD account is not enabled when its account control has the disabled bit, whatever the
// other bits; a value without bits is compared with the "enabled" value as for other types.
TEST_F(SelfAnalysisTest, DirectoryAccountsByTheDisabledBit) {
    // With enabled value 512, any number with bit value 2 set counts as disabled: 514 is 512 + 2,
    // and 66082 is 66048 + 34. Numbers without that bit, such as 544, 4096 and "+512", are not
    // disabled. "Active" and "-512" differ from "512" and are disabled.
    ctx.project.ent.systemtype[2] = "AD";
    ctx.project.ent.EntityAccntCtrlAttrVal[2] = "512";
    struct Case {
        const char* value;
        bool disabled;
    };
    const Case cases[] = {
        {"512", false},  {"544", false},   {"66048", false}, {"66080", false}, {"4096", false},
        {"+512", false}, {"514", true},    {"546", true},    {"66050", true},  {"66082", true},
        {"2", true},     {"Active", true}, {"-512", true},   {"", false},      {"-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ctx.stats = qavGlobStatsR{};
        const std::size_t before = Lines().size();
        Process(Account("133500000000000000", "boss", "", c.value));
        EXPECT_EQ(ctx.stats.DisabledUsers[2], c.disabled ? 1 : 0);
        std::vector<std::string> expected = {
            Row("self-account_quiescence", "Last Logon ok 17/1/2024 21:20:0")};
        if (c.disabled) {
            expected.push_back(Row("self-acntctrl", std::string("User NOT enabled:") + c.value));
        }
        const std::vector<std::string> lines = Lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
                  expected);
    }
}

// Without an "enabled" value, or with the attribute not loaded, no account is disabled.
TEST_F(SelfAnalysisTest, AccountControlNotUsable) {
    // Each pair is an attribute name and an enabled value. The cases are an empty enabled value, a
    // null enabled value, an empty attribute and an attribute the schema lacks.
    const std::pair<const char*, const char*> settings[] = {
        {"status", ""}, {"status", "-"}, {"", "Active"}, {"nosuch", "Active"}};
    for (const auto& [attr, enabled] : settings) {
        SCOPED_TRACE(std::string(attr) + "/" + enabled);
        ctx.project.ent.EntityAccntCtrlAttr[2] = attr;
        ctx.project.ent.EntityAccntCtrlAttrVal[2] = enabled;
        Process(Account("133500000000000000", "boss", "", "Disabled"));
        EXPECT_EQ(ctx.stats.DisabledUsers[2], 0);
    }
}

// The pass over the store: counters per kind, rows in account order, the last account's
// group count, and the names the run keeps.
TEST_F(SelfAnalysisTest, PassOverTheStore) {
    // The store needs a file name before InitAccountStore sets it up.
    ctx.project.ent.EntityFileName[2] = "hr.csv";
    InitAccountStore(ctx.project, ctx.stores, 2);
    // Tracing the four accounts: the first is ok with two privileged groups. The second is old,
    // has no manager and is disabled because "active" does not match exactly. The third has never
    // logged on and has one group. The fourth has never logged on, is disabled, and its "-" list
    // keeps the third account's count of 1.
    const EntSystemMemR accounts[] = {
        Account("133500000000000000", "boss", "admins,,users,", "Active"),
        Account("5/3/2017 10:00:00", "", "", "active"),
        Account("0", "-", "guests", ""),
        Account("", "NULL", "-", "Disabled"),
    };
    for (const EntSystemMemR& r : accounts) AppendAccount(ctx.stores, 2, r);
    // The value 9 is there to show that the pass resets this counter to 0.
    ctx.stats.EntRepObjectCounted[2] = 9;

    // App3 has no accounts, so this pass returns 0 and writes nothing.
    EXPECT_EQ(qavRepSelfEntX(ctx.runRecords(), 8), 0);  // App3: no accounts, nothing happens
    EXPECT_EQ(qavRepSelfEntX(ctx.runRecords(), 4), 0);

    const qavGlobStatsR& s = ctx.stats;
    EXPECT_EQ(s.NonDormantUsers[2], 1);
    EXPECT_EQ(s.DormantUsersOldLL[2], 1);
    EXPECT_EQ(s.DormantUsersNLO[2], 2);
    EXPECT_EQ(s.UsersWithManagers[2], 3);
    EXPECT_EQ(s.UsersWithoutManagers[2], 1);
    EXPECT_EQ(s.DisabledUsers[2], 2);
    EXPECT_EQ(s.ElevatedPrivUsers[2], 2);
    EXPECT_EQ(s.NumberofGroupsBelongedTo[2], 1);
    EXPECT_EQ(s.EntRepObjectCounted[2], 0);
    EXPECT_EQ(s.EntSysName[2], "HR DB");
    EXPECT_EQ(ctx.run.systemname[2], "HR DB");
    EXPECT_EQ(ctx.run.systemtype[2], "Generic");

    const std::string rows =
        Row("self-account_quiescence", "Last Logon ok 17/1/2024 21:20:0") + "\r\n" +
        Row("self-entitlement", "Member of entitlement:admins") + "\r\n" +
        Row("self-entitlement", "Member of entitlement:users") + "\r\n" +
        Row("self-account_quiescence", "Last Logon 5/3/2017 10:00:00 > date cut off - 20171201") +
        "\r\n" + Row("self-no_manager", "User does not have a manager") + "\r\n" +
        Row("self-acntctrl", "User NOT enabled:active") + "\r\n" +
        Row("self-account_quiescence", "Not logged on null") + "\r\n" +
        Row("self-account_quiescence", "Not logged on ") + "\r\n" +
        Row("self-acntctrl", "User NOT enabled:Disabled") + "\r\n";
    // Closing the report files writes out every buffered row before the file is read.
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    EXPECT_EQ(Output(ctx.report.inclusion.qaVbusrulegenFileName.view()), rows);
}

// The stop flag is set before the pass starts, yet the first account is still checked: only one
// account counts as never logged on.
TEST_F(SelfAnalysisTest, StopRequestEndsThePassAfterTheCurrentAccount) {
    ctx.project.ent.EntityFileName[2] = "hr.csv";
    InitAccountStore(ctx.project, ctx.stores, 2);
    AppendAccount(ctx.stores, 2, Account("0", "boss", "", "Active"));
    AppendAccount(ctx.stores, 2, Account("0", "boss", "", "Active"));
    ctx.StopRequested = true;
    qavRepSelfEntX(ctx.runRecords(), 4);
    EXPECT_EQ(ctx.stats.DormantUsersNLO[2], 1);
}

// The window stays live during the pass: it lets messages run after every account, and a
// Stop pressed there ends the pass before the next one. The progress bar does not move.
TEST_F(SelfAnalysisTest, StopPressedDuringThePassEndsIt) {
    ctx.project.ent.EntityFileName[2] = "hr.csv";
    InitAccountStore(ctx.project, ctx.stores, 2);
    for (int i = 0; i < 3; ++i) AppendAccount(ctx.stores, 2, Account("0", "boss", "", "Active"));
    // Messages are pumped after each account. Setting the stop flag at the second pump means the
    // third account is never checked.
    host.onPump = [&] {
        if (host.pumps == 2) ctx.StopRequested = true;
    };
    // The progress value is taken before the pass so the test can show that the pass leaves it
    // unchanged.
    const long long progress = host.progress;
    qavRepSelfEntX(ctx.runRecords(), 4);
    EXPECT_EQ(host.pumps, 2);
    EXPECT_EQ(ctx.stats.DormantUsersNLO[2], 2);
    EXPECT_EQ(host.progress, progress);
}

// An application without last-logon, manager and entitlement attributes and without
// account control: no rows, every self counter 0; a dn shows in its rows when it has one.
TEST_F(SelfAnalysisTest, MissingAttributesSkipTheirChecks) {
    // App3 has only dn, account and surname attributes, so the logon, manager, entitlement and
    // account-control checks have nothing to read.
    AddApp(3, "LDAP", "Dir", {{"dn", "DN"}, {"uid", "ACCNT"}, {"sn", "SN"}});
    ctx.project.ent.EntityFileName[3] = "dir.ldif";
    InitAccountStore(ctx.project, ctx.stores, 3);
    AppendAccount(ctx.stores, 3, Rec({"uid=x,o=d", "x", "Ex"}));
    qavRepSelfEntX(ctx.runRecords(), 8);
    const qavGlobStatsR& s = ctx.stats;
    for (const AppCounts* c : {&s.NonDormantUsers, &s.DormantUsersOldLL, &s.DormantUsersNLO,
                               &s.UsersWithManagers, &s.UsersWithoutManagers, &s.DisabledUsers,
                               &s.ElevatedPrivUsers, &s.NumberofGroupsBelongedTo}) {
        EXPECT_EQ((*c)[3], 0);
    }
    EXPECT_EQ(BusRules(), "");

    // Using "sn" as the account-control attribute compares "Ex" with "Active", which marks the
    // account disabled. The row carries the dn, and its empno and first name are blank.
    ctx.project.ent.EntityAccntCtrlAttr[3] = "sn";
    ctx.project.ent.EntityAccntCtrlAttrVal[3] = "Active";
    qavRepSelfEntX(ctx.runRecords(), 8);
    EXPECT_EQ(BusRules(), R"(B,"","Dir","self-acntctrl","","","","","",,"uid=x,o=d","x","","",)"
                          R"("Ex",,"User NOT enabled:Ex")"
                          "\r\n");
}

}  // namespace
}  // namespace qav
