#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "loading/account_store.h"
#include "loading/loading_fixture.h"
#include "output/report_files.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "support/fixed_clock.h"
#include "support/recording_host.h"

namespace qav::test {

// A recording host that also counts how often the progress list is scrolled to its end.
class ScrollCountingHost : public RecordingHost {
public:
    int lastLineSelections = 0;
    void selectLastProgressLine() override { ++lastLineSelections; }
};

// A project "HR Sync" number "P01" in a fresh folder with its output folder and system
// log, and helpers to put applications and accounts in place the way a run leaves them.
class OutputTest : public ::testing::Test {
protected:
    ScrollCountingHost host;
    Context ctx{host};
    TempFolder dir;

    void SetUp() override {
        ctx.clock = FixedClock;
        ctx.project.rec.ProjPath = dir.str();
        ctx.project.SetProjName("HR Sync");
        ctx.project.rec.ProjNo = "P01";
        std::filesystem::create_directories(dir / "output");
        ASSERT_EQ(OpenSystemLog(ctx), 1);
    }

    // Type, name, schema (name/special code rows), position map and the account-store
    // flag of application n.
    void AddApp(int n, const char* type, const char* name, std::initializer_list<SchemaRow> rows) {
        const auto k = static_cast<std::size_t>(n);
        ctx.project.ent.systemtype[k] = type;
        ctx.project.ent.systemname[k] = name;
        ctx.project.rec.AppEnabled[k] = 1;
        // A new schema replaces every special attribute of the old one.
        for (int c = 0; c < kSpecialCodeCount; ++c) {
            ctx.project.ent.StoreSpecialAttr(static_cast<SpecialCode>(c), n, "", 0);
        }
        SetSchema(ctx, n, rows);
        BuildAttrPositionMap(ctx.project, ctx.stores, n);
        ctx.project.rec.AccountStoreLoaded[k] = kStoreReady;
    }

    // An account whose slots 1, 2, ... hold the values in order.
    static EntSystemMemR Rec(std::initializer_list<std::string_view> values) {
        EntSystemMemR r;
        int i = 1;
        for (std::string_view v : values) r.setSlot(i++, v);
        return r;
    }

    std::string OutputPath(std::string_view name) const {
        return (dir.fspath() / "output" / std::string(name)).string();
    }
    std::string Output(std::string_view name) const { return ReadBytes(OutputPath(name)); }
    std::string SystemLogText() const { return ReadBytes(ctx.syslog.path()); }
    // Every system-log line carries the same fixed stamp and a TAB before the text.
    static std::string LogLine(std::string_view text) {
        return "2024-03-03T14:05:09Z\t" + std::string(text) + "\r\n";
    }
};

}  // namespace qav::test
