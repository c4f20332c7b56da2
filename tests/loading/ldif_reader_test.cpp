/*
 * Tests how qavLoadEntXSystemtoMem reads LDIF exports into application slot 2. Each test writes an
 * LDIF file into the fixture's project folder with Input and runs one load. It then checks the
 * accounts kept in the slot's store, the load log zentloadfilelog2.txt, the export copy
 * zentloadfilexport2.txt, and the host's progress and message lines. Single-scenario tests use the
 * fixture's shared ctx set up by App. Table-driven tests build a fresh Context on its own
 * RecordingHost for every case through CaseApp, so counters and stores never carry over between
 * cases. With the person schema, slots are read in the order dn, uid, givenName, sn, mail,
 * telephoneNumber, memberOf, description.
 */
#include "loading/ldif_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory_fixture.h"
#include "loading/account_store.h"
#include "loading/load_driver.h"
#include "shell/load_steps.h"

namespace qav {
namespace {

using Texts = std::vector<std::string>;
using test::CrLfLines;

using test::ExportCopyLine;

// Adds one helper to the directory fixture so a table case can configure its own Context instead
// of the shared ctx.
class LdifReaderTest : public test::DirectoryLoadTest {
protected:
    // App2 "Dir" of `cx`, a context of its own on the fixture's project folder, reads `file`
    // as LDIF with the person schema and matching rule 1 on mail.
    void CaseApp(Context& cx, const char* systemType, const char* file, const char* objClass,
                 const char* userContext) const {
        // The project path is the fixture's folder, which is where Input writes `file`, so the
        // load looks for it there.
        cx.project.rec.ProjPath = dir.str();
        // Index 2 in every per-application array is the slot under test; the application flag and
        // the load selection are both switched on for it.
        cx.project.rec.AppEnabled[2] = 1;
        cx.selection.LoadSelection[2] = 1;
        auto& ent = cx.project.ent;
        ent.systemtype[2] = systemType;
        ent.systemname[2] = "Dir";
        ent.EntityInputType[2] = "LDIF";
        ent.EntityFileName[2] = file;
        ent.EntityLDAPobjClass[2] = objClass;
        ent.EntityLDAPUserContext[2] = userContext;
        // The rule is written in the name#name form and placed in cell 3 of match set 2.
        cx.project.matchRules.sets[2].cell[3] = "mail#mail";
        // The schema decides which slot each attribute lands in, so every expected slot list in
        // this file follows kPersonSchema's order.
        test::SetSchema(cx, 2, test::kPersonSchema);
    }
};

// One file drives most paths. It has a version header, extra blank lines, a folded value, a
// multi-valued attribute, a CRLF entry that is not a person, and a base-64 value with an empty
// one.
TEST_F(LdifReaderTest, EntriesFillStoreLoadLogAndExportCopy) {
    App(2, "LDAP", "LDIF");
    Input("export.ldif",
          "version: 1\n"
          "\n"
          "dn: uid=ann,ou=people,dc=x\n"
          "objectClass: top\n"
          "objectClass: inetOrgPerson\n"
          "uid: ann\n"
          "givenName: Ann\n"
          "sn: Lee\n"
          "mail: ann@x.org\n"
          "telephoneNumber: 1\n"
          "telephoneNumber: 2\n"
          "telephoneNumber: 3\n"
          "description: first\n"
          "  line continued\n"
          "\n"
          "\n"
          "dn: cn=Admins,ou=people,dc=x\r\n"
          "objectClass: groupOfNames\r\n"
          "cn: Admins\r\n"
          "\r\n"
          "dn: uid=bob,ou=people,dc=x\n"
          "objectClass: inetOrgPerson\n"
          "uid: bob\n"
          "sn:: U3TDtm5l\n"
          "mail:\n");

    // The load returns kLoadDone when at least one account is kept; EntryShapes shows
    // kLoadNoRecords when none is.
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    // Only ann and bob are stored; the groupOfNames entry between them is read and logged but is
    // not a person.
    ASSERT_EQ(Stored(2), 2U);
    // The three telephoneNumber lines join with ';' into "1;2;3". The continuation line "  line
    // continued" loses its first blank and is appended to "first", which gives "first line
    // continued".
    EXPECT_EQ(Slots(2, 0), (Texts{"uid=ann,ou=people,dc=x", "ann", "Ann", "Lee", "ann@x.org",
                                  "1;2;3", "", "first line continued"}));
    // A base-64 value is loaded decoded; a line with nothing after the colon gives "-1".
    EXPECT_EQ(Slots(2, 1), (Texts{"uid=bob,ou=people,dc=x", "bob", "", "Stöne", "-1"}));
    // RecNo counts kept accounts, so bob is 2 even though the load log numbers his entry 3 among
    // the entries read.
    EXPECT_EQ(ctx.stores[2].accounts[1].RecNo, 2);
    EXPECT_EQ(ctx.stats.EntXTotal[2], 3);  // the group is read, not kept
    EXPECT_EQ(ctx.stats.EntXInscope[2], 2);
    EXPECT_EQ(ctx.run.systemcategory[2], "LDAP");

    // Log lines read "entry|message|detail"; a Record OK detail is uid, mail and DN joined by
    // single blanks. The version line and the blank after it are both logged under entry 1 before
    // ann's record.
    EXPECT_EQ(OutputLines("zentloadfilelog2.txt"),
              (Texts{"1|DNdetectStr issue start|\"VERSION:\"", "1|LDAP start but row null|\"\"",
                     "1|Record OK =>|ann ann@x.org uid=ann,ou=people,dc=x",
                     "2|Skip not a Person =>|  cn=Admins,ou=people,dc=x",
                     "3|Record OK =>|bob -1 uid=bob,ou=people,dc=x"}));
    // The export copy starts with a header of the schema names and holds one line per entry read,
    // including the skipped group, which has only its DN.
    EXPECT_EQ(OutputLines("zentloadfilexport2.txt"),
              (Texts{"dn|uid|givenName|sn|mail|telephoneNumber|memberOf|description",
                     ExportCopyLine({"uid=ann,ou=people,dc=x", "ann", "Ann", "Lee", "ann@x.org",
                                     "1;2;3", "", "first line continued"}),
                     ExportCopyLine({"cn=Admins,ou=people,dc=x"}),
                     ExportCopyLine({"uid=bob,ou=people,dc=x", "bob", "", "Stöne", "-1"})}));
    // Progress lines show the raw DN line of each entry, and the list ends with an empty line.
    EXPECT_EQ(host.workingWith, (Texts{"Working with:0 Record: dn: uid=ann,ou=people,dc=x",
                                       "Working with:1 Record: dn: cn=Admins,ou=people,dc=x",
                                       "Working with:1 Record: dn: uid=bob,ou=people,dc=x", ""}));
    // The raw base-64 line is written to the system log, with CRLF line ends.
    const std::string log = SysLog();
    EXPECT_NE(log.find("\tLDAP box - Line:3 Base 64 decode - sn:: U3TDtm5l\r\n"),
              std::string::npos);
    // The account dump is written after a load that kept accounts.
    EXPECT_EQ(OutputLines("zentsysdmp2.txt").size(), 2U);
}

// Each case sets up its own context, dialect flag, object class and user context, then checks the
// kept slots and the whole load log.
TEST_F(LdifReaderTest, EntryShapes) {
    struct Case {
        const char* name;
        const char* ldif;
        const char* systemType;
        const char* objClass;
        const char* userContext;
        // True selects the ver1 dialect, in which DN lines are bare and attributes are written
        // name=value.
        bool ver1;
        std::vector<Texts> kept;
        Texts log;  // the load log
    };
    // A line logged as "DNdetectStr issue start" quotes at most its first eight characters,
    // upper-cased, so "mail: stray@x" appears as "MAIL: ST" and "uid: z" as "UID: Z". Lines
    // outside a kept entry are logged under the number the next entry will get, because a dropped
    // entry is not counted. For AD, a memberOf value keeps only its CN text, so
    // "CN=Sales,OU=G,DC=x" becomes "Sales", while "CN=NoComma" with no comma gives "-1".
    const Case cases[] = {
        {"a continued DN is tested as one line",
         "dn: uid=ann,ou=peo\n ple,dc=x\nobjectClass: inetOrgPerson\nuid: ann\n",
         "LDAP",
         "inetOrgPerson",
         "ou=people,dc=x",
         false,
         {{"uid=ann,ou=people,dc=x", "ann"}},
         {"1|Record OK =>|ann  uid=ann,ou=people,dc=x"}},
        {"the object class line in any letter case",
         "dn: uid=ann,o=x\nuid: ann\nOBJECTCLASS: INETORGperson\n",
         "LDAP",
         "inetOrgPerson",
         "",
         false,
         {{"uid=ann,o=x", "ann"}},
         {"1|Record OK =>|ann  uid=ann,o=x"}},
        {"the object class line without the blank after the colon does not match",
         "dn: uid=ann,o=x\nobjectClass:inetOrgPerson\nuid: ann\n",
         "LDAP",
         "inetOrgPerson",
         "",
         false,
         {},
         {"1|Skip not a Person =>|ann  uid=ann,o=x"}},
        {"without an object class every entry is a person",
         "dn: cn=Admins,o=x\nobjectClass: groupOfNames\n\ndn: uid=b,o=x\nuid: b\n",
         "LDAP",
         "",
         "",
         false,
         {{"cn=Admins,o=x"}, {"uid=b,o=x", "b"}},
         {"1|Record OK =>|  cn=Admins,o=x", "2|Record OK =>|b  uid=b,o=x"}},
        {"AD memberOf values become group names",
         "dn: CN=Ann,OU=Staff,DC=x\nobjectClass: inetOrgPerson\nmemberOf: CN=Sales,OU=G,DC=x\n"
         "memberOf: cn=IT Staff,ou=G,dc=x\nmemberOf: CN=NoComma\nmail: a@x\n",
         "AD",
         "inetOrgPerson",
         "",
         false,
         {{"CN=Ann,OU=Staff,DC=x", "", "", "", "a@x", "", "Sales;IT Staff;-1"}},
         {"1|Record OK =>| a@x CN=Ann,OU=Staff,DC=x"}},
        {"memberOf outside AD keeps the group DNs",
         "dn: cn=Ann,o=x\nobjectClass: inetOrgPerson\nmemberOf: cn=Sales,o=x\n"
         "memberOf: cn=IT,o=x\n",
         "LDAP",
         "inetOrgPerson",
         "",
         false,
         {{"cn=Ann,o=x", "", "", "", "", "", "cn=Sales,o=x;cn=IT,o=x"}},
         {"1|Record OK =>|  cn=Ann,o=x"}},
        {"the ACL terminator ends the entry",
         "dn: cn=ann,o=x\nobjectClass: inetOrgPerson\nuid: ann\n"
         "ACL: 2#entry#[Root]#networkAddress\nmail: stray@x\n",
         "eDir",
         "inetOrgPerson",
         "",
         false,
         {{"cn=ann,o=x", "ann"}},
         {"1|Record OK =>|ann  cn=ann,o=x", "2|DNdetectStr issue start|\"MAIL: ST\""}},
        {"an application object is skipped",
         "dn: cn=app,o=x\nVXTYPECODE: APPL\nobjectClass: inetOrgPerson\nuid: app\n",
         "eDir",
         "inetOrgPerson",
         "",
         false,
         {},
         {"1|Skip not in scope =>|app  cn=app,o=x"}},
        {"the ver1 dialect: bare DN lines and name=value",
         "cn=ann,ou=people,o=x\nobjectClass=inetOrgPerson\nuid=ann\nmail=ann@x\n"
         "cn=bob,ou=people,o=x\nobjectclass=INETORGPERSON\nuid=bob\n",
         "eDir",
         "inetOrgPerson",
         "ou=people,o=x",
         true,
         {{"cn=ann,ou=people,o=x", "ann", "", "", "ann@x"}, {"cn=bob,ou=people,o=x", "bob"}},
         {"1|Record OK =>|ann ann@x cn=ann,ou=people,o=x",
          "2|Record OK =>|bob  cn=bob,ou=people,o=x"}},
        {"an entry of its DN line only, followed at once by the next one",
         "dn: uid=a,o=x\ndn: uid=b,o=x\nuid: b\n",
         "LDAP",
         "",
         "",
         false,
         {{"uid=a,o=x"}, {"uid=b,o=x", "b"}},
         {"1|Record OK =>|  uid=a,o=x", "2|Record OK =>|b  uid=b,o=x"}},
        {"a DN line of any other entry ends the entry before it",
         "dn: uid=a,o=x\nuid: a\n\ndn: dc=sub,o=x\nuid: intruder\nmail: no@x\n",
         "LDAP",
         "",
         "",
         false,
         {{"uid=a,o=x", "a"}},
         {"1|Record OK =>|a  uid=a,o=x", "2|DNdetectStr issue start|\"DN: DC=S\"",
          "2|DNdetectStr issue start|\"UID: INT\"", "2|DNdetectStr issue start|\"MAIL: NO\""}},
        {"a \"::\" inside a plain value is not base-64",
         "dn: uid=a,o=x\ndescription: see fe80::1\n",
         "LDAP",
         "",
         "",
         false,
         {{"uid=a,o=x", "", "", "", "", "", "", "see fe80::1"}},
         {"1|Record OK =>|  uid=a,o=x"}},
        {"an entry outside the user context is dropped without a count",
         "dn: uid=z,ou=other,o=x\nuid: z\n\ndn: uid=a,ou=people,o=x\nuid: a\n",
         "LDAP",
         "",
         "ou=people,o=x",
         false,
         {{"uid=a,ou=people,o=x", "a"}},
         {"1|DNdetectStr issue start|\"UID: Z\"", "1|LDAP start but row null|\"\"",
          "1|Record OK =>|a  uid=a,ou=people,o=x"}},
    };
    // Each case reuses the same file name, and Input overwrites it, so only the current case's
    // text is read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingHost h;
        Context cx(h);
        CaseApp(cx, c.systemType, "case.ldif", c.objClass, c.userContext);
        // The flag must be set before the load runs, because it chooses how every line of the file
        // is parsed.
        cx.report.ldifVer1 = c.ver1 ? 1 : 0;
        Input("case.ldif", c.ldif);

        const int result = qavLoadEntXSystemtoMem(cx, 2);
        // The expected result follows from the kept list: an empty list means the load found no
        // records.
        EXPECT_EQ(result, c.kept.empty() ? kLoadNoRecords : kLoadDone);
        // Expected slot lists end at the last filled slot, so an entry with only a uid is written
        // as two texts.
        EXPECT_EQ(test::AllAccountSlots(cx, 2), c.kept);
        EXPECT_EQ(OutputLines("zentloadfilelog2.txt"), c.log);
    }
}

// Each case's entry sits between two good entries, so a bad or odd middle entry can be checked not
// to swallow or damage its neighbours. ann ends in a blank line and bob starts with one, so two
// blank lines separate each pair.
TEST_F(LdifReaderTest, Base64DnStartsAnEntryOfItsOwn) {
    // cn=Zoë Ng,ou=people,dc=x and cn=佐藤 花子,ou=people,dc=x in base-64.
    const std::string zoe = "Y249Wm/DqyBOZyxvdT1wZW9wbGUsZGM9eA==";
    // The second case splits sato after 20 characters onto a continuation line, so the decoded DN
    // is only right if the folded parts are joined before decoding.
    const std::string sato = "Y2495L2Q6JekIOiKseWtkCxvdT1wZW9wbGUsZGM9eA==";
    const std::string ann =
        "dn: uid=ann,ou=people,dc=x\nobjectClass: inetOrgPerson\nuid: ann\nmail: ann@x\n\n";
    const std::string bob =
        "\ndn: uid=bob,ou=people,dc=x\nobjectClass: inetOrgPerson\nuid: bob\nmail: bob@x\n";
    const Texts annSlots = {"uid=ann,ou=people,dc=x", "ann", "", "", "ann@x"};
    const Texts bobSlots = {"uid=bob,ou=people,dc=x", "bob", "", "", "bob@x"};
    // The entry is inserted as text between ann's and bob's entries.
    struct Case {
        const char* name;
        std::string entry;  // between ann's and bob's entries
        std::vector<Texts> kept;
        Texts log;
    };
    // When the middle DN is not kept, whether it is a non-person DN, bad base-64 (the '*' in
    // "cn=plain*") or outside the user context, its lines are logged under 2 and bob's Record OK
    // also takes number 2. In the user-context case the dn:: line itself is not logged, only the
    // uid line after it.
    const Case cases[] = {
        {"a dn:: entry",
         "dn:: " + zoe + "\nobjectClass: inetOrgPerson\nuid: zoe\nsn:: Tmc=\nmail: zoe@x\n",
         {annSlots, {"cn=Zoë Ng,ou=people,dc=x", "zoe", "", "Ng", "zoe@x"}, bobSlots},
         {"1|Record OK =>|ann ann@x uid=ann,ou=people,dc=x",
          "2|Record OK =>|zoe zoe@x cn=Zoë Ng,ou=people,dc=x",
          "3|Record OK =>|bob bob@x uid=bob,ou=people,dc=x"}},
        {"upper-case DN:: with its base-64 folded over two lines",
         "DN:: " + sato.substr(0, 20) + "\n " + sato.substr(20) +
             "\nobjectClass: inetOrgPerson\nuid: sato\nmail: sato@x\n",
         {annSlots, {"cn=佐藤 花子,ou=people,dc=x", "sato", "", "", "sato@x"}, bobSlots},
         {"1|Record OK =>|ann ann@x uid=ann,ou=people,dc=x",
          "2|Record OK =>|sato sato@x cn=佐藤 花子,ou=people,dc=x",
          "3|Record OK =>|bob bob@x uid=bob,ou=people,dc=x"}},
        {"a dn:: that is not a person's DN",
         "dn:: b3U9cGVvcGxlLGRjPXg=\nobjectClass: organizationalUnit\nmail: ou@x\n",
         {annSlots, bobSlots},
         {"1|Record OK =>|ann ann@x uid=ann,ou=people,dc=x",
          "2|DNdetectStr issue start|\"DN:: B3U\"", "2|DNdetectStr issue start|\"OBJECTCL\"",
          "2|DNdetectStr issue start|\"MAIL: OU\"", "2|LDAP start but row null|\"\"",
          "2|Record OK =>|bob bob@x uid=bob,ou=people,dc=x"}},
        {"a dn:: that is not base-64",
         "dn:: cn=plain*,ou=people,dc=x\nuid: bad\n",
         {annSlots, bobSlots},
         {"1|Record OK =>|ann ann@x uid=ann,ou=people,dc=x",
          "2|DNdetectStr issue start|\"DN:: CN=\"", "2|DNdetectStr issue start|\"UID: BAD\"",
          "2|LDAP start but row null|\"\"", "2|Record OK =>|bob bob@x uid=bob,ou=people,dc=x"}},
        {"a dn:: outside the user context",
         // cn=Zoë Ng,ou=other,dc=x
         "dn:: Y249Wm/DqyBOZyxvdT1vdGhlcixkYz14\nuid: zoe\n",
         {annSlots, bobSlots},
         {"1|Record OK =>|ann ann@x uid=ann,ou=people,dc=x",
          "2|DNdetectStr issue start|\"UID: ZOE\"", "2|LDAP start but row null|\"\"",
          "2|Record OK =>|bob bob@x uid=bob,ou=people,dc=x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingHost h;
        Context cx(h);
        // The user context ou=people,dc=x admits ann, bob and the middle entries whose decoded DN
        // falls under it.
        CaseApp(cx, "LDAP", "b64.ldif", "inetOrgPerson", "ou=people,dc=x");
        Input("b64.ldif", ann + c.entry + bob);

        // ann and bob are kept in every case, so the load always ends with kLoadDone.
        ASSERT_EQ(qavLoadEntXSystemtoMem(cx, 2), kLoadDone);
        EXPECT_EQ(test::AllAccountSlots(cx, 2), c.kept);
        EXPECT_EQ(OutputLines("zentloadfilelog2.txt"), c.log);
    }
}

// Each case appends lines to one fixed entry and checks that base-64 values of any attribute are
// decoded, folded, joined, kept encoded or rejected.
TEST_F(LdifReaderTest, Base64ValuesAreLoadedDecoded) {
    // Slots: dn, uid, givenName, sn, mail, telephoneNumber, memberOf, description.
    const std::string head = "dn: uid=jn,ou=people,dc=x\nobjectClass: inetOrgPerson\nuid: jn\n";
    // Only the log lines before the entry's own Record OK line are listed per case.
    struct Case {
        const char* name;
        std::string lines;  // after the entry's head
        const char* systemType;
        Texts kept;
        Texts log;  // the load-log lines before the entry's own
    };
    const Case cases[] = {
        {"every attribute, not only the DN",
         // José, Núñez-Łukasz, jose@x.org, "first line\nsecond line"
         "givenName:: Sm9zw6k=\nsn:: TsO6w7Flei3FgXVrYXN6\nmail:: am9zZUB4Lm9yZw==\n"
         "description:: Zmlyc3QgbGluZQpzZWNvbmQgbGluZQ==\n",
         "LDAP",
         {"uid=jn,ou=people,dc=x", "jn", "José", "Núñez-Łukasz", "jose@x.org", "", "",
          "first line\nsecond line"},
         {}},
        {"base-64 folded over continuation lines, with or without a blank after '::'",
         "givenName::Sm9z\n w6k=\nsn:: TsO6w7Fl\n ei3FgXVr\n YXN6\n",
         "LDAP",
         {"uid=jn,ou=people,dc=x", "jn", "José", "Núñez-Łukasz"},
         {}},
        {"a multi-valued attribute: plain and base-64 values joined",
         "telephoneNumber: 1\ntelephoneNumber:: KzQ5IDMwIDEyMzQ=\n",
         "LDAP",
         {"uid=jn,ou=people,dc=x", "jn", "", "", "", "1;+49 30 1234"},
         {}},
        {"values a plain line could not carry: a leading blank, a TAB",
         "sn:: IExlZQ==\ngivenName:: YQli\n",
         "LDAP",
         {"uid=jn,ou=people,dc=x", "jn", "a\tb", " Lee"},
         {}},
        {"an empty base-64 value reads as an empty plain one",
         "sn::\ngivenName:: \n",
         "LDAP",
         {"uid=jn,ou=people,dc=x", "jn", "-1", "-1"},
         {}},
        {"a binary value (no UTF-8 text) is kept in its base-64 form",
         "description:: AP8=\nsn:: 6Q==\n",
         "LDAP",
         {"uid=jn,ou=people,dc=x", "jn", "", "6Q==", "", "", "", "AP8="},
         {}},
        {"base-64 that does not decode is reported with its line and not loaded",
         "givenName:: Sm9zw6k\nsn:: Tmc=\nmail:: am9z\n ZUB4*m9yZw==\ndescription: ok\n",
         "LDAP",
         {"uid=jn,ou=people,dc=x", "jn", "", "Ng", "", "", "", "ok"},
         {"1|Base 64 value does not decode, not loaded|line 4 givenName",
          "1|Base 64 value does not decode, not loaded|line 6 mail"}},
        {"an AD group DN in base-64 becomes the group's name",
         "memberOf:: Q049R3J1cHBlIMOELE9VPWdyb3VwcyxEQz14\nmemberOf: CN=Two,OU=groups,DC=x\n",
         "AD",
         {"uid=jn,ou=people,dc=x", "jn", "", "", "", "", "Gruppe Ä;Two"},
         {}},
        {"a value given by URL is not fetched: the line has no value",
         "description:< file:///etc/hostname\n",
         "LDAP",
         {"uid=jn,ou=people,dc=x", "jn", "", "", "", "", "", "-1"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingHost h;
        Context cx(h);
        CaseApp(cx, c.systemType, "b64.ldif", "inetOrgPerson", "");
        Input("b64.ldif", head + c.lines);

        ASSERT_EQ(qavLoadEntXSystemtoMem(cx, 2), kLoadDone);
        // The head always holds one person, so exactly one account is expected.
        EXPECT_EQ(test::AllAccountSlots(cx, 2), std::vector<Texts>{c.kept});
        Texts log = OutputLines("zentloadfilelog2.txt");
        // The entry's own line is always last. Only its first 16 characters are compared, because
        // the detail starts with the uid "jn" and the mail part varies by case.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().substr(0, 16), "1|Record OK =>|j");
        log.pop_back();
        EXPECT_EQ(log, c.log);
    }
}

// A base-64 DN is decoded before it is shown in the progress line and the export copy, while the
// system log keeps the raw line at Line:1.
TEST_F(LdifReaderTest, Base64DnIsShownDecodedAndLogged) {
    App(2, "LDAP", "LDIF");
    Input("export.ldif",
          "dn:: Y249Wm/DqyBOZyxvdT1wZW9wbGUsZGM9eA==\nobjectClass: inetOrgPerson\nuid: zoe\n");
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    EXPECT_EQ(host.workingWith.front(), "Working with:0 Record: dn: cn=Zoë Ng,ou=people,dc=x");
    EXPECT_EQ(OutputLines("zentloadfilexport2.txt").at(1),
              ExportCopyLine({"cn=Zoë Ng,ou=people,dc=x", "zoe"}));
    EXPECT_NE(SysLog().find("\tLDAP box - Line:1 Base 64 decode - dn:: "
                            "Y249Wm/DqyBOZyxvdT1wZW9wbGUsZGM9eA==\r\n"),
              std::string::npos);
}

// The inactive context is nested inside the user context. The same ctx is loaded twice, and the
// counts show that the second load replaces the first store rather than adding to it.
TEST_F(LdifReaderTest, InactiveContextFollowsTheIncludeInactiveOption) {
    App(2, "LDAP", "LDIF");
    ctx.project.ent.EntityLDAPUserContext[2] = "ou=people,o=x";
    ctx.project.ent.EntityLDAPinactiveContext[2] = "ou=gone,ou=people,o=x";
    Input("export.ldif",
          "dn: uid=a,ou=people,o=x\nobjectClass: inetOrgPerson\nuid: a\n\n"
          "dn: uid=b,ou=gone,ou=people,o=x\nobjectClass: inetOrgPerson\nuid: b\n\n"
          "dn: uid=c,ou=elsewhere,o=x\nobjectClass: inetOrgPerson\nuid: c\n");
    for (int include : {0, 1}) {
        SCOPED_TRACE(include);
        ctx.report.options.IncludeInactive = static_cast<std::uint8_t>(include);
        // b, under ou=gone, is kept and counted only when IncludeInactive is 1. c lies outside the
        // user context and is never kept or counted.
        ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
        std::vector<std::string> uids;
        for (std::size_t i = 0; i < Stored(2); ++i) uids.emplace_back(Slots(2, i).at(1));
        EXPECT_EQ(uids, include ? Texts({"a", "b"}) : Texts({"a"}));
        EXPECT_EQ(ctx.stats.EntXTotal[2], include ? 2 : 1);
    }
}

// The schema is rebuilt with 30 single-valued rows: dn plus a1 to a29, since the loop runs i from
// 1 to 29. A full entry therefore fills 30 stores.
TEST_F(LdifReaderTest, MoreThanThirtyStoresEndTheLoadWith77) {
    App(2, "LDAP", "LDIF");
    std::vector<std::string> names = {"dn"};
    for (int i = 1; i < 30; ++i) names.push_back("a" + std::to_string(i));
    std::string entry = "objectClass: inetOrgPerson\n";
    for (std::size_t i = 1; i < names.size(); ++i) entry += names[i] + ": v\n";
    SchemaList& list = ctx.project.schema[2];
    list.clear();
    for (const std::string& n : names) {
        EntSchemaR row;
        row.RecNo = static_cast<std::int32_t>(list.size()) + 1;
        row.attrName = n;
        row.attrNameUp = UpperAscii(n);
        row.attrSVMV = "SV";
        list.push_back(row);
    }
    // The row count is set to one more than the number of rows in the list: 31 here.
    ctx.project.SchemaRowCount[2] = static_cast<int>(list.size()) + 1;
    // 30 stores fill the record; a repeated value would be the 31st.
    Input("export.ldif", "dn: uid=a,o=x\n" + entry + "\ndn: uid=b,o=x\n" + entry + "a1: again\n");
    EXPECT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadTooManyValues);
    EXPECT_EQ(Stored(2), 1U);
    EXPECT_EQ(host.messages.back(),
              "Attr/Field Count exceeded 30 for Entity: 2 - LDAP box ..Exclude loaded attrs "
              "using X in schema - #77");
}

// With mask selection "1", the mask "adm*|" matches admin1, which is logged as not in scope and
// not stored, while ann in the same file is kept.
TEST_F(LdifReaderTest, SpecialAccountsAreSkipped) {
    App(2, "LDAP", "LDIF");
    auto& ent = ctx.project.ent;
    ent.EntitySpecialAccountMaskSelect[2] = "1";
    ent.EntitySpecialAccountMask[2] = "adm*|";
    Input("export.ldif",
          "dn: uid=admin1,o=x\nobjectClass: inetOrgPerson\nuid: admin1\n\n"
          "dn: uid=ann,o=x\nobjectClass: inetOrgPerson\nuid: ann\n");
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    ASSERT_EQ(Stored(2), 1U);
    EXPECT_EQ(Slots(2, 0).at(1), "ann");
    EXPECT_EQ(OutputLines("zentloadfilelog2.txt"),
              (Texts{"1|Skip not in scope =>|admin1  uid=admin1,o=x",
                     "2|Record OK =>|ann  uid=ann,o=x"}));
}

// Broken exports load what they hold and stop nowhere else.
TEST_F(LdifReaderTest, BadInputLosesNothingAndCrashesNothing) {
    // (1 << 20) / 75 is 13981 chunks of 75 letters, 1,048,575 characters in all. The first chunk
    // goes on the description line and each later one on a continuation line opened by a blank,
    // which gives 13980 folded lines.
    std::string huge = "dn: uid=big,o=x\nobjectClass: inetOrgPerson\nuid: big\ndescription: ";
    std::string folded;
    // Each chunk is a single letter repeated, cycling through a to z by chunk number, so a join
    // error would shift a letter boundary.
    for (int i = 0; i < (1 << 20) / 75; ++i) folded += std::string(75, char('a' + i % 26));
    huge += folded.substr(0, 75);
    for (std::size_t at = 75; at < folded.size(); at += 75) huge += "\n " + folded.substr(at, 75);
    huge += "\nmail: big@x\n";

    // The uid value embeds a NUL, 0xFF, control bytes and a bare CR. The expected uid shows the CR
    // staying inside the value instead of ending the line, and the entry after it still loads.
    std::string binary = "dn: uid=bin,o=x\nobjectClass: inetOrgPerson\nuid: b";
    binary += std::string("\0\xff\x13\r\x01", 5);
    binary += "in\nmail: \xff\xfe\n\ndn: uid=next,o=x\nobjectClass: inetOrgPerson\nuid: next\n";

    struct Case {
        const char* name;
        std::string ldif;
        int result;
        std::vector<std::string> uids;  // kept, in order
        // Only the number of load-log lines is checked, not their text.
        std::size_t logLines;
    };
    // With no DN line, each of the four input lines gives one log line and nothing is kept. A DN
    // line on the last line of the file, with no newline, is not kept.
    const Case cases[] = {
        {"no DN line at all", "uid: a\nmail: a@x\n\nsomething else\n", kLoadNoRecords, {}, 4},
        {"a DN line at the end of the file",
         "dn: uid=a,o=x\nobjectClass: inetOrgPerson\nuid: a\n\ndn: uid=last,o=x",
         kLoadDone,
         {"a"},
         2},
        // Its entry's line and the line naming the value cut to 64 KiB.
        {"a value of 1 MB folded over 14,000 lines", huge, kLoadDone, {"big"}, 2},
        // The file reads as Windows-1252 (its one high byte is no UTF-8): 0xFF is "\xC3\xBF".
        {"binary bytes", binary, kLoadDone, {std::string("b\0\xC3\xBF\x13\r\x01in", 9), "next"}, 2},
        {"an empty file", "", kLoadNoRecords, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingHost h;
        Context cx(h);
        // This is the same setup as CaseApp without a user context or match rule, so only the
        // object class filters entries.
        cx.project.rec.ProjPath = dir.str();
        cx.project.rec.AppEnabled[2] = 1;
        cx.selection.LoadSelection[2] = 1;
        auto& ent = cx.project.ent;
        ent.systemtype[2] = "LDAP";
        ent.EntityInputType[2] = "LDIF";
        ent.EntityFileName[2] = "bad.ldif";
        ent.EntityLDAPobjClass[2] = "inetOrgPerson";
        test::SetSchema(cx, 2, test::kPersonSchema);
        Input("bad.ldif", c.ldif);

        EXPECT_EQ(qavLoadEntXSystemtoMem(cx, 2), c.result);
        std::vector<std::string> uids;
        for (std::size_t i = 0; i < cx.stores[2].accounts.size(); ++i) {
            // The value in slot(2) of each kept account is compared with the expected uid texts.
            uids.emplace_back(cx.stores[2].accounts[i].slot(2));
        }
        EXPECT_EQ(uids, c.uids);
        EXPECT_EQ(OutputLines("zentloadfilelog2.txt").size(), c.logLines);
    }
}

// A 300-character description and 200-digit phone values must reach both the store and the export
// copy whole, with no cut at any fixed width.
TEST_F(LdifReaderTest, LongValuesAreKeptWholeInTheStore) {
    App(2, "LDAP", "LDIF");
    const std::string tel(200, '7');
    Input("export.ldif",
          "dn: uid=a,o=x\nobjectClass: inetOrgPerson\ndescription: " + std::string(300, 'd') +
              "\ntelephoneNumber: " + tel + "\ntelephoneNumber: " + tel + "\ntelephoneNumber: 3\n");
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    const Texts s = Slots(2, 0);
    EXPECT_EQ(s.at(7), std::string(300, 'd'));
    // The multi-valued slot keeps every value.
    EXPECT_EQ(s.at(5), tel + ";" + tel + ";3");
    const std::string exported = OutputLines("zentloadfilexport2.txt").at(1);
    EXPECT_NE(exported.find(tel + ";" + tel + ";3"), std::string::npos);
    EXPECT_NE(exported.find(std::string(300, 'd')), std::string::npos);
}

}  // namespace
}  // namespace qav
