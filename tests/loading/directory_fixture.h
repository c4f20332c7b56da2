#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "loading/account_store.h"
#include "loading/load_driver.h"
#include "loading_fixture.h"
#include "project/records.h"
#include "project/text.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "support/recording_host.h"

namespace qav::test {

// A schema row with its single/multi-valued mark ("SV" / "MV").
struct DirRow {
    const char* name;
    const char* code;
    const char* svmv;
};

// A directory person's schema: positions 1 dn, 2 uid, 3 givenName, 4 sn, 5 mail,
// 6 telephoneNumber (MV), 7 memberOf (MV), 8 description.
inline const std::initializer_list<DirRow> kPersonSchema = {
    {"dn", "DN", "SV"},     {"uid", "ACCNT", "SV"},    {"givenName", "GN", "SV"},
    {"sn", "SN", "SV"},     {"mail", "MAIL", "SV"},    {"telephoneNumber", "TEL", "MV"},
    {"memberOf", "", "MV"}, {"description", "", "SV"},
};

inline void SetDirSchema(Context& ctx, int app, std::initializer_list<DirRow> rows) {
    auto k = static_cast<std::size_t>(app);
    SchemaList& list = ctx.project.schema[k];
    list.clear();
    for (const DirRow& r : rows) {
        EntSchemaR row;
        row.RecNo = static_cast<std::int32_t>(list.size()) + 1;
        row.attrName = r.name;
        row.attrNameUp = UpperAscii(r.name);
        row.attrSp1 = UpperAscii(r.code);
        row.attrSVMV = r.svmv;
        SpecialCode c{};
        if (SpecialCodeOf(row.attrSp1.view(), c)) {
            ctx.project.ent.StoreSpecialAttr(c, app, r.name, static_cast<std::uint8_t>(row.RecNo));
        }
        list.push_back(row);
    }
    ctx.project.rec.SchemaLoaded[k] = 1;
    ctx.project.SchemaRowCount[k] = static_cast<int>(list.size()) + 1;
}

// The lines of a CR LF file; a last line without CR LF is marked.
inline std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t cut = text.find("\r\n", start);
        if (cut == std::string::npos) {
            out.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(start, cut - start));
        start = cut + 2;
    }
    return out;
}

// A project in a temporary folder with one directory application (App2 unless told).
class DirectoryLoadTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingHost host;
    Context ctx{host};

    void SetUp() override {
        ctx.shell.StartFolder = dir.str();
        ctx.project.rec.ProjPath = dir.str();
        ctx.project.SetProjName("Dir Test");
        ctx.project.rec.ProjNo = "P1";
        std::filesystem::create_directories(dir.path() / "output");
        std::filesystem::create_directories(dir.path() / "input");
        OpenSystemLog(ctx);
    }

    // Application `app` of type `systemType` reads `file` from the project's input folder,
    // with the person schema, matching rule 1 on mail (so mail is the display's match
    // value) and the object class inetOrgPerson.
    void App(int app, const char* systemType, const char* inputType,
             const char* file = "export.ldif") {
        const auto k = static_cast<std::size_t>(app);
        ctx.project.rec.AppEnabled[k] = 1;
        ctx.selection.LoadSelection[k] = 1;
        auto& ent = ctx.project.ent;
        ent.systemtype[k] = systemType;
        ent.systemname[k] = std::string(systemType) + " box";
        ent.EntityInputType[k] = inputType;
        ent.EntityFileName[k] = file;
        ent.EntityFileReturnMethod[k] = "CRLF";
        ent.EntityLDAPobjClass[k] = "inetOrgPerson";
        ctx.project.matchRules.sets[k].cell[3] = "mail#mail";
        SetDirSchema(ctx, app, kPersonSchema);
    }
    void Input(const std::string& name, std::string_view content) {
        WriteFile(dir.path() / "input" / name, content);
    }
    std::vector<std::string> OutputLines(const std::string& name) {
        return CrLfLines(ReadFile(dir.path() / "output" / name));
    }
    std::string SysLog() {
        CloseSystemLog(ctx);
        return ReadFile(SystemLogPath(ctx));
    }
    std::size_t Stored(int app) const { return ctx.stores[app].accounts.size(); }
    // The values of stored account i (0-based) up to its last filled slot.
    std::vector<std::string> Slots(int app, std::size_t i) const {
        const AccountView a = ctx.stores[app].accounts[i];
        std::vector<std::string> out;
        for (int s = 1; s <= a.usedSlots(); ++s) out.emplace_back(a.slot(s));
        return out;
    }
    std::vector<std::vector<std::string>> AllSlots(int app) const {
        std::vector<std::vector<std::string>> out;
        for (std::size_t i = 0; i < Stored(app); ++i) out.push_back(Slots(app, i));
        return out;
    }
};

}  // namespace qav::test
