#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"

namespace qav {

// The business-rule set-up of one application: schemas, schema map and settings do not
// change during a run, so attribute positions and row directions are worked out once.
struct BusRulePlan {
    bool ready = false;
    // Account control: configured on both sides and both attributes loaded.
    bool accntCtrl = false;
    std::int32_t ctrlPosA = 0;
    std::int32_t ctrlPosX = 0;
    std::string enabledA;  // the upper-cased "enabled" values
    std::string enabledX;
    bool app1IsAD = false;
    bool appXIsAD = false;
    // A schema-map row that can give a finding: both attributes found, data may flow.
    struct Row {
        std::int32_t row = 0;
        std::int32_t posA = 0;  // App1 position
        std::int32_t posX = 0;  // the application's position
        // 1 App1's value overwrites the application's, 2 the reverse, 3 as 1 with merge
        // authority "None" (BusRuleFlow).
        std::uint8_t flow = 0;
    };
    std::vector<Row> rows;
    // The last schema-map row evaluated (the working fields are left holding it).
    std::int32_t lastRow = 0;
};

// The run's working record. Cleared at the start of every run; the loaders, the engine and
// the output files read and write it during the run.
struct xRepVarR {
    // Copied from the report options at run start.
    std::uint8_t qavReportMode = 0;  // 0 parallel, 1 cascade
    std::uint8_t ProcessVaultInactive = 0;
    std::uint8_t qavEntitySelfAn = 0;
    std::uint8_t MemLoadBol = 0;
    std::uint8_t LDIFoffs = 0;
    std::uint8_t LDIFold = 0;
    std::string xRepBasePath;
    // "LDAP" for directory-kind applications (AD, eDir, LDAP), "NONLDAP" otherwise; set by
    // the load driver, [1..5].
    std::array<std::string, 6> systemcategory;
    std::int32_t qavActiveApp = 0;
    std::int32_t Count = 0;
    std::int32_t Count2 = 0;
    // The current outer record of a matching pass has found at least one match.
    bool EntMatchFound = false;
    // Progress-list paging: matches since the last scroll, and the scroll interval.
    std::int32_t ListBoxPageCount = 0;
    std::int32_t ListboxPageLines = 50;
    // Records the loaders counted since the progress list was last emptied (verbose loads
    // empty it after 5500).
    std::int32_t ListBoxVerboseCount = 0;
    // [application 1..5][rule 1..4]: value-slot positions of each matching rule's App1
    // attribute in App1 records and of its application attribute in the application's
    // records; 0 = not located. The match and wide report rows name and show rule 1.
    std::array<std::array<std::int32_t, 5>, 6> IDVmatchIndex{};
    std::array<std::array<std::int32_t, 5>, 6> AppmatchIndex{};
    // The rest of the compiled matching rules, per application [1..5] (qavReportEntAEntBinit
    // and qavRepMultiMatchSetup fill them at the start of every matching pass).
    std::int32_t fieldCount = 0;
    std::array<BText<20>, 6> systemtype;
    std::array<BText<25>, 6> systemname;
    std::array<BText<12>, 6> sysGlobMerge;
    std::array<BText<12>, 6> sysGlobSub;
    std::array<BText<12>, 6> sysGlobPub;
    // [app][1..8]: entries 3, 4, 5 hold the texts of rules 1, 2, 3 (first 80 characters).
    std::array<std::array<BText<128>, 9>, 6> EntityMatchArr;
    // [app][rule 1..4]: operator and bracket of rules 2 and 3; both attribute names of
    // rules 1 to 3 ("-1" when missing).
    std::array<std::array<BText<12>, 5>, 6> EntityMatchOp;
    std::array<std::array<BText<5>, 5>, 6> EntityMatchOpBrkt;
    std::array<std::array<BText<80>, 5>, 6> EntityMatchIDVx;
    std::array<std::array<BText<80>, 5>, 6> EntityMatchAppx;
    // Rules in force (0 rule 1 only, 2, 3), rule with a valid operator (0, 2, 3), bracket
    // after rule (0, 2, 3), and the resolved code the pair evaluator switches on.
    std::array<std::uint8_t, 6> EntityMultiMatch{};
    std::array<std::uint8_t, 6> EntityMultiMatchOp{};
    std::array<std::uint8_t, 6> EntityMultiMatchOpBrkt{};
    std::array<std::uint8_t, 6> MatchRuleCode{};
    // Business-rule working fields, [application 1..5]: the schema-map row being evaluated
    // ([x][1] map pair, [2] merge authority, [3] subscribe, [4] publish) and the two
    // attribute names of its pair.
    std::array<std::array<BText<128>, 6>, 6> VltEntXMapRep;
    std::array<BText<80>, 6> VltEntXMapIDVx;
    std::array<BText<80>, 6> VltEntXMapAppx;
    // Which application and row the working fields were last set for (application * 100
    // + row; 0 when not known): every pair of a pass leaves them the same.
    std::int32_t VltEntXMapFor = 0;
    // [2..5]: what the business-rule evaluation works out at an application's first pair
    // of the run and reuses for every later pair.
    std::array<BusRulePlan, 6> BusRulePlans;
};

// Application masks: application n is bit n (App1 = 2 ... App5 = 32).
constexpr int AppBit(int app) {
    return 1 << app;
}
constexpr int kApp1Bit = AppBit(1);
constexpr int kAllAppsMask = 62;  // App1 to App5

// The applications of a run.
struct RunSelection {
    std::array<std::uint8_t, 6> AppSelection{};   // clicked by the user, [1..5]
    std::array<std::uint8_t, 6> LoadSelection{};  // selected and loadable
    std::array<std::uint8_t, 6> Loaded{};         // loaded in this run
    std::int32_t AppMask = 0;                     // sum of 2^n over the loaded applications
    std::string CascadeList;                      // "1|2|3"
    std::uint8_t ReportRun = 0;                   // a report exists until cleared
    // Progress-list colouring: 0 idle or aborted, 1 verbose run, 2 plain run.
    std::uint8_t ProgressDrawMode = 0;
};

}  // namespace qav
