// A whole project written through every project file writer, read back by a second,
// independent context, and written again: the files must come out byte for byte the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "base/file_io.h"
#include "project/app_config.h"
#include "project/match_rules_file.h"
#include "project/project_setup.h"
#include "project/schema_file.h"
#include "project/schema_map_file.h"
#include "shell/context.h"
#include "shell/project_files.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

namespace fs = std::filesystem;

// Maps each regular file's name in the folder, subfolders excluded, to its full bytes. Because
// std::map keeps keys sorted, two snapshots compare by name and content whatever order the
// directory lists them in.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.is_regular_file()) {
            files[e.path().filename().string()] = test::ReadBytes(e.path().string());
        }
    }
    return files;
}

// Fills application slot k (1 to 5) with values that differ by k, so a reader that mixes up slots
// or drops a field changes the rewritten bytes. Slot 1 is eDir with LDIF input, slot 4 SAP with
// XML, and the rest AD with CSV. Slot 3 ignores publication and uses "#9" as delimiter, and slot 5
// uses LF returns.
void FillApplication(Project& p, int k) {
    auto i = static_cast<std::size_t>(k);
    const std::string n = std::to_string(k);
    p.ent.EntityVersion[i] = "2";
    p.StoreSystemType(k, k == 1 ? "eDir" : (k == 4 ? "SAP" : "AD"));
    p.StoreSystemName(k, "App name " + n);
    p.StoreGlobMerge(k, k % 2 ? "IDV" : "App");
    p.StoreGlobSub(k, "sync");
    p.StoreGlobPub(k, k == 3 ? "ignore" : "sync");
    p.ent.EntityPathAutoMan[i] = k == 2 ? "MAN" : "AUTO";
    p.ent.EntityFileReturnMethod[i] = k == 5 ? "LF" : "CRLF";
    p.ent.EntityFileReturnMethod2[i] = "CRLF";
    p.ent.EntityPath[i] = "/data/in" + n + "/";
    p.StoreSchemaFileName(k, "app" + n + "_sch.xml");
    p.ent.EntityFileName[i] = "export" + n + ".csv";
    p.ent.EntityFileName2[i] = "group" + n + ".txt";
    p.ent.EntityFileNameAux1[i] = "aux" + n + ".txt";
    p.ent.EntityFileNameSAM1[i] = "sam" + n + ".txt";
    p.ent.EntityInputType[i] = k == 1 ? "LDIF" : (k == 4 ? "XML" : "CSV");
    p.ent.EntityInputType2[i] = "UNIX";
    p.ent.EntityCSVdelim[i] = k == 3 ? "#9" : ",";
    p.ent.EntityCSVdelim2[i] = ":";
    p.ent.EntityCSVentitlementdelim[i] = ";";
    p.ent.EntityCSVentitlementdelim2[i] = ",";
    p.ent.EntityCSVHeaderYN[i] = "Y";
    p.ent.EntityCSVHeaderYN2[i] = "N";
    p.ent.EntityCSVoptQuotes[i] = "Y";
    p.ent.EntityCSVoptQuotes2[i] = "N";
    p.ent.EntityCSVheaderDetect[i] = "cn,mail,sn,givenName";
    p.ent.EntityHeaderSkipLines[i] = n;
    p.ent.EntitySkipLinesContain[i] = "#comment";
    // Header names fill indexes 1 to 5 of each inner array.
    for (std::size_t x = 1; x <= 5; ++x) {
        p.ent.EntityXMLheaderUser1[i][x] = "u1n" + std::to_string(x);
        p.ent.EntityXMLheaderUser2[i][x] = "u2n" + std::to_string(x);
    }
    p.ent.EntityLDAPbaseContext[i] = "o=acme";
    p.ent.EntityLDAPUserContext[i] = "ou=users,o=acme";
    p.ent.EntityLDAPactiveContext[i] = "ou=active,ou=users,o=acme";
    p.ent.EntityLDAPinactiveContext[i] = "ou=inactive,ou=users,o=acme";
    p.ent.EntityLDAPobjClass[i] = "inetOrgPerson";
    p.ent.EntityAccntCtrlAttr[i] = "userAccountControl";
    p.ent.EntityAccntCtrlAttrVal[i] = "512";
    p.ent.EntitySpecialAccountMaskSelect[i] = "1";
    p.ent.EntitySpecialAccountMask[i] = "adm*|svc_*";
    p.ent.EntitySpecialAccountMaskAttr[i] = "cn";
    // The two location flags are single values rather than per-slot arrays, so only slot 1 sets
    // them. The other slots set their own tracking flags instead, and slot 3 gets 1 from k % 2,
    // which the read-back checks.
    if (k == 1) {
        p.ent.EntitySecTrackDisabledIDVactiveLoc = 1;
        p.ent.EntitySecTrackEnabledIDVinactiveLoc = 0;
    } else {
        p.ent.EntitySecTrackEnabledEntDisabledIDV[i] = static_cast<std::uint8_t>(k % 2);
        p.ent.EntitySecTrackDisabledEntEnabledIDV[i] = 1;
    }
    // The editing list is what the schema writer writes.
    SchemaList rows;
    // Six rows, of which only row 4, employeeNumber with code UID, is a Number. After reading,
    // slot 2 must report employeeNumber as its UID attribute at index 5, one more than r = 4 here.
    const char* names[] = {"cn", "mail", "sn", "givenName", "employeeNumber", "costCentre"};
    const char* codes[] = {"ACCNT", "MAIL", "SN", "GN", "UID", "X"};
    for (int r = 0; r < 6; ++r) {
        EntSchemaR row;
        row.attrName = names[r];
        row.attrNameRef = std::string(names[r]) + " ref";
        row.attrType = r == 4 ? "Number" : "CIS";
        row.attrSVMV = "SV";
        row.attrLength = "64";
        row.attrSp1 = codes[r];
        rows.push_back(row);
    }
    // The flag is set together with the list; the rewrite pass sets both again for each slot
    // before writing it.
    p.tempSchema = rows;
    p.rec.TempSchemaActive = 1;
}

// Builds a five-application project in context a and writes all 14 files. A fresh context b,
// sharing only the host, then reads them, spot checks values, and writes everything again,
// comparing bytes per file name.
TEST(WholeProjectTest, EveryFileReadsBackAndRewritesIdentically) {
    test::TempFolder dir;
    ASSERT_TRUE(dir.ok());
    test::RecordingHost host;

    Context a(host);
    // Start folder and project path both point at the temp folder, so the rewrite overwrites the
    // first set of files in place.
    a.shell.StartFolder = dir.path() + "/";
    a.project.state.ProjectUIState = kUiReady;
    a.project.rec.ProjNo = "P7";
    // The double blank is expected back as "Whole Project" with one blank, so it does not survive
    // the round trip as given.
    a.project.SetProjName("Whole  Project");
    a.project.rec.ProjUID = "P7WholePr2412121200";
    a.project.rec.CustName = "Acme";
    a.project.rec.SIName = "Integrator";
    a.project.rec.ProjPathAutoMan = "MAN";
    a.project.rec.ProjPath = dir.path() + "/";
    a.project.SetRepOutDelim(";");
    // Each slot's schema and configuration are written right after filling it, because
    // FillApplication replaces tempSchema for every k.
    for (int k = 1; k <= 5; ++k) {
        a.project.rec.AppEnabled[static_cast<std::size_t>(k)] = 1;
        FillApplication(a.project, k);
        ASSERT_EQ(WriteSchema(a, k), kFileDone) << k;
        ASSERT_EQ(WriteAppConfig(a, k), kFileDone) << k;
        // Set after the write; reading must give slot 3 a count of 7 again.
        a.project.SchemaRowCount[static_cast<std::size_t>(k)] = 7;
    }
    // Nine rule sets. Sets 1 to 5 name AD in cell 1 and the rest "-", odd sets match on mail while
    // even ones carry "-1#-1", and only set 2 gets a ")" bracket.
    for (int i = 1; i <= 9; ++i) {
        auto& set = a.project.matchRules.sets[static_cast<std::size_t>(i)];
        set.MatchNo = std::to_string(i);
        set.cell[1] = i <= 5 ? "AD" : "-";
        set.cell[3] = "employeeNumber#empId" + std::to_string(i);
        set.cell[4] = i % 2 ? "mail#mail" : "-1#-1";
        set.cell[5] = "-1#-1";
        set.cell[6] = "-1#-1";
        set.op[4] = "and";
        set.op[5] = "or";
        set.bracket[4] = i == 2 ? ")" : "";
    }
    // Slots 2 to 5 get three map rows each. Row r of slot k links "idv" + r to "app" + (10k + r),
    // e.g. slot 5 row 3 gives "idv3#app53".
    for (int k = 2; k <= 5; ++k) {
        auto& rows = a.project.schemaMap.cells[static_cast<std::size_t>(k)];
        for (int r = 1; r <= 3; ++r) {
            auto& row = rows[static_cast<std::size_t>(r)];
            row[1] = "idv" + std::to_string(r) + "#app" + std::to_string(k * 10 + r);
            row[2] = r == 1 ? "IDV" : (r == 2 ? "App" : "None");
            row[3] = "sync";
            row[4] = r == 3 ? "ignore" : "sync";
            row[5] = r == 1 ? "match" : "";
        }
    }
    ASSERT_EQ(WriteMatchRules(a.project), kFileDone);
    ASSERT_EQ(WriteSchemaMap(a.project), kFileDone);
    // The setup writer runs in both modes, giving the default project file and the project file,
    // two of the 14.
    ASSERT_EQ(WriteProjectSetup(a, kWriteDefaultProject), kFileDone);
    ASSERT_EQ(WriteProjectSetup(a, kWriteProjectFile), kFileDone);
    const auto written = Snapshot(dir.path());
    // Setup, default project, five configurations, five schemas, rules and map.
    ASSERT_EQ(written.size(), 14u);

    // A second program opens the project from its files.
    Context b(host);
    b.shell.StartFolder = dir.path() + "/";
    // b reads in the loading state and writes only after switching to kUiReady, the state a wrote
    // in.
    b.project.state.ProjectUIState = kUiLoading;
    // Reading the default project first sets AppEnabled, which the loop asserts before reading
    // each slot's configuration and schema.
    ASSERT_EQ(ReadProjectSetup(b, kReadDefaultProject), kFileDone);
    for (int k = 1; k <= 5; ++k) {
        ASSERT_EQ(b.project.rec.AppEnabled[static_cast<std::size_t>(k)], 1) << k;
        ASSERT_EQ(ReadAppConfig(b, k), kFileDone) << k;
        // LoadSchema reports success as 1, not kFileDone like the other readers.
        ASSERT_EQ(LoadSchema(b, k), 1) << k;
    }
    ASSERT_EQ(ReadMatchRules(b.project), kFileDone);
    ASSERT_EQ(ReadSchemaMap(b), kFileDone);

    EXPECT_EQ(b.project.rec.ProjName, "Whole Project");
    EXPECT_EQ(b.project.rec.RepOutDelim, ";");
    EXPECT_EQ(b.project.ent.EntityXMLheaderUser2[4][5], "u2n5");
    EXPECT_EQ(b.project.ent.EntitySecTrackDisabledIDVactiveLoc, 1);
    EXPECT_EQ(b.project.ent.EntitySecTrackEnabledEntDisabledIDV[3], 1);
    EXPECT_EQ(b.project.ent.EntUIDAttr[2], "employeeNumber");
    EXPECT_EQ(b.project.ent.EntUIDIdx[2], 5);
    EXPECT_EQ(b.project.SchemaRowCount[3], 7);
    EXPECT_EQ(b.project.matchRules.sets[2].bracket[4], ")");
    EXPECT_EQ(b.project.schemaMap.cells[5][3][1], "idv3#app53");
    EXPECT_EQ(b.project.schemaMap.cells[5][3][4], "ignore");

    // Writing everything again from what was read gives the same bytes.
    b.project.state.ProjectUIState = kUiReady;
    for (int k = 1; k <= 5; ++k) {
        // Each slot's loaded schema is copied into the editing list before its write, as
        // FillApplication did for a.
        b.project.tempSchema = b.project.schema[static_cast<std::size_t>(k)];
        b.project.rec.TempSchemaActive = 1;
        ASSERT_EQ(WriteSchema(b, k), kFileDone) << k;
        ASSERT_EQ(WriteAppConfig(b, k), kFileDone) << k;
    }
    ASSERT_EQ(WriteMatchRules(b.project), kFileDone);
    ASSERT_EQ(WriteSchemaMap(b.project), kFileDone);
    ASSERT_EQ(WriteProjectSetup(b, kWriteDefaultProject), kFileDone);
    ASSERT_EQ(WriteProjectSetup(b, kWriteProjectFile), kFileDone);
    const auto rewritten = Snapshot(dir.path());
    // Counts are compared first, so a missing or extra file fails before any byte comparison. Then
    // each original name must exist and match exactly.
    ASSERT_EQ(rewritten.size(), written.size());
    for (const auto& [name, bytes] : written) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(rewritten.count(name));
        EXPECT_EQ(rewritten.at(name), bytes);
    }
}

}  // namespace
}  // namespace qav
