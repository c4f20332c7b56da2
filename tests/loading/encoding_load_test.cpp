#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory_fixture.h"
#include "loading/account_store.h"
#include "loading/load_driver.h"
#include "loading/side_files.h"
#include "shell/load_steps.h"
#include "support/encodings.h"

namespace qav {
namespace {

using Texts = std::vector<std::string>;
using test::SchemaRow;
using test::SetSchema;
using test::Written;

constexpr const char* kMark = "\xEF\xBB\xBF";

class EncodingLoadTest : public test::DirectoryLoadTest {
protected:
    // Application `app` reads `file` as a delimited export without a header, with the given
    // schema.
    void Delimited(int app, const char* inputType, const char* delim, const char* file,
                   std::initializer_list<SchemaRow> schema) {
        DelimitedFile(app, inputType, delim, file);
        SetSchema(ctx, app, schema);
    }
    void Passwd(int app, const char* file = "passwd") {
        DelimitedFile(app, "UNIX", ":", file);
        test::SetPasswdSchema(ctx, app);
    }
    void DelimitedFile(int app, const char* inputType, const char* delim, const char* file) {
        LoadsFile(app, "Generic", inputType, file);
        const auto k = static_cast<std::size_t>(app);
        ctx.project.ent.EntityCSVdelim[k] = delim;
        ctx.project.ent.EntityCSVHeaderYN[k] = "N";
    }
};

// The same people exported in UTF-8, UTF-8 with a mark, UTF-16 LE and BE with a mark and
// Windows-1252 load into the same accounts, byte for byte: the same account dump.
TEST_F(EncodingLoadTest, EveryEncodingLoadsIntoTheSameAccountDump) {
    struct Case {
        const char* what;
        const char* file;
        std::string utf8;
        std::vector<Texts> accounts;
    };
    const Case cases[] = {
        {"CSV with a header",
         "people.csv",
         "uid,givenName,sn\r\n"
         "jose,Jos\xC3\xA9,G\xC3\xB3mez\r\n"
         "bjorn,Bj\xC3\xB6rn,\xC3\x85str\xC3\xB6m\r\n"
         "zoe,\"Zo\xC3\xAB, Jr\",M\xC3\xBCller \xE2\x82\xAC\r\n",
         {{"jose", "Jos\xC3\xA9", "G\xC3\xB3mez"},
          {"bjorn", "Bj\xC3\xB6rn", "\xC3\x85str\xC3\xB6m"},
          {"zoe", "Zo\xC3\xAB, Jr", "M\xC3\xBCller \xE2\x82\xAC"}}},
        {"passwd",
         "passwd",
         "root:x:0:0:root:/root:/bin/bash\n"
         "jose:x:1000:1000:Jos\xC3\xA9 G\xC3\xB3mez:/home/jose:/bin/bash\n"
         "bjorn:x:1001:1001:Bj\xC3\xB6rn \xC3\x85str\xC3\xB6m:/home/bjorn:/bin/sh\n",
         {{"root", "x", "0", "0", "root", "/root", "/bin/bash", "null"},
          {"jose", "x", "1000", "1000", "Jos\xC3\xA9 G\xC3\xB3mez", "/home/jose", "/bin/bash",
           "null"},
          {"bjorn", "x", "1001", "1001", "Bj\xC3\xB6rn \xC3\x85str\xC3\xB6m", "/home/bjorn",
           "/bin/sh", "null"}}},
        {"LDIF",
         "people.ldif",
         "dn: uid=jose,ou=people,dc=x\n"
         "objectClass: inetOrgPerson\n"
         "uid: jose\n"
         "givenName: Jos\xC3\xA9\n"
         "sn: G\xC3\xB3mez\n"
         "mail: jose@x.org\n"
         "\n"
         "dn: uid=bjorn,ou=people,dc=x\n"
         "objectClass: inetOrgPerson\n"
         "uid: bjorn\n"
         "givenName: Bj\xC3\xB6rn\n"
         "sn: \xC3\x85str\xC3\xB6m\n"
         "mail: bjorn@x.org\n",
         {{"uid=jose,ou=people,dc=x", "jose", "Jos\xC3\xA9", "G\xC3\xB3mez", "jose@x.org"},
          {"uid=bjorn,ou=people,dc=x", "bjorn", "Bj\xC3\xB6rn", "\xC3\x85str\xC3\xB6m",
           "bjorn@x.org"}}},
    };
    for (const Case& c : cases) {
        std::string utf8Dump;
        for (const Written w : test::kEveryWritten) {
            SCOPED_TRACE(std::string(c.what) + " in " + test::WrittenName(w));
            // One application per kind of export, so that no setting is left over.
            const std::string file(c.file);
            int app = 2;
            if (file == "people.csv") {
                Delimited(app, "CSV", ",", c.file,
                          {{"uid", "ACCNT"}, {"givenName", "GN"}, {"sn", "SN"}});
                ctx.project.ent.EntityCSVHeaderYN[2] = "Y";
            } else if (file == "passwd") {
                Passwd(app = 3);
            } else {
                App(app = 4, "LDAP", "LDIF", c.file);
            }
            Input(c.file, test::WriteAs(w, c.utf8));
            ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, app), kLoadDone);
            EXPECT_EQ(AllSlots(app), c.accounts);
            const std::string n = std::to_string(app);
            const std::string dump = Output("zentsysdmp" + n + ".txt");
            if (w == Written::kUtf8) utf8Dump = dump;
            EXPECT_EQ(dump, utf8Dump);
            EXPECT_EQ(Output("zentloadfilelog" + n + ".txt").find("Issue:"), std::string::npos);
        }
    }
}

// A UTF-8 byte-order mark before the first line: the LDIF export's first entry is loaded,
// a headerless CSV export's first account keeps its key, and passwd's root account (and a
// special-account file's first mask) still meet the special-account mask.
TEST_F(EncodingLoadTest, AByteOrderMarkIsNotPartOfTheFirstLine) {
    // LDIF: the first entry would not start with "dn:".
    App(2, "LDAP", "LDIF");
    Input("export.ldif", std::string(kMark) +
                             "dn: uid=ann,ou=people,dc=x\n"
                             "objectClass: inetOrgPerson\n"
                             "uid: ann\n"
                             "mail: ann@x.org\n"
                             "\n"
                             "dn: uid=bob,ou=people,dc=x\n"
                             "objectClass: inetOrgPerson\n"
                             "uid: bob\n"
                             "mail: bob@x.org\n");
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    EXPECT_EQ(AllSlots(2),
              (std::vector<Texts>{{"uid=ann,ou=people,dc=x", "ann", "", "", "ann@x.org"},
                                  {"uid=bob,ou=people,dc=x", "bob", "", "", "bob@x.org"}}));

    // A CSV export without a header: the mark would be part of the first key.
    Delimited(3, "CSV", ",", "export.csv", {{"uid", "ACCNT"}, {"sn", "SN"}});
    Input("export.csv", std::string(kMark) + "alice,Archer\r\nbob,Baker\r\n");
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 3), kLoadDone);
    EXPECT_EQ(AllSlots(3), (std::vector<Texts>{{"alice", "Archer"}, {"bob", "Baker"}}));

    // passwd with the mask "root": root is a special account, left out.
    struct Case {
        const char* what;
        int app;
        std::string passwd;
        const char* maskSelect;
        std::string samFile;  // special-account file (mask select "2")
    };
    const std::string users =
        "root:x:0:0:root:/root:/bin/bash\nalice:x:1000:1000:Alice:/home/alice:/bin/sh\n";
    const Case cases[] = {
        {"passwd with a mark", 4, kMark + users, "1", ""},
        {"special-account file with a mark", 5, users, "2", std::string(kMark) + "NAME#root\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto k = static_cast<std::size_t>(c.app);
        Passwd(c.app);
        ctx.project.ent.EntitySpecialAccountMaskSelect[k] = c.maskSelect;
        ctx.project.ent.EntitySpecialAccountMask[k] = "root|";
        if (!c.samFile.empty()) {
            Input("sam.txt", c.samFile);
            ctx.project.ent.EntityFileNameSAM1[k] = "sam.txt";
            ASSERT_EQ(qavLoadSAMXSystemtoMem(ctx, c.app), kSideFileLoaded);
        }
        Input("passwd", c.passwd);
        ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, c.app), kLoadDone);
        const std::vector<Texts> kept = AllSlots(c.app);
        EXPECT_EQ(kept.size(), 1U);
        if (!kept.empty()) {
            EXPECT_EQ(kept[0][0], "alice");
        }
        EXPECT_EQ(ctx.stats.EntXInscope[k], 1);
    }
}

// A byte that does not decode is shown as U+FFFD in its value and named in the load log
// with its line and character; the system log counts them.
TEST_F(EncodingLoadTest, AnUndecodableByteIsNamedWithItsLine) {
    Delimited(2, "CSV", ",", "export.csv", {{"uid", "ACCNT"}, {"givenName", "GN"}, {"sn", "SN"}});
    ctx.project.ent.EntityCSVHeaderYN[2] = "Y";
    // UTF-8 (three whole characters), with one Windows-1252 byte in line 3.
    Input("export.csv",
          "uid,givenName,sn\r\n"
          "jose,Jos\xC3\xA9,G\xC3\xB3mez\r\n"
          "rene,Ren\xE9,D\xC3\xBCrr\r\n");
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    EXPECT_EQ(AllSlots(2), (std::vector<Texts>{{"jose", "Jos\xC3\xA9", "G\xC3\xB3mez"},
                                               {"rene", "Ren\xEF\xBF\xBD", "D\xC3\xBCrr"}}));
    const std::string path = (dir / "input/export.csv");
    EXPECT_EQ(OutputLines("zentloadfilelog2.txt"),
              (Texts{"Issue:qavLoadEntXSystemtoMem:line 3, character 9 of " + path +
                     ": byte E9 is not UTF-8 (read as U+FFFD)"}));
    EXPECT_NE(SysLog().find(path + ": 1 undecodable character(s) read as U+FFFD"),
              std::string::npos);
}

// An export with LF line ends in UTF-16 is converted by its two-byte characters: the copy
// read instead of it is UTF-16 with CR LF, not bytes with a CR wedged into characters.
TEST_F(EncodingLoadTest, Utf16ExportWithLfLineEndsIsConvertedByCharacters) {
    Delimited(2, "CSV", ",", "lf.csv", {{"uid", "ACCNT"}, {"sn", "SN"}});
    ctx.project.ent.EntityFileReturnMethod[2] = "LF";
    const std::string utf8 = "u1,G\xC3\xB3mez\nu2,\xC4\x8A\xC3\xB6\r\nu3,Ng";  // U+010A: 0A 01
    for (const Written w : {Written::kUtf16LeMark, Written::kUtf16BeMark}) {
        SCOPED_TRACE(test::WrittenName(w));
        Input("lf.csv", test::WriteAs(w, utf8));
        ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
        EXPECT_EQ(
            AllSlots(2),
            (std::vector<Texts>{{"u1", "G\xC3\xB3mez"}, {"u2", "\xC4\x8A\xC3\xB6"}, {"u3", "Ng"}}));
        EXPECT_EQ(test::ReadBytes(dir / "output/lf.csv.CRLF.txt"),
                  test::WriteAs(w, "u1,G\xC3\xB3mez\r\nu2,\xC4\x8A\xC3\xB6\r\nu3,Ng\r\n"));
    }
}

// An application's configuration may name the export's encoding: it is used for a file
// without a byte-order mark (here UTF-16 without one, which the bytes alone do not reveal).
// A name that is not known is reported and the bytes decide.
TEST_F(EncodingLoadTest, TheConfiguredEncodingReadsAnExportWithoutAMark) {
    struct Case {
        const char* encoding;
        std::string bytes;
        Texts account;
        bool reported;
    };
    const Case cases[] = {
        {"UTF-16BE",
         std::string("\0u\0"
                     "1\0,\0\xE9",
                     8),
         {"u1", "\xC3\xA9"},
         false},
        {"utf-16le",
         std::string("u\0"
                     "1\0,\0\xE9\0",
                     8),
         {"u1", "\xC3\xA9"},
         false},
        {"Windows-1252", "u1,\xC3\xA9", {"u1", "\xC3\x83\xC2\xA9"}, false},
        {"UTF-8", "\xEF\xBB\xBFu1,\xE9", {"u1", "\xEF\xBF\xBD"}, false},
        {"EBCDIC", "u1,\xC3\xA9", {"u1", "\xC3\xA9"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        Delimited(2, "CSV", ",", "export.csv", {{"uid", "ACCNT"}, {"sn", "SN"}});
        ctx.project.ent.EntityFileEncoding[2] = c.encoding;
        Input("export.csv", c.bytes);
        ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
        EXPECT_EQ(AllSlots(2), (std::vector<Texts>{c.account}));
        const std::string loadLog = Output("zentloadfilelog2.txt");
        EXPECT_EQ(
            loadLog.find("encoding \"EBCDIC\" named for App 2 is not known") != std::string::npos,
            c.reported)
            << loadLog;
    }
}

}  // namespace
}  // namespace qav
