/*
 * Tests for the rectification outputs: each application has a change file and a rollback file,
 * created by CreateRectFiles, filled by RectiFileProcess and finished by CloseReportFiles, after
 * which a test reads the whole file back. LDAP accounts get LDIF modify records headed by "# <run
 * count>", while the other types tested get one delimited line per account, with the new value in
 * the change line and the held value in the rollback line. xRepWriteFileHeaders writes column
 * headers for SAP and loader control files for other non-directory types, but only for
 * applications in the run's mask. LdifLine and IsLdifSafeString are checked on their own at the
 * end.
 */
#include "output/rect_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "output/log_rows.h"
#include "output/report_files.h"
#include "output_fixture.h"

namespace qav {
namespace {

using test::OutputTest;

// Five applications whose types and schemas between them reach each output form: LDIF, ";" lines,
// "," lines, and directory accounts that cannot be written.
class RectFilesTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        // Vault has a dn row, yet its records come out as delimited lines and its type still gets
        // a control file.
        AddApp(1, "IDV", "Vault", {{"dn", "DN"}, {"cn", "ACCNT"}, {"sn", "SN"}});
        // telephoneNumber has no special code; the LDIF cases use it to delete a value and to add
        // one that was not there.
        AddApp(2, "LDAP", "Corp Dir",
               {{"dn", "DN"}, {"uid", "ACCNT"}, {"sn", "SN"}, {"telephoneNumber", ""}});
        // The schema order empno, login, first, last fixes the four fields of each HR DB line.
        AddApp(3, "Generic", "HR DB",
               {{"empno", "UID"}, {"login", "ACCNT"}, {"first", "GN"}, {"last", "SN"}});
        // SAP HR lines are joined with "," where the other delimited applications use ";".
        AddApp(4, "SAP", "SAP HR", {{"PERNR", "UID"}, {"NACHN", "SN"}});
        // Old AD has no dn row, so none of its accounts can be addressed by LDIF.
        AddApp(5, "AD", "Old AD", {{"sAMAccountName", "ACCNT"}, {"sn", "SN"}});
        // Every application's files exist before any test body runs; a failed creation stops
        // SetUp.
        for (int n = 1; n <= 5; ++n)
            ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), n),
                      0);
        // 62 is binary 111110, bits 1 to 5, with bit n standing for application n; the 4 + 8 case
        // later leaves application 1 out.
        ctx.selection.AppMask = 62;
        // The run count of 3 is what every LDIF comment line starts with, as in "# 3 m".
        ctx.run.Count = 3;
    }

    // The file name comes from the report's inclusion table for application n; tests call this
    // only after CloseReportFiles.
    std::string Change(int n) const {
        return Output(ctx.report.inclusion.qaVentrectFileName[static_cast<std::size_t>(n)].view());
    }
    std::string Rollback(int n) const {
        return Output(
            ctx.report.inclusion.qaVentrectrollbackFileName[static_cast<std::size_t>(n)].view());
    }

    // A Corp Dir account in schema order: dn, uid, sn, telephoneNumber; its dn heads every LDIF
    // record below.
    const EntSystemMemR b2 = Rec({"uid=alee,ou=people,dc=corp", "alee", "Lee", "+1 555"});
};

TEST_F(RectFilesTest, LdifChangeAndRollbackRecords) {
    struct Case {
        const char* attr;
        const char* current;
        const char* change;
        const char* message;
        const char* changeText;
        const char* rollbackText;
    };
    // Each case gives attribute, held value, new value, message and the exact text expected in
    // each file.
    const Case cases[] = {
        {"sn", "Lee", "Leigh", "Vault sn:Leigh will overwrite Corp Dir sn:Lee",
         "# 3 Vault sn:Leigh will overwrite Corp Dir sn:Lee\r\n"
         "dn: uid=alee,ou=people,dc=corp\r\nchangetype: modify\r\n"
         "replace: sn\r\nsn: Leigh\r\n-\r\n\r\n",
         "# 3 rollback Vault sn:Leigh will overwrite Corp Dir sn:Lee\r\n"
         "dn: uid=alee,ou=people,dc=corp\r\nchangetype: modify\r\n"
         "replace: sn\r\nsn: Lee\r\n-\r\n\r\n"},
        // A blank new value deletes the attribute; the rollback puts the value back.
        {"telephoneNumber", "+1 555", "null", "m",
         "# 3 m\r\ndn: uid=alee,ou=people,dc=corp\r\nchangetype: modify\r\n"
         "delete: telephoneNumber\r\n-\r\n\r\n",
         "# 3 rollback m\r\ndn: uid=alee,ou=people,dc=corp\r\nchangetype: modify\r\n"
         "replace: telephoneNumber\r\ntelephoneNumber: +1 555\r\n-\r\n\r\n"},
        // A value that was not there is restored by removing the one the change adds.
        {"telephoneNumber", "", "+1 777", "m",
         "# 3 m\r\ndn: uid=alee,ou=people,dc=corp\r\nchangetype: modify\r\n"
         "replace: telephoneNumber\r\ntelephoneNumber: +1 777\r\n-\r\n\r\n",
         "# 3 rollback m\r\ndn: uid=alee,ou=people,dc=corp\r\nchangetype: modify\r\n"
         "replace: telephoneNumber\r\n-\r\n\r\n"},
        // Values the plain form would alter are base64 encoded; a message keeps to its line.
        {"sn", "Lee ", " Lee", "two\nlines\r",
         "# 3 two lines \r\ndn: uid=alee,ou=people,dc=corp\r\nchangetype: modify\r\n"
         "replace: sn\r\nsn:: IExlZQ==\r\n-\r\n\r\n",
         "# 3 rollback two lines \r\ndn: uid=alee,ou=people,dc=corp\r\nchangetype: modify\r\n"
         "replace: sn\r\nsn:: TGVlIA==\r\n-\r\n\r\n"},
        // Values that are not ASCII are base64 encoded (UTF-8); the comment keeps them as
        // they are.
        {"sn", "Björn", "Bjørn", "sn:Bjørn will overwrite sn:Björn",
         "# 3 sn:Bjørn will overwrite sn:Björn\r\ndn: uid=alee,ou=people,dc=corp\r\n"
         "changetype: modify\r\nreplace: sn\r\nsn:: QmrDuHJu\r\n-\r\n\r\n",
         "# 3 rollback sn:Bjørn will overwrite sn:Björn\r\ndn: uid=alee,ou=people,dc=corp\r\n"
         "changetype: modify\r\nreplace: sn\r\nsn:: QmrDtnJu\r\n-\r\n\r\n"},
    };
    // The "null" new value in the second case is treated as blank and yields a delete record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changeText);
        // Resetting and creating application 2's files again leaves each case's files holding only
        // that case's record.
        ResetReportFiles(ctx.output);
        ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), 2), 0);
        // The message "two\nlines\r" comes out as "two lines ", so line breaks in a message never
        // end the comment line.
        EXPECT_EQ(RectiFileProcess(ctx.reportSink(), ctx.rowSources(),
                                   {2, c.attr, c.current, c.change, c.message, ctx.run.Count}, b2),
                  0);
        ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
        EXPECT_EQ(Change(2), c.changeText);
        EXPECT_EQ(Rollback(2), c.rollbackText);
    }
}

// A dn with a byte outside ASCII is written as "dn::" in base64, in both files, while the plain sn
// values keep the "sn: " form.
TEST_F(RectFilesTest, DnThatIsNotAsciiIsWrittenInBase64) {
    const EntSystemMemR zoe = Rec({"uid=zoë,ou=people,dc=corp", "zoe", "Ng", "+1 555"});
    ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), 2), 0);
    EXPECT_EQ(RectiFileProcess(ctx.reportSink(), ctx.rowSources(),
                               {2, "sn", "Ng", "Ngo", "m", ctx.run.Count}, zoe),
              0);
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    const std::string dn = "dn:: dWlkPXpvw6ssb3U9cGVvcGxlLGRjPWNvcnA=\r\n";
    EXPECT_EQ(Change(2),
              "# 3 m\r\n" + dn + "changetype: modify\r\nreplace: sn\r\nsn: Ngo\r\n-\r\n\r\n");
    EXPECT_EQ(Rollback(2), "# 3 rollback m\r\n" + dn +
                               "changetype: modify\r\nreplace: sn\r\nsn: Ng\r\n-\r\n\r\n");
}

// Both calls still return 0: an account with no dn is skipped without an error, leaving all four
// files empty.
TEST_F(RectFilesTest, DirectoryAccountsWithoutADnGetNoRecords) {
    // Old AD has no dn attribute at all; the second Corp Dir account has an empty dn.
    const EntSystemMemR ad = Rec({"alee", "Lee"});
    EXPECT_EQ(RectiFileProcess(ctx.reportSink(), ctx.rowSources(),
                               {5, "sn", "Lee", "Leigh", "m", ctx.run.Count}, ad),
              0);
    const EntSystemMemR noDn = Rec({"", "bob", "Bo"});
    EXPECT_EQ(RectiFileProcess(ctx.reportSink(), ctx.rowSources(),
                               {2, "sn", "Bo", "Bob", "m", ctx.run.Count}, noDn),
              0);
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    EXPECT_EQ(Change(5), "");
    EXPECT_EQ(Rollback(5), "");
    EXPECT_EQ(Change(2), "");
    EXPECT_EQ(Rollback(2), "");
}

// The first HR DB call shows the rule: change and rollback lines differ only in the field named by
// the attribute.
TEST_F(RectFilesTest, DelimitedLinesDifferOnlyInTheChangedField) {
    const EntSystemMemR hr = Rec({"77", "alee3", "Anne", "Lee"});
    const EntSystemMemR sap = Rec({"00042", "Lee"});
    EXPECT_EQ(RectiFileProcess(ctx.reportSink(), ctx.rowSources(),
                               {3, "first", "Anne", "Ann", "m", ctx.run.Count}, hr),
              0);
    // Not among the named positions: both lines carry the row unchanged.
    EXPECT_EQ(RectiFileProcess(ctx.reportSink(), ctx.rowSources(),
                               {3, "phone", "", "+1", "m", ctx.run.Count}, hr),
              0);
    // SAP's single line uses "," and swaps NACHN from Lee to Leigh.
    EXPECT_EQ(RectiFileProcess(ctx.reportSink(), ctx.rowSources(),
                               {4, "NACHN", "Lee", "Leigh", "m", ctx.run.Count}, sap),
              0);
    // Values go in unchanged, delimiters included; a quote is doubled.
    EXPECT_EQ(
        RectiFileProcess(ctx.reportSink(), ctx.rowSources(),
                         {1, "sn", "x", "O\"Neil;Jr", "m", ctx.run.Count}, Rec({"cn=a", "a", "x"})),
        0);
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    EXPECT_EQ(Change(3),
              "\"77\";\"alee3\";\"Ann\";\"Lee\"\r\n\"77\";\"alee3\";\"Anne\";\"Lee\"\r\n");
    EXPECT_EQ(Rollback(3),
              "\"77\";\"alee3\";\"Anne\";\"Lee\"\r\n\"77\";\"alee3\";\"Anne\";\"Lee\"\r\n");
    EXPECT_EQ(Change(4), "\"00042\",\"Leigh\"\r\n");
    EXPECT_EQ(Rollback(4), "\"00042\",\"Lee\"\r\n");
    // The ";" inside the value stays inside the quotes, and the quote in O"Neil is doubled, so the
    // line splits back into three fields.
    EXPECT_EQ(Change(1), "\"cn=a\";\"a\";\"O\"\"Neil;Jr\"\r\n");
}

// Rec gets three values here, so the fourth field, last, is empty in every expected line.
TEST_F(RectFilesTest, DelimitedValuesReadBackAsOneField) {
    struct Case {
        std::string held;
        std::string change;
        std::string changeLine;  // without its line end
    };
    // Values are loaded into the application as they are: no spreadsheet guard here.
    const Case cases[] = {
        {"Lee", "O\"Neil", R"("77";"Lee";"O""Neil";"")"},
        {"a;b", "\"", R"("77";"a;b";"""";"")"},
        {"x\r\ny", "=1+2", "\"77\";\"x\r\ny\";\"=1+2\";\"\""},
        {"@home", "", R"("77";"@home";"";"")"},
    };
    std::string changes;
    std::string rollbacks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        EXPECT_EQ(RectiFileProcess(ctx.reportSink(), ctx.rowSources(),
                                   {3, "first", "Anne", c.change, "m", ctx.run.Count},
                                   Rec({"77", c.held, "Anne"})),
                  0);
        // The change line is given whole in each case, and every written line ends with CRLF.
        changes += c.changeLine + "\r\n";
        std::string held = c.held;
        // Doubles each quote in the held value as the writer does: after an insert the original
        // quote is at at + 1, so stepping by 2 passes both; "a\"b" becomes "a\"\"b" and the search
        // goes on from index 3.
        for (std::size_t at = 0; (at = held.find('"', at)) != std::string::npos; at += 2) {
            held.insert(at, 1, '"');
        }
        // The rollback line keeps the held value, the first name Anne and the empty last field.
        rollbacks += "\"77\";\"" + held + "\";\"Anne\";\"\"\r\n";
    }
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    EXPECT_EQ(Change(3), changes);
    EXPECT_EQ(Rollback(3), rollbacks);
}

// Setting application 3 to JDBC sends it down the control-file path.
TEST_F(RectFilesTest, HeadersAndControlFilesOfNonDirectoryApplications) {
    ctx.project.ent.systemtype[3] = "JDBC";
    EXPECT_EQ(xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report,
                                   RunOutputFolder(ctx), ReportHeader::Rect, 0),
              0);
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);

    // SAP: the column list heads both files; no control files.
    EXPECT_EQ(Change(4), "\"PERNR\",\"NACHN\"\r\n");
    EXPECT_EQ(Rollback(4), "\"PERNR\",\"NACHN\"\r\n");
    // SAP gets a header in both data files but no control file.
    EXPECT_FALSE(std::filesystem::exists(OutputPath("HR_Sync_P01_App4_Rect_Control_SAP HR.txt")));
    // JDBC: both control files name their rectification file; the files get no header.
    const char* body =
        "append into table <replace_with_Staging_Table_Name>\r\n"
        "fields terminated by \";\" optionally enclosed by '\"'\r\n"
        "trailing NULLCOLS\r\n"
        "( \"empno\",\"login\",\"first\",\"last\" )\r\n";
    // Each control file names its own data file in the infile line and lists the schema's columns
    // in order.
    EXPECT_EQ(
        Output("HR_Sync_P01_App3_Rect_Control_HR DB.txt"),
        std::string(
            "load data\r\ncharacterset AL32UTF8\r\ninfile 'HR_Sync_P01_App3_Rect_HR DB.txt'\r\n") +
            body);
    EXPECT_EQ(Output("HR_Sync_P01_App3_Rect_Control_Rollback_HR DB.txt"),
              std::string("load data\r\ncharacterset AL32UTF8\r\ninfile "
                          "'HR_Sync_P01_App3_Rect_Rollback_HR DB.txt'\r\n") +
                  body);
    // For JDBC the columns live in the control file, so the data file stays empty.
    EXPECT_EQ(Change(3), "");
    // App1's type is not a directory type either.
    EXPECT_TRUE(std::filesystem::exists(OutputPath("HR_Sync_P01_App1_Rect_Control_Vault.txt")));
    // Directory applications get nothing.
    EXPECT_EQ(Change(2), "");
    EXPECT_EQ(Change(5), "");
    EXPECT_FALSE(std::filesystem::exists(OutputPath("HR_Sync_P01_App2_Rect_Control_Corp Dir.txt")));

    // Only the run's applications are looked at.
    ResetReportFiles(ctx.output);
    std::filesystem::remove(OutputPath("HR_Sync_P01_App1_Rect_Control_Vault.txt"));
    // 4 + 8 sets bits 2 and 3, so only applications 2 and 3 are in the run and Vault's control
    // file stays absent.
    ctx.selection.AppMask = 4 + 8;
    EXPECT_EQ(xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report,
                                   RunOutputFolder(ctx), ReportHeader::Rect, 0),
              0);
    EXPECT_FALSE(std::filesystem::exists(OutputPath("HR_Sync_P01_App1_Rect_Control_Vault.txt")));
}

// A folder sitting on the rollback control file's path makes opening that file fail.
TEST_F(RectFilesTest, ControlFileThatCannotBeCreatedEndsTheRun) {
    const std::string blocked = OutputPath("HR_Sync_P01_App3_Rect_Control_Rollback_HR DB.txt");
    std::filesystem::create_directory(blocked);
    EXPECT_EQ(xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report,
                                   RunOutputFolder(ctx), ReportHeader::Rect, 0),
              kReportWriteFailed);
    // The stored error holds the full path and the system's reason.
    EXPECT_EQ(ReportWriteError(ctx.output),
              "Cannot write report file " + blocked + ": Is a directory");
    // What was written before stays.
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), kReportWriteFailed);
    // Closing still reports the failure, and the SAP header written earlier is left in its file.
    EXPECT_EQ(Change(4), "\"PERNR\",\"NACHN\"\r\n");
}

TEST(LdifLineTest, PlainWhereSafeBase64Otherwise) {
    // LDIF's SAFE-STRING: printable ASCII, not starting with a blank, ":" or "<", not
    // ending with a blank. Everything else goes in base-64.
    struct Case {
        // The size is given apart from the text so that values with an embedded zero byte keep
        // their full length.
        const char* value;
        std::size_t size;
        const char* line;
    };
    const Case cases[] = {
        {"Lee", 3, "sn: Lee"},
        {"", 0, "sn: "},
        {"Mc Lee", 6, "sn: Mc Lee"},
        {"a:b", 3, "sn: a:b"},
        {"a<b", 3, "sn: a<b"},
        {"#x", 2, "sn: #x"},
        {"-", 1, "sn: -"},
        {"~", 1, "sn: ~"},
        {" Lee", 4, "sn:: IExlZQ=="},
        {" ", 1, "sn:: IA=="},
        {":x", 2, "sn:: Ong="},
        {"<x", 2, "sn:: PHg="},
        {"a\nb", 3, "sn:: YQpi"},
        {"a\rb", 3, "sn:: YQ1i"},
        {"a\0b", 3, "sn:: YQBi"},
        {"ab ", 3, "sn:: YWIg"},
        {"a\tb", 3, "sn:: YQli"},
        {"x\x01", 2, "sn:: eAE="},
        {"x\x7f", 2, "sn:: eH8="},
        {"été", 5, "sn:: w6l0w6k="},
        {"Björn", 6, "sn:: QmrDtnJu"},
        {"\xE9t\xE9", 3, "sn:: 6XTp"},  // bytes that are not UTF-8 reach the server as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string_view value(c.value, c.size);
        EXPECT_EQ(LdifLine("sn", value), c.line);
        // A value counts as safe exactly when LdifLine wrote it in the plain "sn: " form rather
        // than the base64 "sn::" form.
        EXPECT_EQ(IsLdifSafeString(value), std::string_view(c.line).substr(0, 4) == "sn: ");
    }
}

}  // namespace
}  // namespace qav
