#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "loading/account_store.h"
#include "project/records.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace qav::test {

// One schema row: name, special code and, where a reader needs it, the single/multi-valued
// mark ("SV" / "MV").
struct SchemaRow {
    const char* name;
    const char* code;
    const char* svmv = "";
};

// Puts a schema in memory the way the schema loader leaves it: rows in order, upper-case
// names, special name/index fields, SchemaLoaded and SchemaRowCount (rows + 1).
inline void SetSchema(Context& ctx, int app, std::initializer_list<SchemaRow> rows) {
    auto k = static_cast<std::size_t>(app);
    SchemaList& list = ctx.project.schema[k];
    list.clear();
    for (const SchemaRow& r : rows) {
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

// The schema of a UNIX passwd export: its seven fields, then the user's groups that the
// SHELL hook adds from a group file.
inline void SetPasswdSchema(Context& ctx, int app) {
    SetSchema(ctx, app,
              {{"NAME", "ACCNT"},
               {"PASSWORD", ""},
               {"UID", ""},
               {"GID", ""},
               {"GECOS", "SN"},
               {"HOME", ""},
               {"SHELL", ""},
               {"GROUPS", ""}});
}

// A line of an export copy (zentloadfilexport<n>.txt): the values by schema row, 50 fields.
inline std::string ExportCopyLine(std::vector<std::string> fields) {
    fields.resize(50);
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "|" : "") + fields[i];
    return out;
}

// The values of stored account i (0-based) of `app` up to its last filled slot.
inline std::vector<std::string> AccountSlots(const Context& ctx, int app, std::size_t i) {
    const AccountView a = ctx.stores[app].accounts[i];
    std::vector<std::string> out;
    for (int s = 1; s <= a.usedSlots(); ++s) out.emplace_back(a.slot(s));
    return out;
}

// The values of every stored account of `app`, in store order.
inline std::vector<std::vector<std::string>> AllAccountSlots(const Context& ctx, int app) {
    std::vector<std::vector<std::string>> out;
    for (std::size_t i = 0; i < ctx.stores[app].accounts.size(); ++i) {
        out.push_back(AccountSlots(ctx, app, i));
    }
    return out;
}

// A project (number P1) in a fresh folder that is also the start folder, with its input and
// output folders and its system log open: the applications read their exports from
// "input/" and write their load files to "output/".
class ProjectLoadTest : public ::testing::Test {
protected:
    explicit ProjectLoadTest(const char* projectName) : m_projectName(projectName) {}

    TempFolder dir;
    RecordingHost host;
    Context ctx{host};

    void SetUp() override {
        ctx.shell.StartFolder = dir.str();
        ctx.project.rec.ProjPath = dir.str();
        ctx.project.SetProjName(m_projectName);
        ctx.project.rec.ProjNo = "P1";
        std::filesystem::create_directories(dir / "output");
        std::filesystem::create_directories(dir / "input");
        OpenSystemLog(ctx);
    }

    // Application `app` of type `systemType` (named "<type> box") is loaded from `file` of
    // `inputType` in the input folder, a file with CR LF line ends.
    void LoadsFile(int app, const char* systemType, const char* inputType, const char* file) {
        const auto k = static_cast<std::size_t>(app);
        ctx.project.rec.AppEnabled[k] = 1;
        ctx.selection.LoadSelection[k] = 1;
        auto& ent = ctx.project.ent;
        ent.systemtype[k] = systemType;
        ent.systemname[k] = std::string(systemType) + " box";
        ent.EntityInputType[k] = inputType;
        ent.EntityFileName[k] = file;
        ent.EntityFileReturnMethod[k] = "CRLF";
    }
    void Input(const std::string& name, std::string_view content) {
        WriteBytes(dir.fspath() / "input" / name, content);
    }
    std::string Output(const std::string& name) {
        return ReadBytes(dir.fspath() / "output" / name);
    }
    std::vector<std::string> OutputLines(const std::string& name) {
        return CrLfLines(Output(name));
    }
    // The system log, closed first so that everything is on disk.
    std::string SysLog() {
        CloseSystemLog(ctx);
        return ReadBytes(SystemLogPath(ctx));
    }
    std::size_t Stored(int app) const { return ctx.stores[app].accounts.size(); }
    std::vector<std::string> Slots(int app, std::size_t i) const {
        return AccountSlots(ctx, app, i);
    }
    std::vector<std::vector<std::string>> AllSlots(int app) const {
        return AllAccountSlots(ctx, app);
    }

private:
    const char* m_projectName;
};

}  // namespace qav::test
