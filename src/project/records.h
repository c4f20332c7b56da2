#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace qav {

// Applications are App1..App5; per-application arrays are indexed 1..9 (6..9 exist only for
// the matching-rule file), index 0 is never an application.
constexpr int kAppCount = 5;
// An application number App1..App5.
constexpr bool ValidApp(int app) {
    return app >= 1 && app <= kAppCount;
}
// The index of application `app` in the per-application arrays.
constexpr std::size_t Ix(int app) {
    return static_cast<std::size_t>(app);
}
constexpr int kAppSlots = 9;
// The most attribute values one account record can carry.
constexpr int kMaxRecordValues = 30;
constexpr int kSchemaMapRows = 50;
constexpr int kSchemaMapCells = 8;
constexpr int kMaxSpecialMasks = 40;

template <class T>
using PerApp = std::array<T, kAppSlots + 1>;

struct ProjectRecord {
    BText<8> ProjNo;
    BText<25> ProjName;  // stored through SetProjName: trimmed, blanks collapsed
    BText<40> ProjUID;
    BText<50> CustName;
    BText<50> SIName;
    BText<255> ProjPath;
    BText<5> ProjPathAutoMan;  // "AUTO" or "MAN"
    BText<5> RepOutDelim{","};
    PerApp<std::uint8_t> AppEnabled{};
    PerApp<std::uint8_t> SchemaLoaded{};
    PerApp<std::uint8_t> AccountStoreLoaded{};
    PerApp<std::uint8_t> AuxStoreLoaded{};
    PerApp<std::uint8_t> SamStoreLoaded{};
    PerApp<std::uint8_t> GroupStoreLoaded{};
    std::uint8_t TempSchemaActive = 0;
};

// False when a project name or number cannot stand in the names of the project's files:
// a "/" or "\" would put them in another folder and ".." climbs out of the project folder
// (a NUL byte would cut the name short), so they would be written over someone else's.
bool FitsInFileName(std::string_view text);

// The special codes of schema rows, in the order of the record's name and index fields.
enum class SpecialCode : std::uint8_t {
    ACCNT,
    DN,
    GN,
    SN,
    UID,
    DEPT,
    ENTMT,
    LLOG1,
    LLOG2,
    LOCN,
    MAIL,
    MGR,
    TEL,
    X,
    Count
};
constexpr int kSpecialCodeCount = static_cast<int>(SpecialCode::Count);
// The text of a code ("ACCNT", ...).
std::string_view SpecialCodeText(SpecialCode c);
// The code whose text equals v exactly; false when v is none of the fourteen codes.
bool SpecialCodeOf(std::string_view v, SpecialCode& out);
// Codes a schema file may carry (the fourteen plus "FN"), compared upper-cased.
bool IsWritableSpecialCode(std::string_view v);

struct EntityR {
    BText<8> EntityPojectNo;
    PerApp<BText<5>> EntityVersion;
    PerApp<BText<5>> EntityFileReturnMethod;
    PerApp<BText<5>> EntityFileReturnMethod2;
    PerApp<BText<5>> EntityPathAutoMan;
    PerApp<char> EntityDrive{};
    PerApp<BText<255>> EntityPath;
    PerApp<BText<255>> EntityPath2;
    PerApp<BText<128>> EntityFileName;
    PerApp<BText<128>> EntityFileName2;
    PerApp<BText<128>> EntityFileNameAux1;
    PerApp<BText<128>> EntityFileNameSAM1;
    PerApp<BText<128>> EntityConfFileName;
    PerApp<BText<128>> EntitySchFileName;  // stored through StoreSchemaFileName
    PerApp<BText<12>> EntityInputType;
    PerApp<BText<12>> EntityInputType2;
    PerApp<BText<5>> EntityCSVHeaderYN;
    PerApp<BText<5>> EntityCSVHeaderYN2;
    PerApp<BText<5>> EntityCSVdelim;
    PerApp<BText<5>> EntityCSVdelim2;
    PerApp<BText<5>> EntityCSVentitlementdelim;
    PerApp<BText<5>> EntityCSVentitlementdelim2;
    PerApp<BText<5>> EntityCSVoptQuotes;
    PerApp<BText<5>> EntityCSVoptQuotes2;
    PerApp<std::string> EntityCSVheaderDetect;  // unbounded
    PerApp<BText<5>> EntityHeaderSkipLines;
    // What the export is written in when it has no byte-order mark: "UTF-8", "UTF-16LE",
    // "UTF-16BE" or "Windows-1252"; empty: found from its bytes (TextEncodingOf).
    PerApp<BText<20>> EntityFileEncoding;
    PerApp<BText<20>> EntitySkipLinesContain;
    // [app][1..5]
    PerApp<std::array<BText<20>, 6>> EntityXMLheaderUser1;
    PerApp<std::array<BText<20>, 6>> EntityXMLheaderUser2;
    PerApp<std::array<BText<20>, 6>> EntityXMLheaderGrp1;
    PerApp<std::array<BText<20>, 6>> EntityXMLheaderGrp2;
    PerApp<BText<128>> EntityLDAPbaseContext;
    PerApp<BText<128>> EntityLDAPUserContext;
    PerApp<BText<128>> EntityLDAPactiveContext;
    PerApp<BText<128>> EntityLDAPinactiveContext;
    PerApp<BText<128>> EntityLDAPobjClass;
    PerApp<std::uint8_t> EntitySecTrackEnabledEntDisabledIDV{};
    PerApp<std::uint8_t> EntitySecTrackDisabledEntEnabledIDV{};
    std::int8_t EntitySecTrackDisabledIDVactiveLoc = 0;
    std::int8_t EntitySecTrackEnabledIDVinactiveLoc = 0;
    PerApp<BText<80>> EntityAccntCtrlAttr;
    PerApp<BText<25>> EntityAccntCtrlAttrVal;
    PerApp<BText<12>> EntitySpecialAccountMaskSelect;
    PerApp<BText<255>> EntitySpecialAccountMask;
    // [1..40][app]
    std::array<PerApp<BText<50>>, kMaxSpecialMasks + 1> EntitySpecialAccountMaskArr;
    PerApp<BText<128>> EntitySpecialAccountMaskAttr;
    PerApp<std::uint8_t> sysnoArr{};
    PerApp<BText<20>> systemtype;    // stored through Project::StoreSystemType
    PerApp<BText<25>> systemname;    // stored through Project::StoreSystemName
    PerApp<BText<12>> sysGlobMerge;  // stored through Project::StoreGlobMerge
    PerApp<BText<12>> sysGlobSub;
    PerApp<BText<12>> sysGlobPub;
    std::uint8_t ProjectState = 0;
    std::uint8_t qavGlobEntitySelected = 0;

    // Special attributes: name and schema row number (RecNo) per code.
    PerApp<BText<128>> EntNamingAttr, EntdnAttr, EntFirstNameAttr, EntLastNameAttr, EntUIDAttr,
        EntDEPTAttr, EntENTMTAttr;
    PerApp<BText<25>> EntLLOG1Attr, EntLLOG2Attr;
    PerApp<BText<128>> EntLOCNAttr, EntMAILAttr, EntMGRAttr;
    PerApp<BText<25>> EntTELAttr;
    PerApp<BText<128>> EntXAttr;
    PerApp<std::uint8_t> EntNamingIdx{}, EntdnIdx{}, EntFirstNameIdx{}, EntLastNameIdx{},
        EntUIDIdx{}, EntDEPTIdx{}, EntENTMTIdx{}, EntLLOG1Idx{}, EntLLOG2Idx{}, EntLOCNIdx{},
        EntMAILIdx{}, EntMGRIdx{}, EntTELIdx{}, EntXIdx{};

    // The name field of a special code for application k, stored cut to its bound.
    void StoreSpecialAttr(SpecialCode c, int k, std::string_view name, std::uint8_t recNo);
    std::string_view SpecialAttrName(SpecialCode c, int k) const;
    std::uint8_t SpecialAttrIdx(SpecialCode c, int k) const;
};

struct EntSchemaR {
    std::int32_t RecNo = 0;
    BText<80> attrName;
    BText<80> attrNameUp;
    BText<80> attrNameRef;
    BText<20> attrType;
    BText<12> attrSVMV;
    BText<12> attrLength;
    BText<25> attrBadChar;
    BText<12> attrSp1;
};

// One application's schema rows in file order (the list owns its rows).
using SchemaList = std::vector<EntSchemaR>;

struct MatchRuleSet {
    BText<5> MatchNo{"0"};
    std::array<BText<128>, 9> cell;   // [1..8]
    std::array<BText<5>, 9> op;       // [1..8]
    std::array<BText<5>, 9> bracket;  // [4..6] used
};

struct MatchRuleTable {
    PerApp<MatchRuleSet> sets;
    void StoreMatchNo(int i, std::string_view v);  // blank stores "0"
    void Clear();
};

struct SchemaMapTable {
    // [app 2..5][row 1..50][cell kind 1..8]; App1 has no cells.
    std::array<std::array<std::array<BText<128>, kSchemaMapCells + 1>, kSchemaMapRows + 1>,
               kAppCount + 1>
        cells;
    std::array<std::uint8_t, kAppCount + 1> MapPageCount{};
    std::array<std::uint8_t, kAppCount + 1> MapPage{};
    std::array<BText<25>, kAppCount + 1> previousName;
    void Clear();
};

// Which side's value wins a merge (application settings and schema-map cells).
enum MergeAuthority : int {
    kMergeIdv = 0,
    kMergeApp = 1,
    kMergeNone = 2,
};
// Whether values flow in one direction (subscribe or publish).
enum SyncFlow : int {
    kFlowSync = 0,
    kFlowIgnore = 1,
};

// Project state bytes.
enum : std::uint8_t {
    kUiCleared = 0,
    kUiLoading = 1,
    kUiRefreshing = 3,
    kUiReloadCheck = 4,
    kUiReady = 5,
};
constexpr std::uint8_t kPendingReasonNamesOrTypes = 77;

struct ProjectStateBytes {
    std::uint8_t ProjectUIState = kUiCleared;
    std::uint8_t ProjectModified = 0;
    std::uint8_t ReloadNeeded = 0;
    std::array<std::uint8_t, 5> pendingReasons{};
};

// The one open project: its records, schemas, rules, map and state, with the stores whose
// side effects the rest of the system relies on.
class Project {
public:
    ProjectRecord rec;
    int projectSlot = 1;
    ProjectStateBytes state;
    EntityR ent;
    PerApp<SchemaList> schema;  // 1..5
    SchemaList tempSchema;      // the configuration dialog's editing list
    // [0] holds the in-memory row limit; [k] the row number the next row of k would get.
    std::array<int, kAppCount + 1> SchemaRowCount{kMaxRecordValues, 0, 0, 0, 0, 0};
    MatchRuleTable matchRules;
    SchemaMapTable schemaMap;

    // Sets ProjectModified, but only while the project is ready for user work.
    void MarkModified();
    void SetReloadNeeded(int value);
    void AddPendingReason(std::uint8_t code);
    void RemovePendingReason(std::uint8_t code);
    bool HasPendingReason(std::uint8_t code) const;

    void SetProjName(std::string_view v);     // collapsed, cut to 25
    void SetRepOutDelim(std::string_view v);  // blank or null stores ","
    // "<name with _>_<no>": the prefix of every project file name (see FitsInFileName).
    std::string FilePrefix() const;
    // ProjNo + first 8 characters of the name without blanks/TABs + YYMMDDhhmm; marks modified.
    void GenerateProjUID(const std::tm& now);

    void StoreSystemType(int i, std::string_view v);
    void StoreSystemName(int i, std::string_view v);
    void StoreGlobMerge(int i, std::string_view v);
    void StoreGlobSub(int i, std::string_view v);
    void StoreGlobPub(int i, std::string_view v);
    // "IDV" kMergeIdv, "App"/"Application" kMergeApp, anything else kMergeNone.
    MergeAuthority GlobMergeCode(int i) const;
    // "ignore" kFlowIgnore, anything else kFlowSync.
    SyncFlow GlobSubCode(int i) const;
    SyncFlow GlobPubCode(int i) const;
    // The schema-name rule: blank becomes "<systemname>_sch.xml"; unless the configuration
    // version is "1" (or forcePrefix), the project prefix is put in front when missing.
    void StoreSchemaFileName(int i, std::string_view v, bool forcePrefix = false);
    void ResetAppConfig(int i);
    // EntityR cleared, ProjectState 0.
    void ClearEntities();
    // Project record, slot and state bytes back to a fresh start.
    void ClearProjectRecord();

    static bool IsValidAppType(std::string_view v);
};

// Merge authority, subscribe and publish texts of the schema map as codes.
MergeAuthority MergeAuthCode(std::string_view v);  // "IDV", "App", else kMergeNone
SyncFlow SyncCode(std::string_view v);             // "sync" kFlowSync, else kFlowIgnore

}  // namespace qav
