#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "loading/account_store.h"
#include "loading/loading_fixture.h"
#include "loading/stores.h"
#include "shell/context.h"
#include "support/recording_host.h"

namespace qav::test {

// App1 and App2 with schemas, position maps and matching rules, and a system log whose
// lines a test can read. Rows marked "X" make positions differ from row numbers.
class MatchFixture : public ::testing::Test {
protected:
    RecordingHost host;
    Context ctx{host};
    TempFolder tempDir;

    MatchFixture() {
        SetSchema(ctx, 1,
                  {{"dn", "DN"},
                   {"cn", "ACCNT"},
                   {"comment", "X"},
                   {"empNo", ""},
                   {"mail", "MAIL"},
                   {"sn", "SN"}});
        SetSchema(ctx, 2,
                  {{"uid", "ACCNT"},
                   {"note", "X"},
                   {"home", "X"},
                   {"employeeId", ""},
                   {"email", ""},
                   {"surname", "SN"}});
        for (int app : {1, 2}) {
            ctx.project.rec.AppEnabled[static_cast<std::size_t>(app)] = 1;
            BuildAttrPositionMap(ctx.project, ctx.stores, app);
        }
        ctx.project.StoreSystemName(1, "Vault");
        ctx.project.StoreSystemName(2, "Corp AD");
        ctx.syslog.open(LogPath());
    }

    std::string LogPath() const { return tempDir / "syslog.txt"; }

    // The texts of the system-log lines written after "QAV log started" (time stamps cut).
    std::vector<std::string> LogTexts() {
        std::vector<std::string> out;
        std::istringstream in(ReadBytes(LogPath()));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const auto tab = line.find('\t');
            std::string text = tab == std::string::npos ? line : line.substr(tab + 1);
            if (text != "QAV log started" && text != "QAV log normal shutdown") {
                out.push_back(text);
            }
        }
        return out;
    }

    // Rule r (1..3) of App2: the text "idv#app", its operator and bracket cells.
    void SetRule(int r, std::string_view text, std::string_view op = "",
                 std::string_view bracket = "") {
        MatchRuleSet& set = ctx.project.matchRules.sets[2];
        const auto cell = static_cast<std::size_t>(r + 2);
        set.cell[cell] = text;
        set.op[cell] = op;
        set.bracket[cell] = bracket;
    }

    // An account of application `app` with the given values by attribute name.
    void AddAccount(int app, std::initializer_list<std::pair<const char*, const char*>> values) {
        EntSystemMemR rec;
        rec.RecNo = static_cast<std::int32_t>(ctx.stores[app].accounts.size()) + 1;
        for (const auto& [name, value] : values) {
            const int pos = PositionOfName(ctx.stores, app, UpperAscii(name));
            ASSERT_NE(pos, 0) << name;
            rec.setSlot(pos, value);
        }
        AppendAccount(ctx.stores, app, rec);
    }
};

}  // namespace qav::test
