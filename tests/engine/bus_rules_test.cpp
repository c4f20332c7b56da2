/*
 * Tests the business-rule pass that compares a matched pair of accounts, one from App1 and one
 * from another application, and writes what it finds. The fixture sets up three applications,
 * selects them and creates their log and rectification files. Each test then fills schema-map rows
 * or account-control settings, calls qavBusRuleProcess on a pair of records, closes the report
 * files, and checks the ctx.stats counters, the business-rule rows, the change and rollback files
 * and the wide-row slots. Standalone tests cover the helpers underneath: the flow direction read
 * from a map row, value comparison with and without strict case, and reading an AD
 * userAccountControl text. Cases call NewRun to clear the run record, so settings worked out at a
 * run's first pair are read again.
 */
#include "engine/bus_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "output/log_rows.h"
#include "output/output_fixture.h"
#include "output/report_files.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

using test::OutputTest;

// App1 "Vault" (type IDV), App2 "HR DB" (Generic, no dn, a column left out of memory) and
// App3 "Corp AD" (AD); the log and rectification files of the three created.
class BusRulesTest : public OutputTest {
protected:
    // The applications are added and selected before file names are assigned and files created, so
    // each of the three gets its own files. Any create that fails stops the test through
    // ASSERT_EQ.
    void SetUp() override {
        OutputTest::SetUp();
        // Each pair is an attribute name and a mark. A record holds one value per loaded attribute
        // in this order, from slot 1: here dn is at 1, cn at 2, givenName at 3, sn at 4, title at
        // 5 and status at 6.
        AddApp(1, "IDV", "Vault",
               {{"dn", "DN"},
                {"cn", "ACCNT"},
                {"givenName", "GN"},
                {"sn", "SN"},
                {"title", ""},
                {"status", ""}});
        // The comment column, marked X, is not loaded. So b2 carries five values, with jobTitle in
        // slot 4 and enabled in slot 5, and a map pair or account-control setting naming comment
        // gives nothing.
        AddApp(2, "Generic", "HR DB",
               {{"login", "ACCNT"},
                {"firstName", "GN"},
                {"lastName", "SN"},
                {"jobTitle", ""},
                {"enabled", ""},
                {"comment", "X"}});
        // For this AD application, slot 1 holds the dn that names its LDIF records, slot 5 holds
        // title and slot 6 holds userAccountControl.
        AddApp(3, "AD", "Corp AD",
               {{"distinguishedName", "DN"},
                {"sAMAccountName", "ACCNT"},
                {"givenName", "GN"},
                {"sn", "SN"},
                {"title", ""},
                {"userAccountControl", ""}});
        // 2 + 4 + 8 sets the bits 1 << 1, 1 << 2 and 1 << 3, one for each application number from
        // 1 to 3.
        ctx.selection.AppMask = 2 + 4 + 8;
        AssignLogFiles(ctx.report, ctx.project);
        ASSERT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)), 0);
        // One set of rectification files per application; Change(n) and Rollback(n) read the files
        // of application n.
        for (int n = 1; n <= 3; ++n)
            ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), n),
                      0);
        // Every test starts from a fresh run record, not the one left by file creation.
        NewRun();
    }

    // A new run: the run record is cleared, so settings changed since are picked up.
    void NewRun() {
        // Resetting the whole record drops the positions and flow directions worked out at the
        // run's first pair, along with the working map fields. NewRunReadsTheChangedMap depends on
        // this.
        ctx.run = xRepVarR{};
        // Every case starts with Count at 1. FindingsOfBothDirectionsWriteEveryFile sets it to 4
        // and expects its LDIF records headed "# 4".
        ctx.run.Count = 1;
    }

    // Fills one row of application x's schema map. Column 1 is the pair "App1attr#appattr", and
    // columns 2 to 4 hold the merge authority and the subscribe and publish settings that decide
    // the direction. Other rows are kept, so earlier rows stay in force until the map is cleared.
    void MapRow(int x, int row, const char* pair, const char* ma, const char* sub,
                const char* pub) {
        auto& cells =
            ctx.project.schemaMap.cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(row)];
        cells[1] = pair;
        cells[2] = ma;
        cells[3] = sub;
        cells[4] = pub;
    }

    // Sets an application's account-control attribute and the value that means enabled; index 1 is
    // App1. Per the cases below, the name matches a loaded attribute whatever its letter case.
    void AccountControl(int app, const char* attr, const char* enabled) {
        ctx.project.ent.EntityAccntCtrlAttr[static_cast<std::size_t>(app)] = attr;
        ctx.project.ent.EntityAccntCtrlAttrVal[static_cast<std::size_t>(app)] = enabled;
    }

    // Returns the whole text of a report file found by its assigned name. The tests read files
    // only after CloseFiles.
    std::string File(const BText<128>& name) const { return Output(name.view()); }
    std::string BusRules() const { return File(ctx.report.inclusion.qaVbusrulegenFileName); }
    std::string Change(int n) const {
        return File(ctx.report.inclusion.qaVentrectFileName[static_cast<std::size_t>(n)]);
    }
    std::string Rollback(int n) const {
        return File(ctx.report.inclusion.qaVentrectrollbackFileName[static_cast<std::size_t>(n)]);
    }
    // Every test that reads a file calls this first; a close that fails stops the test.
    void CloseFiles() { ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0); }

    // The App1 side of every pair, one value for each of App1's six columns.
    EntSystemMemR a = Rec({"cn=ann,o=v", "ann", "Ann", "Lee", "Manager", "active"});
    // App2 side: login alee, no dn, jobTitle Mgr, enabled TRUE.
    EntSystemMemR b2 = Rec({"alee", "Ann", "Lee", "Mgr", "TRUE"});
    // App3 side, the same person as a. Its sn Leigh differs from a's Lee and its title Mgr from
    // Manager, giving one finding each way when both rows are mapped.
    EntSystemMemR b3 = Rec({"CN=Ann Lee,DC=corp", "alee", "Ann", "Leigh", "Mgr", "512"});
};

// The rules these cases pin down. When subscribe and publish are both sync, the merge authority
// decides: IDV lets App1 win, App lets the other side win, and None lets App1 win without merge.
// When only subscribe is sync, App1 wins; when only publish is sync, the other side wins; when
// neither is, nothing flows.
TEST(BusRuleFlowTest, DirectionFromSubscribePublishAndMergeAuthority) {
    struct Case {
        const char* ma;
        const char* sub;
        const char* pub;
        BusRuleFlow flow;
    };
    // The last six cases show that every text is compared exactly. A misspelt merge authority
    // matters only when both settings are sync, while any text other than "sync" or "ignore" in
    // subscribe or publish stops all flow.
    const Case cases[] = {
        {"IDV", "sync", "sync", kFlowApp1OverwritesX},
        {"IDV", "sync", "ignore", kFlowApp1OverwritesX},
        {"IDV", "ignore", "sync", kFlowXOverwritesApp1},
        {"IDV", "ignore", "ignore", kFlowNone},
        {"App", "sync", "sync", kFlowXOverwritesApp1},
        {"App", "sync", "ignore", kFlowApp1OverwritesX},
        {"App", "ignore", "sync", kFlowXOverwritesApp1},
        {"App", "ignore", "ignore", kFlowNone},
        {"None", "sync", "sync", kFlowApp1OverwritesXNoMerge},
        {"None", "sync", "ignore", kFlowApp1OverwritesX},
        {"None", "ignore", "sync", kFlowXOverwritesApp1},
        {"None", "ignore", "ignore", kFlowNone},
        // Exact texts: another spelling of the merge authority lets nothing flow both ways.
        {"idv", "sync", "sync", kFlowNone},
        {"Application", "sync", "sync", kFlowNone},
        {"", "sync", "sync", kFlowNone},
        {"idv", "sync", "ignore", kFlowApp1OverwritesX},
        {"IDV", "Sync", "ignore", kFlowNone},
        {"IDV", "sync", "", kFlowNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ma) + "/" + c.sub + "/" + c.pub);
        EXPECT_EQ(BusRuleFlowOf(c.sub, c.pub, c.ma), c.flow);
    }
}

// Every direction of the map against equal, different and null values: the counters, the
// business-rule row, and the change and rollback lines of the side that would change.
TEST_F(BusRulesTest, DataFlowFindingsByDirectionAndValues) {
    // Each verb is the text placed between the two values in the row's description. A verb
    // containing "overwritten" means the other application wins and App1 changes.
    struct Flow {
        const char* ma;
        const char* sub;
        const char* pub;
        const char* verb;  // nullptr: data does not flow
    };
    const Flow flows[] = {
        {"IDV", "sync", "sync", " will overwrite "},
        {"IDV", "sync", "ignore", " will overwrite "},
        {"IDV", "ignore", "sync", " will be overwritten by "},
        {"IDV", "ignore", "ignore", nullptr},
        {"App", "sync", "sync", " will be overwritten by "},
        {"App", "sync", "ignore", " will overwrite "},
        {"None", "sync", "sync", " (ma=none) will overwrite "},
        {"None", "ignore", "sync", " will be overwritten by "},
        {"idv", "sync", "sync", nullptr},
    };
    struct Values {
        const char* app1;
        const char* app;
        bool differ;
    };
    // Empty, "-" and "NULL" act as null here. Two nulls are equal, while a null against a real
    // value is a finding.
    const Values values[] = {
        {"Manager", "Mgr", true}, {"Mgr", "Mgr", false},
        {"", "Mgr", true},       // a finding whose new value is empty
        {"Manager", "-", true},  // one null and one real value differ
        {"NULL", "", false},     // both null
        {"Mgr", "mgr", true},    // strict case by default
    };
    // Every data-flow row for App2 starts with this: row type A, the two application names, the
    // rule kind, then App1's values and App2's. App2's leading field is empty because it has no
    // dn. The quoted description is the last field.
    const std::string prefix =
        R"(A,"Vault","HR DB","busruleattr","cn=ann,o=v","ann","","Ann","Lee",,)"
        R"("","alee","","Ann","Lee",,)";
    std::string rows;
    std::string change1, rollback1, change2, rollback2;
    const auto q = [](const std::string& v) { return Quoted(v); };

    // The expected file texts build up across all cases, because the files are closed and read
    // only after the last one.
    for (const Flow& f : flows) {
        for (const Values& v : values) {
            SCOPED_TRACE(std::string(f.ma) + "/" + f.sub + "/" + f.pub + " " + v.app1 + "|" +
                         v.app);
            // A new run and zeroed counters for each case keep every counter checked below at 0 or
            // 1.
            NewRun();
            ctx.stats = qavGlobStatsR{};
            MapRow(2, 1, "title#jobTitle", f.ma, f.sub, f.pub);
            EntSystemMemR ra = a;
            EntSystemMemR rb = b2;
            // App1's slot 5 is title and App2's slot 4 is jobTitle, the two attributes paired in
            // row 1.
            ra.setSlot(5, v.app1);
            rb.setSlot(4, v.app);
            qavBusRuleProcess(ctx.runRecords(), 2, ra, rb);

            // Example: IDV/sync/ignore with Manager|Mgr is a finding that App1 wins. App2's
            // counters stay 0, App2's change file gets "alee";"Ann";"Lee";"Manager";"TRUE", and
            // its rollback file gets the same line with "Mgr".
            const bool finding = f.verb != nullptr && v.differ;
            const bool app1Wins =
                finding && std::string(f.verb).find("overwritten") == std::string::npos;
            // The finding counter and the account counter move together, because each case's
            // account is new to the zeroed stats.
            EXPECT_EQ(ctx.stats.IDVimpactEntX[2], app1Wins ? 1 : 0);
            EXPECT_EQ(ctx.stats.IDVimpactEntXaccnt[2], app1Wins ? 1 : 0);
            EXPECT_EQ(ctx.stats.EntXimpactIDV[2], finding && !app1Wins ? 1 : 0);
            EXPECT_EQ(ctx.stats.EntXimpactIDVaccnt[2], finding && !app1Wins ? 1 : 0);
            // EntRepObjectCounted counts the findings of the current account, whichever way they
            // go.
            EXPECT_EQ(ctx.stats.EntRepObjectCounted[2], finding ? 1 : 0);
            if (!finding) continue;

            const std::string message =
                std::string("Vault title:") + v.app1 + f.verb + "HR DB jobTitle:" + v.app;
            // Only findings write a row; equal values and no-flow maps add nothing to any file.
            rows += prefix + q(message) + "\r\n";
            const std::string app1Row =
                q("cn=ann,o=v") + ";" + q("ann") + ";" + q("Ann") + ";" + q("Lee") + ";";
            const std::string app2Row = q("alee") + ";" + q("Ann") + ";" + q("Lee") + ";";
            // The side that loses gets the records. Its change line carries the winning value, and
            // its rollback line carries the value it holds, each followed by its other loaded
            // values (TRUE or active).
            if (app1Wins) {
                change2 += app2Row + q(v.app1) + ";" + q("TRUE") + "\r\n";
                rollback2 += app2Row + q(v.app) + ";" + q("TRUE") + "\r\n";
            } else {
                change1 += app1Row + q(v.app) + ";" + q("active") + "\r\n";
                rollback1 += app1Row + q(v.app1) + ";" + q("active") + "\r\n";
            }
        }
    }
    CloseFiles();
    EXPECT_EQ(BusRules(), rows);
    EXPECT_EQ(Change(1), change1);
    EXPECT_EQ(Rollback(1), rollback1);
    EXPECT_EQ(Change(2), change2);
    EXPECT_EQ(Rollback(2), rollback2);
    // App3 is never part of a pair here, so its change file stays empty.
    EXPECT_EQ(Change(3), "");
}

// Long values reach the change files whole; a finding whose record would carry a value cut
// at load (the new value, the old one, the dn, or any value of a delimited line) gets no
// change or rollback record, only its business-rule row and a system-log line.
TEST_F(BusRulesTest, ValuesCutAtLoadNeverReachAChangeFile) {
    // whole is exactly the load limit and tooLong is one byte over it; the system-log text checked
    // below gives that limit as 65536 bytes.
    const std::string big(4096, 'b');
    const std::string whole(kMaxValueBytes, 'w');
    const std::string tooLong(kMaxValueBytes + 1, 'c');
    struct Case {
        const char* what;
        int app;
        int slot;  // the slot of b given `value` (App1's title when 0)
        std::string value;
        bool written;
    };
    // In App3, slot 5 is the old title, slot 1 the dn and slot 6 userAccountControl, which a
    // record replacing title does not carry, so its cut value still lets the record be written.
    // "CN=" + whole.substr(3) keeps the dn at exactly kMaxValueBytes. In App2, slot 2 is
    // firstName, which every delimited line carries.
    const Case cases[] = {
        {"a 4 KiB new value", 3, 0, big, true},
        {"a 64 KiB new value", 3, 0, whole, true},
        {"a 64 KiB old value", 3, 5, whole, true},
        {"a 64 KiB dn", 3, 1, "CN=" + whole.substr(3), true},
        {"a cut new value", 3, 0, tooLong, false},
        {"a cut old value", 3, 5, tooLong, false},
        {"a cut dn", 3, 1, "CN=" + tooLong, false},
        {"a cut value elsewhere in an LDIF record", 3, 6, tooLong, true},
        {"a 64 KiB value in a delimited line", 2, 2, whole, true},
        {"a cut value elsewhere in a delimited line", 2, 2, tooLong, false},
    };
    std::size_t skipped = 0;
    std::array<std::size_t, 4> written{};
    std::vector<std::pair<int, std::string>> changeExpected;
    std::vector<std::pair<int, std::string>> rollbackExpected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewRun();
        // Clearing the map leaves only the row this case sets.
        ctx.project.schemaMap = {};
        // IDV with sync/ignore makes App1 win, so the record goes to the other side's files with
        // App1's title as the new value.
        MapRow(c.app, 1, c.app == 3 ? "title#title" : "title#jobTitle", "IDV", "sync", "ignore");
        EntSystemMemR ra = a;
        EntSystemMemR rb = c.app == 3 ? b3 : b2;
        (c.slot == 0 ? ra : rb).setSlot(c.slot == 0 ? 5 : c.slot, c.value);
        qavBusRuleProcess(ctx.runRecords(), c.app, ra, rb);
        if (!c.written) {
            ++skipped;
            continue;
        }
        // written is indexed by application number, hence four entries for numbers up to 3.
        ++written[static_cast<std::size_t>(c.app)];
        // The new value and the old one, whole.
        const std::string newValue(ra.slot(5));
        const std::string oldValue(rb.slot(c.app == 3 ? 5 : 4));
        if (c.app == 3) {
            // Only the start of each LDIF record is searched for; the comment line above it and
            // the closing "-" are left out of the search text.
            const std::string head = "dn: " + std::string(rb.slot(1)) +
                                     "\r\nchangetype: modify\r\nreplace: title\r\ntitle: ";
            changeExpected.emplace_back(3, head + newValue + "\r\n");
            rollbackExpected.emplace_back(3, head + oldValue + "\r\n");
        } else {
            // A delimited line starts with App2's login, firstName and lastName, then jobTitle;
            // the enabled value after it is not part of the search text.
            const std::string head =
                Quoted(rb.slot(1)) + ";" + Quoted(rb.slot(2)) + ";" + Quoted(rb.slot(3)) + ";";
            changeExpected.emplace_back(2, head + Quoted(newValue) + ";");
            rollbackExpected.emplace_back(2, head + Quoted(oldValue) + ";");
        }
    }
    CloseFiles();
    for (int app : {2, 3}) {
        SCOPED_TRACE(app);
        const std::string change = Change(app);
        const std::string rollback = Rollback(app);
        // No byte of a cut value in either file, and one record per finding written.
        EXPECT_EQ(change.find(std::string(1000, 'c')), std::string::npos);
        EXPECT_EQ(rollback.find(std::string(1000, 'c')), std::string::npos);
        // An LDIF record ends with its "-" line and a blank line, and a delimited record ends with
        // one line end, so counting these ends counts the records.
        const std::string recordEnd = app == 3 ? "-\r\n\r\n" : "\r\n";
        std::size_t records = 0;
        for (std::size_t at = change.find(recordEnd); at != std::string::npos;
             at = change.find(recordEnd, at + recordEnd.size())) {
            ++records;
        }
        EXPECT_EQ(records, written[static_cast<std::size_t>(app)]);
    }
    for (const auto& [app, text] : changeExpected) {
        EXPECT_NE(Change(app).find(text), std::string::npos) << text.substr(0, 80);
    }
    for (const auto& [app, text] : rollbackExpected) {
        EXPECT_NE(Rollback(app).find(text), std::string::npos) << text.substr(0, 80);
    }
    // Every finding has its business-rule row; every record left out its system-log line.
    const std::string rows = BusRules();
    // Each case has exactly one finding, so the row file has one line per case, whether its record
    // was written or not.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), static_cast<long>(std::size(cases)));
    const std::string log = SystemLogText();
    std::size_t lines = 0;
    // Searching again from at + 1 finds each occurrence once; the count must equal the number of
    // cases left out.
    for (std::size_t at = log.find("Issue:RectiFileProcess:no change or rollback record for App");
         at != std::string::npos;
         at = log.find("Issue:RectiFileProcess:no change or rollback record for App", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, skipped);
    // An App3 record is named by its dn, whose cut value begins with CN= and then c bytes. An App2
    // record is named by its login and the attribute.
    EXPECT_NE(log.find("no change or rollback record for App3 Corp AD account CN=cccc"),
              std::string::npos);
    EXPECT_NE(log.find("no change or rollback record for App2 HR DB account alee attribute "
                       "jobTitle: a value it would hold is longer than 65536 bytes"),
              std::string::npos);
}

// One finding each way against a directory application in a cascade run: the LDIF
// records, the delimited App1 lines, the business-rule rows and the wide-row slots.
TEST_F(BusRulesTest, FindingsOfBothDirectionsWriteEveryFile) {
    // Cascade mode fills the wide-row slots; ParallelRunsStoreNothingForTheWideRow shows that the
    // default mode stores none.
    ctx.run.qavReportMode = kModeCascade;
    ctx.run.IDVmatchIndex[3][1] = 2;
    ctx.run.AppmatchIndex[3][1] = 2;
    // This count is what heads each LDIF record below as "# 4".
    ctx.run.Count = 4;
    // Row 1 lets App1 overwrite App3's title (Manager over Mgr). Row 2, App with both sync, lets
    // App3 overwrite App1's sn (Leigh over Lee).
    MapRow(3, 1, "title#title", "IDV", "sync", "ignore");
    MapRow(3, 2, "sn#sn", "App", "sync", "sync");
    qavBusRuleProcess(ctx.runRecords(), 3, a, b3);
    CloseFiles();

    const std::string m1 = "Vault title:Manager will overwrite Corp AD title:Mgr";
    const std::string m2 = "Vault sn:Lee will be overwritten by Corp AD sn:Leigh";
    const std::string prefix =
        R"(A,"Vault","Corp AD","busruleattr","cn=ann,o=v","ann","","Ann","Lee",,)"
        R"("CN=Ann Lee,DC=corp","alee","","Ann","Leigh",,)";
    // Rows come in map-row order, the title finding first.
    EXPECT_EQ(BusRules(), prefix + Quoted(m1) + "\r\n" + prefix + Quoted(m2) + "\r\n");
    // The App3 change record carries App1's title. The rollback record carries the title App3 had,
    // and its comment line adds "rollback".
    EXPECT_EQ(Change(3), "# 4 " + m1 +
                             "\r\ndn: CN=Ann Lee,DC=corp\r\nchangetype: modify\r\n"
                             "replace: title\r\ntitle: Manager\r\n-\r\n\r\n");
    EXPECT_EQ(Rollback(3), "# 4 rollback " + m1 +
                               "\r\ndn: CN=Ann Lee,DC=corp\r\nchangetype: modify\r\n"
                               "replace: title\r\ntitle: Mgr\r\n-\r\n\r\n");
    // App1's files are delimited. The change line holds every loaded App1 value with sn replaced
    // by Leigh, and the rollback line holds the values as they were.
    EXPECT_EQ(Change(1), R"("cn=ann,o=v";"ann";"Ann";"Leigh";"Manager";"active")"
                         "\r\n");
    EXPECT_EQ(Rollback(1), R"("cn=ann,o=v";"ann";"Ann";"Lee";"Manager";"active")"
                           "\r\n");

    // Wide slots are indexed by application, and their arrays by the slot number of the changed
    // attribute: title is 5 in App3 and sn is 4 in App1. first holds the incoming value and second
    // the value being replaced.
    const WideSlot& app1 = ctx.output.wide[1];
    const WideSlot& app3 = ctx.output.wide[3];
    EXPECT_EQ(app3.count, 1);
    EXPECT_EQ(app3.label[5], "P1-Vault");
    EXPECT_EQ(app3.first[5], "Manager");
    EXPECT_EQ(app3.second[5], "Mgr");
    EXPECT_EQ(app1.count, 1);
    EXPECT_EQ(app1.label[4], "S3-Corp AD");
    EXPECT_EQ(app1.first[4], "Leigh");
    EXPECT_EQ(app1.second[4], "Lee");
    EXPECT_EQ(app3.ident[1], "alee");

    // The account is counted only under App1 wins, because its first finding in row order was
    // title. The sn finding adds to EntXimpactIDV but not to that side's account count.
    EXPECT_EQ(ctx.stats.IDVimpactEntX[3], 1);
    EXPECT_EQ(ctx.stats.IDVimpactEntXaccnt[3], 1);
    EXPECT_EQ(ctx.stats.EntXimpactIDV[3], 1);
    EXPECT_EQ(ctx.stats.EntXimpactIDVaccnt[3], 0);
}

// Without cascade mode the same finding is still counted, but no wide slot is filled.
TEST_F(BusRulesTest, ParallelRunsStoreNothingForTheWideRow) {
    MapRow(3, 1, "title#title", "IDV", "sync", "ignore");
    qavBusRuleProcess(ctx.runRecords(), 3, a, b3);
    EXPECT_FALSE(WideSlotsHaveFinding(ctx.output));
    EXPECT_EQ(ctx.stats.IDVimpactEntX[3], 1);
}

// An impacted account is counted once per application, under the kind of its first
// finding in map-row order, across all pairs of the same App1 account.
TEST_F(BusRulesTest, ImpactedAccountCountedOnceUnderItsFirstKind) {
    // Row 1 lets App2 win on sn (Lee against Lea), row 2 lets App1 win on title (Manager against
    // Mgr), and row 3 lets App1 win without merge on givenName (Ann against Anna).
    MapRow(2, 1, "sn#lastName", "App", "sync", "sync");
    MapRow(2, 2, "title#jobTitle", "IDV", "sync", "ignore");
    MapRow(2, 3, "givenName#firstName", "None", "sync", "sync");
    EntSystemMemR other = b2;
    other.setSlot(2, "Anna");
    other.setSlot(3, "Lea");
    qavBusRuleProcess(ctx.runRecords(), 2, a, other);  // three findings, the first App -> App1
    // The first finding goes App2's way, so the account is counted there once and not under App1
    // wins, even though two findings go that way.
    EXPECT_EQ(ctx.stats.EntXimpactIDV[2], 1);
    EXPECT_EQ(ctx.stats.IDVimpactEntX[2], 2);
    EXPECT_EQ(ctx.stats.EntXimpactIDVaccnt[2], 1);
    EXPECT_EQ(ctx.stats.IDVimpactEntXaccnt[2], 0);
    EXPECT_EQ(ctx.stats.EntRepObjectCounted[2], 3);

    // A second account of App2 matching the same App1 account (multiple matches).
    qavBusRuleProcess(ctx.runRecords(), 2, a, b2);
    // b2 differs from a only in title, which adds one App1-wins finding. EntRepObjectCounted is
    // still above 0, so the account is not counted again.
    EXPECT_EQ(ctx.stats.IDVimpactEntX[2], 3);
    EXPECT_EQ(ctx.stats.IDVimpactEntXaccnt[2], 0);
    EXPECT_EQ(ctx.stats.EntRepObjectCounted[2], 4);

    // The next App1 account: the matching pass starts its count again.
    ctx.stats.EntRepObjectCounted[2] = 0;
    qavBusRuleProcess(ctx.runRecords(), 2, a, b2);
    EXPECT_EQ(ctx.stats.IDVimpactEntXaccnt[2], 1);
    EXPECT_EQ(ctx.stats.EntXimpactIDVaccnt[2], 1);

    // Hundreds of findings for one account do not wrap the byte back to "not counted".
    ctx.stats.EntRepObjectCounted[2] = 255;
    qavBusRuleProcess(ctx.runRecords(), 2, a, b2);
    EXPECT_EQ(ctx.stats.EntRepObjectCounted[2], 255);
    EXPECT_EQ(ctx.stats.IDVimpactEntXaccnt[2], 1);
    EXPECT_EQ(ctx.stats.IDVimpactEntX[2], 5);

    CloseFiles();
    // Six rows: three from the first pair and one from each of the next three.
    const std::vector<std::string> lines = test::CrLfLines(BusRules());
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_NE(lines[0].find(R"("Vault sn:Lee will be overwritten by HR DB lastName:Lea")"),
              std::string::npos);
    EXPECT_NE(lines[1].find(R"("Vault title:Manager will overwrite HR DB jobTitle:Mgr")"),
              std::string::npos);
    EXPECT_NE(
        lines[2].find(R"("Vault givenName:Ann (ma=none) will overwrite HR DB firstName:Anna")"),
        std::string::npos);
}

// Which schema-map rows are looked at: rows 1 to the larger schema row count + 1, pairs
// whose names are loaded on both sides exactly as written.
TEST_F(BusRulesTest, MapRowsThatGiveNoFinding) {
    // App1 has 6 rows and App2 6 (SchemaRowCount 7 each): rows 1 to 8 are evaluated.
    struct Case {
        int row;
        const char* pair;
        bool finding;
    };
    // A pair splits at "#". Both names must be present and match a loaded attribute exactly,
    // letter case included; "-#-" names none, and rows beyond 8 are not read.
    const Case cases[] = {
        {1, "title#jobTitle", true},
        {8, "title#jobTitle", true},
        {9, "title#jobTitle", false},
        {1, "-#-", false},
        {1, "", false},
        {1, "Title#jobTitle", false},
        {1, "title#JOBTITLE", false},
        {1, "title#", false},
        {1, "#jobTitle", false},
        {1, "title#comment", false},  // left out of memory
        {1, "nosuch#jobTitle", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.pair);
        NewRun();
        ctx.stats = qavGlobStatsR{};
        // Clear drops the previous case's row, so only row c.row is filled.
        ctx.project.schemaMap.Clear();
        MapRow(2, c.row, c.pair, "IDV", "sync", "ignore");
        qavBusRuleProcess(ctx.runRecords(), 2, a, b2);
        EXPECT_EQ(ctx.stats.IDVimpactEntX[2], c.finding ? 1 : 0);
    }
    // The working fields hold the last row evaluated, other applications' are empty.
    EXPECT_EQ(ctx.run.VltEntXMapRep[2][1], "");
    NewRun();
    MapRow(2, 8, "title#jobTitle", "IDV", "sync", "ignore");
    // A stale value for App3 shows that the pass empties the working fields of other applications.
    ctx.run.VltEntXMapIDVx[3] = "stale";
    qavBusRuleProcess(ctx.runRecords(), 2, a, b2);
    // Columns 1 to 4 of row 8, the last row evaluated, followed by its pair split into App1's and
    // App2's attribute names.
    EXPECT_EQ(ctx.run.VltEntXMapRep[2][1], "title#jobTitle");
    EXPECT_EQ(ctx.run.VltEntXMapRep[2][2], "IDV");
    EXPECT_EQ(ctx.run.VltEntXMapRep[2][3], "sync");
    EXPECT_EQ(ctx.run.VltEntXMapRep[2][4], "ignore");
    EXPECT_EQ(ctx.run.VltEntXMapIDVx[2], "title");
    EXPECT_EQ(ctx.run.VltEntXMapAppx[2], "jobTitle");
    EXPECT_EQ(ctx.run.VltEntXMapIDVx[3], "");
}

// The positions and directions worked out at the first pair hold for the run; a new run
// reads the map again.
TEST_F(BusRulesTest, NewRunReadsTheChangedMap) {
    MapRow(2, 1, "title#jobTitle", "IDV", "sync", "ignore");
    // The first pair fixes App1 wins for this run.
    qavBusRuleProcess(ctx.runRecords(), 2, a, b2);
    // Changing the map alone would not reach the running pass; NewRun makes the next pair read row
    // 1 again, now with App2 winning.
    MapRow(2, 1, "title#jobTitle", "App", "sync", "sync");
    NewRun();
    // The reset makes the second pair count as a new account.
    ctx.stats.EntRepObjectCounted[2] = 0;
    qavBusRuleProcess(ctx.runRecords(), 2, a, b2);
    EXPECT_EQ(ctx.stats.IDVimpactEntX[2], 1);
    EXPECT_EQ(ctx.stats.EntXimpactIDV[2], 1);
}

// Strict comparison matches bytes. Otherwise letter case is folded, UTF-8 Latin letters included,
// but nothing else: trailing spaces, accents, and ß against SS still differ.
TEST(BusRuleCompareTest, CaseIgnoredOnlyWhenNotStrict) {
    struct Case {
        const char* a;
        const char* b;
        bool strictEqual;
        bool looseEqual;
    };
    const Case cases[] = {
        {"Smith", "Smith", true, true},
        {"Smith", "SMITH", false, true},
        {"Smith", "Smyth", false, false},
        {"Smith", "Smith ", false, false},
        // Values are UTF-8: the Latin letters fold too.
        {"René", "RENÉ", false, true},
        {"š", "Š", false, true},
        {"œ", "Œ", false, true},
        {"ž", "Ž", false, true},
        {"ÿ", "Ÿ", false, true},
        {"þ", "Þ", false, true},
        {"à", "À", false, true},
        {"Łukasz", "ŁUKASZ", false, true},
        {"÷", "×", false, false},   // ÷ × are not letters
        {"ß", "SS", false, false},  // ß has no capital here
        {"µ", "Ì", false, false},   // µ is no capital of anything
        {"é", "e", false, false},
        {"\xE9", "\xC9", false, false},  // Windows-1252 bytes are no UTF-8 letters
        {"[", "{", false, false},
        {"@", "`", false, false},
        {"", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "|" + c.b);
        EXPECT_EQ(BusRuleValuesEqual(c.a, c.b, true), c.strictEqual);
        EXPECT_EQ(BusRuleValuesEqual(c.a, c.b, false), c.looseEqual);
    }
}

// The option is read on each call. With strict case off, the mixed accented text equals its
// capitals and gives no finding; with it on, the same pair is a finding.
TEST_F(BusRulesTest, StrictCaseOffIgnoresLetterCaseOfAccentedLetters) {
    MapRow(2, 1, "title#jobTitle", "IDV", "sync", "ignore");
    EntSystemMemR ra = a;
    EntSystemMemR rb = b2;
    ra.setSlot(5, "Chef d'équipe šÿ łódź");
    rb.setSlot(4, "CHEF D'ÉQUIPE ŠŸ ŁÓDŹ");
    ctx.report.options.BusRuleStrictCase = 0;
    qavBusRuleProcess(ctx.runRecords(), 2, ra, rb);
    EXPECT_EQ(ctx.stats.IDVimpactEntX[2], 0);
    ctx.report.options.BusRuleStrictCase = 1;
    qavBusRuleProcess(ctx.runRecords(), 2, ra, rb);
    EXPECT_EQ(ctx.stats.IDVimpactEntX[2], 1);
}

// Accepted texts are an optional "+" and then decimal digits, leading zeros allowed, within 32
// unsigned bits. Signs, spaces, letters or overflow give kNoBits. Each disabled case has the bit
// of value 2 set: 514 = 512 + 2, 66050 = 66048 + 2, and 4294967295 has all bits set.
TEST(IsAdDisabledCodeTest, DisabledBitOfIntegerTexts) {
    struct Case {
        const char* v;
        AdAccountState state;
    };
    using enum AdAccountState;
    const Case cases[] = {
        {"514", kDisabled},
        {"546", kDisabled},
        {"66050", kDisabled},
        {"66082", kDisabled},
        {"+514", kDisabled},
        {"0514", kDisabled},
        {"2", kDisabled},
        {"4194306", kDisabled},
        {"4294967295", kDisabled},
        {"512", kEnabled},
        {"544", kEnabled},
        {"66048", kEnabled},
        {"66080", kEnabled},
        {"4096", kEnabled},
        {"0", kEnabled},
        {"4294967296", kNoBits},  // beyond 32 bits
        {"-514", kNoBits},
        {"514 ", kNoBits},
        {" 514", kNoBits},
        {"", kNoBits},
        {"+-514", kNoBits},
        {"5l4", kNoBits},
        {"+", kNoBits},
        {"99999999999999999999514", kNoBits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(AdAccountStateOf(c.v), c.state);
        // IsAdDisabledCode is true only for kDisabled, so a kNoBits text counts as not disabled.
        EXPECT_EQ(IsAdDisabledCode(c.v), c.state == kDisabled);
    }
}

// The values of a directory export of user accounts (tests/fixtures/ad/ad_users.csv): only
// the disabled bit tells a disabled account, whatever the other bits.
TEST(IsAdDisabledCodeTest, DirectoryExportAccounts) {
    // sAMAccountName -> userAccountControl, from the export (no quote inside its values).
    std::map<std::string, std::string> uac;
    std::istringstream in(test::ReadBytes(std::string(QAV_FIXTURES_DIR) + "/ad/ad_users.csv"));
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        // getline keeps the CR of a CR LF line end, which would otherwise stick to the last value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> values(1);
        bool quoted = false;
        // A quote toggles a quoted run and is dropped, and commas inside quotes stay in the value.
        // A quote inside a value would not survive, as the comment above allows.
        for (char ch : line) {
            if (ch == '"') {
                quoted = !quoted;
            } else if (ch == ',' && !quoted) {
                values.emplace_back();
            } else {
                values.back() += ch;
            }
        }
        // Column 1 holds sAMAccountName and column 7 holds userAccountControl; a row with any
        // other number of columns stops the test.
        ASSERT_EQ(values.size(), 9u) << line;
        uac[values[1]] = values[7];
    }
    struct Case {
        const char* account;
        const char* value;
        bool disabled;
    };
    const Case cases[] = {
        {"alice", "66048", false},  // password never expires
        {"bob", "544", false},      // password not required
        {"carol", "66050", true},  {"dave", "546", true},      {"erin", "66048", false},
        {"frank", "66080", false}, {"hank", "512", false},     {"olduser", "514", true},
        {"kiosk", "262658", true},                              // smart card required
        {"Guest", "66082", true},  {"SCAN01$", "4096", false},  // a workstation trust
    };
    // Equal sizes mean that every account in the export has a case.
    ASSERT_EQ(uac.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        EXPECT_EQ(uac[c.account], c.value);
        EXPECT_EQ(IsAdDisabledCode(uac[c.account]), c.disabled);
    }
}

TEST_F(BusRulesTest, AccountControlCases) {
    // Which of the three account-control counters a case should raise, if any.
    enum Counted { None, IDVactEntinact, EntactIDVinact, BothInactive };
    struct Case {
        const char* app1Type;
        int x;
        const char* app1Value;
        const char* appValue;
        Counted counted;
        const char* message;  // the row's description, "" for no row
    };
    // App1: status, enabled "active" (or "512" when App1 is an AD); App2: enabled, "TRUE";
    // App3 (AD): userAccountControl, "512".
    const Case cases[] = {
        {"IDV", 3, "Active", "66048", None, ""},  // enabled, password never expires
        {"IDV", 3, "active", "544", None, ""},    // enabled, password not required
        {"IDV", 3, "active", "66080", None, ""},
        {"IDV", 3, "active", "abc", None, ""},  // no bits: nothing is claimed
        {"IDV", 3, "locked", "abc", None, ""},
        {"IDV", 3, "locked", "-514", None, ""},
        {"IDV", 3, "active", "514", IDVactEntinact,
         "Primary App1 Active:status=ACTIVE - App Inactive:userAccountControl=514"},
        {"IDV", 3, "active", "546", IDVactEntinact,
         "Primary App1 Active:status=ACTIVE - App Inactive:userAccountControl=546"},
        {"IDV", 3, "active", "66050", IDVactEntinact,
         "Primary App1 Active:status=ACTIVE - App Inactive:userAccountControl=66050"},
        {"IDV", 3, "active", "66082", IDVactEntinact,
         "Primary App1 Active:status=ACTIVE - App Inactive:userAccountControl=66082"},
        {"IDV", 3, "active", "512", None, ""},
        {"IDV", 3, "locked", "512", EntactIDVinact,
         "Primary App1 Inactive:status=LOCKED - App Active:userAccountControl=512"},
        {"IDV", 3, "locked", "66048", EntactIDVinact,
         "Primary App1 Inactive:status=LOCKED - App Active:userAccountControl=66048"},
        {"IDV", 3, "locked", "544", EntactIDVinact,
         "Primary App1 Inactive:status=LOCKED - App Active:userAccountControl=544"},
        {"IDV", 3, "locked", "66082", BothInactive, ""},
        {"IDV", 3, "locked", "514", BothInactive, ""},
        {"IDV", 2, "active", "true", None, ""},
        {"IDV", 2, "active", "false", IDVactEntinact,
         "Primary App1 Active:status=ACTIVE - App Inactive:enabled=FALSE"},
        {"IDV", 2, "locked", "TRUE", EntactIDVinact,
         "Primary App1 Inactive:status=LOCKED - App Active:enabled=TRUE"},
        {"IDV", 2, "locked", "no", BothInactive, ""},
        {"IDV", 2, "", "false", None, ""},
        {"IDV", 2, "active", "-", None, ""},
        {"IDV", 2, "active", "null", None, ""},
        {"AD", 2, "66048", "TRUE", None, ""},
        {"AD", 2, "514", "TRUE", EntactIDVinact,
         "Primary App1 Inactive:status=514 - App Active:enabled=TRUE"},
        {"AD", 2, "514", "false", BothInactive, ""},
        {"AD", 2, "66048", "false", IDVactEntinact,
         "Primary App1 Active:status=66048 - App Inactive:enabled=FALSE"},
        {"AD", 2, "66082", "TRUE", EntactIDVinact,
         "Primary App1 Inactive:status=66082 - App Active:enabled=TRUE"},
        {"AD", 2, "abc", "false", None, ""},
        {"AD", 3, "512", "514", IDVactEntinact,
         "Primary App1 Active:status=512 - App Inactive:userAccountControl=514"},
        {"AD", 3, "546", "66048", EntactIDVinact,
         "Primary App1 Inactive:status=546 - App Active:userAccountControl=66048"},
        {"AD", 3, "66048", "514", IDVactEntinact,
         "Primary App1 Active:status=66048 - App Inactive:userAccountControl=514"},
        {"AD", 3, "546", "66050", BothInactive, ""},
        {"AD", 3, "66048", "544", None, ""},
    };
    // The configured names ("Enabled" here, "STATUS" below) differ in case from the loaded
    // attributes yet still match, and each row names the attribute as loaded.
    AccountControl(2, "Enabled", "TRUE");
    AccountControl(3, "userAccountControl", "512");
    std::vector<std::string> expected;
    // As the cases show, values are compared with the enabled value ignoring case ("Active",
    // "true"), and any other text is inactive ("locked", "no", "false"). Empty, "-", "null", or an
    // AD value with no bits claims nothing. Both inactive is counted but writes no row.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.app1Type) + " " + std::to_string(c.x) + " " + c.app1Value + "|" +
                     c.appValue);
        NewRun();
        ctx.stats = qavGlobStatsR{};
        ctx.project.ent.systemtype[1] = c.app1Type;
        // An AD App1's state comes from the disabled bit, so its value need not equal 512: 66048
        // counts as active.
        AccountControl(1, "STATUS", std::string(c.app1Type) == "AD" ? "512" : "active");
        EntSystemMemR ra = a;
        // App1's slot 6 is status, App2's slot 5 is enabled, and App3's slot 6 is
        // userAccountControl.
        ra.setSlot(6, c.app1Value);
        EntSystemMemR rb = c.x == 2 ? b2 : b3;
        rb.setSlot(c.x == 2 ? 5 : 6, c.appValue);
        qavBusRuleProcess(ctx.runRecords(), c.x, ra, rb);

        const auto x = static_cast<std::size_t>(c.x);
        EXPECT_EQ(ctx.stats.AccntCtrlIDVactEntinact[x], c.counted == IDVactEntinact ? 1 : 0);
        EXPECT_EQ(ctx.stats.AccntCtrlEntactIDVinact[x], c.counted == EntactIDVinact ? 1 : 0);
        EXPECT_EQ(ctx.stats.AccntCtrlbothIDVEntinact[x], c.counted == BothInactive ? 1 : 0);
        // Only cases with a description write a row, so expected lists the rows in case order.
        if (*c.message != '\0') expected.push_back(c.message);
    }
    CloseFiles();
    const std::vector<std::string> lines = test::CrLfLines(BusRules());
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // Rows of this rule have the kind Acntctrl; only their last field is checked against the
        // description.
        EXPECT_NE(lines[i].find(R"(,"Acntctrl",)"), std::string::npos);
        const std::string tail = "," + Quoted(expected[i]);
        // std::min keeps substr in range when a line is shorter than the tail.
        EXPECT_EQ(lines[i].substr(lines[i].size() - std::min(lines[i].size(), tail.size())), tail);
    }
}

TEST_F(BusRulesTest, AccountControlRowByteForByte) {
    AccountControl(1, "status", "active");
    AccountControl(2, "enabled", "TRUE");
    EntSystemMemR rb = b2;
    rb.setSlot(5, "FALSE");
    qavBusRuleProcess(ctx.runRecords(), 2, a, rb);
    CloseFiles();
    // The description upper-cases both values, so active appears as ACTIVE.
    EXPECT_EQ(BusRules(), R"(A,"Vault","HR DB","Acntctrl","cn=ann,o=v","ann","","Ann","Lee",,)"
                          R"("","alee","","Ann","Lee",,)"
                          R"("Primary App1 Active:status=ACTIVE - App Inactive:enabled=FALSE")"
                          "\r\n");
    // An account-control finding writes no change record.
    EXPECT_EQ(Change(2), "");
}

// Account control needs both attributes and both "enabled" values, and the attributes
// loaded; otherwise the pair is not looked at, whatever its values.
TEST_F(BusRulesTest, AccountControlNotConfiguredOrNotLoaded) {
    struct Case {
        const char* attr1;
        const char* val1;
        const char* attrX;
        const char* valX;
    };
    // Each case breaks one setting: an empty name or value, a "-" name, a NULL value, an attribute
    // that is not loaded, or one that does not exist.
    const Case cases[] = {
        {"", "active", "enabled", "TRUE"},       {"status", "", "enabled", "TRUE"},
        {"status", "active", "-", "TRUE"},       {"status", "active", "enabled", "NULL"},
        {"status", "active", "comment", "x"},  // left out of memory
        {"nosuch", "active", "enabled", "TRUE"},
    };
    EntSystemMemR rb = b2;
    rb.setSlot(5, "FALSE");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attr1) + "/" + c.val1 + "/" + c.attrX + "/" + c.valX);
        NewRun();
        AccountControl(1, c.attr1, c.val1);
        AccountControl(2, c.attrX, c.valX);
        qavBusRuleProcess(ctx.runRecords(), 2, a, rb);
        EXPECT_EQ(ctx.stats.AccntCtrlIDVactEntinact[2], 0);
        EXPECT_EQ(ctx.stats.AccntCtrlbothIDVEntinact[2], 0);
    }
    CloseFiles();
    // None of the cases writes a row.
    EXPECT_EQ(BusRules(), "");
}

// Account control comes before the data flow of the same pair.
TEST_F(BusRulesTest, AccountControlRowBeforeDataFlowRows) {
    AccountControl(1, "status", "active");
    AccountControl(2, "enabled", "TRUE");
    MapRow(2, 1, "title#jobTitle", "IDV", "sync", "ignore");
    EntSystemMemR rb = b2;
    rb.setSlot(5, "FALSE");
    // Both checks run on the same pair, and the account-control row is written first.
    qavBusRuleProcess(ctx.runRecords(), 2, a, rb);
    CloseFiles();
    const std::vector<std::string> lines = test::CrLfLines(BusRules());
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0].find(R"("Acntctrl")"), std::string::npos);
    EXPECT_NE(lines[1].find(R"("busruleattr")"), std::string::npos);
}

}  // namespace
}  // namespace qav
