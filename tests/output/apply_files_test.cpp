// Writes change files that tests/output/ldap_apply_test.sh applies to a real directory
// server and loads into a real staging table. With QAV_APPLY_OUT set the files go to that
// folder (its "output" folder holds the report files); otherwise to a temporary folder,
// where their shape is checked.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "loading/account_store.h"
#include "loading/loading_fixture.h"
#include "output/log_rows.h"
#include "output/rect_files.h"
#include "output/report_files.h"
#include "shell/context.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

using test::SchemaRow;

// One directory account: dn, uid, givenName, sn, telephoneNumber, description ("" = none).
struct DirAccount {
    const char* uid;
    const char* givenName;
    const char* sn;
    const char* phone;
    const char* description;
    const char* parent = "ou=people,dc=example,dc=com";
};

// One value App1 would write into the directory: account index, attribute, new value.
struct DirChange {
    int account;
    const char* attr;
    const char* value;
};

// One value App1 would write into the staging table: row index, column, new value.
struct TableChange {
    int row;
    const char* column;
    const char* value;
};

// An account whose DN is longer than 300 bytes (two units with long names; the directory
// keeps each name of a DN short), and a value of 4 KiB (an entitlement list).
const std::string kLongUnit = "ou=" + std::string(130, 'b') + ",ou=people,dc=example,dc=com";
const std::string kLongParent = "ou=" + std::string(130, 'a') + "," + kLongUnit;
const std::string kLongDescription = "groups:" + std::string(4089, 'g');

const DirAccount kDirAccounts[] = {
    {"ann", "Ann", "Lee", "", "temp"},
    {"bob", "Bob", "Stone", "+1 555 0101", " lead"},
    {"cy", "Cy", "Ng", "+1 555 0102", "ok"},
    {"dee", "Dee", "Long", "+1 555 0103", "short", kLongParent.c_str()},
};
const DirChange kDirChanges[] = {
    {0, "givenName", "Anne"},               // replaced
    {0, "telephoneNumber", "+1 555 0100"},  // added: the rollback removes it again
    {0, "description", "null"},             // deleted: the rollback puts it back
    {1, "sn", "Stoner"},
    {1, "description", "lead"},  // the rollback restores the leading blank
    {3, "sn", "Longer"},         // found by its long DN
    {3, "description", kLongDescription.c_str()},
};
const char* const kDirAttrs[] = {"dn", "uid", "givenName", "sn", "telephoneNumber", "description"};

const char* const kTable[][5] = {
    {"1001", "ann", "Ann", "Lee", "ann@x.org"},
    {"1002", "bob", "Bob", "Stone", "bob@x.org"},
    {"1003", "cy", "Cy", "Ng", "cy@x.org"},
};
const TableChange kTableChanges[] = {{0, "mail", "ann.lee@x.org"}, {2, "last", "Ngo"}};
const char* const kTableColumns[] = {"empno", "login", "first", "last", "mail"};

std::string Dn(const DirAccount& a) {
    return std::string("uid=") + a.uid + "," + a.parent;
}

EntSystemMemR DirRecord(const DirAccount& a) {
    EntSystemMemR r;
    const std::string values[] = {Dn(a), a.uid, a.givenName, a.sn, a.phone, a.description};
    for (int i = 0; i < 6; ++i) r.setSlot(i + 1, values[i]);
    return r;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(ApplyFilesTest, WritesDirectoryAndTableChangeFiles) {
    const char* env = std::getenv("QAV_APPLY_OUT");
    test::TempFolder temp;
    const std::filesystem::path root = env != nullptr ? std::filesystem::path(env) : temp.fspath();
    std::filesystem::create_directories(root / "output");

    test::RecordingHost host;
    Context ctx{host};
    ctx.project.rec.ProjPath = root.string();
    ctx.project.SetProjName("Apply Test");
    ctx.project.rec.ProjNo = "T1";
    const std::initializer_list<SchemaRow> dirSchema = {
        {"dn", "DN"}, {"uid", "ACCNT"},        {"givenName", "GN"},
        {"sn", "SN"}, {"telephoneNumber", ""}, {"description", ""}};
    const std::initializer_list<SchemaRow> tableSchema = {
        {"empno", "UID"}, {"login", "ACCNT"}, {"first", "GN"}, {"last", "SN"}, {"mail", ""}};
    const struct {
        int n;
        const char* type;
        const char* name;
        std::initializer_list<SchemaRow> rows;
    } apps[] = {
        {1, "IDV", "Vault", dirSchema},
        {2, "LDAP", "Corp Dir", dirSchema},
        {3, "Generic", "HR DB", tableSchema},
    };
    for (const auto& a : apps) {
        ctx.project.ent.systemtype[static_cast<std::size_t>(a.n)] = a.type;
        ctx.project.ent.systemname[static_cast<std::size_t>(a.n)] = a.name;
        test::SetSchema(ctx, a.n, a.rows);
        BuildAttrPositionMap(ctx.project, ctx.stores, a.n);
        ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), a.n),
                  0);
    }
    ctx.selection.AppMask = 2 + 4 + 8;
    ASSERT_EQ(xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report,
                                   RunOutputFolder(ctx), ReportHeader::Rect, 0),
              0);

    // The directory before the change, and what each changed value must read afterwards.
    std::string seed =
        "dn: dc=example,dc=com\nobjectClass: dcObject\nobjectClass: organization\no: Example\n"
        "dc: example\n\ndn: ou=people,dc=example,dc=com\nobjectClass: organizationalUnit\n"
        "ou: people\n\n";
    for (const std::string& unit : {kLongUnit, kLongParent}) {
        seed += "dn: " + unit +
                "\nobjectClass: organizationalUnit\nou: " + unit.substr(3, unit.find(',') - 3) +
                "\n\n";
    }
    for (const DirAccount& a : kDirAccounts) {
        const EntSystemMemR rec = DirRecord(a);
        seed += LdifLine("dn", rec.slot(1)) + "\nobjectClass: inetOrgPerson\n";
        seed += LdifLine("cn", std::string(a.givenName) + " " + a.sn) + "\n";
        for (int i = 2; i <= 6; ++i) {
            if (!rec.slot(i).empty()) seed += LdifLine(kDirAttrs[i - 1], rec.slot(i)) + "\n";
        }
        seed += "\n";
    }
    std::string dirExpect;
    for (const DirChange& c : kDirChanges) {
        const DirAccount& a = kDirAccounts[c.account];
        const EntSystemMemR rec = DirRecord(a);
        int pos = 0;
        for (int i = 1; i <= 6; ++i) {
            if (std::string(kDirAttrs[i - 1]) == c.attr) pos = i;
        }
        ASSERT_NE(pos, 0);
        ctx.run.Count = c.account + 1;
        const std::string message = std::string("Vault ") + c.attr + ":" + c.value +
                                    " will overwrite Corp Dir " + c.attr + ":" +
                                    std::string(rec.slot(pos));
        ASSERT_EQ(
            RectiFileProcess(ctx.reportSink(), ctx.rowSources(),
                             {2, c.attr, rec.slot(pos), c.value, message, ctx.run.Count}, rec),
            0);
        dirExpect += Dn(a) + "\t" + c.attr + "\t" + (IsBlank(c.value) ? "" : c.value) + "\n";
    }

    std::string tableExpect;
    for (const TableChange& c : kTableChanges) {
        EntSystemMemR rec;
        int pos = 0;
        for (int i = 0; i < 5; ++i) {
            rec.setSlot(i + 1, kTable[c.row][i]);
            if (std::string(kTableColumns[i]) == c.column) pos = i + 1;
        }
        ASSERT_NE(pos, 0);
        ASSERT_EQ(RectiFileProcess(ctx.reportSink(), ctx.rowSources(),
                                   {3, c.column, rec.slot(pos), c.value, "m", ctx.run.Count}, rec),
                  0);
        tableExpect += std::string(kTable[c.row][1]) + "\t" + c.column + "\t" + c.value + "\t" +
                       std::string(rec.slot(pos)) + "\n";
    }
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);

    test::WriteBytes(root / "seed.ldif", seed);
    test::WriteBytes(root / "expect_dir.tsv", dirExpect);
    test::WriteBytes(root / "expect_table.tsv", tableExpect);
    test::WriteBytes(
        root / "files.txt",
        ReportFileName(ctx.project, ctx.report, ReportFileKind::Rect, 2) + "\n" +
            ReportFileName(ctx.project, ctx.report, ReportFileKind::RectRollback, 2) + "\n" +
            ReportFileName(ctx.project, ctx.report, ReportFileKind::RectControl, 3) + "\n" +
            ReportFileName(ctx.project, ctx.report, ReportFileKind::RectControlRollback, 3) + "\n");

    // One record per change in each LDIF file, one line per change in each table file.
    const std::filesystem::path out = root / "output";
    const std::string change = test::ReadBytes(out / "Apply_Test_T1_App2_Rect_Corp Dir.txt");
    const std::string rollback =
        test::ReadBytes(out / "Apply_Test_T1_App2_Rect_Rollback_Corp Dir.txt");
    EXPECT_EQ(Count(change, "changetype: modify\r\n"), std::size(kDirChanges));
    EXPECT_EQ(Count(rollback, "changetype: modify\r\n"), std::size(kDirChanges));
    EXPECT_EQ(Count(test::ReadBytes(out / "Apply_Test_T1_App3_Rect_HR DB.txt"), "\r\n"),
              std::size(kTableChanges));
    EXPECT_TRUE(std::filesystem::exists(out / "Apply_Test_T1_App3_Rect_Control_HR DB.txt"));
}

}  // namespace
}  // namespace qav
