#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/matching_passes.h"
#include "loading/account_store.h"
#include "loading/loading_fixture.h"
#include "output/log_rows.h"
#include "output/output_fixture.h"
#include "output/report_files.h"
#include "shell/context.h"
#include "shell/folders.h"

namespace qav::test {

// How the matching rules of one application are set up: the MatchRuleCode it should
// compile to and the operator and bracket cells that give it.
struct RuleSetup {
    int code;         // the MatchRuleCode qavRepMultiMatchSetup gives
    bool rule2;       // rule 2 defined
    bool rule3;       // rule 3 defined
    const char* op2;  // operator cells of rules 2 and 3
    const char* op3;
    const char* br2;  // bracket cells
    const char* br3;
    const char* name;  // for failure messages
};

// Every code the evaluator switches on, and two set-ups that never reach a formula of
// their own: rule 3 without rule 2 (code 3, never matches) and rule 2 with an operator
// that is neither "and" nor "or" (code 0 while rule 2 must still be present).
inline const std::vector<RuleSetup>& AllRuleSetups() {
    static const std::vector<RuleSetup> setups = {
        {0, false, false, "", "", "", "", "1"},
        {12, true, false, "and", "", "", "", "1 and 2"},
        {14, true, false, "or", "", "", "", "1 or 2"},
        {20, true, true, "and", "and", "", "", "1 and 2 and 3"},
        {21, true, true, "and", "or", "", "", "1 and 2 or 3"},
        {22, true, true, "or", "and", "", "", "1 or 2 and 3"},
        {23, true, true, "or", "or", "", "", "1 or 2 or 3"},
        {30, true, true, "and", "and", ")", "", "(1 and 2) and 3"},
        {31, true, true, "and", "or", ")", "", "(1 and 2) or 3"},
        {32, true, true, "or", "and", ")", "", "(1 or 2) and 3"},
        {33, true, true, "or", "or", ")", "", "(1 or 2) or 3"},
        {40, true, true, "and", "and", "", ")", "1 and (2 and 3)"},
        {41, true, true, "and", "or", "", ")", "1 and (2 or 3)"},
        {42, true, true, "or", "and", "", ")", "1 or (2 and 3)"},
        {43, true, true, "or", "or", "", ")", "1 or (2 or 3)"},
        {3, false, true, "", "and", "", "", "3 without 2"},
        {0, true, false, "xor", "", "", "", "2 with a bad operator"},
    };
    return setups;
}

// Everything a report run leaves in the output folder, by file name.
using OutputFiles = std::map<std::string, std::string>;

// A project in a folder of its own, set up in memory as a run leaves it after loading:
// App1 "Vault" (eDir), App2 "Corp AD" (AD), App3 "HR DB" (Generic, no dn), App4 "SAP HR"
// (SAP) and App5 "Staff DB" (JDBC), each with a schema (one excluded row shifts the
// positions of App1 and App3), matching rules on an employee number, a mail address and an
// account name, a schema map with every kind of data flow, and account control on App1 and
// App2. Accounts are added by attribute name; Open creates the report files of a run and
// writes their headers, Close closes them and reads every file of the output folder back.
class PassProject {
public:
    ScrollCountingHost host;
    Context ctx{host};
    // What an App1 -> application pass hands to the pass back, as the run driver carries it.
    PassBackCandidates passBack;

    explicit PassProject(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder / "output");
        ctx.clock = FixedClock;
        ctx.project.rec.ProjPath = folder.string() + "/";
        ctx.project.SetProjName("Match Test");
        ctx.project.rec.ProjNo = "T1";
        EXPECT_EQ(OpenSystemLog(ctx), 1);
        m_output = folder / "output";

        AddApp(1, "eDir", "Vault",
               {{"dn", "DN"},
                {"cn", "ACCNT"},
                {"givenName", "GN"},
                {"note", "X"},
                {"sn", "SN"},
                {"empNo", "UID"},
                {"mail", ""},
                {"status", ""},
                {"title", ""},
                {"phone", ""}});
        AddApp(2, "AD", "Corp AD",
               {{"distinguishedName", "DN"},
                {"sAMAccountName", "ACCNT"},
                {"givenName", "GN"},
                {"sn", "SN"},
                {"employeeID", "UID"},
                {"mail", ""},
                {"userAccountControl", ""},
                {"title", ""},
                {"telephoneNumber", ""}});
        AddApp(3, "Generic", "HR DB",
               {{"skip", "X"},
                {"login", "ACCNT"},
                {"first", "GN"},
                {"last", "SN"},
                {"empno", "UID"},
                {"email", ""},
                {"jobTitle", ""}});
        AddApp(4, "SAP", "SAP HR",
               {{"BNAME", "ACCNT"},
                {"PERNR", "UID"},
                {"VORNA", "GN"},
                {"NACHN", "SN"},
                {"SMTP", ""},
                {"TITLE", ""}});
        AddApp(5, "JDBC", "Staff DB",
               {{"id", "UID"},
                {"user", "ACCNT"},
                {"fname", "GN"},
                {"lname", "SN"},
                {"mail", ""},
                {"dept", ""}});

        // Rule 1 employee number, rule 2 mail, rule 3 account name.
        m_ruleTexts[2] = {"empNo#employeeID", "mail#mail", "cn#sAMAccountName"};
        m_ruleTexts[3] = {"empNo#empno", "mail#email", "cn#login"};
        m_ruleTexts[4] = {"empNo#PERNR", "mail#SMTP", "cn#BNAME"};
        m_ruleTexts[5] = {"empNo#id", "mail#mail", "cn#user"};
        for (int app = 2; app <= kAppCount; ++app) SetRules(app, AllRuleSetups()[0]);

        // Map cells: pair, merge authority, subscribe, publish.
        SetMap(2, {{"givenName#givenName", "IDV", "sync", "ignore"},
                   {"sn#sn", "App", "sync", "sync"},
                   {"title#title", "None", "sync", "sync"},
                   {"phone#telephoneNumber", "IDV", "ignore", "ignore"}});
        SetMap(3, {{"givenName#first", "IDV", "sync", "sync"},
                   {"title#jobTitle", "App", "ignore", "sync"}});
        SetMap(4, {{"sn#NACHN", "IDV", "sync", "ignore"}, {"title#TITLE", "App", "sync", "sync"}});
        SetMap(5, {{"givenName#fname", "None", "sync", "sync"},
                   {"sn#lname", "App", "ignore", "sync"}});

        ctx.project.ent.EntityAccntCtrlAttr[1] = "status";
        ctx.project.ent.EntityAccntCtrlAttrVal[1] = "active";
        ctx.project.ent.EntityAccntCtrlAttr[2] = "userAccountControl";
        ctx.project.ent.EntityAccntCtrlAttrVal[2] = "512";
    }

    // Rules 1..3 of an application as `setup` says (undefined rules are "-1#-1").
    void SetRules(int app, const RuleSetup& setup) {
        MatchRuleSet& set = ctx.project.matchRules.sets[static_cast<std::size_t>(app)];
        const auto& texts = m_ruleTexts[static_cast<std::size_t>(app)];
        set.cell[3] = texts[0];
        set.cell[4] = setup.rule2 ? texts[1] : "-1#-1";
        set.cell[5] = setup.rule3 ? texts[2] : "-1#-1";
        set.op[4] = setup.op2;
        set.op[5] = setup.op3;
        set.bracket[4] = setup.br2;
        set.bracket[5] = setup.br3;
    }
    // Rule 1 only, with the given text.
    void SetRule1(int app, std::string_view text) {
        SetRules(app, AllRuleSetups()[0]);
        ctx.project.matchRules.sets[static_cast<std::size_t>(app)].cell[3] = text;
    }

    // An account of `app` with values by attribute name (the others empty).
    void AddAccount(int app,
                    std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
        std::vector<std::pair<std::string, std::string>> v;
        for (const auto& [name, value] : values) v.emplace_back(name, value);
        AddAccount(app, v);
    }
    void AddAccount(int app, const std::vector<std::pair<std::string, std::string>>& values) {
        EntSystemMemR rec;
        rec.RecNo = static_cast<std::int32_t>(ctx.stores[app].accounts.size()) + 1;
        for (const auto& [name, value] : values) {
            const int pos = PositionOfName(ctx.stores, app, UpperAscii(name));
            EXPECT_NE(pos, 0) << name;
            rec.setSlot(pos, value);
        }
        AppendAccount(ctx.stores, app, rec);
    }

    // What the run driver does before its passes: the run's applications and mode, the
    // rectification and report files created, their headers written.
    void Open(int mask, std::uint8_t mode) {
        ctx.selection.AppMask = mask;
        ctx.selection.CascadeList = SelectionListText(mask);
        ctx.run.qavReportMode = mode;
        for (int n : SelectionApps(mask)) {
            const std::string_view type =
                ctx.project.ent.systemtype[static_cast<std::size_t>(n)].view();
            ctx.run.systemcategory[static_cast<std::size_t>(n)] =
                type == "AD" || type == "eDir" || type == "LDAP" ? "LDAP" : "NONLDAP";
            ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), n),
                      0);
        }
        AssignLogFiles(ctx.report, ctx.project);
        ASSERT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)), 0);
        for (ReportHeader header : {ReportHeader::MatchOrphans, ReportHeader::BusRules,
                                    ReportHeader::GenLog, ReportHeader::Rect}) {
            xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report,
                                 RunOutputFolder(ctx), header, 0);
        }
        if (mode == kModeCascade)
            xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report,
                                 RunOutputFolder(ctx), ReportHeader::BusRulesWide, mask);
        ctx.run.Count = 1;
    }

    // The passes of a run, as the driver calls them: each application's two directions in
    // ascending order, or one cascade pass. The first non-zero result ends them.
    int Run(int mask, std::uint8_t mode, MatchScan scan) {
        if (mode == kModeCascade) return qavRepCascadeEnt1EntX(ctx.runRecords(), mask, scan);
        for (int x : SelectionApps(mask)) {
            if (x == 1) continue;
            if (const int r = qavRepParallelEnt1EntX(ctx.runRecords(), x, PassDirection::kApp1ToApp,
                                                     passBack, scan);
                r != 0)
                return r;
            ctx.run.Count = 1;
            if (const int r = qavRepParallelEnt1EntX(ctx.runRecords(), x, PassDirection::kAppToApp1,
                                                     passBack, scan);
                r != 0)
                return r;
        }
        return 0;
    }

    // Closes the report files and reads every file of the output folder.
    OutputFiles Close() {
        EXPECT_EQ(CloseReportFiles(ctx.reportSink()), 0);
        OutputFiles files;
        for (const auto& e : std::filesystem::directory_iterator(m_output)) {
            // The folder's lock names the log of the copy holding it, not a result.
            if (e.path().filename() == SystemLog::kFolderLockName) continue;
            files[e.path().filename().string()] = ReadBytes(e.path());
        }
        return files;
    }

    std::string File(const OutputFiles& files, std::string_view suffix) const {
        for (const auto& [name, text] : files) {
            if (name.size() >= suffix.size() && name.ends_with(suffix)) return text;
        }
        ADD_FAILURE() << "no file ending in " << suffix;
        return {};
    }

    std::string SystemLogText() const { return ReadBytes(ctx.syslog.path()); }

private:
    void AddApp(int n, const char* type, const char* name, std::initializer_list<SchemaRow> rows) {
        const auto k = static_cast<std::size_t>(n);
        ctx.project.ent.systemtype[k] = type;
        ctx.project.ent.systemname[k] = name;
        ctx.project.rec.AppEnabled[k] = 1;
        SetSchema(ctx, n, rows);
        BuildAttrPositionMap(ctx.project, ctx.stores, n);
        ctx.project.rec.AccountStoreLoaded[k] = kStoreReady;
    }

    struct MapRow {
        const char* pair;
        const char* merge;
        const char* sub;
        const char* pub;
    };
    void SetMap(int app, std::initializer_list<MapRow> rows) {
        auto& cells = ctx.project.schemaMap.cells[static_cast<std::size_t>(app)];
        std::size_t r = 1;
        for (const MapRow& row : rows) {
            cells[r][1] = row.pair;
            cells[r][2] = row.merge;
            cells[r][3] = row.sub;
            cells[r][4] = row.pub;
            ++r;
        }
    }

    std::filesystem::path m_output;
    std::array<std::array<std::string, 3>, kAppCount + 1> m_ruleTexts;
};

}  // namespace qav::test
