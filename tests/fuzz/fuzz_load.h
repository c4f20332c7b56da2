#pragma once

// Shared by the fuzz targets: a small project in a temporary folder whose App2 loads the
// fuzzer's bytes as its export through qavLoadEntXSystemtoMem. The first byte chooses the
// settings (so the fuzzer explores them too); the rest is the export file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/host.h"
#include "base/text.h"
#include "loading/account_store.h"
#include "loading/load_driver.h"
#include "project/records.h"
#include "shell/context.h"
#include "shell/load_steps.h"

namespace qav::fuzz {

// Bits of the settings byte.
enum : std::uint8_t {
    kOtherType = 1,        // LDIF: "AD" instead of "LDAP"; CSV/XML: "Generic" instead of "LDAP"
    kVer1 = 2,             // LDIF ver1 dialect; CSV: delimiter ";" instead of ","
    kIncludeInactive = 4,  // "Include Inactive Identities"
    kNoObjectClass = 8,    // every entry a person; CSV: header line
    kVerbose = 16,         // "Verbose Display"
    kSpecial = 32,         // special-account masks on the ACCNT attribute
    kLfEnds = 64,          // the export is read through its CR LF copy
    kFuzzy = 128,          // "Fuzzy Matching" in the telephone-rewrite project
};

// The project folder lives as long as the fuzzing process.
class Project {
public:
    Project() {
        m_root = std::filesystem::temp_directory_path() /
                 ("qav_fuzz_" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::create_directories(m_root / "input");
        std::filesystem::create_directories(m_root / "output");
    }
    ~Project() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    std::string folder() const { return m_root.string() + "/"; }
    void writeExport(std::string_view bytes) const {
        std::ofstream out(m_root / "input" / "export.txt", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path m_root;
};

struct Row {
    const char* name;
    const char* code;
    const char* svmv;
};

// dn, an excluded row, the special codes the readers use, and single and multi-valued rows.
constexpr Row kRows[] = {
    {"dn", "DN", "SV"},
    {"note", "X", "SV"},
    {"uid", "ACCNT", "SV"},
    {"givenName", "GN", "SV"},
    {"sn", "SN", "SV"},
    {"mail", "MAIL", "SV"},
    {"telephoneNumber", "TEL", "MV"},
    {"memberOf", "", "MV"},
    {"description", "", "SV"},
    {"employeeNumber", "UID", "SV"},
};

// Loads `bytes` (settings byte first) as App2's export of type `inputType`.
inline int LoadBytes(const std::uint8_t* data, std::size_t size, const char* inputType) {
    static Project project;
    const std::uint8_t opt = size > 0 ? data[0] : 0;
    const std::string_view bytes =
        size > 0 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)
                 : std::string_view();
    project.writeExport(bytes);

    NullHost host;
    Context ctx(host);
    ctx.project.rec.ProjPath = project.folder();
    ctx.project.SetProjName((opt & kFuzzy) != 0 ? "Qelp1" : "Fuzz");
    ctx.project.rec.ProjNo = "F1";
    ctx.project.rec.AppEnabled[2] = 1;
    ctx.selection.LoadSelection[2] = 1;

    const std::string_view kind = inputType;
    EntityR& ent = ctx.project.ent;
    if (kind == "LDIF") {
        ent.systemtype[2] = (opt & kOtherType) != 0 ? "AD" : "LDAP";
    } else {
        ent.systemtype[2] = (opt & kOtherType) != 0 ? "Generic" : "LDAP";
    }
    ent.systemname[2] = "AD fuzz";
    ent.EntityInputType[2] = inputType;
    ent.EntityFileName[2] = "export.txt";
    ent.EntityFileReturnMethod[2] = (opt & kLfEnds) != 0 ? "LF" : "CRLF";
    ent.EntityLDAPUserContext[2] = "ou=people,o=x";
    ent.EntityLDAPinactiveContext[2] = "ou=gone,ou=people,o=x";
    ent.EntityLDAPobjClass[2] = (opt & kNoObjectClass) != 0 ? "" : "inetOrgPerson";
    ent.EntityCSVdelim[2] = (opt & kVer1) != 0 ? ";" : ",";
    ent.EntityCSVHeaderYN[2] = (opt & kNoObjectClass) != 0 ? "Y" : "N";
    const char* const headers[] = {"users", "user", "entry", "", "person"};
    for (std::size_t i = 0; i < 5; ++i) ent.EntityXMLheaderUser1[2][i + 1] = headers[i];
    if ((opt & kSpecial) != 0) {
        ent.EntitySpecialAccountMaskSelect[2] = "1";
        ent.EntitySpecialAccountMask[2] = "adm*|*svc|x*y*|*tst*|";
    }
    ctx.project.matchRules.sets[2].cell[3] = "mail#mail";
    ctx.report.ldifVer1 = (opt & kVer1) != 0 ? 1 : 0;
    ctx.report.options.IncludeInactive = (opt & kIncludeInactive) != 0 ? 1 : 0;
    ctx.report.options.FuzzyMatching = (opt & kFuzzy) != 0 ? 1 : 0;
    ctx.report.verboseDisplay = (opt & kVerbose) != 0 ? 1 : 0;

    SchemaList& list = ctx.project.schema[2];
    for (const Row& r : kRows) {
        EntSchemaR row;
        row.RecNo = static_cast<std::int32_t>(list.size()) + 1;
        row.attrName = r.name;
        row.attrNameUp = UpperAscii(r.name);
        row.attrSp1 = r.code;
        row.attrSVMV = r.svmv;
        SpecialCode c{};
        if (SpecialCodeOf(row.attrSp1.view(), c)) {
            ent.StoreSpecialAttr(c, 2, r.name, static_cast<std::uint8_t>(row.RecNo));
        }
        list.push_back(row);
    }
    ctx.project.rec.SchemaLoaded[2] = 1;
    ctx.project.SchemaRowCount[2] = static_cast<int>(list.size()) + 1;

    const int result = qavLoadEntXSystemtoMem(ctx, 2);
    // Whatever the bytes, the load ends with one of its result codes and every kept
    // account has its record number in order.
    if (result != kLoadDone && result != 2 && result != kLoadNoRecords &&
        result != kLoadTooManyValues) {
        __builtin_trap();
    }
    std::int32_t expected = 1;
    for (const AccountView a : ctx.stores[2].accounts) {
        if (a.RecNo != expected++) __builtin_trap();
    }
    return result;
}

}  // namespace qav::fuzz
