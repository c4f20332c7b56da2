/*
 * Tests the CSV log writers: header rows, rows of the match/orphan file and the general log,
 * business rule rows, the wide business rule file of cascade runs, and the text form of a
 * selection mask. Each fixture adds applications with their schemas, sets the match rule positions
 * and the selection mask, then assigns and creates the log files. Every test closes the report
 * files before reading output back. The expected rows quote text fields, double embedded quotes,
 * put an apostrophe before a value that starts with = or @, and end each row in CR LF.
 */
#include "output/log_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "output/report_files.h"
#include "output_fixture.h"

namespace qav {
namespace {

using test::OutputTest;

// App1 "Vault" with all five identity attributes, App2 "Corp AD" without a UID attribute,
// App3 "HR DB" without a dn attribute; the log files created.
class LogRowsTest : public OutputTest {
protected:
    // App1 gets six schema rows with all five identity roles; App2 has no UID role and App3 has no
    // DN role, so both placeholder cases appear.
    void SetUp() override {
        OutputTest::SetUp();
        AddApp(1, "IDV", "Vault",
               {{"dn", "DN"},
                {"cn", "ACCNT"},
                {"employeeID", "UID"},
                {"givenName", "GN"},
                {"sn", "SN"},
                {"mail", ""}});
        AddApp(2, "AD", "Corp AD",
               {{"distinguishedName", "DN"},
                {"sAMAccountName", "ACCNT"},
                {"givenName", "GN"},
                {"sn", "SN"},
                {"mail", ""}});
        AddApp(3, "Generic", "HR DB",
               {{"empno", "UID"}, {"login", "ACCNT"}, {"first", "GN"}, {"last", "SN"}});
        // Rule 1: mail#mail for App2, employeeID#empno for App3.
        ctx.run.IDVmatchIndex[2][1] = 6;
        // The match positions are schema row numbers: mail is row 6 of App1 and row 5 of App2,
        // employeeID is row 3 of App1 and empno is row 1 of App3.
        ctx.run.AppmatchIndex[2][1] = 5;
        ctx.run.IDVmatchIndex[3][1] = 3;
        ctx.run.AppmatchIndex[3][1] = 1;
        // Bit n selects application n, so 2 + 4 selects App1 and App2.
        ctx.selection.AppMask = 2 + 4;
        AssignLogFiles(ctx.report, ctx.project);
        ASSERT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)), 0);
    }

    // Closes all report files, expecting success, then returns the named file's text.
    std::string Closed(const char* name) {
        EXPECT_EQ(CloseReportFiles(ctx.reportSink()), 0);
        return Output(name);
    }

    // Slot values follow each application's schema order; b3's first slot "77" is App3's empno,
    // and App3 has no dn.
    const EntSystemMemR a = Rec({"cn=ann,o=v", "ann", "E1", "Ann", "Lee", "ann@x.org"});
    const EntSystemMemR b2 = Rec({"CN=Ann Lee,DC=corp", "alee", "Ann", "Lee", "ann@x.org"});
    const EntSystemMemR b3 = Rec({"77", "alee3", "Anne", "Lee"});
};

// Each case pairs a selection mask with a header kind; kind 2 names the second and third columns
// "App1" and "Integrated system" instead of "Operation" and "Directive".
TEST_F(LogRowsTest, HeaderLabelsForOneTwoAndThreeApplications) {
    struct Case {
        int mask;
        int select;
        const char* row;
    };
    const Case cases[] = {
        {6, 1,
         R"("RowID","Operation","Directive","Filter","1-Vault:dn","1-Vault:cn",)"
         R"("1-Vault:employeeID","1-Vault:givenName","1-Vault:sn"," - ",)"
         R"("2-Corp AD:distinguishedName","2-Corp AD:sAMAccountName","2-Corp AD:-",)"
         R"("2-Corp AD:givenName","2-Corp AD:sn"," - ","Description")"},
        {6, 2,
         R"("RowID","App1","Integrated system","Filter","1-Vault:dn","1-Vault:cn",)"
         R"("1-Vault:employeeID","1-Vault:givenName","1-Vault:sn"," - ",)"
         R"("2-Corp AD:distinguishedName","2-Corp AD:sAMAccountName","2-Corp AD:-",)"
         R"("2-Corp AD:givenName","2-Corp AD:sn"," - ","Description")"},
        {10, 3,
         R"("RowID","Operation","Directive","Filter","1-Vault:dn","1-Vault:cn",)"
         R"("1-Vault:employeeID","1-Vault:givenName","1-Vault:sn"," - ",)"
         R"("3-HR DB:dn placeholder","3-HR DB:login","3-HR DB:empno","3-HR DB:first",)"
         R"("3-HR DB:last"," - ","Description")"},
        {14, 1,
         R"("RowID","Operation","Directive","Filter","1-Vault:dn","1-Vault:cn",)"
         R"("1-Vault:employeeID","1-Vault:givenName","1-Vault:sn"," - ",)"
         R"("2-Corp AD~3-HR DB:dn","2-Corp AD~3-HR DB:account","2-Corp AD~3-HR DB:UID",)"
         R"("2-Corp AD~3-HR DB:First Name","2-Corp AD~3-HR DB:Last Name"," - ","Description")"},
        // App1 alone: no application block, "-" texts keep the 17 columns.
        {2, 3,
         R"("RowID","Operation","Directive","Filter","1-Vault:dn","1-Vault:cn",)"
         R"("1-Vault:employeeID","1-Vault:givenName","1-Vault:sn"," - ",)"
         R"("-","-","-","-","-"," - ","Description")"},
    };
    for (const Case& c : cases) {
        // The trace reads as mask and kind together, e.g. 601 for mask 6 with kind 1.
        SCOPED_TRACE(c.mask * 100 + c.select);
        ctx.selection.AppMask = c.mask;
        // With mask 14 two applications share one block, so its labels join their names with "~"
        // and use generic attribute names.
        EXPECT_EQ(LogHeaderRow(ctx.rowSources(), static_cast<ReportHeader>(c.select)), c.row);
        // Thirty-four quotes means seventeen quoted labels, the same column count in every case.
        EXPECT_EQ(std::count(c.row, c.row + std::strlen(c.row), '"'), 34);
    }

    // Written through the channels of their files.
    ctx.selection.AppMask = 6;
    // Each header kind is written through its own file's channel; the three files checked below
    // each end up holding exactly one header row.
    EXPECT_EQ(xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report,
                                   RunOutputFolder(ctx), ReportHeader::MatchOrphans, 0),
              0);
    EXPECT_EQ(xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report,
                                   RunOutputFolder(ctx), ReportHeader::BusRules, 0),
              0);
    EXPECT_EQ(xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report,
                                   RunOutputFolder(ctx), ReportHeader::GenLog, 0),
              0);
    EXPECT_EQ(xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report,
                                   RunOutputFolder(ctx), static_cast<ReportHeader>(4), 0),
              0);
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    // The match/orphan file and the general log get the kind 1 labels, and the business rule file
    // gets the kind 2 labels.
    EXPECT_EQ(Output("HR_Sync_P01_matchorphans.csv"), cases[0].row + std::string("\r\n"));
    EXPECT_EQ(Output("HR_Sync_P01_busrulegen.csv"), cases[1].row + std::string("\r\n"));
    EXPECT_EQ(Output("HR_Sync_P01_reportlogen.csv"), cases[0].row + std::string("\r\n"));
}

// The header is built with a comma first; changing the delimiter to "|" must change every
// separator and nothing else.
TEST_F(LogRowsTest, HeaderUsesTheProjectDelimiter) {
    const std::string comma = LogHeaderRow(ctx.rowSources(), ReportHeader::GenLog);
    ctx.project.rec.RepOutDelim = "|";
    std::string piped = comma;
    std::replace(piped.begin(), piped.end(), ',', '|');
    EXPECT_EQ(LogHeaderRow(ctx.rowSources(), ReportHeader::GenLog), piped);
    // A delimiter of "null" gives the same row as the default comma.
    ctx.project.rec.RepOutDelim = "null";
    EXPECT_EQ(LogHeaderRow(ctx.rowSources(), ReportHeader::GenLog), comma);
}

// 'A' rows go from Vault to the application and 'B' rows go back. An orphan fills only its own
// side, and each outcome goes to exactly one file.
TEST_F(LogRowsTest, EveryRowKindOfTheMatchOrphanFileAndGeneralLog) {
    struct Case {
        char prim;
        int x;
        const EntSystemMemR* first;
        const EntSystemMemR* second;
        const char* outcome;
        const char* file;
        const char* row;
    };
    const Case cases[] = {
        {'A', 2, &a, &a, "Orphan", "HR_Sync_P01_matchorphans.csv",
         R"(A,"Orphan","Vault -> Corp AD","match A-B","cn=ann,o=v","ann","E1","Ann","Lee",)"
         R"("","","","","","",,"No match Vault to Corp AD")"},
        {'B', 2, &b2, &b2, "Orphan", "HR_Sync_P01_matchorphans.csv",
         R"(B,"Orphan","Corp AD -> Vault","match B-A","","","","","","",)"
         R"("CN=Ann Lee,DC=corp","alee","","Ann","Lee",,"No match Corp AD to Vault")"},
        {'A', 2, &a, &a, "Invalid Match Criteria", "HR_Sync_P01_reportlogen.csv",
         R"(A,"Invalid Match Criteria","Vault -> Corp AD","match A-B","cn=ann,o=v","ann",)"
         R"("E1","Ann","Lee","","","","","","",,"Invalid Match Criteria Vault to Corp AD")"},
        // The application's dn is left out of invalid rows even when it has one.
        {'B', 2, &b2, &b2, "Invalid Match Criteria", "HR_Sync_P01_reportlogen.csv",
         R"(B,"Invalid Match Criteria","Corp AD -> Vault","match B-A","","","","","","",)"
         R"("","alee","","Ann","Lee",,"Invalid Match Criteria Corp AD to Vault")"},
        {'A', 2, &a, &b2, "Match", "HR_Sync_P01_reportlogen.csv",
         R"(A,"Match","Vault -> Corp AD","match A-B","cn=ann,o=v","ann","E1","Ann","Lee",,)"
         R"("CN=Ann Lee,DC=corp","alee","","Ann","Lee",,"Matched on Vault mail to Corp AD mail")"},
        {'B', 2, &a, &b2, "Match", "HR_Sync_P01_reportlogen.csv",
         R"(B,"Match","Corp AD -> Vault","match B-A","cn=ann,o=v","ann","E1","Ann","Lee",,)"
         R"("CN=Ann Lee,DC=corp","alee","","Ann","Lee",,"Matched on Vault mail to Corp AD mail")"},
        // No dn attribute: "" in a match row, an empty field in a duplicate row.
        {'A', 3, &a, &b3, "Match", "HR_Sync_P01_reportlogen.csv",
         R"(A,"Match","Vault -> HR DB","match A-B","cn=ann,o=v","ann","E1","Ann","Lee",,)"
         R"("","alee3","77","Anne","Lee",,"Matched on Vault employeeID to HR DB empno")"},
        {'A', 3, &a, &b3, "Duplicate Match", "HR_Sync_P01_reportlogen.csv",
         R"(A,"Duplicate Match","Vault -> HR DB","match A-B","cn=ann,o=v","ann","E1","Ann",)"
         R"("Lee",,,"alee3","77","Anne","Lee",,"Matched on Vault employeeID to HR DB empno")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Starts each case with freshly created, empty log files, so the output holds only this
        // case's row.
        ResetReportFiles(ctx.output);
        AssignLogFiles(ctx.report, ctx.project);
        ASSERT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)), 0);
        // Fields in the expected rows: an unquoted direction letter, quoted identity values, and
        // an empty unquoted field on each side of the application block.
        EXPECT_EQ(xRepWriteEntXLog1(ctx.reportSink(), ctx.rowSources(), c.prim, c.x, *c.first,
                                    *c.second, c.outcome),
                  0);
        // Nothing else is written by an outcome the writer does not know.
        EXPECT_EQ(xRepWriteEntXLog1(ctx.reportSink(), ctx.rowSources(), c.prim, c.x, *c.first,
                                    *c.second, "match"),
                  0);
        ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
        EXPECT_EQ(Output(c.file), c.row + std::string("\r\n"));
        // The other two files must stay empty; the wide business rule file is not checked here.
        for (const char* other : {"HR_Sync_P01_matchorphans.csv", "HR_Sync_P01_reportlogen.csv",
                                  "HR_Sync_P01_busrulegen.csv"}) {
            if (std::string(other) != c.file) {
                EXPECT_EQ(Output(other), "") << other;
            }
        }
    }
}

// Writes the same orphan row twice, once from the stored account and once from the record it was
// built from.
TEST_F(LogRowsTest, RowsFromStoredAccountsMatchRowsFromCopies) {
    // The engine may pass an account as stored instead of a working copy.
    AppendAccount(ctx.stores, 2, b2);
    // A view of the account as held in App2's store.
    const AccountView stored = ctx.stores[2].accounts[0];
    EXPECT_EQ(
        xRepWriteEntXLog1(ctx.reportSink(), ctx.rowSources(), 'B', 2, stored, stored, "Orphan"), 0);
    EXPECT_EQ(xRepWriteEntXLog1(ctx.reportSink(), ctx.rowSources(), 'B', 2, b2, b2, "Orphan"), 0);
    const std::string text = Closed("HR_Sync_P01_matchorphans.csv");
    // Two identical rows make the file's two halves equal.
    const std::size_t half = text.size() / 2;
    EXPECT_EQ(text.substr(0, half), text.substr(half));
    EXPECT_NE(text.find("\"CN=Ann Lee,DC=corp\""), std::string::npos);
}

TEST_F(LogRowsTest, BusinessRuleRowCarriesValuesUnchanged) {
    // The values hold a quote, a semicolon and a comma; only the quote is changed when written, by
    // doubling it.
    const EntSystemMemR odd = Rec({"cn=o,o=v", "o\"k", "E2", "O;", "Le,e"});
    EXPECT_EQ(BusRuleRow(ctx.reportSink(), ctx.rowSources(), 2, a, b2,
                         "Vault sn:Lee will overwrite Corp AD sn:Lee", "busruleattr"),
              0);
    EXPECT_EQ(
        BusRuleRow(ctx.reportSink(), ctx.rowSources(), 3, odd, b3, "say \"hi\", then", "Acntctrl"),
        0);
    EXPECT_EQ(Closed("HR_Sync_P01_busrulegen.csv"),
              R"(A,"Vault","Corp AD","busruleattr","cn=ann,o=v","ann","E1","Ann","Lee",,)"
              R"("CN=Ann Lee,DC=corp","alee","","Ann","Lee",,)"
              R"("Vault sn:Lee will overwrite Corp AD sn:Lee")"
              "\r\n"
              R"(A,"Vault","HR DB","Acntctrl","cn=o,o=v","o""k","E2","O;","Le,e",,)"
              R"("","alee3","77","Anne","Lee",,"say ""hi"", then")"
              "\r\n");
}

// The fields of a row as a CSV reader sees them: a quoted field ends at a lone quote, a
// doubled quote inside it is one quote.
std::vector<std::string> CsvFields(std::string_view row, char delim) {
    // Starting with one empty field means an empty row yields one field and a trailing delimiter
    // yields a final empty field. Tracing "a""b",c: the first quote turns quoting on, the doubled
    // quote adds one quote, the next quote ends quoting and the comma starts "c", giving a"b and
    // c.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char ch = row[i];
        if (quoted && ch == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (ch == '"') {
            quoted = !quoted;
        } else if (ch == delim && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += ch;
        }
    }
    return fields;
}

// Each value goes through every row writer; a case gives the field as written and the field a CSV
// reader gets back.
TEST_F(LogRowsTest, ValuesReadBackWholeAndFormulasShowAsText) {
    struct Case {
        std::string value;
        std::string written;  // the field as written, quotes included
        std::string readBack;
    };
    const Case cases[] = {
        {"plain", R"("plain")", "plain"},
        {"O\"Neil", R"("O""Neil")", "O\"Neil"},
        {"\"", R"("""")", "\""},
        {"Lee, Ann", R"("Lee, Ann")", "Lee, Ann"},
        {"two\r\nlines\n", "\"two\r\nlines\n\"", "two\r\nlines\n"},
        // A spreadsheet would run these; the apostrophe makes it show them as text.
        {"=1+2", R"("'=1+2")", "'=1+2"},
        {"@SUM(A1)", R"x("'@SUM(A1)")x", "'@SUM(A1)"},
        {"=\"x\",y", R"("'=""x"",y")", "'=\"x\",y"},
        {"a=b", R"("a=b")", "a=b"},
        {"-1", R"("-1")", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ResetReportFiles(ctx.output);
        AssignLogFiles(ctx.report, ctx.project);
        ASSERT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)), 0);
        // The value in every identity field of App1 and the application.
        const EntSystemMemR x = Rec({c.value, c.value, c.value, c.value, c.value, "m"});
        // The fifth slot is App2's mail, its side of rule 1.
        const EntSystemMemR y = Rec({c.value, c.value, c.value, c.value, "m"});
        ASSERT_EQ(xRepWriteEntXLog1(ctx.reportSink(), ctx.rowSources(), 'A', 2, x, y, "Match"), 0);
        ASSERT_EQ(xRepWriteEntXLog1(ctx.reportSink(), ctx.rowSources(), 'A', 2, x, y, "Orphan"), 0);
        ASSERT_EQ(xRepWriteEntXLog1(ctx.reportSink(), ctx.rowSources(), 'B', 2, y, y,
                                    "Invalid Match Criteria"),
                  0);
        ASSERT_EQ(BusRuleRow(ctx.reportSink(), ctx.rowSources(), 2, x, y, "m \"q\"", "busruleattr"),
                  0);
        ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
        const std::string match = Output("HR_Sync_P01_reportlogen.csv");
        // In the match row the filter is followed by App1's dn and cn, so the written form appears
        // twice in a row.
        EXPECT_NE(match.find("\"match A-B\"," + c.written + "," + c.written + ","),
                  std::string::npos)
            << match;
        for (const char* file : {"HR_Sync_P01_reportlogen.csv", "HR_Sync_P01_matchorphans.csv",
                                 "HR_Sync_P01_busrulegen.csv"}) {
            SCOPED_TRACE(file);
            std::string text = Output(file);
            // Rows end in CR LF outside quotes; the value's own line breaks stay inside.
            std::vector<std::string> rows;
            // Doubled quotes toggle twice and cancel out, so quoted stays true inside a value, and
            // a CR LF within the value does not end the row.
            bool quoted = false;
            std::size_t start = 0;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '"') quoted = !quoted;
                if (!quoted && text.compare(i, 2, "\r\n") == 0) {
                    rows.push_back(text.substr(start, i - start));
                    start = i + 2;
                    ++i;
                }
            }
            // Every file must end exactly at a row end, with no text after the last CR LF.
            EXPECT_EQ(start, text.size());
            for (const std::string& row : rows) {
                const std::vector<std::string> fields = CsvFields(row, ',');
                // Every row kind keeps 17 fields whatever its value holds.
                ASSERT_EQ(fields.size(), 17u) << row;
                // Identity fields (5 to 9, 11 to 15) hold the value or are empty.
                int found = 0;
                // Zero-based indices 4 to 8 are App1's identity fields and 10 to 14 are the
                // application's; index 9 is the empty field between the two blocks.
                for (std::size_t f : {4u, 5u, 6u, 7u, 8u, 10u, 11u, 12u, 13u, 14u}) {
                    if (fields[f].empty()) continue;
                    EXPECT_EQ(fields[f], c.readBack) << row;
                    ++found;
                }
                // The invalid 'B' row has the fewest: App2 has no UID and its dn is left out,
                // leaving account, first and last name, which makes three.
                EXPECT_GE(found, 3) << row;
            }
        }
        EXPECT_NE(Output("HR_Sync_P01_busrulegen.csv").find(R"("m ""q""")"), std::string::npos);
    }
}

// Replaces App1's schema with two rows and no DN role; the labels come out in the order dn,
// account, UID, given name, last name.
TEST_F(LogRowsTest, App1WithoutDnGetsAPlaceholderLabelAndEmptyFields) {
    AddApp(1, "IDV", "Vault", {{"uid", "ACCNT"}, {"sn", "SN"}});
    const auto labels = IdentityLabels(ctx.rowSources(), 1, "1-Vault");
    EXPECT_EQ(labels[0], "1-Vault:dn placeholder");
    EXPECT_EQ(labels[1], "1-Vault:uid");
    EXPECT_EQ(labels[2], "1-Vault:-");
    EXPECT_EQ(labels[4], "1-Vault:sn");

    // The record holds only uid and sn, in schema order.
    const EntSystemMemR noDn = Rec({"ann", "Lee"});
    EXPECT_EQ(xRepWriteEntXLog1(ctx.reportSink(), ctx.rowSources(), 'A', 3, noDn, b3, "Match"), 0);
    EXPECT_EQ(
        xRepWriteEntXLog1(ctx.reportSink(), ctx.rowSources(), 'A', 3, noDn, b3, "Duplicate Match"),
        0);
    // The missing dn is written as "" in the match row and as an empty field in the duplicate row,
    // the same as an application without one.
    EXPECT_EQ(Closed("HR_Sync_P01_reportlogen.csv"),
              R"(A,"Match","Vault -> HR DB","match A-B","","ann","","","Lee",,)"
              R"("","alee3","77","Anne","Lee",,"Matched on Vault  to HR DB empno")"
              "\r\n"
              R"(A,"Duplicate Match","Vault -> HR DB","match A-B",,"ann","","","Lee",,)"
              R"(,"alee3","77","Anne","Lee",,"Matched on Vault  to HR DB empno")"
              "\r\n");
}

// A cascade run over App1, App3 and App5, with App2 selected but not loaded.
class WideFileTest : public OutputTest {
protected:
    // App2 is selected but marked as having no input store, so it gets no block in the wide file's
    // header. Cascade mode is what makes WideSlotStore keep findings.
    void SetUp() override {
        OutputTest::SetUp();
        AddApp(1, "IDV", "Vault", {{"dn", "DN"}, {"mail", ""}});
        AddApp(2, "AD", "Corp AD", {{"sAMAccountName", "ACCNT"}});
        ctx.project.rec.AccountStoreLoaded[2] = kStoreNoInput;
        AddApp(3, "Generic", "HR DB", {{"empno", "UID"}});
        AddApp(5, "LDAP", "Dir 5", {{"uid", "ACCNT"}});
        ctx.run.IDVmatchIndex[3][1] = 2;
        ctx.run.AppmatchIndex[3][1] = 1;
        ctx.run.IDVmatchIndex[5][1] = 2;
        ctx.run.AppmatchIndex[5][1] = 1;
        ctx.run.qavReportMode = kModeCascade;
        // Selects App1, App2, App3 and App5.
        ctx.selection.AppMask = 2 + 4 + 8 + 32;
        AssignLogFiles(ctx.report, ctx.project);
        ASSERT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)), 0);
    }

    const EntSystemMemR a = Rec({"cn=ann,o=v", "ann@x"});
    const EntSystemMemR b3 = Rec({"77"});
    const EntSystemMemR b5 = Rec({"ann"});
};

// The first header row labels column groups and the second names the columns. After its name and
// five identity columns, each application gets Auth-, New- and plain columns for each of its
// attributes.
TEST_F(WideFileTest, HeaderWalksTheLoadedApplicationsInOrder) {
    EXPECT_EQ(
        xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report, RunOutputFolder(ctx),
                             ReportHeader::BusRulesWide, ctx.selection.AppMask),
        0);
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    EXPECT_EQ(Output("HR_Sync_P01_busrulegenwide.csv"),
              R"(-,"Vault","Vault","Vault","Vault","Vault","Vault",)"
              R"("1-Vault","1-Vault","1-Vault","2-Vault","2-Vault","2-Vault",)"
              R"("HR DB","HR DB","HR DB","HR DB","HR DB","HR DB","1-HR DB","1-HR DB","1-HR DB",)"
              R"("Dir 5","Dir 5","Dir 5","Dir 5","Dir 5","Dir 5","1-Dir 5","1-Dir 5","1-Dir 5")"
              "\r\n"
              R"("RowID","Primary System 1","Id Attr1","Id Attr2","Id Attr3","Id Attr4",)"
              R"("Id Attr5","Auth-dn","New-dn","dn","Auth-mail","New-mail","mail",)"
              R"("Secondary App 3","Id Attr1","Id Attr2","Id Attr3","Id Attr4","Id Attr5",)"
              R"("Auth-empno","New-empno","empno",)"
              R"("Secondary App 5","Id Attr1","Id Attr2","Id Attr3","Id Attr4","Id Attr5",)"
              R"("Auth-uid","New-uid","uid")"
              "\r\n");
}

// Rows are built in slots: a stored finding makes WideSlotsHaveFinding true, and FinishWideRow
// writes the row and clears the slots.
TEST_F(WideFileTest, RowIsWrittenWhenAnySlotHoldsAFinding) {
    // A finding against App3 only, while App5 is the last application examined.
    WideSlotStore(ctx.output, ctx.rowSources(), 3, a, b3, WideFinding::App1Overwrites, 1, 2);
    EXPECT_TRUE(WideSlotsHaveFinding(ctx.output));
    EXPECT_EQ(FinishWideRow(ctx.reportSink(), ctx.rowSources()), 0);
    EXPECT_FALSE(WideSlotsHaveFinding(ctx.output));
    // With the slots cleared, a second finish writes no row.
    EXPECT_EQ(FinishWideRow(ctx.reportSink(), ctx.rowSources()), 0);  // nothing stored: no row

    // App5's value would overwrite App1's: the finding sits in App1's slot.
    WideSlotStore(ctx.output, ctx.rowSources(), 5, a, b5, WideFinding::AppOverwrites, 1, 2);
    EXPECT_EQ(FinishWideRow(ctx.reportSink(), ctx.rowSources()), 0);
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    EXPECT_EQ(Output("HR_Sync_P01_busrulegenwide.csv"),
              R"("","1-Vault","cn=ann,o=v","ann@x","","","","","","","","","",)"
              R"("3-HR DB","","77","","","","P1-Vault","ann@x","77",)"
              R"("5-Dir 5","","","","","","","","","")"
              "\r\n"
              R"("","1-Vault","cn=ann,o=v","ann@x","","","","","","","S5-Dir 5","ann","ann@x",)"
              R"("3-HR DB","","","","","","","","",)"
              R"("5-Dir 5","","ann","ann","","","","","","")"
              "\r\n");
}

// The CR LF inside the quoted App3 value is kept as written, so the expected text breaks in the
// middle of a row.
TEST_F(WideFileTest, ValuesHaveTheirQuotesDoubledAndFormulasShowAsText) {
    const EntSystemMemR x = Rec({"cn=\"a\",o=v", "=HYPERLINK(\"h\")"});
    const EntSystemMemR y = Rec({"@7\r\n8"});
    WideSlotStore(ctx.output, ctx.rowSources(), 3, x, y, WideFinding::App1Overwrites, 1, 2);
    EXPECT_EQ(FinishWideRow(ctx.reportSink(), ctx.rowSources()), 0);
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    EXPECT_EQ(Output("HR_Sync_P01_busrulegenwide.csv"),
              R"x("","1-Vault","cn=""a"",o=v","'=HYPERLINK(""h"")","","","","","","","","","",)x"
              R"("3-HR DB","","'@7)"
              "\r\n"
              R"x(8","","","","P1-Vault","'=HYPERLINK(""h"")","'@7)x"
              "\r\n"
              R"(8",)"
              R"("5-Dir 5","","","","","","","","","")"
              "\r\n");
}

// In parallel mode the store call keeps nothing, so there is no finding and the file stays empty.
TEST_F(WideFileTest, ParallelRunsStoreNothing) {
    ctx.run.qavReportMode = kModeParallel;
    WideSlotStore(ctx.output, ctx.rowSources(), 3, a, b3, WideFinding::App1Overwrites, 1, 2);
    EXPECT_FALSE(WideSlotsHaveFinding(ctx.output));
    EXPECT_EQ(FinishWideRow(ctx.reportSink(), ctx.rowSources()), 0);
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    EXPECT_EQ(Output("HR_Sync_P01_busrulegenwide.csv"), "");
}

// Bit n stands for application n; the set bits are listed in ascending order joined by "|", e.g.
// 42 = 2 + 8 + 32 gives "1|3|5", and 0 gives an empty text.
TEST(SelectionListTest, MaskToList) {
    struct Case {
        int mask;
        const char* list;
    };
    const Case cases[] = {{0, ""}, {2, "1"}, {42, "1|3|5"}, {62, "1|2|3|4|5"}, {12, "2|3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(SelectionListText(c.mask), c.list);
    }
}

}  // namespace
}  // namespace qav
