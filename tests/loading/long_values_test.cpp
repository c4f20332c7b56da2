// Long values (directory DNs, entitlement lists of several kilobytes) through every reader
// into the store, the account dump and the change files: whole up to kMaxValueBytes; beyond
// that cut, named in the load log, and never written into a change or rollback record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory_fixture.h"
#include "loading/account_store.h"
#include "output/rect_files.h"
#include "output/report_files.h"
#include "shell/folders.h"
#include "shell/load_steps.h"

namespace qav {
namespace {

// A value of n bytes whose last byte differs from the others, so that any cut shows.
std::string LongValue(std::size_t n) {
    std::string v(n, 'd');
    if (n > 0) v.back() = 'Z';
    return v;
}

// How many times `what` occurs in `text`.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

class LongValuesTest : public test::DirectoryLoadTest {
protected:
    enum class Reader { kCsv, kLdif, kXml };

    // Loads one account whose description is `value` through `reader`, as App2 (LDIF, a
    // directory application), App3 (CSV) or App4 (XML); returns the application.
    int Load(Reader reader, const std::string& dn, const std::string& value) {
        switch (reader) {
            case Reader::kLdif:
                App(2, "LDAP", "LDIF");
                Input("export.ldif", "dn: " + dn +
                                         "\nobjectClass: inetOrgPerson\nuid: ann\nmail: a@x\n"
                                         "description: " +
                                         value + "\n\n");
                EXPECT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
                return 2;
            case Reader::kCsv:
                LoadsFile(3, "Generic", "CSV", "export.csv");
                ctx.project.ent.EntityCSVdelim[3] = ",";
                test::SetSchema(ctx, 3, {{"uid", "ACCNT"}, {"description", ""}});
                Input("export.csv", "ann," + value + "\r\n");
                EXPECT_EQ(qavLoadEntXSystemtoMem(ctx, 3), kLoadDone);
                return 3;
            case Reader::kXml:
                App(4, "Generic", "XML", "export.xml");
                ctx.project.ent.EntityXMLheaderUser1[4][1] = "users";
                ctx.project.ent.EntityXMLheaderUser1[4][2] = "user";
                Input("export.xml", "<users>\n<user>\n<uid>ann</uid>\n<description>" + value +
                                        "</description>\n</user>\n</users>\n");
                EXPECT_EQ(qavLoadEntXSystemtoMem(ctx, 4), kLoadDone);
                return 4;
        }
        return 0;
    }

    std::string RectFile(int app, ReportFileKind kind) {
        return Output(ReportFileName(ctx.project, ctx.report, kind, app));
    }
};

TEST_F(LongValuesTest, ValuesAreWholeUpTo64KiBAndCutOnesNeverReachAChangeFile) {
    struct Case {
        std::size_t bytes;
        bool cut;
    };
    const Case cases[] = {
        {255, false},   {256, false},
        {4096, false},  {65536, false},  // the longest value kept whole
        {65537, true},                   // one byte more is cut
        {200000, true},
    };
    const Reader readers[] = {Reader::kCsv, Reader::kLdif, Reader::kXml};
    const char* const names[] = {"CSV", "LDIF", "XML"};
    // A directory DN longer than the 255 bytes a slot once held.
    const std::string dn = "uid=" + std::string(270, 'a') + ",ou=people,dc=example,dc=com";

    for (const Case& c : cases) {
        for (std::size_t r = 0; r < std::size(readers); ++r) {
            SCOPED_TRACE(std::string(names[r]) + " " + std::to_string(c.bytes));
            const std::string value = LongValue(c.bytes);
            const std::string kept = c.cut ? value.substr(0, kMaxValueBytes) : value;
            const int app = Load(readers[r], dn, value);
            ASSERT_EQ(Stored(app), 1U);
            const AccountView view = ctx.stores[app].accounts[0];
            const int pos = PositionOfName(ctx.stores, app, "DESCRIPTION");
            ASSERT_NE(pos, 0);

            // The store.
            EXPECT_EQ(view.slot(pos), kept);
            EXPECT_EQ(view.slotCut(pos), c.cut);
            EXPECT_EQ(view.cutSlots(), c.cut ? EntSystemMemR::SlotBit(pos) : 0U);
            EXPECT_EQ(view.slot(PositionOfName(ctx.stores, app, "UID")), "ann");
            if (readers[r] == Reader::kLdif) {
                EXPECT_EQ(view.slot(1), dn);
            }

            // The account dump holds what the store holds.
            const std::string dump = Output("zentsysdmp" + std::to_string(app) + ".txt");
            EXPECT_EQ(Count(dump, ",description,\"" + kept + "\""), 1U);

            // The load log names the account and the attribute of a cut value.
            const std::string loadLog = Output("zentloadfilelog" + std::to_string(app) + ".txt");
            EXPECT_EQ(Count(loadLog, "value cut|record 1|account ann|attribute description|"),
                      c.cut ? 1U : 0U);

            // A change of the description: written with the whole value, or not at all.
            ASSERT_EQ(
                CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), app), 0);
            ASSERT_EQ(
                RectiFileProcess(
                    ctx.reportSink(), ctx.rowSources(),
                    {app, "description", view.slot(pos), "new", "m", 1, view.slotCut(pos)}, view),
                0);
            ASSERT_EQ(CloseReportFiles(ctx.reportSink()), 0);
            const std::string change = RectFile(app, ReportFileKind::Rect);
            const std::string rollback = RectFile(app, ReportFileKind::RectRollback);
            if (c.cut) {
                EXPECT_EQ(change, "");
                EXPECT_EQ(rollback, "");
            } else if (readers[r] == Reader::kLdif) {
                EXPECT_EQ(Count(change, "dn: " + dn + "\r\n"), 1U);
                EXPECT_EQ(Count(change, "description: new\r\n"), 1U);
                EXPECT_EQ(Count(rollback, "dn: " + dn + "\r\n"), 1U);
                EXPECT_EQ(Count(rollback, "\r\ndescription: " + value + "\r\n"), 1U);
            } else {
                EXPECT_EQ(Count(change, "\"new\""), 1U);
                EXPECT_EQ(Count(rollback, "\"" + value + "\""), 1U);
            }
        }
    }
    // Every cut value and every record left out has its system-log line.
    const std::string sysLog = SysLog();
    EXPECT_EQ(Count(sysLog, " value(s) longer than 65536 bytes cut in "), 6U);
    EXPECT_EQ(Count(sysLog, "no change or rollback record for App"), 6U);
    EXPECT_EQ(Count(sysLog, " attribute description: a value it would hold is longer than"), 6U);
}

// The values of a multi-valued attribute are joined up to kMaxValueBytes; the list is cut
// there, once, and the values after it are dropped with the cut reported.
TEST_F(LongValuesTest, JoinedGroupListsAreWholeUpTo64KiB) {
    struct Case {
        int groups;
        bool cut;
    };
    // Each group DN is 1000 bytes, joined with ";": 65 groups take 65064 bytes.
    const Case cases[] = {{5, false}, {65, false}, {66, true}, {300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        App(2, "LDAP", "LDIF");
        std::string ldif = "dn: uid=ann,o=x\nobjectClass: inetOrgPerson\nuid: ann\n";
        std::string joined;
        for (int g = 0; g < c.groups; ++g) {
            const std::string group = "cn=g" + std::to_string(g) + std::string(995, 'x');
            const std::string groupDn = group.substr(0, 1000);
            ldif += "memberOf: " + groupDn + "\n";
            joined += (g > 0 ? ";" : "") + groupDn;
        }
        Input("export.ldif", ldif + "\n");
        ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
        const AccountView view = ctx.stores[2].accounts[0];
        EXPECT_EQ(view.slot(7), c.cut ? joined.substr(0, kMaxValueBytes) : joined);
        EXPECT_EQ(view.slotCut(7), c.cut);
        EXPECT_EQ(Count(Output("zentloadfilelog2.txt"), "|attribute memberOf|"), c.cut ? 1U : 0U);
    }
}

}  // namespace
}  // namespace qav
