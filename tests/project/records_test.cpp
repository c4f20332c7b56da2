/*
 * Checks the Project record through its store and setter methods, reading each effect back from
 * the public ent, rec, state and matchRules members. Most tests build a fresh Project, set
 * state.ProjectUIState where the behaviour depends on it, call one store method and compare the
 * stored fields, so every case starts from default state. Table-driven tests wrap each row in
 * SCOPED_TRACE so a failing row names its input. The At helper builds the fixed clock value that
 * GenerateProjUID reads, which keeps the generated UID repeatable.
 */
#include "project/records.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qav {
namespace {

// Builds a std::tm from calendar values: tm_year counts from 1900 and tm_mon from zero, so
// At(2024, 3, 3, 14, 5) stores year 124 and month 2, while seconds and the other fields stay zero
// from value-initialisation.
std::tm At(int y, int mo, int d, int h, int mi) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    return t;
}

TEST(RecordsTest, StoresMarkModifiedOnlyWhenReady) {
    // Every UI state is tried: only kUiReady should set ProjectModified, while ent.ProjectState is
    // expected to be 1 in each state, so the record itself is marked whatever the UI is doing.
    for (std::uint8_t uiState : {kUiCleared, kUiLoading, kUiRefreshing, kUiReloadCheck, kUiReady}) {
        SCOPED_TRACE(static_cast<int>(uiState));
        Project p;
        p.state.ProjectUIState = uiState;
        p.StoreSystemName(2, "HR SAP");
        EXPECT_EQ(p.state.ProjectModified, uiState == kUiReady ? 1 : 0);
        EXPECT_EQ(p.ent.ProjectState, 1);
    }
}

TEST(RecordsTest, SystemTypeStoresAppNumber) {
    Project p;
    // The slot index given to the store is also written into sysnoArr at that slot, here 3.
    p.StoreSystemType(3, "JDBC");
    EXPECT_EQ(p.ent.systemtype[3], "JDBC");
    EXPECT_EQ(p.ent.sysnoArr[3], 3);
}

TEST(RecordsTest, MergeAuthorityIsNormalised) {
    struct Case {
        const char* in;
        const char* stored;
        int code;
    };
    // Each row gives the input, the text expected in sysGlobMerge and the code from GlobMergeCode:
    // "Application" is shortened to "App" (code 1), "App1" is stored as "IDV" (code 0), and any
    // other text, the empty string included, is kept as given and gives code 2.
    const Case cases[] = {{"Application", "App", 1}, {"App1", "IDV", 0},  {"IDV", "IDV", 0},
                          {"App", "App", 1},         {"None", "None", 2}, {"", "", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Project p;
        p.StoreGlobMerge(2, c.in);
        EXPECT_EQ(p.ent.sysGlobMerge[2], c.stored);
        EXPECT_EQ(p.GlobMergeCode(2), c.code);
    }
}

TEST(RecordsTest, SubscribePublishCodes) {
    Project p;
    // "ignore" as subscribe gives 1, and the publish code stays 0 both for "sync" and for an
    // unrecognised word, so 0 is the publish fallback.
    p.StoreGlobSub(2, "ignore");
    p.StoreGlobPub(2, "sync");
    EXPECT_EQ(p.GlobSubCode(2), 1);
    EXPECT_EQ(p.GlobPubCode(2), 0);
    p.StoreGlobPub(2, "whatever");
    EXPECT_EQ(p.GlobPubCode(2), 0);
}

TEST(RecordsTest, NameIsCollapsedAndFilePrefixUsesUnderscores) {
    Project p;
    // Leading and trailing blanks are trimmed and the inner run of spaces collapses to one, and
    // FilePrefix joins the name and ProjNo with underscores after turning spaces into them.
    p.SetProjName("  My   Project ");
    p.rec.ProjNo = "P1";
    EXPECT_EQ(p.rec.ProjName, "My Project");
    EXPECT_EQ(p.FilePrefix(), "My_Project_P1");
}

TEST(RecordsTest, LongApplicationNameKeepsFirst25) {
    Project p;
    // A 30-character name is cut to its first 25 bytes when stored.
    p.StoreSystemName(1, "123456789012345678901234567890");
    EXPECT_EQ(p.ent.systemname[1], "1234567890123456789012345");
}

TEST(RecordsTest, GeneratedUid) {
    Project p;
    p.state.ProjectUIState = kUiReady;
    p.rec.ProjNo = "P1";
    p.SetProjName("My big project");
    // The UID is ProjNo, then the name with spaces removed and cut to eight bytes ("Mybigpro"),
    // then yymmddHHMM from the time: 24, 03, 03, 14, 05. Generating it while kUiReady also sets
    // ProjectModified.
    p.GenerateProjUID(At(2024, 3, 3, 14, 5));
    EXPECT_EQ(p.rec.ProjUID, "P1Mybigpro2403031405");
    EXPECT_EQ(p.state.ProjectModified, 1);

    p.SetProjName("HR");
    // A name shorter than eight bytes is used whole, giving "P1HR" before the time.
    p.GenerateProjUID(At(2024, 3, 3, 14, 5));
    EXPECT_EQ(p.rec.ProjUID, "P1HR2403031405");
}

TEST(RecordsTest, GeneratedUidKeepsWholeCharacters) {
    // The name part is eight bytes; a character across that bound is left out whole.
    struct Case {
        const char* name;
        const char* uid;
    };
    // In the last row the first two multi-byte characters take four bytes, so with "Gr" and "e"
    // the name part is seven bytes; the space is dropped and "Z" makes eight, so no character is
    // cut.
    const Case cases[] = {
        {"ABCDEFG\xC3\xA9", "P1ABCDEFG2403031405"},       // é across bytes 8 and 9
        {"ABCDEF\xE2\x82\xAC", "P1ABCDEF2403031405"},     // € across 7 to 9
        {"ABCDE \xF0\x9F\x98\x80", "P1ABCDE2403031405"},  // a four-byte one
        {"Gr\xC3\xB6\xC3\x9F"
         "e Zwei",
         "P1Gr\xC3\xB6\xC3\x9F"
         "eZ2403031405"},  // fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        p.state.ProjectUIState = kUiReady;
        p.rec.ProjNo = "P1";
        p.SetProjName(c.name);
        p.GenerateProjUID(At(2024, 3, 3, 14, 5));
        EXPECT_EQ(p.rec.ProjUID, c.uid);
    }
}

TEST(RecordsTest, DelimiterAndMatchNoDefaults) {
    Project p;
    // Empty, "null", "-" and "NULL" all fall back to the comma, while any other value such as ";"
    // is stored as given.
    for (const char* v : {"", "null", "-", "NULL"}) {
        p.SetRepOutDelim(v);
        EXPECT_EQ(p.rec.RepOutDelim, ",") << v;
    }
    p.SetRepOutDelim(";");
    EXPECT_EQ(p.rec.RepOutDelim, ";");
    // An empty match number is stored as "0".
    p.matchRules.StoreMatchNo(2, "");
    EXPECT_EQ(p.matchRules.sets[2].MatchNo, "0");
}

TEST(RecordsTest, PendingReasonsFollowReloadNeededOnlyWhenReady) {
    Project p;
    p.state.ProjectUIState = kUiLoading;
    // While loading, the flag is still stored but no pending reason is added.
    p.SetReloadNeeded(1);
    EXPECT_EQ(p.state.ReloadNeeded, 1);
    EXPECT_FALSE(p.HasPendingReason(kPendingReasonNamesOrTypes));

    p.state.ProjectUIState = kUiReady;
    p.SetReloadNeeded(1);
    // Setting 1 and then 2 while ready leaves the names-or-types reason in the list once, so
    // repeated non-zero values add no duplicate, and setting 0 removes it again.
    p.SetReloadNeeded(2);
    EXPECT_TRUE(p.HasPendingReason(kPendingReasonNamesOrTypes));
    EXPECT_EQ(std::count(p.state.pendingReasons.begin(), p.state.pendingReasons.end(),
                         kPendingReasonNamesOrTypes),
              1);
    p.SetReloadNeeded(0);
    EXPECT_FALSE(p.HasPendingReason(kPendingReasonNamesOrTypes));
}

TEST(RecordsTest, SchemaFileNameRule) {
    struct Case {
        const char* version;
        const char* value;
        bool force;
        const char* stored;
    };
    // With version "2" the value gets the FilePrefix "HR_Pilot_P1_" unless it already starts with
    // it; with "1" it is kept as given. An empty value falls back to the system name plus
    // "_sch.xml", and force adds the prefix even under version 1.
    const Case cases[] = {
        {"2", "HR_sch.xml", false, "HR_Pilot_P1_HR_sch.xml"},
        {"1", "HR_sch.xml", false, "HR_sch.xml"},
        {"2", "", false, "HR_Pilot_P1_SAPHR_sch.xml"},
        {"1", "", false, "SAPHR_sch.xml"},
        {"2", "HR_Pilot_P1_HR_sch.xml", false, "HR_Pilot_P1_HR_sch.xml"},
        {"1", "SAPHR_sch.xml", true, "HR_Pilot_P1_SAPHR_sch.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + "/" + c.value);
        Project p;
        p.SetProjName("HR Pilot");
        p.rec.ProjNo = "P1";
        p.StoreSystemName(2, "SAPHR");
        // EntityVersion is set before the store because the stored name depends on it.
        p.ent.EntityVersion[2] = c.version;
        p.StoreSchemaFileName(2, c.value, c.force);
        EXPECT_EQ(p.ent.EntitySchFileName[2], c.stored);
    }
}

TEST(RecordsTest, ResetAppConfigBlanksOnlyTheListedFields) {
    Project p;
    p.state.ProjectUIState = kUiReady;
    p.ent.EntityPath[2] = "/data/";
    p.ent.EntityFileName[2] = "users.csv";
    p.ent.EntityXMLheaderGrp2[2][5] = "grp";
    p.ent.EntityAccntCtrlAttrVal[2] = "512";
    p.ent.EntityCSVentitlementdelim[2] = ";";
    p.ent.EntityLDAPobjClass[2] = "person";
    p.StoreSystemName(2, "AD");
    // ProjectModified is cleared after StoreSystemName set it, so the final check shows that
    // ResetAppConfig marks the project modified on its own.
    p.state.ProjectModified = 0;
    // Path, file name, XML header group and account-control value at slot 2 are blanked, while the
    // CSV entitlement delimiter, LDAP object class and system name are left.
    p.ResetAppConfig(2);
    EXPECT_TRUE(p.ent.EntityPath[2].empty());
    EXPECT_TRUE(p.ent.EntityFileName[2].empty());
    EXPECT_TRUE(p.ent.EntityXMLheaderGrp2[2][5].empty());
    EXPECT_TRUE(p.ent.EntityAccntCtrlAttrVal[2].empty());
    EXPECT_EQ(p.ent.EntityCSVentitlementdelim[2], ";");
    EXPECT_EQ(p.ent.EntityLDAPobjClass[2], "person");
    EXPECT_EQ(p.ent.systemname[2], "AD");
    EXPECT_EQ(p.state.ProjectModified, 1);
}

TEST(RecordsTest, ApplicationTypes) {
    for (const char* t :
         {"eDir", "IDV", "SAP", "Application", "App", "Generic", "LDAP", "JDBC", "AD"}) {
        // The names are matched case-sensitively: "AD" passes and "ad" fails.
        EXPECT_TRUE(Project::IsValidAppType(t)) << t;
    }
    for (const char* t : {"-", "", "ad", "Unix"}) EXPECT_FALSE(Project::IsValidAppType(t)) << t;
}

}  // namespace
}  // namespace qav
