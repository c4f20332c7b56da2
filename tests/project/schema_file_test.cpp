/*
 * Tests how one application's attribute schema file is loaded, edited and saved, using LoadSchema,
 * LoadSchemaForEdit, WriteSchema and the Free functions on files built in a temporary project
 * folder. Helpers turn Row values into the exact tagged lines of the file. Each test writes a file
 * and loads it, either into the project's list for application 2 or into the single editing list.
 * It then checks the rows, the upper-cased codes, the special-attribute fields and the
 * '#'-separated dump in the output folder. LoadSchema fills ctx.project.schema[k] and
 * SchemaLoaded, while the edit path fills tempSchema and TempSchemaActive and leaves the project
 * list alone; WriteSchema saves only from the editing list. A version-1 fixture covers the move to
 * the project-prefixed file name on the first successful save.
 */
#include "project/schema_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "shell/context.h"
#include "shell/project_files.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

namespace fs = std::filesystem;
using test::Join;
using test::ReadBytes;
using test::WriteBytes;

// Text of one attribute block, fields in the order RowLines writes their tags; all fields are
// plain text, so tests can put '#' or mixed case into names and codes.
struct Row {
    std::string name;
    std::string ref;
    std::string type;
    std::string svmv;
    std::string length;
    std::string sp1;
};

// A row with only a name and an alternate name.
Row Named(const std::string& name, const std::string& ref = "") {
    return {name, ref, "", "", "", ""};
}

// Eight lines per row: the opening tag, one line per field, then the closing tag; an empty field
// still gets its empty element, just as the writer produces it.
std::vector<std::string> RowLines(const Row& r) {
    return {"<attr>",
            "<attr-name>" + r.name + "</attr-name>",
            "<attr-name-ref>" + r.ref + "</attr-name-ref>",
            "<attr-type>" + r.type + "</attr-type>",
            "<attr-svmv>" + r.svmv + "</attr-svmv>",
            "<attr-length>" + r.length + "</attr-length>",
            "<attr-sp1>" + r.sp1 + "</attr-sp1>",
            "</attr>"};
}

// A schema file of application 2 as the system writes it.
std::string SchemaText(const std::vector<Row>& rows, bool closing = true) {
    // Six header lines precede the rows; WritesTheFileLineByLine expects WriteSchema to emit the
    // same six, so files from this helper and from the writer have one layout.
    std::vector<std::string> lines = {"<qav_version>1</qav_version>",
                                      "<qav_project>1</qav_project>",
                                      "<qav-systemname>SAPHR</qav-systemname>",
                                      "<qav-systemtype>SAP</qav-systemtype>",
                                      "<qav_entity>2</qav_entity>",
                                      "<attr-group class-name=\"User\">"};
    for (const auto& r : rows) {
        for (auto& l : RowLines(r)) lines.push_back(std::move(l));
    }
    // Leaving out the closing group line lets BadInputLoadsWithoutHarm show that rows still load
    // when the file just stops.
    if (closing) lines.emplace_back("</attr-group>");
    return Join(lines);
}

// Builds a list entry directly, without the loader, so names and codes reach WriteSchema exactly
// as given, with RecNo and attrNameUp left at their defaults.
EntSchemaR Node(const Row& r) {
    EntSchemaR n;
    n.attrName = r.name;
    n.attrNameRef = r.ref;
    n.attrType = r.type;
    n.attrSVMV = r.svmv;
    n.attrLength = r.length;
    n.attrSp1 = r.sp1;
    return n;
}

// Names and Codes flatten a list in its order via str(), so a reordered or dropped row shows up as
// a vector mismatch.
std::vector<std::string> Names(const SchemaList& list) {
    std::vector<std::string> out;
    for (const auto& n : list) out.push_back(n.attrName.str());
    return out;
}

std::vector<std::string> Codes(const SchemaList& list) {
    std::vector<std::string> out;
    for (const auto& n : list) out.push_back(n.attrSp1.str());
    return out;
}

// The middle name holds '#', the separator of the dump lines, and the first code is mixed-case, so
// one load shows both the upper-casing of codes and that names go into the dump unescaped.
const std::vector<Row> kThreeRows = {
    {"cn", "Common Name", "CIS", "SV", "64", "acCnt"},
    {"cost#centre", "Cost centre", "CIS", "SV", "12", ""},
    {"mail", "E-mail", "CIS", "MV", "128", "mail"},
};

// Application 2 (SAP, "SAPHR") of project "HR Pilot" number P1 in <tmp>/proj (MAN).
class SchemaFileTest : public ::testing::Test {
protected:
    // File names are built from the project name with its space turned into '_' plus the number:
    // "HR Pilot" and "P1" give the prefix "HR_Pilot_P1_" that schemaFile() puts before the stored
    // "SAPHR_sch.xml".
    void SetUp() override {
        ASSERT_TRUE(m_tmp.ok());
        // The output folder has to exist because every load that keeps rows writes its dump there.
        fs::create_directories(m_tmp / "proj/output");
        fs::create_directory(m_tmp / "start");
        auto& p = ctx.project;
        p.SetProjName("HR Pilot");
        p.rec.ProjNo = "P1";
        p.rec.ProjPathAutoMan = "MAN";
        p.rec.ProjPath = proj();
        ctx.shell.StartFolder = m_tmp / "start";
        // Loading runs in kUiLoading here; SchemaUpgradeTest switches to kUiReady.
        p.state.ProjectUIState = kUiLoading;
        p.StoreSystemType(2, "SAP");
        p.StoreSystemName(2, "SAPHR");
        // With entity version "2" the stored schema file name gets the project prefix, which the
        // blank-name case of EditingLoadResultCodes relies on; SchemaUpgradeTest re-stores it at
        // version "1" and it stays unprefixed.
        p.ent.EntityVersion[2] = "2";
        p.StoreSchemaFileName(2, "SAPHR_sch.xml");
    }

    std::string proj() const { return m_tmp / "proj/"; }
    std::string schemaFile() const { return proj() + "HR_Pilot_P1_SAPHR_sch.xml"; }
    std::string dumpFile() const { return proj() + "output/zentmemdmp2.txt"; }

    test::TempFolder m_tmp;
    test::RecordingHost host;
    // host is declared before ctx, so it is constructed first and destroyed last, and ctx can hold
    // on to it for its whole life.
    Context ctx{host};
};

TEST_F(SchemaFileTest, LoadsRowsCodesAndDump) {
    WriteBytes(schemaFile(), SchemaText(kThreeRows));
    // A load that reaches the file returns 1; the broken preconditions in
    // LoadNeedsFolderTypeNameAndFile give 0.
    ASSERT_EQ(LoadSchema(ctx, 2), 1);

    const auto& p = ctx.project;
    EXPECT_EQ(p.rec.SchemaLoaded[2], 1);
    // The count is one more than the rows kept: three rows give 4, and the two rows of a reload
    // give 3.
    EXPECT_EQ(p.SchemaRowCount[2], 4);
    EXPECT_EQ(p.SchemaRowCount[0], 30);
    ASSERT_EQ(p.schema[2].size(), 3U);
    EXPECT_EQ(Names(p.schema[2]), (std::vector<std::string>{"cn", "cost#centre", "mail"}));
    // Codes are upper-cased on load ("acCnt" becomes "ACCNT"); an empty code stays empty.
    EXPECT_EQ(Codes(p.schema[2]), (std::vector<std::string>{"ACCNT", "", "MAIL"}));
    const EntSchemaR& second = p.schema[2][1];
    // RecNo is the 1-based position of the row, and attrNameUp is the upper-cased name with '#'
    // kept.
    EXPECT_EQ(second.RecNo, 2);
    EXPECT_EQ(second.attrNameUp, "COST#CENTRE");
    EXPECT_EQ(second.attrNameRef, "Cost centre");
    EXPECT_EQ(second.attrType, "CIS");
    EXPECT_EQ(second.attrSVMV, "SV");
    EXPECT_EQ(second.attrLength, "12");
    // The row coded MAIL fills the mail fields, and cn, the only row coded ACCNT, is what the
    // naming fields report; each index is that row's RecNo.
    EXPECT_EQ(p.ent.EntMAILAttr[2], "mail");
    EXPECT_EQ(p.ent.EntMAILIdx[2], 3);
    EXPECT_EQ(p.ent.EntNamingAttr[2], "cn");
    EXPECT_EQ(p.ent.EntNamingIdx[2], 1);

    // One CRLF line per row: RecNo, name and upper-cased code joined by '#', so the '#' inside
    // cost#centre sits unescaped among the separators.
    EXPECT_EQ(ReadBytes(dumpFile()), "1#cn#ACCNT\r\n2#cost#centre#\r\n3#mail#MAIL\r\n");
}

TEST_F(SchemaFileTest, EverySpecialCodeFillsItsFieldsAndALaterRowWins) {
    struct Case {
        const char* written;
        SpecialCode code;
    };
    const Case cases[] = {
        {"accnt", SpecialCode::ACCNT}, {"Dn", SpecialCode::DN},       {"gn", SpecialCode::GN},
        {"sn", SpecialCode::SN},       {"uid", SpecialCode::UID},     {"dept", SpecialCode::DEPT},
        {"entmt", SpecialCode::ENTMT}, {"llog1", SpecialCode::LLOG1}, {"LLOG2", SpecialCode::LLOG2},
        {"locn", SpecialCode::LOCN},   {"mail", SpecialCode::MAIL},   {"mgr", SpecialCode::MGR},
        {"tel", SpecialCode::TEL},     {"x", SpecialCode::X},
    };
    std::vector<Row> rows;
    // Each case becomes one row named "a_" plus its text, so case i sits in row i+1 and its
    // expected index is known.
    for (const auto& c : cases)
        rows.push_back({std::string("a_") + c.written, "", "", "", "", c.written});
    rows.push_back({"first", "", "", "", "", "fn"});
    rows.push_back({"other", "", "", "", "", "Y"});
    // A second MAIL row, placed last, shows that a later row replaces the fields an earlier one
    // filled.
    rows.push_back({"mail2", "", "", "", "", "MAIL"});
    WriteBytes(schemaFile(), SchemaText(rows));
    ASSERT_EQ(LoadSchema(ctx, 2), 1);

    const auto& e = ctx.project.ent;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.written);
        // MAIL is checked after the loop because row 17 replaced what row 11 stored.
        if (c.code == SpecialCode::MAIL) continue;
        EXPECT_EQ(e.SpecialAttrName(c.code, 2), std::string("a_") + c.written);
        // Indexes start at 1: "accnt" is case 0 and row 1, "x" is case 13 and row 14.
        EXPECT_EQ(e.SpecialAttrIdx(c.code, 2), static_cast<int>(i + 1));
    }
    EXPECT_EQ(e.EntMAILAttr[2], "mail2");
    // Rows 15 and 16 ("first" and "other") come between the fourteen cases and "mail2", which puts
    // it at 17.
    EXPECT_EQ(e.EntMAILIdx[2], 17);
    // "FN" and other texts are kept (upper-cased) but fill no field.
    EXPECT_EQ(ctx.project.schema[2][14].attrSp1, "FN");
    EXPECT_EQ(ctx.project.schema[2][15].attrSp1, "Y");
    // Application 3 loaded nothing, so its fields stay 0.
    EXPECT_EQ(e.SpecialAttrIdx(SpecialCode::ACCNT, 3), 0);
}

TEST_F(SchemaFileTest, ReloadReplacesRowsAndForgetsRemovedCodes) {
    WriteBytes(schemaFile(), SchemaText(kThreeRows));
    ASSERT_EQ(LoadSchema(ctx, 2), 1);
    // The second file has a uid row coded UID and a cn row without a code.
    WriteBytes(schemaFile(),
               SchemaText({{"uid", "", "", "", "", "UID"}, {"cn", "", "", "", "", ""}}));
    ASSERT_EQ(LoadSchema(ctx, 2), 1);

    const auto& p = ctx.project;
    EXPECT_EQ(Names(p.schema[2]), (std::vector<std::string>{"uid", "cn"}));
    // Two rows give 3.
    EXPECT_EQ(p.SchemaRowCount[2], 3);
    EXPECT_EQ(p.ent.EntUIDIdx[2], 1);
    // Fields the first load filled are cleared when the new file no longer codes them, not left
    // behind.
    EXPECT_EQ(p.ent.EntMAILIdx[2], 0);
    EXPECT_EQ(p.ent.EntMAILAttr[2], "");
    // No row is coded ACCNT any more, so the naming index falls to 0 although a row is still named
    // cn.
    EXPECT_EQ(p.ent.EntNamingIdx[2], 0);
    // The dump is rewritten rather than appended: only the two new rows appear.
    EXPECT_EQ(ReadBytes(dumpFile()), "1#uid#UID\r\n2#cn#\r\n");

    // FreeSchema resets the loaded flag, the list and the row count together.
    FreeSchema(ctx.project, 2);
    EXPECT_EQ(p.rec.SchemaLoaded[2], 0);
    EXPECT_TRUE(p.schema[2].empty());
    EXPECT_EQ(p.SchemaRowCount[2], 0);
}

TEST_F(SchemaFileTest, RowsWithoutNames) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<std::string> names;
        std::vector<std::string> refs;
        int rowCount;
    };
    // "null" counts as no name, so in the first case no row is kept: the count is 0, SchemaLoaded
    // stays 0 and no dump is written, yet LoadSchema still returns 1.
    const Case cases[] = {
        {"no row has a name", {Named("", "r1"), Named("null", "r2")}, {}, {}, 0},
        {"unnamed row after a named one",
         {Named("cn", "r1"), Named("", "r2")},
         {"cn", ""},
         {"r1", "r2"},
         3},
        // Before the first name a finished row waits: the name of the next row completes it
        // at once, so that name travels with the first row's other fields.
        {"unnamed row first", {Named("", "r1"), Named("cn", "r2")}, {"cn", ""}, {"r1", "r2"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Dump and list are reset for each case, so fs::exists on the dump tells whether this
        // case's load wrote one.
        fs::remove(dumpFile());
        FreeSchema(ctx.project, 2);
        WriteBytes(schemaFile(), SchemaText(c.rows));
        EXPECT_EQ(LoadSchema(ctx, 2), 1);
        const auto& list = ctx.project.schema[2];
        EXPECT_EQ(Names(list), c.names);
        std::vector<std::string> refs;
        for (const auto& n : list) refs.push_back(n.attrNameRef.str());
        EXPECT_EQ(refs, c.refs);
        EXPECT_EQ(ctx.project.SchemaRowCount[2], c.rowCount);
        // SchemaLoaded follows whether any row was kept, not just whether the file opened.
        EXPECT_EQ(ctx.project.rec.SchemaLoaded[2], c.rowCount == 0 ? 0 : 1);
        EXPECT_EQ(fs::exists(dumpFile()), c.rowCount != 0);
    }
}

// Each case breaks one precondition of LoadSchema; all must return 0 and leave application 2
// unloaded with an empty list.
TEST_F(SchemaFileTest, LoadNeedsFolderTypeNameAndFile) {
    struct Case {
        const char* name;
        int k;
        std::function<void(Context&)> arrange;
    };
    // Application 6 lies outside the numbered applications; the other cases each blank or redirect
    // one input of application 2.
    const Case cases[] = {
        {"application 6", 6, [](Context&) {}},
        {"blank project folder", 2, [](Context& c) { c.project.rec.ProjPath = ""; }},
        {"blank type", 2, [](Context& c) { c.project.ent.systemtype[2] = ""; }},
        {"blank name", 2, [](Context& c) { c.project.ent.systemname[2] = ""; }},
        {"missing file", 2, [](Context& c) { c.project.ent.EntitySchFileName[2] = "none.xml"; }},
        {"blank file name", 2, [](Context& c) { c.project.ent.EntitySchFileName[2] = ""; }},
    };
    WriteBytes(schemaFile(), SchemaText(kThreeRows));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Context fresh(host);
        // Every case copies the fixture's project into a fresh Context, so each break applies
        // alone and none carries over into the next case.
        fresh.project = ctx.project;
        c.arrange(fresh);
        EXPECT_EQ(LoadSchema(fresh, c.k), 0);
        EXPECT_EQ(fresh.project.rec.SchemaLoaded[2], 0);
        // Even when the break concerns another application number, the list of application 2 stays
        // empty.
        EXPECT_TRUE(fresh.project.schema[2].empty());
    }
}

TEST_F(SchemaFileTest, EditingListKeepsCodesAsWrittenAndNamesWithoutHash) {
    std::vector<Row> rows = kThreeRows;
    rows.push_back({"other", "", "", "", "", "Y"});
    WriteBytes(schemaFile(), SchemaText(rows));
    // A value set by hand shows that the edit load leaves the special fields alone.
    ctx.project.ent.EntMAILIdx[2] = 9;

    // The typed name is unprefixed; with templateFile false the load reads the project-prefixed
    // file, the same one LoadSchema uses.
    ASSERT_EQ(LoadSchemaForEdit(ctx, 2, "SAPHR_sch.xml", false), kFileDone);
    const auto& p = ctx.project;
    EXPECT_EQ(p.rec.TempSchemaActive, 1);
    // In the edit list '#' in names becomes '*', codes keep their case, and a code outside the
    // known set ("Y") becomes empty.
    EXPECT_EQ(Names(p.tempSchema),
              (std::vector<std::string>{"cn", "cost*centre", "mail", "other"}));
    EXPECT_EQ(Codes(p.tempSchema), (std::vector<std::string>{"acCnt", "", "mail", ""}));
    EXPECT_EQ(p.tempSchema[2].RecNo, 3);
    // attrNameUp is not filled for edit rows, while RecNo still counts from 1.
    EXPECT_EQ(p.tempSchema[0].attrNameUp, "");
    EXPECT_EQ(p.ent.EntMAILIdx[2], 9);
    // Loading for edit does not mark the project's own list as loaded.
    EXPECT_EQ(p.rec.SchemaLoaded[2], 0);

    // Saving from the dialog writes what the editing list holds.
    ASSERT_EQ(WriteSchema(ctx, 2), kFileDone);
    // The saved file carries the '*' name and the codes in their edited case, not upper-cased.
    const std::string saved = ReadBytes(schemaFile());
    EXPECT_NE(saved.find("<attr-name>cost*centre</attr-name>\r\n"), std::string::npos);
    EXPECT_NE(saved.find("<attr-sp1>mail</attr-sp1>\r\n"), std::string::npos);
    EXPECT_NE(saved.find("<attr-sp1>acCnt</attr-sp1>\r\n"), std::string::npos);

    // FreeTempSchema clears both the list and its active flag.
    FreeTempSchema(ctx.project);
    EXPECT_EQ(p.rec.TempSchemaActive, 0);
    EXPECT_TRUE(p.tempSchema.empty());
}

TEST_F(SchemaFileTest, EditingLoadResultCodes) {
    WriteBytes(schemaFile(), SchemaText(kThreeRows));
    // A second file without the project prefix serves as the template.
    WriteBytes(proj() + "tmpl_sch.xml", SchemaText({{"uid", "", "", "", "", "UID"}}));
    struct Case {
        const char* typed;
        bool templateFile;
        int rc;
        const char* storedName;
        std::vector<std::string> names;
    };
    // Non-template names are read with the project prefix and template names as typed, but the
    // prefixed name is stored in both cases; a blank name returns kFileNameBlank and keeps the
    // name stored in SetUp.
    const Case cases[] = {
        {"SAPHR_sch.xml",
         false,
         kFileDone,
         "HR_Pilot_P1_SAPHR_sch.xml",
         {"cn", "cost*centre", "mail"}},
        {"tmpl_sch.xml", true, kFileDone, "HR_Pilot_P1_tmpl_sch.xml", {"uid"}},
        {"missing.xml", false, kFileNotOpened, "HR_Pilot_P1_missing.xml", {}},
        {"missing.xml", true, kFileNotOpened, "HR_Pilot_P1_missing.xml", {}},
        {"", true, kFileNameBlank, "HR_Pilot_P1_SAPHR_sch.xml", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.templateFile ? " template" : ""));
        // A list left from before is released whatever the outcome.
        ctx.project.tempSchema.assign(2, EntSchemaR{});
        ctx.project.rec.TempSchemaActive = 1;
        EXPECT_EQ(LoadSchemaForEdit(ctx, 2, c.typed, c.templateFile), c.rc);
        EXPECT_EQ(ctx.project.ent.EntitySchFileName[2], c.storedName);
        EXPECT_EQ(Names(ctx.project.tempSchema), c.names);
        // The flag is 1 only after a finished load; on kFileNotOpened and kFileNameBlank the stale
        // two-entry list is gone as well.
        EXPECT_EQ(ctx.project.rec.TempSchemaActive, c.rc == kFileDone ? 1 : 0);
    }
}

TEST_F(SchemaFileTest, WritesTheFileLineByLine) {
    auto& p = ctx.project;
    p.rec.TempSchemaActive = 1;
    // Codes as they may stand in the edit list: upper case, lower case, and one the writer does
    // not know.
    p.tempSchema = {Node({"cn", "Common Name", "CIS", "SV", "64", "ACCNT"}),
                    Node({"mail", "E-mail", "CIS", "MV", "128", "mail"}),
                    Node({"spare", "", "", "", "", "Y"})};
    ASSERT_EQ(WriteSchema(ctx, 2), kFileDone);
    // Join ends every line with CRLF, so this is the exact byte image; the spare row's unknown "Y"
    // is written as an empty element, while "mail" keeps its lower case.
    EXPECT_EQ(ReadBytes(schemaFile()), Join({"<qav_version>1</qav_version>",
                                             "<qav_project>1</qav_project>",
                                             "<qav-systemname>SAPHR</qav-systemname>",
                                             "<qav-systemtype>SAP</qav-systemtype>",
                                             "<qav_entity>2</qav_entity>",
                                             "<attr-group class-name=\"User\">",
                                             "<attr>",
                                             "<attr-name>cn</attr-name>",
                                             "<attr-name-ref>Common Name</attr-name-ref>",
                                             "<attr-type>CIS</attr-type>",
                                             "<attr-svmv>SV</attr-svmv>",
                                             "<attr-length>64</attr-length>",
                                             "<attr-sp1>ACCNT</attr-sp1>",
                                             "</attr>",
                                             "<attr>",
                                             "<attr-name>mail</attr-name>",
                                             "<attr-name-ref>E-mail</attr-name-ref>",
                                             "<attr-type>CIS</attr-type>",
                                             "<attr-svmv>MV</attr-svmv>",
                                             "<attr-length>128</attr-length>",
                                             "<attr-sp1>mail</attr-sp1>",
                                             "</attr>",
                                             "<attr>",
                                             "<attr-name>spare</attr-name>",
                                             "<attr-name-ref></attr-name-ref>",
                                             "<attr-type></attr-type>",
                                             "<attr-svmv></attr-svmv>",
                                             "<attr-length></attr-length>",
                                             "<attr-sp1></attr-sp1>",
                                             "</attr>",
                                             "</attr-group>"}));

    // What was written loads back into the project's list.
    ASSERT_EQ(LoadSchema(ctx, 2), 1);
    // Reading back upper-cases "mail"; spare's emptied code stays empty.
    EXPECT_EQ(Names(p.schema[2]), (std::vector<std::string>{"cn", "mail", "spare"}));
    EXPECT_EQ(Codes(p.schema[2]), (std::vector<std::string>{"ACCNT", "MAIL", ""}));
    EXPECT_EQ(p.SchemaRowCount[2], 4);
    EXPECT_EQ(ReadBytes(dumpFile()), "1#cn#ACCNT\r\n2#mail#MAIL\r\n3#spare#\r\n");
}

TEST_F(SchemaFileTest, WriteResultCodes) {
    struct Case {
        const char* name;
        std::function<void(Context&)> arrange;
        int rc;
    };
    // A regular file, used below as if it were a folder so that opening below it fails.
    const std::string plainFile = m_tmp / "plain";
    WriteBytes(plainFile, "x");
    // With no active editing list nothing is written, yet kFileDone comes back; a blank folder or
    // file name has its own code, and a file in the path or a missing folder gives kFileNotOpened.
    const Case cases[] = {
        {"no editing list", [](Context& c) { c.project.rec.TempSchemaActive = 0; }, kFileDone},
        {"blank project folder", [](Context& c) { c.project.rec.ProjPath = ""; }, kFileFolderBlank},
        {"blank schema file name", [](Context& c) { c.project.ent.EntitySchFileName[2] = ""; },
         kFileNameBlank},
        {"project folder below a file",
         [plainFile](Context& c) { c.project.rec.ProjPath = plainFile + "/sub/"; }, kFileNotOpened},
        {"missing project folder", [this](Context& c) { c.project.rec.ProjPath = m_tmp / "gone/"; },
         kFileNotOpened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Context fresh(host);
        fresh.project = ctx.project;
        fresh.project.rec.TempSchemaActive = 1;
        fresh.project.tempSchema = {Node({"cn", "", "", "", "", ""})};
        c.arrange(fresh);
        EXPECT_EQ(WriteSchema(fresh, 2), c.rc);
        // The fixture's schema file never appears: the failing cases target another folder or stop
        // before writing, and the first one has nothing to write.
        EXPECT_FALSE(fs::exists(schemaFile()));
    }
}

TEST_F(SchemaFileTest, WriteOverAFolderFailsAndLeavesNoTrace) {
    // A folder where the file should go: the finished file cannot replace it.
    fs::create_directory(schemaFile());
    WriteBytes(schemaFile() + "/keep.txt", "old");
    ctx.project.rec.TempSchemaActive = 1;
    ctx.project.tempSchema = {Node({"cn", "", "", "", "", ""})};
    EXPECT_EQ(WriteSchema(ctx, 2), kFileNotOpened);
    // The folder and its content survive the failed save.
    EXPECT_EQ(ReadBytes(schemaFile() + "/keep.txt"), "old");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(proj())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // Only the folder in the file's place and the output folder remain, so the attempt left no
    // side file in the project folder.
    EXPECT_EQ(names, (std::vector<std::string>{"HR_Pilot_P1_SAPHR_sch.xml", "output"}));
}

class SchemaUpgradeTest : public SchemaFileTest {
protected:
    void SetUp() override {
        SchemaFileTest::SetUp();
        auto& p = ctx.project;
        // An existing unprefixed file with known text lets the tests show that saving never
        // changes it.
        p.ent.EntityVersion[2] = "1";
        p.StoreSchemaFileName(2, "SAPHR_sch.xml");
        WriteBytes(proj() + "SAPHR_sch.xml", "old rows\r\n");
        p.rec.TempSchemaActive = 1;
        p.tempSchema = {Node({"cn", "", "CIS", "SV", "64", "ACCNT"})};
        // The editing list is active with one row, so WriteSchema has something to save.
        p.state.ProjectUIState = kUiReady;
    }
    std::string configFile() const { return proj() + "HR_Pilot_P1_Ent_2_conf.xml"; }
};

TEST_F(SchemaUpgradeTest, SavingVersionOneMovesToThePrefixedName) {
    ASSERT_EQ(ctx.project.ent.EntitySchFileName[2], "SAPHR_sch.xml");
    ASSERT_EQ(WriteSchema(ctx, 2), kFileDone);

    const auto& p = ctx.project;
    // After the first save the stored name carries the project prefix, the version becomes "2" and
    // the project is marked modified.
    EXPECT_EQ(p.ent.EntitySchFileName[2], "HR_Pilot_P1_SAPHR_sch.xml");
    EXPECT_EQ(p.ent.EntityVersion[2], "2");
    EXPECT_EQ(p.state.ProjectModified, 1);
    EXPECT_NE(ReadBytes(schemaFile()).find("<attr-name>cn</attr-name>\r\n"), std::string::npos);
    // The old unprefixed file is kept as it was, neither renamed nor removed.
    EXPECT_EQ(ReadBytes(proj() + "SAPHR_sch.xml"), "old rows\r\n");
    const std::string config = ReadBytes(configFile());
    // The entity's configuration file is rewritten with version 2 on its first line, which rfind
    // at position 0 checks, and it names the new schema file.
    EXPECT_EQ(config.rfind("<qav_version>2</qav_version>\r\n", 0), 0U);
    EXPECT_NE(config.find("\r\n<qav-schema-file>HR_Pilot_P1_SAPHR_sch.xml</qav-schema-file>\r\n"),
              std::string::npos);

    // Once upgraded, a second save keeps the name and leaves the configuration alone.
    fs::remove(configFile());
    ASSERT_EQ(WriteSchema(ctx, 2), kFileDone);
    EXPECT_EQ(p.ent.EntitySchFileName[2], "HR_Pilot_P1_SAPHR_sch.xml");
    EXPECT_FALSE(fs::exists(configFile()));
}

TEST_F(SchemaUpgradeTest, FailedSaveKeepsVersionOneAndItsFile) {
    // A folder at the prefixed name makes the save fail.
    fs::create_directory(schemaFile());
    EXPECT_EQ(WriteSchema(ctx, 2), kFileNotOpened);

    const auto& p = ctx.project;
    // Name, version, modified flag and configuration all stay as before, so a failed write carries
    // out no step of the upgrade.
    EXPECT_EQ(p.ent.EntitySchFileName[2], "SAPHR_sch.xml");
    EXPECT_EQ(p.ent.EntityVersion[2], "1");
    EXPECT_EQ(p.state.ProjectModified, 0);
    EXPECT_FALSE(fs::exists(configFile()));
    EXPECT_EQ(ReadBytes(proj() + "SAPHR_sch.xml"), "old rows\r\n");
}

TEST_F(SchemaFileTest, BadInputLoadsWithoutHarm) {
    std::string allBytes;
    // Every byte value from 0 to 255, NUL and CR/LF included.
    for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
    // 1 << 20 = 1048576 bytes of 'a'.
    const std::string mega(1 << 20, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> names;
    };
    // Valid schema text between binary runs still yields its one row, and a name longer than the
    // field is cut to its first 80 characters.
    const Case cases[] = {
        {"garbage", "hello\n<<>>\n</>\n=\"\"=\n<attr\n<attr-name>x\n", {}},
        {"binary",
         allBytes + "\r\n" + allBytes + "\n" + SchemaText({Named("cn")}) + allBytes,
         {"cn"}},
        {"1 MB line", mega + "\r\n", {}},
        {"1 MB name",
         "<attr>\r\n<attr-name>" + mega + "</attr-name>\r\n</attr>\r\n",
         {std::string(80, 'a')}},
        {"no closing line", SchemaText({Named("cn"), Named("mail")}, false), {"cn", "mail"}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(schemaFile(), c.bytes);
        // Each case loads both ways; even garbage and an empty file return 1 and kFileDone, only
        // with no rows.
        EXPECT_EQ(LoadSchema(ctx, 2), 1);
        EXPECT_EQ(Names(ctx.project.schema[2]), c.names);
        EXPECT_EQ(LoadSchemaForEdit(ctx, 2, "SAPHR_sch.xml", false), kFileDone);
        EXPECT_EQ(ctx.project.tempSchema.size(), c.names.size());
        // Frees application 2's list and flags, so the next case starts with them empty.
        FreeSchema(ctx.project, 2);
    }
}

}  // namespace
}  // namespace qav
