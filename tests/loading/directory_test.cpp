/*
 * Checks how a directory application (App2) decides which DNs are in scope, and which object-class
 * filter it builds. Each table case writes App2's user, base and inactive contexts and the
 * IncludeInactive option, builds a fresh LoadSession from MakeLoadSettings, and runs
 * DirectorySetUp before querying it. A CSV load then shows the same scope test acting on real
 * rows: out-of-scope rows are counted in the total, logged as skipped, and left out of the store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory_fixture.h"
#include "loading/load_driver.h"
#include "loading/load_session.h"
#include "loading/readers.h"
#include "shell/load_steps.h"

namespace qav {
namespace {

class DirectoryTest : public test::DirectoryLoadTest {};

TEST_F(DirectoryTest, DnInScope) {
    // user, base and inactive are written to App2's contexts. inScope is the expected answer both
    // of DnInScope and of the session's xAttrContextInscope.
    struct Case {
        const char* name;
        const char* user;
        const char* base;
        const char* inactive;
        bool includeInactive;
        const char* dn;
        bool inScope;
    };
    // The user context outranks the base context. With ou=people,o=x and o=x set,
    // cn=a,ou=other,o=x is out even though it lies below o=x. A DN whose parent (o=x) occurs
    // inside the user context counts as in scope.
    const Case cases[] = {
        {"a null DN", "ou=people,o=x", "", "", false, "", true},
        {"no contexts: any person", "", "", "", false, "cn=a,ou=any,o=x", true},
        {"no contexts: not a person's DN", "", "", "", false, "ou=any,o=x", false},
        {"an LDIF DN line", "", "", "", false, "dn: uid=a,ou=any,o=x", true},
        {"an LDIF DN line without its blank", "", "", "", false, "DN:CN=A,O=X", true},
        {"a bare uid DN", "", "", "", false, "uid=a,ou=any,o=x", true},
        {"parent is the user context", "ou=people,o=x", "", "", false, "cn=a,ou=people,o=x", true},
        {"deeper below the user context", "ou=people,o=x", "", "", false,
         "cn=a,ou=sub,ou=people,o=x", true},
        {"another branch", "ou=people,o=x", "", "", false, "cn=a,ou=other,o=x", false},
        {"a parent that occurs in a longer context", "ou=people,o=x", "", "", false, "cn=a,o=x",
         true},
        {"case and blanks of the DN do not matter", "ou=people,o=x", "", "", false,
         "CN=Ann Lee, OU=People, O=X", true},
        {"blanks of the context do not matter either", "ou=Sales Team, o=x", "", "", false,
         "cn=a,ou=Sales Team,o=x", true},
        {"nor the case of accented letters", "ou=Société,o=x", "", "", false,
         "cn=Zoë,OU=SOCIÉTÉ,O=X", true},
        {"an accented letter is not its plain one", "ou=Société,o=x", "", "", false,
         "cn=a,ou=Societe,o=x", false},
        {"an inactive context with accented letters", "ou=people,o=x", "",
         "ou=Ehemalige Mitarbeiter Ü,ou=people,o=x", false,
         "cn=a,ou=ehemalige mitarbeiter ü,ou=people,o=x", false},
        {"the base context when there is no user context", "", "o=x", "", false, "cn=a,ou=any,o=x",
         true},
        {"the user context before the base context", "ou=people,o=x", "o=x", "", false,
         "cn=a,ou=other,o=x", false},
        {"inactive inside the user context, option off", "ou=people,o=x", "",
         "ou=gone,ou=people,o=x", false, "cn=a,ou=gone,ou=people,o=x", false},
        {"inactive inside the user context, option on", "ou=people,o=x", "",
         "ou=gone,ou=people,o=x", true, "cn=a,ou=gone,ou=people,o=x", true},
        {"inactive outside the user context, option off", "ou=people,o=x", "", "ou=gone,o=x", false,
         "cn=a,ou=gone,o=x", false},
        {"inactive outside the user context, option on", "ou=people,o=x", "", "ou=gone,o=x", true,
         "cn=a,ou=gone,o=x", true},
        {"only an inactive context: everything else is in", "", "", "ou=gone,o=x", false,
         "cn=a,ou=any,o=x", true},
        {"only an inactive context: below it is out", "", "", "ou=gone,o=x", false,
         "cn=a,ou=gone,o=x", false},
    };
    for (const Case& c : cases) {
        // All cases share one loop, so the trace names the failing case.
        SCOPED_TRACE(c.name);
        auto& ent = ctx.project.ent;
        ent.EntityLDAPUserContext[2] = c.user;
        ent.EntityLDAPbaseContext[2] = c.base;
        ent.EntityLDAPinactiveContext[2] = c.inactive;
        ctx.report.options.IncludeInactive = c.includeInactive ? 1 : 0;
        // Settings and session are rebuilt after this case's writes, so DirectorySetUp reads this
        // case's contexts and option.
        const LoadSettings settings = MakeLoadSettings(ctx.project, ctx.report, 2);
        LoadSession s(settings, ctx.project, ctx.stores, LoadServicesOf(ctx));
        DirectorySetUp(s);
        EXPECT_EQ(s.v.xSystemType, "LDAP");
        // DnInScope also leaves its answer in xAttrContextInscope, so both are checked against the
        // same value.
        EXPECT_EQ(DnInScope(s, c.dn), c.inScope);
        EXPECT_EQ(s.v.xAttrContextInscope, c.inScope);
    }
}

TEST_F(DirectoryTest, ObjectClassFilterFollowsTheDialect) {
    struct Case {
        const char* objClass;
        bool ver1;
        const char* filter;
    };
    // An empty class and the text "null" both give no filter. The ver1 dialect joins with "="
    // instead of ": ", and both forms are upper-cased.
    const Case cases[] = {
        {"inetOrgPerson", false, "OBJECTCLASS: INETORGPERSON"},
        {"inetOrgPerson", true, "OBJECTCLASS=INETORGPERSON"},
        {"", false, ""},
        {"null", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objClass);
        ctx.project.ent.EntityLDAPobjClass[2] = c.objClass;
        ctx.report.ldifVer1 = c.ver1 ? 1 : 0;
        const LoadSettings settings = MakeLoadSettings(ctx.project, ctx.report, 2);
        LoadSession s(settings, ctx.project, ctx.stores, LoadServicesOf(ctx));
        DirectorySetUp(s);
        EXPECT_EQ(s.v.ObjClassFilter, c.filter);
    }
}

// A CSV export of a directory application: the DN field decides the scope.
TEST_F(DirectoryTest, CsvDnFieldIsTestedForScope) {
    // App gives the person schema, so the first field is the DN and the second (slot index 1) is
    // the uid.
    App(2, "LDAP", "CSV", "export.csv");
    ctx.project.ent.EntityCSVdelim[2] = ";";
    ctx.project.ent.EntityLDAPUserContext[2] = "ou=people,o=x";
    ctx.project.ent.EntityLDAPinactiveContext[2] = "ou=gone,ou=people,o=x";
    // Row b lies in the inactive context inside the user context, so with this option off it is
    // out. Row c is in another branch and is out as well. Row d, deeper below ou=people, stays in.
    ctx.report.options.IncludeInactive = 0;
    ctx.report.verboseDisplay = 1;
    Input("export.csv",
          "\"uid=a,ou=people,o=x\";a\r\n"
          "\"uid=b,ou=gone,ou=people,o=x\";b\r\n"
          "\"cn=c,ou=other,o=x\";c\r\n"
          "\"cn=d,ou=sub,ou=people,o=x\";d\r\n");
    // Of the four rows, only a and d are stored. The total still counts all four rows, and only
    // two count as in scope.
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    std::vector<std::string> uids;
    for (std::size_t i = 0; i < Stored(2); ++i) uids.push_back(Slots(2, i).at(1));
    EXPECT_EQ(uids, (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(ctx.stats.EntXTotal[2], 4);
    EXPECT_EQ(ctx.stats.EntXInscope[2], 2);
    // verboseDisplay gives one progress line per row. rfind with position 0 is a starts-with test
    // on the lines for rows b and c.
    ASSERT_EQ(host.progressLines.size(), 4U);
    EXPECT_EQ(host.progressLines[1].rfind("Skip not in scope DN =>", 0), 0U);
    EXPECT_EQ(host.progressLines[2].rfind("Skip not in scope DN =>", 0), 0U);
}

}  // namespace
}  // namespace qav
