/*
 * Tests the XML loader qavLoadEntXSystemtoMem against files written into the fixture's folder,
 * checking its result code, counters, stored slot values, system log text and progress lines. A
 * record starts at a line holding one of the application's header element names, and its values
 * come from elements that open and close on one line and are named in the schema. The fixture
 * class adds two helpers: one sets the header names and one reads back every stored account.
 * Out-of-scope DNs, records that never close and records cut short by the next header are covered
 * case by case.
 */
#include "loading/xml_reader.h"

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

class XmlReaderTest : public test::DirectoryLoadTest {
protected:
    // Fills header slots 1 to 5; resize pads a shorter list with empty strings, so {"users",
    // "user"} sets slots 1 and 2 and clears 3 to 5, and a longer list is cut to five.
    void Headers(int app, std::vector<std::string> names) {
        names.resize(5);
        for (std::size_t i = 0; i < 5; ++i) {
            ctx.project.ent.EntityXMLheaderUser1[static_cast<std::size_t>(app)][i + 1] = names[i];
        }
    }
    // Slot values of every stored account of the application, in storage order.
    std::vector<Texts> Kept(int app) const { return AllSlots(app); }
};

TEST_F(XmlReaderTest, RecordsBetweenHeaderLinesAreLoaded) {
    App(3, "Generic", "XML", "export.xml");
    // The wrapper element is in the header list too.
    Headers(3, {"users", "user"});
    Input("export.xml",
          "<?xml version=\"1.0\"?>\n"
          "<users>\n"
          "<user>\n"
          "<uid>ann</uid>\n"
          "<GIVENNAME>Ann</GIVENNAME>\n"
          "<sn>Lee</sn>\n"
          "<mail>a@x</mail>\n"
          "<mail>ann@x</mail>\n"
          "<other>ignored</other>\n"
          "</user>\n"
          "  <user id=\"2\">\r\n"
          "    <uid>bob</uid>\r\n"
          "    <sn>Stone</sn>\r\n"
          "  </user>\r\n"
          "</users>\n");
    // An assertion rather than an expectation, because every later check reads the stored
    // accounts.
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 3), kLoadDone);
    // Names match the schema in any case; a repeated element keeps its later value.
    EXPECT_EQ(Kept(3),
              (std::vector<Texts>{{"", "ann", "Ann", "Lee", "ann@x"}, {"", "bob", "", "Stone"}}));
    EXPECT_EQ(ctx.stores[3].accounts[1].RecNo, 2);
    // Both records count towards the total and the in-scope figure.
    EXPECT_EQ(ctx.stats.EntXTotal[3], 2);
    EXPECT_EQ(ctx.stats.EntXInscope[3], 2);
    // Nothing goes to the load log or the export copy.
    EXPECT_EQ(OutputLines("zentloadfilelog3.txt"), Texts{});
    // The DN attribute makes the export copy start with the schema names, as for every
    // application with one.
    EXPECT_EQ(OutputLines("zentloadfilexport3.txt"),
              Texts{"dn|uid|givenName|sn|mail|telephoneNumber|memberOf|description"});
}

// Each case runs with its own Context in the fixture's folder and is judged on the result code,
// the total, the stored slots and the system log.
TEST_F(XmlReaderTest, Cases) {
    const std::string ann = "<user>\n<uid>ann</uid>\n<sn>Lee</sn>\n</user>\n";
    struct Case {
        const char* name;
        const char* systemType;
        std::vector<std::string> headers;
        std::string xml;
        int result;
        int total;  // XMLcount
        std::vector<Texts> kept;
        const char* logged;  // a system log text, or ""
    };
    const Case cases[] = {
        {"header names are compared with their case",
         "Generic",
         {"User"},
         ann,
         kLoadNoRecords,
         0,
         {},
         ""},
        {"no header name occurs", "Generic", {"person"}, ann, kLoadNoRecords, 0, {}, ""},
        {"unset header names match nothing",
         "Generic",
         {"", "user"},
         "plain text\n" + ann + "more text\n",
         kLoadDone,
         1,
         {{"", "ann", "", "Lee"}},
         ""},
        {"an element split over lines supplies nothing",
         "Generic",
         {"user"},
         "<user>\n<uid>ann</uid>\n<sn>\nLee</sn>\n<mail>\n</mail>\n<givenName/>\n</user>\n",
         kLoadDone,
         1,
         {{"", "ann"}},
         ""},
        {"a DN out of scope skips the record and the rest of its lines",
         "LDAP",
         {"user"},
         "<user>\n<uid>zed</uid>\n<dn>cn=zed,ou=other,o=x</dn>\n<mail>zed@x</mail>\n</user>\n"
         "<user>\n<dn>cn=ann,ou=people,o=x</dn>\n<uid>ann</uid>\n</user>\n",
         kLoadDone,
         2,
         {{"cn=ann,ou=people,o=x", "ann"}},
         ""},
        {"records after a skipped one keep their values",
         "LDAP",
         {"user"},
         "<user>\n<dn>cn=zed,ou=other,o=x</dn>\n<uid>zed</uid>\n</user>\n"
         "<user>\n<dn>cn=ann,ou=people,o=x</dn>\n<uid>ann</uid>\n</user>\n"
         "<user>\n<dn>cn=bob,ou=people,o=x</dn>\n<uid>bob</uid>\n</user>\n",
         kLoadDone,
         3,
         {{"cn=ann,ou=people,o=x", "ann"}, {"cn=bob,ou=people,o=x", "bob"}},
         ""},
        {"a record that never closes is kept and reported",
         "Generic",
         {"user"},
         ann + "<user>\n<uid>bob</uid>\n<sn>Stone</sn>\n",
         kLoadDone,
         2,
         {{"", "ann", "", "Lee"}, {"", "bob", "", "Stone"}},
         "XML record <user> opened in line 5 of "},
        {"a record cut short by the next one is kept and reported",
         "Generic",
         {"user"},
         "<user>\n<uid>bob</uid>\n" + ann,
         kLoadDone,
         2,
         {{"", "bob"}, {"", "ann", "", "Lee"}},
         "is not closed before line 3; loaded as read"},
    };
    // Each case's project works in the fixture's folder: one copy at a time holds it.
    CloseSystemLog(ctx);
    // Each pass builds a fresh host and Context, so no counters, stores or log handles carry over
    // from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingHost h;
        Context cx(h);
        cx.project.rec.ProjPath = dir.str();
        OpenSystemLog(cx);
        cx.project.rec.AppEnabled[3] = 1;
        cx.selection.LoadSelection[3] = 1;
        auto& ent = cx.project.ent;
        ent.systemtype[3] = c.systemType;
        ent.EntityInputType[3] = "XML";
        ent.EntityFileName[3] = "case.xml";
        // Only LDAP cases use this context: a DN under ou=other is out of scope and its record is
        // skipped.
        ent.EntityLDAPUserContext[3] = "ou=people,o=x";
        std::vector<std::string> headers = c.headers;
        // Pads the header list to five entries exactly as the Headers helper does, because this
        // Context is not the fixture's.
        headers.resize(5);
        for (std::size_t i = 0; i < 5; ++i) ent.EntityXMLheaderUser1[3][i + 1] = headers[i];
        test::SetSchema(cx, 3, test::kPersonSchema);
        Input("case.xml", c.xml);

        EXPECT_EQ(qavLoadEntXSystemtoMem(cx, 3), c.result);
        EXPECT_EQ(cx.stats.EntXTotal[3], c.total);
        EXPECT_EQ(test::AllAccountSlots(cx, 3), c.kept);
        // The log is closed before it is read so that the text read back is complete.
        CloseSystemLog(cx);
        const std::string log = test::ReadBytes(SystemLogPath(cx));
        // A case that names a log text must find it; every other case must leave no "XML record"
        // message at all.
        if (*c.logged != '\0') {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("XML record"), std::string::npos) << log;
        }
    }
}

// Verbose progress lines for one skipped record and one stored record of an LDAP application.
TEST_F(XmlReaderTest, VerboseLinesNameSkippedAndKeptRecords) {
    App(1, "LDAP", "XML", "export.xml");
    Headers(1, {"user"});
    ctx.project.ent.EntityLDAPUserContext[1] = "ou=people,o=x";
    // Turns on the progress lines that the recording host collects in progressLines.
    ctx.report.verboseDisplay = 1;
    Input("export.xml",
          "<user>\n<uid>zed</uid>\n<sn>Zed</sn>\n<dn>cn=zed,ou=other,o=x</dn>\n</user>\n"
          "<user>\n<dn>cn=ann,ou=people,o=x</dn>\n<uid>ann</uid>\n<sn>Lee</sn>\n</user>\n");
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 1), kLoadDone);
    // App1 shows the ACCNT value (skipped only), the UID match value, the DN and the last
    // name; this schema has no UID attribute, so position 1 (the DN) is the match value.
    // The out-of-scope DN ends the record before it is stored.
    EXPECT_EQ(host.progressLines, (Texts{"Skip not in scope =>zed   Zed",
                                         "cn=ann,ou=people,o=x cn=ann,ou=people,o=x Lee"}));
}

}  // namespace
}  // namespace qav
