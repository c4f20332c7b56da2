#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "loading/load_driver.h"
#include "loading_fixture.h"

namespace qav::test {

// A directory person's schema: positions 1 dn, 2 uid, 3 givenName, 4 sn, 5 mail,
// 6 telephoneNumber (MV), 7 memberOf (MV), 8 description.
inline const std::initializer_list<SchemaRow> kPersonSchema = {
    {"dn", "DN", "SV"},     {"uid", "ACCNT", "SV"},    {"givenName", "GN", "SV"},
    {"sn", "SN", "SV"},     {"mail", "MAIL", "SV"},    {"telephoneNumber", "TEL", "MV"},
    {"memberOf", "", "MV"}, {"description", "", "SV"},
};

// A project in a temporary folder with one directory application (App2 unless told).
class DirectoryLoadTest : public ProjectLoadTest {
protected:
    DirectoryLoadTest() : ProjectLoadTest("Dir Test") {}

    // Application `app` of type `systemType` reads `file` from the project's input folder,
    // with the person schema, matching rule 1 on mail (so mail is the display's match
    // value) and the object class inetOrgPerson.
    void App(int app, const char* systemType, const char* inputType,
             const char* file = "export.ldif") {
        LoadsFile(app, systemType, inputType, file);
        const auto k = static_cast<std::size_t>(app);
        ctx.project.ent.EntityLDAPobjClass[k] = "inetOrgPerson";
        ctx.project.matchRules.sets[k].cell[3] = "mail#mail";
        SetSchema(ctx, app, kPersonSchema);
    }
};

}  // namespace qav::test
