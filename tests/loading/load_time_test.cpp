/*
 * Tests the load-time helpers that decide special (service) accounts, rewrite telephone values,
 * read dates and drop ended accounts. Masks come from the per-application mask text when the
 * selection is "1": PrepareSpecialAccounts splits that text into a table that MaskMatch reads.
 * With selection "2" they come from the attribute#mask entries that qavLoadSAMXSystemtoMem reads.
 * BuildAttrPositionMap must run before SetUpSpecialAccounts. That setup then tells
 * SpecialAccountTest which column, value position or attribute name to test in each reader mode.
 * DateToInt and SubDate feed processAccntExclLoadTime, which compares an account's latest end date
 * with the report cut-off.
 */
#include "loading/load_time.h"

#include <gtest/gtest.h>

#include <string>

#include "loading/account_store.h"
#include "loading/side_files.h"
#include "loading_fixture.h"
#include "shell/context.h"
#include "shell/load_steps.h"
#include "support/recording_host.h"

namespace qav {
namespace {

using test::SetSchema;

// A leading or trailing "*" is a wildcard for a tail, head or middle match; a "*" anywhere else is
// a literal character. A mask with no text left to compare matches nothing, including "* " against
// " ". The mask is upper-cased with UTF-8 letter rules, so "été*" becomes "ÉTÉ*". A byte that is
// not UTF-8, such as a lone \xe9, stays as it is, which is why it matches \xe9 but not \xc9.
TEST(MaskTestTest, EveryMaskForm) {
    struct Case {
        const char* mask;
        // The value must be upper case already, because only the mask is case-folded: "svc" hits
        // "SVC".
        const char* u;  // already upper case
        bool hit;
    };
    const Case cases[] = {
        // plain: equal only, case-insensitive for the mask
        {"svc", "SVC", true},
        {"svc", "SVC1", false},
        {"svc", "MYSVC", false},
        // tail
        {"*_adm", "WEB_ADM", true},
        {"*_adm", "_ADM", true},
        {"*_adm", "_ADMX", false},
        {"*_adm", "ADM", false},
        // head
        {"svc*", "SVC_BACKUP", true},
        {"svc*", "SVC", true},
        {"svc*", "XSVC", false},
        // middle
        {"*ops*", "DEVOPSTEAM", true},
        {"*ops*", "OPS", true},
        {"*ops*", "OP", false},
        // "*" inside a mask is an ordinary character
        {"a*b", "A*B", true},
        {"a*b", "AXB", false},
        {"a*b*", "A*BC", true},
        {"a*b*", "AXYZ", false},
        {"*a*b", "XA*B", true},
        // nothing to compare: matches nothing
        {"*", "ANY", false},
        {"**", "ANY", false},
        {"* ", " ", false},
        {" *", " X", false},
        {"*\\n*", "A\\NB", false},
        // letters change case in UTF-8; bytes that are not UTF-8 stay as they are
        {"été*", "ÉTÉS", true},
        {"ÉTÉ*", "ÉTÉS", true},
        {"ete*", "ÉTÉS", false},
        {"*łódź", "ŁÓDŹ", true},
        {"\xe9t\xe9*", "\xe9T\xe9S", true},
        {"\xc9T\xc9*", "\xe9T\xe9S", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " / " + c.u);
        // The trace names the mask and value of a failing row, since all rows share this one
        // assertion.
        EXPECT_EQ(MaskTest(c.mask, c.u), c.hit);
    }
}

// Each test gets a fresh Context over its own recording host, so mask tables and schemas do not
// carry over between tests.
class LoadTimeTest : public ::testing::Test {
protected:
    test::RecordingHost host;
    Context ctx{host};

    // Sets only the raw selection and mask text. Nothing is parsed until PrepareSpecialAccounts
    // runs for the same application.
    void Masks(int app, const char* select, const char* text) {
        auto k = static_cast<std::size_t>(app);
        ctx.project.ent.EntitySpecialAccountMaskSelect[k] = select;
        ctx.project.ent.EntitySpecialAccountMask[k] = text;
    }
    // Reads slot i of the parsed mask table for the application. Slots count from 1: after
    // "a1|...", slot 1 holds "a1".
    std::string Mask(int i, int app) const {
        return ctx.project.ent
            .EntitySpecialAccountMaskArr[static_cast<std::size_t>(i)][static_cast<std::size_t>(app)]
            .str();
    }
};

// With selection "1" the value is case-folded before it is compared. So "admin01" hits "ADM*", and
// "prüfer02" hits "Prüf*" through UTF-8 folding. "prufer" misses because u is not ü. "mysvcx"
// misses the plain mask "svc", which needs equality. An empty value and "null" never hit.
TEST_F(LoadTimeTest, TableMasksFromTheMaskText) {
    Masks(2, "1", "ADM*|svc|*ops*|Prüf*|");
    ASSERT_EQ(PrepareSpecialAccounts(ctx.project.ent, 2), 1);
    struct Case {
        const char* value;
        bool hit;
    };
    const Case cases[] = {{"admin01", true},    {"svc", true},      {"mysvcx", false},
                          {"devopsteam", true}, {"alice", false},   {"", false},
                          {"null", false},      {"PRÜFER01", true}, {"prüfer02", true},
                          {"prufer", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The fourth argument is the selection. The attribute name in the fifth is only consulted
        // for selection "2" entries, so "" is enough here.
        EXPECT_EQ(MaskMatch(ctx.project, ctx.stores, 2, "1", "", c.value), c.hit);
    }
    // A selection other than "1" or "2" never matches.
    EXPECT_FALSE(MaskMatch(ctx.project, ctx.stores, 2, "3", "", "svc"));
    EXPECT_FALSE(MaskMatch(ctx.project, ctx.stores, 2, "", "", "svc"));
}

// Forty-one "|"-terminated masks are given, but only slots 1 to 40 are filled, so "m41" can never
// match.
TEST_F(LoadTimeTest, MaskTextScanStopsAtFortyMasksAndAtDc3) {
    std::string text;
    for (int i = 1; i <= 41; ++i) text += "m" + std::to_string(i) + "|";
    ctx.project.ent.EntitySpecialAccountMaskSelect[3] = "1";
    ctx.project.ent.EntitySpecialAccountMask[3] = text;
    ASSERT_EQ(PrepareSpecialAccounts(ctx.project.ent, 3), 1);
    EXPECT_EQ(Mask(40, 3), "m40");
    EXPECT_FALSE(MaskMatch(ctx.project, ctx.stores, 3, "1", "", "m41"));

    // The segment holding the DC3 byte (\x13) ends the scan and is not stored itself. Only "a1"
    // survives, and "c3" after it is never read.
    Masks(3, "1", "a1|b2\x13|c3|");
    // A stale entry in slot 5 shows that preparing clears the whole table before filling it.
    ctx.project.ent.EntitySpecialAccountMaskArr[5][3] = "stale";
    ASSERT_EQ(PrepareSpecialAccounts(ctx.project.ent, 3), 1);
    EXPECT_EQ(Mask(1, 3), "a1");
    EXPECT_EQ(Mask(2, 3), "");
    EXPECT_EQ(Mask(5, 3), "");  // the table is cleared first

    // Text after the last "|" is not a mask: "tail" has no terminator, so slot 2 stays empty.
    Masks(3, "1", "x1|tail");
    ASSERT_EQ(PrepareSpecialAccounts(ctx.project.ent, 3), 1);
    EXPECT_EQ(Mask(1, 3), "x1");
    EXPECT_EQ(Mask(2, 3), "");
}

// The result is 1 only when the test can run. Selection "1" needs mask text of at least two
// characters: "" and "a" give 0, "ab" gives 1. Selection "2" needs a special-account file name and
// ignores the mask text. "0", "3" and "" always give 0.
TEST_F(LoadTimeTest, PrepareReportsWhetherTheTestCanBeActive) {
    struct Case {
        const char* select;
        const char* maskText;
        const char* samFile;
        int result;
    };
    const Case cases[] = {
        {"0", "svc|", "sam.txt", 0}, {"1", "", "sam.txt", 0},   {"1", "a", "", 0},
        {"1", "ab", "", 1},          {"1", "svc|", "", 1},      {"2", "svc|", "", 0},
        {"2", "", "sam.txt", 1},     {"3", "svc|", "s.txt", 0}, {"", "svc|", "s.txt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.select) + "/" + c.maskText + "/" + c.samFile);
        // App 2 is reused for every row; each row overwrites both settings and the file name
        // before preparing.
        Masks(2, c.select, c.maskText);
        ctx.project.ent.EntityFileNameSAM1[2] = c.samFile;
        EXPECT_EQ(PrepareSpecialAccounts(ctx.project.ent, 2), c.result);
    }
}

// An "X" row before the account attribute: the column (schema row) and the value position
// of the account attribute differ, and the masks must still apply to exactly its value.
class AccountBehindExcludedRowTest : public LoadTimeTest {
protected:
    // Rows are comment (X) = 1, uid (ACCNT) = 2, name = 3 and mail = 4. The position map skips the
    // X row, so the value positions are uid 1, name 2 and mail 3. That gap is what the CSV/XML
    // index cases below rely on.
    void SetUp() override {
        SetSchema(ctx, 2, {{"comment", "X"}, {"uid", "ACCNT"}, {"name", ""}, {"mail", ""}});
        BuildAttrPositionMap(ctx.project, ctx.stores, 2);
        Masks(2, "1", "svc*|");
    }
};

TEST_F(AccountBehindExcludedRowTest, MasksApplyToTheAccountValueOnly) {
    // EntAccntRow is the schema row of the account attribute, used as the CSV column. EntAccntIdx
    // is its value position, used for XML and LDIF.
    const SpecialAccountSetup s = SetUpSpecialAccounts(ctx.project.ent, ctx.stores, 2);
    ASSERT_TRUE(s.SpecialAccountBol);
    EXPECT_EQ(s.EntAccntRow, 2);
    EXPECT_EQ(s.EntAccntIdx, 1);

    struct Case {
        SpecialAccountMode mode;
        int index;  // CSV: column; XML and LDIF: value position
        const char* lineAttrUp;
        bool hit;
    };
    const Case cases[] = {
        {kSpecialModeCsv, 2, "", true},   // the uid column
        {kSpecialModeCsv, 1, "", false},  // the excluded comment column
        {kSpecialModeCsv, 3, "", false},
        {kSpecialModeXml, 1, "", true},  // uid is position 1
        {kSpecialModeXml, 2, "", false},
        {kSpecialModeLdif, 1, "UID", true},
        {kSpecialModeLdif, 2, "NAME", false},
        {kSpecialModeLdif, 1, "COMMENT", false},  // no position: never tested
    };
    // CSV tests only column 2 and XML only position 1. LDIF needs the upper-case attribute name
    // and its position to agree, so COMMENT at index 1 is never tested.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.index));
        EXPECT_EQ(SpecialAccountTest(ctx.project, ctx.stores, 2, s, c.index, c.mode, "svc01",
                                     c.lineAttrUp),
                  c.hit);
        // "alice" misses "svc*" in every mode, so each hit above comes from the value and not
        // merely from the index.
        EXPECT_FALSE(SpecialAccountTest(ctx.project, ctx.stores, 2, s, c.index, c.mode, "alice",
                                        c.lineAttrUp));
    }
}

TEST_F(AccountBehindExcludedRowTest, NamedAttributeIsTestedInsteadOfTheAccount) {
    // A named mask attribute replaces the account attribute. mail is then tested at column 4 in
    // CSV, position 3 in XML and name MAIL in LDIF, while uid values are no longer tested.
    ctx.project.ent.EntitySpecialAccountMaskAttr[2] = "mail";
    const SpecialAccountSetup s = SetUpSpecialAccounts(ctx.project.ent, ctx.stores, 2);
    ASSERT_TRUE(s.SpecialAccountBol);
    EXPECT_TRUE(SpecialAccountTest(ctx.project, ctx.stores, 2, s, 4, kSpecialModeCsv, "svc@x"));
    EXPECT_FALSE(SpecialAccountTest(ctx.project, ctx.stores, 2, s, 2, kSpecialModeCsv, "svc01"));
    EXPECT_TRUE(SpecialAccountTest(ctx.project, ctx.stores, 2, s, 3, kSpecialModeXml, "svc@x"));
    EXPECT_FALSE(SpecialAccountTest(ctx.project, ctx.stores, 2, s, 1, kSpecialModeXml, "svc01"));
    EXPECT_TRUE(
        SpecialAccountTest(ctx.project, ctx.stores, 2, s, 3, kSpecialModeLdif, "svc@x", "MAIL"));
    EXPECT_FALSE(
        SpecialAccountTest(ctx.project, ctx.stores, 2, s, 1, kSpecialModeLdif, "svc01", "UID"));
    // The name must match exactly in CSV and XML.
    ctx.project.ent.EntitySpecialAccountMaskAttr[2] = "MAIL";
    const SpecialAccountSetup upper = SetUpSpecialAccounts(ctx.project.ent, ctx.stores, 2);
    EXPECT_FALSE(
        SpecialAccountTest(ctx.project, ctx.stores, 2, upper, 4, kSpecialModeCsv, "svc@x"));
}

TEST_F(AccountBehindExcludedRowTest, SpecialAccountFileEntriesForTheAccountAttribute) {
    test::TempFolder dir;
    ctx.shell.StartFolder = dir.str();
    // With selection "2", entries are read from the start folder's input/ sub-folder, one
    // attribute#mask per line.
    test::WriteBytes(dir / "input/sam.txt", "uid#svc*\nmail#*@x\nname#bob\n");
    ctx.project.ent.EntitySpecialAccountMaskSelect[2] = "2";
    ctx.project.ent.EntityFileNameSAM1[2] = "sam.txt";
    ASSERT_EQ(qavLoadSAMXSystemtoMem(ctx, 2), kSideFileLoaded);
    const SpecialAccountSetup s = SetUpSpecialAccounts(ctx.project.ent, ctx.stores, 2);
    ASSERT_TRUE(s.SpecialAccountBol);

    // In CSV only the account attribute's column (uid, column 2) is tested against its entries.
    // The name#bob entry does not make column 3 a hit.
    EXPECT_TRUE(SpecialAccountTest(ctx.project, ctx.stores, 2, s, 2, kSpecialModeCsv, "svc01"));
    EXPECT_FALSE(SpecialAccountTest(ctx.project, ctx.stores, 2, s, 3, kSpecialModeCsv, "bob"));
    // LDIF tests every attribute against the entries made for it.
    EXPECT_TRUE(
        SpecialAccountTest(ctx.project, ctx.stores, 2, s, 2, kSpecialModeLdif, "bob", "NAME"));
    // "a@x" hits the entry "*@x" made for mail, but "bob" at MAIL misses because name#bob only
    // applies to NAME.
    EXPECT_TRUE(
        SpecialAccountTest(ctx.project, ctx.stores, 2, s, 3, kSpecialModeLdif, "a@x", "MAIL"));
    EXPECT_FALSE(
        SpecialAccountTest(ctx.project, ctx.stores, 2, s, 3, kSpecialModeLdif, "bob", "MAIL"));

    // Entries that name another attribute give no hits.
    test::WriteBytes(dir / "input/sam.txt", "employeeType#svc*\n");
    // Reloading replaces the earlier entries: uid#svc* is gone, and an employeeType entry never
    // applies to uid.
    ASSERT_EQ(qavLoadSAMXSystemtoMem(ctx, 2), kSideFileLoaded);
    EXPECT_FALSE(SpecialAccountTest(ctx.project, ctx.stores, 2, s, 2, kSpecialModeCsv, "svc01"));
}

// Masking turns on only with masks and something to test. With empty mask text it stays off even
// though an ACCNT row exists.
TEST_F(LoadTimeTest, SetUpLeavesTheTestOffWithoutMasksOrAttribute) {
    SetSchema(ctx, 2, {{"uid", "ACCNT"}, {"name", ""}});
    BuildAttrPositionMap(ctx.project, ctx.stores, 2);
    Masks(2, "1", "");
    EXPECT_FALSE(SetUpSpecialAccounts(ctx.project.ent, ctx.stores, 2).SpecialAccountBol);

    // Masks but neither an attribute nor an account attribute with a position.
    SetSchema(ctx, 3, {{"uid", ""}, {"name", ""}});
    BuildAttrPositionMap(ctx.project, ctx.stores, 3);
    Masks(3, "1", "svc|");
    const SpecialAccountSetup off = SetUpSpecialAccounts(ctx.project.ent, ctx.stores, 3);
    EXPECT_FALSE(off.SpecialAccountBol);
    EXPECT_FALSE(SpecialAccountTest(ctx.project, ctx.stores, 3, off, 1, kSpecialModeCsv, "svc"));
    // Naming an attribute with a position is enough to turn the test on without an account row.
    ctx.project.ent.EntitySpecialAccountMaskAttr[3] = "name";
    EXPECT_TRUE(SetUpSpecialAccounts(ctx.project.ent, ctx.stores, 3).SpecialAccountBol);
}

// The rewrite needs fuzzy matching on, the project "Qelp1", a TEL row and a system name such as
// "AD" or "AD Corp"; "LDAP AD" is not rewritten. Examples: "+6421555123" and "6421555123" both
// become "021555123". "+64021555" becomes "021555" without a doubled 0. "+4420" loses only its
// "+", and "64" alone stays "64".
TEST_F(LoadTimeTest, TelephoneRewriteOnlyWhereSwitchedOn) {
    EntSchemaR tel;
    tel.attrSp1 = "TEL";
    EntSchemaR plain;
    struct Case {
        bool fuzzy;
        const char* project;
        const char* system;
        const EntSchemaR* row;
        const char* value;
        const char* result;  // "" keeps the value
    };
    const Case cases[] = {
        {true, "Qelp1", "AD", &tel, "+6421555123", "021555123"},
        {true, "Qelp1", "AD Corp", &tel, "6421555123", "021555123"},
        {true, "Qelp1", "AD", &tel, "+64021555", "021555"},
        {true, "Qelp1", "AD", &tel, "+4420", "4420"},
        {true, "Qelp1", "AD", &tel, "64", "64"},
        {true, "Qelp1", "AD", &tel, "NULL", ""},
        {false, "Qelp1", "AD", &tel, "+6421555123", ""},
        {true, "Other", "AD", &tel, "+6421555123", ""},
        {true, "Qelp1", "LDAP AD", &tel, "+6421555123", ""},
        {true, "Qelp1", "AD", &plain, "+6421555123", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.project) + "/" + c.system + "/" + c.value);
        test::RecordingHost h;
        // A fresh context per row, so the project name and option of one row cannot leak into the
        // next.
        Context cx(h);
        cx.report.options.FuzzyMatching = c.fuzzy ? 1 : 0;
        cx.project.SetProjName(c.project);
        cx.project.ent.systemname[2] = c.system;
        // An empty result means the value is kept as it was, which is why "NULL" and every
        // switched-off row expect "".
        EXPECT_EQ(processAttrsLoadTime(MakeLoadSettings(cx.project, cx.report, 2), c.value, *c.row),
                  c.result);
    }
}

// Dates with "/" read day/month/year and dates with "-" read year-month-day; the result is
// yyyymmdd. Two-digit years split between 39 → 2039 and 45 → 1945, and "7-1-2" gives 20070102.
// Anything else gives 0: two parts, no separator, a leading space or sign, a time suffix, a fourth
// part, or an overlong field.
TEST(DateToIntTest, DateForms) {
    struct Case {
        const char* text;
        std::int32_t date;
    };
    const Case cases[] = {
        {"1/12/17", 20171201}, {"2017-12-1", 20171201}, {"01/12/2017", 20171201},
        {"5/6/45", 19450605},  {"5/6/39", 20390605},    {"7-1-2", 20070102},
        {"2017-12", 0},        {"20171201", 0},         {"", 0},
        {"2017-ab-01", 0},     {" 2017-12-01", 0},      {"2017-12-01T00", 0},
        {"+17-12-01", 0},      {"2017-12-1-5", 0},      {"9999999-99-99", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateToInt(c.text), c.date);
    }
}

// SubDate splits at ";", skips empty items and returns the latest date with its text as written.
// On a tie the first is kept, so "30/6/2018" wins over "2018-06-30". A single unreadable item
// keeps its text ("junk"), while a list with no readable item returns "".
TEST(SubDateTest, LatestDateOfAList) {
    struct Case {
        const char* text;
        std::int32_t date;
        const char* dateText;
    };
    const Case cases[] = {
        {"2017-01-01", 20170101, "2017-01-01"},
        {"junk", 0, "junk"},
        {"2017-01-01;2018-06-30", 20180630, "2018-06-30"},
        {"30/6/2018;2018-06-30", 20180630, "30/6/2018"},  // the first on ties
        {"2017-01-01;;", 20170101, "2017-01-01"},
        {";;", 0, ""},
        {"x;y", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::RecordingHost host;
        const SubDateResult r = SubDate(host, c.text);
        EXPECT_EQ(r.date, c.date);
        EXPECT_EQ(r.text, c.dateText);
        EXPECT_TRUE(host.messages.empty());
    }

    test::RecordingHost host;
    std::string nineteen;
    for (int i = 0; i < 19; ++i) nineteen += "2017-01-01;";
    // Twenty items are accepted without a message.
    EXPECT_EQ(SubDate(host, nineteen + "2019-01-01").date, 20190101);
    EXPECT_TRUE(host.messages.empty());
    // Twenty-one items, one of them empty, are too many: date 0, text "null" and one host message.
    const SubDateResult tooMany = SubDate(host, nineteen + ";2019-01-01");
    EXPECT_EQ(tooMany.date, 0);
    EXPECT_EQ(tooMany.text, "null");
    ASSERT_EQ(host.messages.size(), 1U);
    EXPECT_EQ(host.messages[0], "subpaeltDateProc:too many sub date items:20");
}

// Only the "Qel_PS-Staff" project on the "PeopleSoft HR" system excludes accounts, and only when
// the latest end date is before the cut-off. "2017-01-01;2018-01-01" is kept, since 20180101 is
// not before 20171201. An empty or unreadable end date, an unreadable cut-off or an over-long date
// list keeps the account.
TEST_F(LoadTimeTest, EndDateExclusion) {
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "2010-01-01;";
    struct Case {
        const char* project;
        const char* system;
        const char* cutOff;
        std::string endDate;
        bool excluded;
    };
    const Case cases[] = {
        {"Qel_PS-Staff", "PeopleSoft HR", "20171201", "2017-01-01", true},
        {"Qel_PS-Staff", "PeopleSoft HR", "20171201", "2018-01-01", false},
        {"Qel_PS-Staff", "PeopleSoft HR", "20171201", "2017-01-01;2018-01-01", false},
        {"Qel_PS-Staff", "PeopleSoft HR", "20171201", "2016-01-01;1/1/17", true},
        {"Qel_PS-Staff", "PeopleSoft HR", "20171201", "", false},
        {"Qel_PS-Staff", "PeopleSoft HR", "20171201", "abc-01-01", false},
        {"Qel_PS-Staff", "PeopleSoft HR", "2017xx01", "2017-01-01", false},
        {"Qel_PS-Staff", "PeopleSoft HR", "20171201", twenty, false},
        {"Qel_PS-Staff", "HR", "20171201", "2017-01-01", false},
        {"Other", "PeopleSoft HR", "20171201", "2017-01-01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.project) + "/" + c.cutOff + "/" + c.endDate);
        test::RecordingHost h;
        Context cx(h);
        cx.project.SetProjName(c.project);
        cx.project.ent.systemname[4] = c.system;
        cx.report.dateCutOff = c.cutOff;
        EntSystemMemR rec;
        // Only the end-date slot varies between rows; the start date is fixed.
        rec.setSlot(kStartDateSlot, "2000-01-01");
        rec.setSlot(kEndDateSlot, c.endDate);
        EXPECT_EQ(
            processAccntExclLoadTime(MakeLoadSettings(cx.project, cx.report, 4), cx.host, rec),
            c.excluded);
        // Only the twenty-one-item list (twenty dated items plus the empty one after the last ";")
        // writes the too-many-items message.
        EXPECT_EQ(h.messages.size(), c.endDate == twenty ? 1U : 0U);
    }
}

}  // namespace
}  // namespace qav
