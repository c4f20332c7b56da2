/*
 * Tests the per-application configuration file: WriteAppConfig writes one element per CRLF line,
 * named from the project name, project number and application number, and ReadAppConfig loads it
 * back into the project. The folder is either the project folder or the start folder, depending on
 * path mode and override. FillAll gives every field a distinct value, so a write, read and second
 * write that reproduce the same bytes show each field lands in its own place. kApp3File is the
 * exact text expected for application 3. Further tests cover the optional encoding line, a
 * byte-order mark, the application-specific tracking elements, the schema-name rule, conversion
 * errors and their diagnostics, hostile input, and failed writes.
 */
#include "project/app_config.h"

#include <gtest/gtest.h>

#include <filesystem>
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
using test::CrLfLines;
using test::Join;
using test::ReadBytes;
using test::WriteBytes;

// Project "HR Pilot" number P1 kept in <tmp>/proj (MAN), started from <tmp>/start.
class AppConfigTest : public ::testing::Test {
protected:
    // Each test starts with empty proj and start folders, and ctx is arranged the same way as
    // every fresh Context the tests build.
    void SetUp() override {
        ASSERT_TRUE(m_tmp.ok());
        fs::create_directory(m_tmp / "proj");
        fs::create_directory(m_tmp / "start");
        Arrange(ctx);
    }

    // Arrange gives any Context the same project, so a file written through one context is found
    // by another. In manual path mode the file goes to the project folder unless a test changes
    // the mode or sets the override.
    void Arrange(Context& c) const {
        c.project.SetProjName("HR Pilot");
        c.project.rec.ProjNo = "P1";
        c.project.rec.ProjPathAutoMan = "MAN";
        c.project.rec.ProjPath = proj();
        c.shell.StartFolder = m_tmp / "start";
        c.project.state.ProjectUIState = kUiLoading;
    }

    // The folder strings end in a slash, so file names are appended directly.
    std::string proj() const { return m_tmp / "proj/"; }
    std::string start() const { return m_tmp / "start/"; }
    // The space in the project name becomes an underscore, so application 3 gives
    // HR_Pilot_P1_Ent_3_conf.xml.
    std::string projFile(int k) const {
        return proj() + "HR_Pilot_P1_Ent_" + std::to_string(k) + "_conf.xml";
    }

    // host is declared before ctx, so host is built first and ctx can take it in its initializer.
    test::TempFolder m_tmp;
    test::RecordingHost host;
    Context ctx{host};
};

// Every field of application k set to a value no other field carries, so a field read
// into or written from the wrong place shows up.
void FillAll(Project& p, int k) {
    // Fields are set through the project's Store functions where the test uses them, and otherwise
    // straight into the arrays indexed by application number.
    auto& e = p.ent;
    const auto i = static_cast<std::size_t>(k);
    e.EntityVersion[i] = "2";
    p.StoreSystemType(k, "SAP");
    p.StoreSystemName(k, "SAPHR");
    p.StoreGlobMerge(k, "App");
    p.StoreGlobSub(k, "ignore");
    p.StoreGlobPub(k, "sync");
    e.EntityPathAutoMan[i] = "MAN";
    e.EntityFileReturnMethod[i] = "CRLF";
    e.EntityFileReturnMethod2[i] = "LF";
    e.EntityPath[i] = "/data/hr/";
    // The written file holds this name with the prefix HR_Pilot_P1_. That matches the version 2
    // rule checked in SchemaFileNameFollowsTheFilesVersion.
    p.StoreSchemaFileName(k, "SAPHR_sch.xml");
    e.EntityFileName[i] = "users.csv";
    e.EntityFileName2[i] = "users2.ldif";
    e.EntityFileNameAux1[i] = "aux.csv";
    e.EntityFileNameSAM1[i] = "sam.csv";
    e.EntityInputType[i] = "CSV";
    e.EntityInputType2[i] = "LDIF";
    e.EntityCSVdelim[i] = ";";
    e.EntityCSVdelim2[i] = "|";
    e.EntityCSVentitlementdelim[i] = "^";
    e.EntityCSVentitlementdelim2[i] = "~";
    e.EntityCSVHeaderYN[i] = "Y";
    e.EntityCSVHeaderYN2[i] = "N";
    e.EntityCSVoptQuotes[i] = "Yq";
    e.EntityCSVoptQuotes2[i] = "Nq";
    e.EntityCSVheaderDetect[i] = "cn;givenName;sn;mail";
    e.EntityHeaderSkipLines[i] = "2";
    e.EntitySkipLinesContain[i] = "#comment";
    // Header slots 1 to 5 are filled. Each value names its list and slot, so u2n4x can only belong
    // in EntityXMLheaderUser2 slot 4.
    for (std::size_t n = 1; n <= 5; ++n) {
        e.EntityXMLheaderUser1[i][n] = "u1n" + std::to_string(n) + "x";
        e.EntityXMLheaderUser2[i][n] = "u2n" + std::to_string(n) + "x";
    }
    e.EntityLDAPbaseContext[i] = "o=acme";
    e.EntityLDAPUserContext[i] = "ou=users,o=acme";
    e.EntityLDAPactiveContext[i] = "ou=active,o=acme";
    e.EntityLDAPinactiveContext[i] = "ou=gone,o=acme";
    e.EntityLDAPobjClass[i] = "inetOrgPerson";
    e.EntityAccntCtrlAttr[i] = "loginDisabled";
    e.EntityAccntCtrlAttrVal[i] = "FALSE";
    e.EntitySecTrackEnabledEntDisabledIDV[i] = 1;
    e.EntitySecTrackDisabledEntEnabledIDV[i] = 0;
    // These two fields are single values, not per application. Only application 1 writes and reads
    // them.
    e.EntitySecTrackDisabledIDVactiveLoc = 0;
    e.EntitySecTrackEnabledIDVinactiveLoc = 1;
    e.EntitySpecialAccountMaskSelect[i] = "1";
    e.EntitySpecialAccountMask[i] = "adm*|svc*";
    e.EntitySpecialAccountMaskAttr[i] = "cn";
}

// These are the lines, in order, that application 3 writes from FillAll: 52 elements, with the two
// per-application tracking lines and no encoding line.
const std::vector<std::string> kApp3File = {
    "<qav_version>2</qav_version>",
    "<qav_project>1</qav_project>",
    "<qav_entity_no>3</qav_entity_no>",
    "<qav_entity>SAP</qav_entity>",
    "<qav-systemname>SAPHR</qav-systemname>",
    "<qav-global-merge-auth>App</qav-global-merge-auth>",
    "<qav-global-subscribe>ignore</qav-global-subscribe>",
    "<qav-global-publish>sync</qav-global-publish>",
    "<qav-ent-path-automan>MAN</qav-ent-path-automan>",
    "<qav-ent-returnmethod>CRLF</qav-ent-returnmethod>",
    "<qav-ent-returnmethod2>LF</qav-ent-returnmethod2>",
    "<qav-ent-path>/data/hr/</qav-ent-path>",
    "<qav-schema-file>HR_Pilot_P1_SAPHR_sch.xml</qav-schema-file>",
    "<qav-ent-systemfile>users.csv</qav-ent-systemfile>",
    "<qav-ent-systemfile2>users2.ldif</qav-ent-systemfile2>",
    "<qav-ent-auxfile1>aux.csv</qav-ent-auxfile1>",
    "<qav-ent-samfile1>sam.csv</qav-ent-samfile1>",
    "<qav-ent-inputtype>CSV</qav-ent-inputtype>",
    "<qav-ent-inputtype2>LDIF</qav-ent-inputtype2>",
    "<qav-csv-delim>;</qav-csv-delim>",
    "<qav-csv-delim2>|</qav-csv-delim2>",
    "<qav-csv-entitlement-delim>^</qav-csv-entitlement-delim>",
    "<qav-csv-entitlement-delim2>~</qav-csv-entitlement-delim2>",
    "<qav-csv-header>Y</qav-csv-header>",
    "<qav-csv-header2>N</qav-csv-header2>",
    "<qav-csv-optquotes>Yq</qav-csv-optquotes>",
    "<qav-csv-optquotes2>Nq</qav-csv-optquotes2>",
    "<qav-csv-headerDetect>cn;givenName;sn;mail</qav-csv-headerDetect>",
    "<qav-header-skip-lines>2</qav-header-skip-lines>",
    "<qav-skip-lines-contain>#comment</qav-skip-lines-contain>",
    "<qav-xml-u1n1>u1n1x</qav-xml-u1n1>",
    "<qav-xml-u1n2>u1n2x</qav-xml-u1n2>",
    "<qav-xml-u1n3>u1n3x</qav-xml-u1n3>",
    "<qav-xml-u1n4>u1n4x</qav-xml-u1n4>",
    "<qav-xml-u1n5>u1n5x</qav-xml-u1n5>",
    "<qav-xml-u2n1>u2n1x</qav-xml-u2n1>",
    "<qav-xml-u2n2>u2n2x</qav-xml-u2n2>",
    "<qav-xml-u2n3>u2n3x</qav-xml-u2n3>",
    "<qav-xml-u2n4>u2n4x</qav-xml-u2n4>",
    "<qav-xml-u2n5>u2n5x</qav-xml-u2n5>",
    "<qav-ldap-base>o=acme</qav-ldap-base>",
    "<qav-ldap-user>ou=users,o=acme</qav-ldap-user>",
    "<qav-ldap-active>ou=active,o=acme</qav-ldap-active>",
    "<qav-ldap-inactive>ou=gone,o=acme</qav-ldap-inactive>",
    "<qav-ldap-objclass1>inetOrgPerson</qav-ldap-objclass1>",
    "<qav-accctrl-attr>loginDisabled</qav-accctrl-attr>",
    "<qav-accctrl-attrval>FALSE</qav-accctrl-attrval>",
    "<qav-accsec-teent-didv>1</qav-accsec-teent-didv>",
    "<qav-accsec-tdent-eidv>0</qav-accsec-tdent-eidv>",
    "<qav-spaccmsk-sel>1</qav-spaccmsk-sel>",
    "<qav-spaccmsk>adm*|svc*</qav-spaccmsk>",
    "<qav-spaccmsk-attr>cn</qav-spaccmsk-attr>",
};

// The line comparison pinpoints which element differs; the byte comparison also checks the line
// ends.
TEST_F(AppConfigTest, WritesTheFiftyTwoLinesOfAConnectedApplication) {
    FillAll(ctx.project, 3);
    ASSERT_EQ(WriteAppConfig(ctx, 3), kFileDone);

    const std::string bytes = ReadBytes(projFile(3));
    EXPECT_EQ(CrLfLines(bytes), kApp3File);
    EXPECT_EQ(bytes, Join(kApp3File));
}

// Application 1's file also has 52 lines. At indices 47 and 48 it holds the two single-value
// tracking elements, where application 3 has its per-application ones.
TEST_F(AppConfigTest, AppOneWritesItsOwnTrackingLines) {
    FillAll(ctx.project, 1);
    ASSERT_EQ(WriteAppConfig(ctx, 1), kFileDone);

    const auto lines = CrLfLines(ReadBytes(projFile(1)));
    ASSERT_EQ(lines.size(), 52U);
    EXPECT_EQ(lines[2], "<qav_entity_no>1</qav_entity_no>");
    EXPECT_EQ(lines[47], "<qav-accsec-tdidv-actloc>0</qav-accsec-tdidv-actloc>");
    EXPECT_EQ(lines[48], "<qav-accsec-teidv-inactloc>1</qav-accsec-teidv-inactloc>");
    EXPECT_EQ(lines[49], "<qav-spaccmsk-sel>1</qav-spaccmsk-sel>");
}

// Reading a written file into a fresh project and writing it again gives the same bytes:
// with every value distinct, a field read into the wrong place would move its value.
TEST_F(AppConfigTest, EveryFieldReadsBackIntoItsPlace) {
    // Applications 1 and 3 cover both sets of tracking lines. Source and target are separate
    // contexts, so nothing held in memory from the write can reach the read.
    for (int k : {1, 3}) {
        SCOPED_TRACE(k);
        Context source(host);
        Arrange(source);
        FillAll(source.project, k);
        ASSERT_EQ(WriteAppConfig(source, k), kFileDone);
        const std::string written = ReadBytes(projFile(k));

        Context target(host);
        Arrange(target);
        ASSERT_EQ(ReadAppConfig(target, k), kFileDone);
        const auto i = static_cast<std::size_t>(k);
        const auto& e = target.project.ent;
        // The read also sets values that are not elements of the file: sysnoArr takes the
        // application number, ProjectState becomes 1 and the application is enabled.
        EXPECT_EQ(e.EntityPojectNo, "1");
        EXPECT_EQ(e.systemtype[i], "SAP");
        EXPECT_EQ(e.sysnoArr[i], k);
        EXPECT_EQ(e.ProjectState, 1);
        EXPECT_EQ(e.EntitySchFileName[i], "HR_Pilot_P1_SAPHR_sch.xml");
        EXPECT_EQ(e.EntityXMLheaderUser2[i][4], "u2n4x");
        EXPECT_EQ(target.project.rec.AppEnabled[i], 1);
        // Loading never marks the project modified.
        EXPECT_EQ(target.project.state.ProjectModified, 0);

        // Removing the file first means the compared bytes come only from this second write.
        fs::remove(projFile(k));
        ASSERT_EQ(WriteAppConfig(target, k), kFileDone);
        EXPECT_EQ(ReadBytes(projFile(k)), written);
    }
}

// The export's encoding is written only when one is set, as a 53rd line, so that a file
// without it is written back byte for byte; it reads back into its field wherever it is.
TEST_F(AppConfigTest, ExportEncodingIsAnOptionalLastLine) {
    struct Case {
        const char* encoding;
        std::vector<std::string> lines;
    };
    std::vector<std::string> withEncoding = kApp3File;
    withEncoding.push_back("<qav-ent-encoding>UTF-16LE</qav-ent-encoding>");
    // An empty encoding must write the plain 52 lines, while UTF-16LE adds a 53rd. Both must
    // survive a read and a rewrite unchanged.
    const Case cases[] = {{"", kApp3File}, {"UTF-16LE", withEncoding}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        Context source(host);
        Arrange(source);
        FillAll(source.project, 3);
        source.project.ent.EntityFileEncoding[3] = c.encoding;
        ASSERT_EQ(WriteAppConfig(source, 3), kFileDone);
        const std::string written = ReadBytes(projFile(3));
        EXPECT_EQ(written, Join(c.lines));

        Context target(host);
        Arrange(target);
        ASSERT_EQ(ReadAppConfig(target, 3), kFileDone);
        EXPECT_EQ(target.project.ent.EntityFileEncoding[3], c.encoding);
        fs::remove(projFile(3));
        ASSERT_EQ(WriteAppConfig(target, 3), kFileDone);
        EXPECT_EQ(ReadBytes(projFile(3)), written);
    }
    // Forgetting the export forgets its encoding.
    ctx.project.ent.EntityFileEncoding[3] = "Windows-1252";
    // ResetAppConfig empties the encoding along with the export it belongs to.
    ctx.project.ResetAppConfig(3);
    EXPECT_EQ(ctx.project.ent.EntityFileEncoding[3], "");
}

// A configuration file saved by an editor that puts a byte-order mark in front reads as
// the same file: the first element, the version, is not lost to the mark.
TEST_F(AppConfigTest, AByteOrderMarkDoesNotHideTheFirstElement) {
    // EF BB BF is the UTF-8 byte-order mark, placed directly in front of the version element. The
    // rewrite carries no mark, so the read drops it instead of keeping it in a value.
    WriteBytes(projFile(3), "\xEF\xBB\xBF" + Join(kApp3File));
    ASSERT_EQ(ReadAppConfig(ctx, 3), kFileDone);
    EXPECT_EQ(ctx.project.ent.EntityVersion[3], "2");
    EXPECT_EQ(ctx.project.ent.EntitySchFileName[3], "HR_Pilot_P1_SAPHR_sch.xml");
    fs::remove(projFile(3));
    ASSERT_EQ(WriteAppConfig(ctx, 3), kFileDone);
    EXPECT_EQ(ReadBytes(projFile(3)), Join(kApp3File));
}

TEST_F(AppConfigTest, TrackingElementsAreTakenOnlyByTheirApplications) {
    struct Case {
        int k;
        int enabledEntDisabledIdv;
        int disabledEntEnabledIdv;
        int disabledIdvActiveLoc;
        int enabledIdvInactiveLoc;
    };
    // Application 1 takes only the single-value elements, and every other application only the
    // per-application ones. For k = 1 the per-application fields stay 0; for 2 and 5 the single
    // values stay 0.
    const Case cases[] = {{1, 0, 0, 1, 1}, {2, 1, 1, 0, 0}, {5, 1, 1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        Context fresh(host);
        Arrange(fresh);
        // LF line ends, as an edited file may have; the other application's elements carry
        // text that would be a conversion error if they were converted.
        WriteBytes(projFile(c.k),
                   Join({"<qav-accsec-teent-didv>" + std::string(c.k == 1 ? "yes" : "1") +
                             "</qav-accsec-teent-didv>",
                         "<qav-accsec-tdent-eidv>1</qav-accsec-tdent-eidv>",
                         "<qav-accsec-tdidv-actloc>" + std::string(c.k == 1 ? "1" : "no") +
                             "</qav-accsec-tdidv-actloc>",
                         "<qav-accsec-teidv-inactloc>1</qav-accsec-teidv-inactloc>"},
                        "\n"));
        // Returning done shows that the foreign elements holding yes or no are skipped before any
        // conversion is tried.
        ASSERT_EQ(ReadAppConfig(fresh, c.k), kFileDone);
        const auto& e = fresh.project.ent;
        const auto i = static_cast<std::size_t>(c.k);
        EXPECT_EQ(e.EntitySecTrackEnabledEntDisabledIDV[i], c.enabledEntDisabledIdv);
        EXPECT_EQ(e.EntitySecTrackDisabledEntEnabledIDV[i], c.disabledEntEnabledIdv);
        EXPECT_EQ(e.EntitySecTrackDisabledIDVactiveLoc, c.disabledIdvActiveLoc);
        EXPECT_EQ(e.EntitySecTrackEnabledIDVinactiveLoc, c.enabledIdvInactiveLoc);
    }
}

// The version line comes first, so the schema-name rule sees the version of the same file,
// not the one in memory before the read.
TEST_F(AppConfigTest, SchemaFileNameFollowsTheFilesVersion) {
    struct Case {
        const char* version;
        const char* element;
        const char* stored;
    };
    // Version 2 adds the prefix HR_Pilot_P1_ unless the name already starts with it, and version 1
    // keeps the name as given. An empty element falls back to the system name plus _sch.xml, with
    // the prefix when the version is 2.
    const Case cases[] = {
        {"2", "HR_sch.xml", "HR_Pilot_P1_HR_sch.xml"},
        {"1", "HR_sch.xml", "HR_sch.xml"},
        {"2", "", "HR_Pilot_P1_SAPHR_sch.xml"},
        {"1", "", "SAPHR_sch.xml"},
        {"2", "HR_Pilot_P1_HR_sch.xml", "HR_Pilot_P1_HR_sch.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + "/" + c.element);
        Context fresh(host);
        Arrange(fresh);
        // Memory holds the opposite version, so a rule that used the stale value would give the
        // other name.
        fresh.project.ent.EntityVersion[2] = std::string(c.version) == "1" ? "2" : "1";
        WriteBytes(projFile(2),
                   Join({"<qav_version>" + std::string(c.version) + "</qav_version>",
                         "<qav-systemname>SAPHR</qav-systemname>",
                         "<qav-schema-file>" + std::string(c.element) + "</qav-schema-file>"}));
        ASSERT_EQ(ReadAppConfig(fresh, 2), kFileDone);
        EXPECT_EQ(fresh.project.ent.EntityVersion[2], c.version);
        EXPECT_EQ(fresh.project.ent.EntitySchFileName[2], c.stored);
    }
}

TEST_F(AppConfigTest, FolderFollowsProjectModeAndAutoSwitch) {
    struct Case {
        const char* mode;
        bool autoOverride;
        bool inStartFolder;
    };
    // Only MAN without the override uses the project folder. AUTO, an empty mode, or MAN with
    // PathAutoOverride all use the start folder.
    const Case cases[] = {
        {"MAN", false, false},
        {"MAN", true, true},
        {"AUTO", false, true},
        {"", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.autoOverride ? " /AUTO" : ""));
        // Both folders are recreated so that a file left by an earlier case cannot be found by
        // this one.
        fs::remove_all(proj());
        fs::remove_all(start());
        fs::create_directory(proj());
        fs::create_directory(start());
        Context writer(host);
        Arrange(writer);
        writer.project.rec.ProjPathAutoMan = c.mode;
        writer.shell.PathAutoOverride = c.autoOverride;
        writer.project.StoreSystemName(2, "HR SAP");
        ASSERT_EQ(WriteAppConfig(writer, 2), kFileDone);

        const std::string expected =
            (c.inStartFolder ? start() : proj()) + "HR_Pilot_P1_Ent_2_conf.xml";
        const std::string other =
            (c.inStartFolder ? proj() : start()) + "HR_Pilot_P1_Ent_2_conf.xml";
        // The folder and name functions must agree with where the write put the file, and the
        // other folder must not have it.
        EXPECT_EQ(AppConfigFolder(writer, false) + AppConfigFileName(writer.project, 2), expected);
        EXPECT_TRUE(fs::exists(expected));
        EXPECT_FALSE(fs::exists(other));

        Context reader(host);
        Arrange(reader);
        reader.project.rec.ProjPathAutoMan = c.mode;
        reader.shell.PathAutoOverride = c.autoOverride;
        // A reader with the same mode and override looks in the same folder and finds the name
        // written there.
        ASSERT_EQ(ReadAppConfig(reader, 2), kFileDone);
        EXPECT_EQ(reader.project.ent.systemname[2], "HR SAP");
    }
}

// In AUTO mode an empty start folder makes the write use the project folder instead.
TEST_F(AppConfigTest, WritingWithoutStartFolderFallsBackToProjectFolder) {
    ctx.project.rec.ProjPathAutoMan = "AUTO";
    ctx.shell.StartFolder.clear();
    ASSERT_EQ(WriteAppConfig(ctx, 4), kFileDone);
    EXPECT_TRUE(fs::exists(projFile(4)));
}

TEST_F(AppConfigTest, MissingFileLeavesConfigurationUntouched) {
    ctx.project.StoreSystemName(2, "Keep");
    ctx.project.ent.ProjectState = 0;
    // A missing file returns kFileNotOpened and changes nothing: the name, ProjectState and the
    // enabled flag keep their earlier values.
    EXPECT_EQ(ReadAppConfig(ctx, 2), kFileNotOpened);
    EXPECT_EQ(ctx.project.ent.systemname[2], "Keep");
    EXPECT_EQ(ctx.project.ent.ProjectState, 0);
    EXPECT_EQ(ctx.project.rec.AppEnabled[2], 0);

    // A folder where the file should be cannot be read either.
    fs::create_directory(projFile(2));
    EXPECT_EQ(ReadAppConfig(ctx, 2), kFileNotOpened);
}

TEST_F(AppConfigTest, NonNumericTrackingValueStopsTheReadWithItsPlace) {
    struct Case {
        int k;
        const char* element;
        const char* value;
    };
    // Each case uses an element that its own application reads. The values are a word, an empty
    // value, a fraction, and 300 and -129, which lie outside the range of any 8-bit integer.
    const Case cases[] = {
        {2, "qav-accsec-teent-didv", "yes"},  {3, "qav-accsec-tdent-eidv", ""},
        {4, "qav-accsec-teent-didv", "1.5"},  {5, "qav-accsec-tdent-eidv", "300"},
        {1, "qav-accsec-tdidv-actloc", "x1"}, {1, "qav-accsec-teidv-inactloc", "-129"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + "=" + c.value);
        Context fresh(host);
        Arrange(fresh);
        const std::string tag = c.element;
        WriteBytes(projFile(c.k),
                   Join({"<qav_version>2</qav_version>", "<qav-systemname>Before</qav-systemname>",
                         "<" + tag + ">" + c.value + "</" + tag + ">",
                         "<qav-systemname>After</qav-systemname>"}));
        EXPECT_EQ(ReadAppConfig(fresh, c.k), kFileConversionError);
        const FileDiagnostic& d = fresh.lastFileError;
        EXPECT_EQ(d.file, projFile(c.k));
        EXPECT_EQ(d.line, 3);
        EXPECT_EQ(d.element, tag);
        EXPECT_EQ(d.value, c.value);
        EXPECT_EQ(fresh.project.ent.systemname[static_cast<std::size_t>(c.k)], "Before");
    }

    // ctx reads the file that the first case left for application 2, whose value is yes. The
    // message joins the value, element, line and path.
    ASSERT_EQ(ReadAppConfig(ctx, 2), kFileConversionError);
    EXPECT_EQ(
        ctx.lastFileError.message(),
        "Invalid number \"yes\" in element <qav-accsec-teent-didv> at line 3 of " + projFile(2));

    // A runaway value is shown by its start only.
    WriteBytes(projFile(2), "<qav-accsec-tdent-eidv>" + std::string(1 << 20, 'z') +
                                "</qav-accsec-tdent-eidv>\n");
    ASSERT_EQ(ReadAppConfig(ctx, 2), kFileConversionError);
    // The diagnostic keeps only the first 80 characters of the megabyte value. The line is 1
    // because the whole element sits on the first line.
    EXPECT_EQ(ctx.lastFileError.value, std::string(80, 'z'));
    EXPECT_EQ(ctx.lastFileError.line, 1);
}

// Every case must still return done and enable the application, whatever the bytes.
TEST_F(AppConfigTest, BadInputReadsWithoutHarm) {
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
    const std::string mega(1 << 20, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t pathSize;
        std::size_t headerSize;
    };
    // Only complete elements are taken. The megabyte path is cut to 255 characters, while the
    // header-detect value is kept whole. Elements with no closing tag store nothing.
    const Case cases[] = {
        {"garbage", "hello\n<<>>\n</>\n=\"\"=\n<qav-ent-path\n", 0, 0},
        {"binary", allBytes + "\r\n" + allBytes, 0, 0},
        {"1 MB line", mega + "\r\n", 0, 0},
        {"1 MB values",
         Join({"<qav-ent-path>" + mega + "</qav-ent-path>",
               "<qav-csv-headerDetect>" + mega + "</qav-csv-headerDetect>"}),
         255, mega.size()},
        {"no closing tag", "<qav-ent-path>/data/\r\n<qav-csv-headerDetect>a;b", 0, 0},
        {"empty file", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Context fresh(host);
        Arrange(fresh);
        WriteBytes(projFile(2), c.bytes);
        EXPECT_EQ(ReadAppConfig(fresh, 2), kFileDone);
        EXPECT_EQ(fresh.project.ent.EntityPath[2].size(), c.pathSize);
        EXPECT_EQ(fresh.project.ent.EntityCSVheaderDetect[2].size(), c.headerSize);
        EXPECT_EQ(fresh.project.rec.AppEnabled[2], 1);
    }
}

// A directory at the file's path makes the write return kFileNotOpened. The directory and its file
// stay untouched, and the project folder holds no other entry, so no partial or temporary file is
// left behind.
TEST_F(AppConfigTest, FailedWriteReturnsThreeAndLeavesNoTrace) {
    // A folder where the file should go: the finished file cannot replace it.
    fs::create_directory(projFile(2));
    WriteBytes(projFile(2) + "/keep.txt", "old");
    EXPECT_EQ(WriteAppConfig(ctx, 2), kFileNotOpened);
    EXPECT_TRUE(fs::is_directory(projFile(2)));
    EXPECT_EQ(ReadBytes(projFile(2) + "/keep.txt"), "old");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(proj())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"HR_Pilot_P1_Ent_2_conf.xml"});

    // A project folder below a regular file cannot hold any file.
    WriteBytes(m_tmp / "plain", "x");
    // No folder can exist below the regular file plain, so the write cannot open its file there
    // either.
    ctx.project.rec.ProjPath = m_tmp / "plain/sub/";
    EXPECT_EQ(WriteAppConfig(ctx, 2), kFileNotOpened);
}

}  // namespace
}  // namespace qav
