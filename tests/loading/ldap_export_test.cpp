// Loads the directory exports written by a real OpenLDAP server
// (tests/fixtures/ldap/make_exports.sh), and writes change files for the accounts whose DN
// the server wrote in base-64 that tests/loading/ldap_export_apply_test.sh applies to such
// a server. With QAV_LDAP_APPLY_OUT set the change files go to that folder; otherwise to a
// temporary folder, where their shape is checked.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/base64.h"
#include "directory_fixture.h"
#include "loading/account_store.h"
#include "loading/load_driver.h"
#include "output/rect_files.h"
#include "output/report_files.h"
#include "shell/load_steps.h"

namespace qav {
namespace {

using Texts = std::vector<std::string>;

const std::string kFixtures = std::string(QAV_FIXTURES_DIR) + "/ldap/";
const char* const kExports[] = {"people_ldapsearch.ldif", "people_slapcat.ldif"};

// The schema the exports are read with: positions 1 dn, 2 uid, 3 cn, 4 givenName, 5 sn,
// 6 mail, 7 telephoneNumber, 8 employeeNumber, 9 description.
const std::initializer_list<test::SchemaRow> kSchema = {
    {"dn", "DN", "SV"},
    {"uid", "ACCNT", "SV"},
    {"cn", "", "MV"},
    {"givenName", "GN", "SV"},
    {"sn", "SN", "SV"},
    {"mail", "MAIL", "SV"},
    {"telephoneNumber", "", "MV"},
    {"employeeNumber", "UID", "SV"},
    {"description", "", "SV"},
};

// The people whose DN is not ASCII, so the server wrote "dn::" (rdubois is inactive).
struct DnPerson {
    const char* uid;
    const char* dn;
};
const DnPerson kBase64DnPeople[] = {
    {"zng", "cn=Zoë Ng,ou=people,dc=example,dc=com"},
    {"hsato", "cn=佐藤 花子,ou=people,dc=example,dc=com"},
    {"jgross", "cn=Jürgen Groß,ou=people,dc=example,dc=com"},
    {"rdubois", "cn=Renée Dubois,ou=inactive,ou=people,dc=example,dc=com"},
};

// Sets up App2 as the exports' directory and loads `file` from `folder`.
int LoadExport(Context& ctx, const std::string& folder, const std::string& file,
               bool includeInactive) {
    ctx.project.rec.AppEnabled[2] = 1;
    ctx.selection.LoadSelection[2] = 1;
    auto& ent = ctx.project.ent;
    ent.systemtype[2] = "LDAP";
    ent.systemname[2] = "Corp Dir";
    ent.EntityInputType[2] = "LDIF";
    ent.EntityPathAutoMan[2] = "MAN";
    ent.EntityPath[2] = folder;
    ent.EntityFileName[2] = file;
    ent.EntityFileReturnMethod[2] = "CRLF";
    ent.EntityLDAPUserContext[2] = "ou=people,dc=example,dc=com";
    ent.EntityLDAPinactiveContext[2] = "ou=inactive,ou=people,dc=example,dc=com";
    ent.EntityLDAPobjClass[2] = "inetOrgPerson";
    ctx.report.options.IncludeInactive = includeInactive ? 1 : 0;
    test::SetSchema(ctx, 2, kSchema);
    return qavLoadEntXSystemtoMem(ctx, 2);
}

std::map<std::string, Texts> AccountsByUid(const Context& ctx) {
    std::map<std::string, Texts> out;
    for (const AccountView a : ctx.stores[2].accounts) {
        Texts s;
        for (int p = 1; p <= a.usedSlots(); ++p) s.emplace_back(a.slot(p));
        out[std::string(a.slot(2))] = s;
    }
    return out;
}

// The export without its "dn::" entries (an entry runs to the next blank line).
std::string WithoutBase64DnEntries(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\n\n", at);
        end = end == std::string::npos ? text.size() : end + 2;
        if (text.compare(at, 5, "dn:: ") != 0) out.append(text, at, end - at);
        at = end;
    }
    return out;
}

// A context of its own with an export loaded into App2.
struct LoadedExport {
    test::RecordingHost host;
    Context ctx{host};
    int result = 0;  // of the load
};

class LdapExportTest : public test::DirectoryLoadTest {
protected:
    // `file` of `folder` loaded into App2 of a fresh context whose project folder is dir.
    std::unique_ptr<LoadedExport> Load(const std::string& folder, const std::string& file,
                                       bool includeInactive) {
        auto loaded = std::make_unique<LoadedExport>();
        loaded->ctx.project.rec.ProjPath = dir.str();
        loaded->result = LoadExport(loaded->ctx, folder, file, includeInactive);
        return loaded;
    }
};

TEST_F(LdapExportTest, BothExportsLoadWithTheirCounts) {
    struct Case {
        bool includeInactive;
        int total;  // entries in the contexts: people and printers
        int kept;   // people
    };
    // ou=people: 180 + 3 base-64 DNs + 1 folded DN people, 4 printers; ou=inactive: 31.
    // ou=contractors and ou=groups are outside the user context and not counted.
    const Case cases[] = {{false, 188, 184}, {true, 219, 215}};
    for (const char* file : kExports) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + (c.includeInactive ? " inactive on" : " off"));
            const auto loaded = Load(kFixtures, file, c.includeInactive);
            ASSERT_EQ(loaded->result, kLoadDone);
            Context& cx = loaded->ctx;
            EXPECT_EQ(cx.stats.EntXTotal[2], c.total);
            EXPECT_EQ(cx.stats.EntXInscope[2], c.kept);
            const std::map<std::string, Texts> byUid = AccountsByUid(cx);
            EXPECT_EQ(byUid.size(), static_cast<std::size_t>(c.kept));  // uids are unique
            EXPECT_EQ(byUid.count("c001"), 0U);
            EXPECT_EQ(byUid.count("i001"), c.includeInactive ? 1U : 0U);

            const Texts log = test::CrLfLines(test::ReadBytes(dir / "output/zentloadfilelog2.txt"));
            std::size_t ok = 0;
            std::size_t notPerson = 0;
            for (const std::string& line : log) {
                if (line.find("|Record OK =>|") != std::string::npos) ++ok;
                if (line.find("|Skip not a Person =>|") != std::string::npos) ++notPerson;
            }
            EXPECT_EQ(ok, static_cast<std::size_t>(c.kept));
            EXPECT_EQ(notPerson, 4U);
        }
    }
}

TEST_F(LdapExportTest, Base64DnPeopleAreAccountsOfTheirOwn) {
    for (const char* file : kExports) {
        SCOPED_TRACE(file);
        const auto loaded = Load(kFixtures, file, true);
        ASSERT_EQ(loaded->result, kLoadDone);
        Context& cx = loaded->ctx;
        const std::map<std::string, Texts> all = AccountsByUid(cx);
        for (const DnPerson& p : kBase64DnPeople) {
            SCOPED_TRACE(p.uid);
            ASSERT_EQ(all.count(p.uid), 1U);
            const Texts& s = all.at(p.uid);
            EXPECT_EQ(s.at(0), p.dn);
            EXPECT_EQ(s.at(5), std::string(p.uid) + "@example.com");
        }

        // The same export without them: every other account is exactly as loaded with them.
        test::WriteBytes(dir / "input/without.ldif",
                         WithoutBase64DnEntries(test::ReadBytes(kFixtures + file)));
        const auto withoutLoad = Load(dir.str() + "input/", "without.ldif", true);
        ASSERT_EQ(withoutLoad->result, kLoadDone);
        Context& without = withoutLoad->ctx;
        std::map<std::string, Texts> others = all;
        for (const DnPerson& p : kBase64DnPeople) others.erase(p.uid);
        EXPECT_EQ(AccountsByUid(without), others);
        EXPECT_EQ(without.stats.EntXInscope[2] + 4, cx.stats.EntXInscope[2]);
    }
}

TEST_F(LdapExportTest, FoldedLinesAreJoinedAndBase64ValuesDecoded) {
    for (const char* file : kExports) {
        SCOPED_TRACE(file);
        const auto loaded = Load(kFixtures, file, false);
        ASSERT_EQ(loaded->result, kLoadDone);
        Context& cx = loaded->ctx;
        const std::map<std::string, Texts> all = AccountsByUid(cx);
        EXPECT_EQ(all.at("mhohenberg").at(0),
                  "cn=Maximilian Alexander von Hohenberg-Schwarzenstein,ou=people,dc=example,"
                  "dc=com");
        EXPECT_EQ(all.at("p0015").at(8),
                  "Pedro Petrov joined the team in 2015 and works on the identity synchronization "
                  "project, the audit of accounts and the clean-up of old entries.");
        // Zoë, whom the server wrote as "givenName:: Wm/Dqw==".
        EXPECT_EQ(all.at("p0009").at(3), "Zoë");
        EXPECT_EQ(all.at("p0007").at(6), "+1 555 0007;+1 555 9007");
    }
}

TEST_F(LdapExportTest, NonAsciiPeopleLoadWithTheirNames) {
    // The names make_exports.sh gave every 9th person (the server wrote them in base-64,
    // the long descriptions folded over lines as well), and the people of the base-64 DNs.
    const char* const given[] = {"José", "Zoë",   "Øyvind",   "Łukasz",
                                 "Ásta", "Çağla", "François", "Maël"};
    const char* const sur[] = {"Müller",     "Núñez",  "Søndergaard", "Wójcik",
                               "Þórsdóttir", "Yılmaz", "Lefèvre",     "Ó Briain"};
    struct Person {
        std::string uid;
        std::string givenName;
        std::string sn;
        std::string description;  // empty: none
    };
    std::vector<Person> people = {{"zng", "Zoë", "Ng", ""},
                                  {"hsato", "花子", "佐藤", ""},
                                  {"jgross", "Jürgen", "Groß", ""},
                                  {"rdubois", "Renée", "Dubois", ""}};
    for (int i = 9; i <= 180; i += 9) {
        char uid[8];
        std::snprintf(uid, sizeof uid, "p%04d", i);
        const std::string g = given[(i / 9) % 8];
        const std::string n = sur[(i / 9) % 8];
        std::string description;
        if (i % 15 == 0) {
            description = g + " " + n + " joined the team in " + std::to_string(2000 + i % 20) +
                          " and works on the identity synchronization project, the audit of "
                          "accounts and the clean-up of old entries.";
        }
        people.push_back({uid, g, n, description});
    }
    for (const char* file : kExports) {
        SCOPED_TRACE(file);
        const auto loaded = Load(kFixtures, file, true);
        ASSERT_EQ(loaded->result, kLoadDone);
        Context& cx = loaded->ctx;
        const std::map<std::string, Texts> all = AccountsByUid(cx);
        for (const Person& p : people) {
            SCOPED_TRACE(p.uid);
            ASSERT_EQ(all.count(p.uid), 1U);
            Texts s = all.at(p.uid);
            s.resize(9);
            // cn; the server added the DN's own cn to those of the base-64 DNs.
            EXPECT_EQ(s[2].substr(0, s[2].find(';')), p.givenName + " " + p.sn);
            EXPECT_EQ(s[3], p.givenName);
            EXPECT_EQ(s[4], p.sn);
            EXPECT_EQ(s[8], p.description);
        }
        // Nothing in the load log about values that did not decode.
        EXPECT_EQ(test::ReadBytes(dir / "output/zentloadfilelog2.txt").find("Base 64"),
                  std::string::npos);
    }
}

// The change files for the base-64 DN accounts of the ldapsearch export, and what the
// directory must hold after each change.
TEST(LdapExportApplyTest, WritesChangesForBase64DnAccounts) {
    const char* env = std::getenv("QAV_LDAP_APPLY_OUT");
    test::TempFolder temp;
    const std::filesystem::path root = env != nullptr ? std::filesystem::path(env) : temp.fspath();
    std::filesystem::create_directories(root / "output");

    test::RecordingHost host;
    Context ctx{host};
    ctx.project.rec.ProjPath = root.string() + "/";
    ctx.project.SetProjName("Export Apply");
    ctx.project.rec.ProjNo = "T2";
    ASSERT_EQ(LoadExport(ctx, kFixtures, kExports[0], true), kLoadDone);
    ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), 2), 0);

    struct Change {
        const char* uid;
        const char* attr;
        const char* value;
    };
    const Change changes[] = {
        {"zng", "mail", "zoe.ng@example.com"},
        {"zng", "description", "Geändert für Zoë"},  // added; the rollback removes it
        {"hsato", "employeeNumber", "200902"},
        {"jgross", "mail", "juergen.gross@example.com"},
        {"rdubois", "description", "inactive since 2020"},
        // People whose names the server wrote in base-64: the change writes the new name,
        // the rollback the loaded (decoded) one back.
        {"p0009", "givenName", "Zoé"},
        {"p0036", "sn", "Łukasiewicz"},
        {"p0045", "description", "Ó Briain, Ásta"},
        {"p0018", "mail", "oyvind@example.com"},
    };
    std::string expect;
    int k = 0;
    for (const Change& c : changes) {
        std::size_t index = 0;
        while (index < ctx.stores[2].accounts.size() &&
               ctx.stores[2].accounts[index].slot(2) != c.uid) {
            ++index;
        }
        ASSERT_LT(index, ctx.stores[2].accounts.size()) << c.uid;
        const AccountView rec = ctx.stores[2].accounts[index];
        const int pos = PositionOfName(ctx.stores, 2, UpperAscii(c.attr));
        ASSERT_NE(pos, 0);
        ctx.run.Count = ++k;
        ASSERT_EQ(RectiFileProcess(
                      ctx.reportSink(), ctx.rowSources(),
                      {2, c.attr, rec.slot(pos), c.value, "export apply", ctx.run.Count}, rec),
                  0);
        expect += std::string(rec.slot(1)) + "\t" + c.attr + "\t" + c.value + "\n";
    }
    ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);

    test::WriteBytes(root / "expect.tsv", expect);
    test::WriteBytes(root / "files.txt",
                     ReportFileName(ctx.project, ctx.report, ReportFileKind::Rect, 2) + "\n" +
                         ReportFileName(ctx.project, ctx.report, ReportFileKind::RectRollback, 2) +
                         "\n");
    const std::string change = test::ReadBytes(
        root / "output" / ReportFileName(ctx.project, ctx.report, ReportFileKind::Rect, 2));
    const std::string rollback = test::ReadBytes(
        root / "output" / ReportFileName(ctx.project, ctx.report, ReportFileKind::RectRollback, 2));
    // Each record names its entry by the decoded DN, in base-64 as LDIF asks of a DN that is
    // not ASCII; the values are written the same way.
    EXPECT_NE(
        change.find("\r\ndn:: " + EncodeBase64("cn=Zoë Ng,ou=people,dc=example,dc=com") + "\r\n"),
        std::string::npos);
    EXPECT_NE(change.find("\r\ndn:: " + EncodeBase64("cn=佐藤 花子,ou=people,dc=example,dc=com") +
                          "\r\n"),
              std::string::npos);
    EXPECT_NE(change.find("\r\ngivenName:: " + EncodeBase64("Zoé") + "\r\n"), std::string::npos);
    EXPECT_NE(rollback.find("\r\ngivenName:: " + EncodeBase64("Zoë") + "\r\n"), std::string::npos);
    // Every byte of both files is printable ASCII or a line end.
    for (const std::string* file : {&change, &rollback}) {
        for (const char c : *file) {
            ASSERT_TRUE(c == '\r' || c == '\n' || (c >= ' ' && c <= '~')) << static_cast<int>(c);
        }
    }
}

}  // namespace
}  // namespace qav
