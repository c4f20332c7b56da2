/*
 * Implements the stores and lookups of the project records. Special codes map to text through one
 * table whose order follows SpecialCode, and each code selects a name field and a row-number field
 * of EntityR. The Project setters normalise their text before storing it and, through
 * MarkModified, flag the project as changed only once its UI state is kReady. Pending reasons live
 * in five byte slots, where 0 marks a free slot, and SetReloadNeeded keeps its reason in step with
 * the ReloadNeeded byte. GenerateProjUID, StoreSchemaFileName and FilePrefix build identifiers and
 * file names from the project's name and number.
 */
#include "project/records.h"

#include <algorithm>

namespace qav {

namespace {

// Indexed by the SpecialCode value, so the entries must stay in enum order: "ACCNT" is index 0 for
// SpecialCode::ACCNT, and "X" is index 13.
constexpr std::array<std::string_view, kSpecialCodeCount> kCodeTexts = {
    "ACCNT", "DN",    "GN",   "SN",   "UID", "DEPT", "ENTMT",
    "LLOG1", "LLOG2", "LOCN", "MAIL", "MGR", "TEL",  "X"};

}  // namespace

// c must be below SpecialCode::Count, because the table has no entry for Count.
std::string_view SpecialCodeText(SpecialCode c) {
    return kCodeTexts[static_cast<std::size_t>(c)];
}

// Compares exactly and case-sensitively by a linear scan. On a miss, out is left untouched.
bool SpecialCodeOf(std::string_view v, SpecialCode& out) {
    for (std::size_t i = 0; i < kCodeTexts.size(); ++i) {
        if (kCodeTexts[i] == v) {
            out = static_cast<SpecialCode>(i);
            return true;
        }
    }
    return false;
}

// Case folding happens here rather than in SpecialCodeOf. "mail" becomes "MAIL" and is accepted,
// and "fn" passes as "FN" even though FN has no SpecialCode.
bool IsWritableSpecialCode(std::string_view v) {
    const std::string up = UpperAscii(v);
    SpecialCode c{};
    return up == "FN" || SpecialCodeOf(up, c);
}

// k is used as an index without a check, so it must be 0..9. SpecialCode::Count stores nothing.
void EntityR::StoreSpecialAttr(SpecialCode c, int k, std::string_view name, std::uint8_t recNo) {
    auto i = static_cast<std::size_t>(k);
    switch (c) {
        case SpecialCode::ACCNT:
            EntNamingAttr[i] = name;
            EntNamingIdx[i] = recNo;
            break;
        case SpecialCode::DN:
            EntdnAttr[i] = name;
            EntdnIdx[i] = recNo;
            break;
        case SpecialCode::GN:
            EntFirstNameAttr[i] = name;
            EntFirstNameIdx[i] = recNo;
            break;
        case SpecialCode::SN:
            EntLastNameAttr[i] = name;
            EntLastNameIdx[i] = recNo;
            break;
        case SpecialCode::UID:
            EntUIDAttr[i] = name;
            EntUIDIdx[i] = recNo;
            break;
        case SpecialCode::DEPT:
            EntDEPTAttr[i] = name;
            EntDEPTIdx[i] = recNo;
            break;
        case SpecialCode::ENTMT:
            EntENTMTAttr[i] = name;
            EntENTMTIdx[i] = recNo;
            break;
        case SpecialCode::LLOG1:
            EntLLOG1Attr[i] = name;
            EntLLOG1Idx[i] = recNo;
            break;
        case SpecialCode::LLOG2:
            EntLLOG2Attr[i] = name;
            EntLLOG2Idx[i] = recNo;
            break;
        case SpecialCode::LOCN:
            EntLOCNAttr[i] = name;
            EntLOCNIdx[i] = recNo;
            break;
        case SpecialCode::MAIL:
            EntMAILAttr[i] = name;
            EntMAILIdx[i] = recNo;
            break;
        case SpecialCode::MGR:
            EntMGRAttr[i] = name;
            EntMGRIdx[i] = recNo;
            break;
        case SpecialCode::TEL:
            EntTELAttr[i] = name;
            EntTELIdx[i] = recNo;
            break;
        case SpecialCode::X:
            EntXAttr[i] = name;
            EntXIdx[i] = recNo;
            break;
        case SpecialCode::Count:
            break;
    }
}

// Count falls through to an empty view.
std::string_view EntityR::SpecialAttrName(SpecialCode c, int k) const {
    auto i = static_cast<std::size_t>(k);
    switch (c) {
        case SpecialCode::ACCNT:
            return EntNamingAttr[i];
        case SpecialCode::DN:
            return EntdnAttr[i];
        case SpecialCode::GN:
            return EntFirstNameAttr[i];
        case SpecialCode::SN:
            return EntLastNameAttr[i];
        case SpecialCode::UID:
            return EntUIDAttr[i];
        case SpecialCode::DEPT:
            return EntDEPTAttr[i];
        case SpecialCode::ENTMT:
            return EntENTMTAttr[i];
        case SpecialCode::LLOG1:
            return EntLLOG1Attr[i];
        case SpecialCode::LLOG2:
            return EntLLOG2Attr[i];
        case SpecialCode::LOCN:
            return EntLOCNAttr[i];
        case SpecialCode::MAIL:
            return EntMAILAttr[i];
        case SpecialCode::MGR:
            return EntMGRAttr[i];
        case SpecialCode::TEL:
            return EntTELAttr[i];
        case SpecialCode::X:
            return EntXAttr[i];
        case SpecialCode::Count:
            break;
    }
    return {};
}

// Count returns 0, the same value an unset index field holds.
std::uint8_t EntityR::SpecialAttrIdx(SpecialCode c, int k) const {
    auto i = static_cast<std::size_t>(k);
    switch (c) {
        case SpecialCode::ACCNT:
            return EntNamingIdx[i];
        case SpecialCode::DN:
            return EntdnIdx[i];
        case SpecialCode::GN:
            return EntFirstNameIdx[i];
        case SpecialCode::SN:
            return EntLastNameIdx[i];
        case SpecialCode::UID:
            return EntUIDIdx[i];
        case SpecialCode::DEPT:
            return EntDEPTIdx[i];
        case SpecialCode::ENTMT:
            return EntENTMTIdx[i];
        case SpecialCode::LLOG1:
            return EntLLOG1Idx[i];
        case SpecialCode::LLOG2:
            return EntLLOG2Idx[i];
        case SpecialCode::LOCN:
            return EntLOCNIdx[i];
        case SpecialCode::MAIL:
            return EntMAILIdx[i];
        case SpecialCode::MGR:
            return EntMGRIdx[i];
        case SpecialCode::TEL:
            return EntTELIdx[i];
        case SpecialCode::X:
            return EntXIdx[i];
        case SpecialCode::Count:
            break;
    }
    return 0;
}

void MatchRuleTable::StoreMatchNo(int i, std::string_view v) {
    // Storing "0" for a blank keeps the same value that a fresh MatchRuleSet starts with.
    sets[static_cast<std::size_t>(i)].MatchNo = IsBlank(v) ? std::string_view("0") : v;
}

void MatchRuleTable::Clear() {
    // Each set returns to its defaults, so MatchNo is back to "0" and every cell, op and bracket
    // is empty.
    for (auto& s : sets) s = MatchRuleSet{};
}

// Only the cells are emptied. MapPageCount, MapPage and previousName keep their values.
void SchemaMapTable::Clear() {
    for (auto& app : cells) {
        for (auto& row : app) {
            for (auto& c : row) c.clear();
        }
    }
}

void Project::MarkModified() {
    // Stores made while the state is loading or refreshing therefore never flag the project as
    // changed.
    if (state.ProjectUIState == kUiReady) state.ProjectModified = 1;
}

void Project::AddPendingReason(std::uint8_t code) {
    // Ignored unless the project is ready, or when the code is already held. The code goes into
    // the first free (zero) slot, and when all five slots are taken it is dropped without notice.
    if (state.ProjectUIState != kUiReady || HasPendingReason(code)) return;
    for (auto& r : state.pendingReasons) {
        if (r == 0) {
            r = code;
            return;
        }
    }
}

void Project::RemovePendingReason(std::uint8_t code) {
    // Clears every slot holding code, but only while ready, so reasons survive the loading states.
    if (state.ProjectUIState != kUiReady) return;
    for (auto& r : state.pendingReasons) {
        if (r == code) r = 0;
    }
}

bool Project::HasPendingReason(std::uint8_t code) const {
    return std::find(state.pendingReasons.begin(), state.pendingReasons.end(), code) !=
           state.pendingReasons.end();
}

void Project::SetReloadNeeded(int value) {
    // The byte is clamped to 0..255: 300 stores 255, and -4 stores 0. The matching pending reason
    // is added or removed only while ready.
    state.ReloadNeeded = value > 0 ? static_cast<std::uint8_t>(std::min(value, 255)) : 0;
    if (value > 0) {
        AddPendingReason(kPendingReasonNamesOrTypes);
    } else {
        RemovePendingReason(kPendingReasonNamesOrTypes);
    }
}

void Project::SetProjName(std::string_view v) {
    rec.ProjName = CollapseBlanks(v);
}

void Project::SetRepOutDelim(std::string_view v) {
    // A blank or null delimiter falls back to a comma.
    rec.RepOutDelim = IsNullValue(v) ? std::string_view(",") : v;
}

bool FitsInFileName(std::string_view text) {
    // The explicit length 3 is needed: a plain literal would end at its embedded NUL, and the NUL
    // itself would then go unchecked. Any "..", as in "a..b", also fails.
    return text.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           text.find("..") == std::string_view::npos;
}

std::string Project::FilePrefix() const {
    // Example: name "My Proj" and number "12" give "My_Proj_12".
    return BlanksToUnderscores(rec.ProjName.view()) + "_" + rec.ProjNo.str();
}

void Project::GenerateProjUID(const std::tm& now) {
    std::string squeezed;
    // Spaces and tabs are dropped before the eight-byte cut. For number "12" and name "My Proj",
    // the identifier starts "12MyProj", followed by the time stamp.
    for (char c : rec.ProjName.view()) {
        if (c != ' ' && c != '\t') squeezed.push_back(c);
    }
    // Eight bytes of the name, never half a character: the identifier is written to files.
    rec.ProjUID = rec.ProjNo.str() + squeezed.substr(0, Utf8CutLength(squeezed, 8)) +
                  DateTimeStamp(DateTimeFormat::ProjectUidTime, now);
    MarkModified();
}

void Project::StoreSystemType(int i, std::string_view v) {
    auto k = static_cast<std::size_t>(i);
    ent.systemtype[k] = v;
    // Records the slot's own number in sysnoArr. ProjectState 1 marks the entities as holding
    // data.
    ent.sysnoArr[k] = static_cast<std::uint8_t>(i);
    ent.ProjectState = 1;
    MarkModified();
}

void Project::StoreSystemName(int i, std::string_view v) {
    ent.systemname[static_cast<std::size_t>(i)] = v;
    ent.ProjectState = 1;
    MarkModified();
}

void Project::StoreGlobMerge(int i, std::string_view v) {
    std::string_view stored = v;
    // Only these two texts are rewritten on store; any other value is kept as given.
    if (v == "Application") stored = "App";
    if (v == "App1") stored = "IDV";
    ent.sysGlobMerge[static_cast<std::size_t>(i)] = stored;
    ent.ProjectState = 1;
    MarkModified();
}

void Project::StoreGlobSub(int i, std::string_view v) {
    ent.sysGlobSub[static_cast<std::size_t>(i)] = v;
    ent.ProjectState = 1;
    MarkModified();
}

void Project::StoreGlobPub(int i, std::string_view v) {
    ent.sysGlobPub[static_cast<std::size_t>(i)] = v;
    ent.ProjectState = 1;
    MarkModified();
}

MergeAuthority Project::GlobMergeCode(int i) const {
    std::string_view v = ent.sysGlobMerge[static_cast<std::size_t>(i)];
    // Blank or unknown texts give kMergeNone.
    if (v == "IDV") return kMergeIdv;
    if (v == "App" || v == "Application") return kMergeApp;
    return kMergeNone;
}

SyncFlow Project::GlobSubCode(int i) const {
    // Only the exact text "ignore" turns the flow off, so a blank value means sync. This is the
    // reverse of SyncCode, where only "sync" means sync.
    return ent.sysGlobSub[static_cast<std::size_t>(i)] == "ignore" ? kFlowIgnore : kFlowSync;
}

SyncFlow Project::GlobPubCode(int i) const {
    return ent.sysGlobPub[static_cast<std::size_t>(i)] == "ignore" ? kFlowIgnore : kFlowSync;
}

void Project::StoreSchemaFileName(int i, std::string_view v, bool forcePrefix) {
    auto k = static_cast<std::size_t>(i);
    std::string name(v);
    // With systemname "HR", version "2" and prefix "My_Proj_12", a blank v becomes
    // "My_Proj_12_HR_sch.xml".
    if (IsBlank(name)) name = ent.systemname[k].str() + "_sch" + ".xml";
    if (forcePrefix || ent.EntityVersion[k] != "1") {
        const std::string prefix = FilePrefix();
        // The test is a plain substring search, so a name that already holds the prefix anywhere
        // is not prefixed again. ProjectState is not changed here.
        if (!Contains(name, prefix)) name = prefix + "_" + name;
    }
    ent.EntitySchFileName[k] = name;
}

// Clears the import settings of application i. systemtype, systemname, EntityVersion and the
// sysGlob fields are kept.
void Project::ResetAppConfig(int i) {
    auto k = static_cast<std::size_t>(i);
    ent.EntityPathAutoMan[k].clear();
    ent.EntityFileReturnMethod[k].clear();
    ent.EntityFileReturnMethod2[k].clear();
    ent.EntityPath[k].clear();
    ent.EntityFileName[k].clear();
    ent.EntityFileEncoding[k].clear();  // it described the export just forgotten
    ent.EntityFileName2[k].clear();
    ent.EntityFileNameAux1[k].clear();
    ent.EntityConfFileName[k].clear();
    ent.EntitySchFileName[k].clear();
    ent.EntityInputType[k].clear();
    ent.EntityInputType2[k].clear();
    ent.EntityCSVHeaderYN[k].clear();
    ent.EntityCSVHeaderYN2[k].clear();
    ent.EntityCSVdelim[k].clear();
    ent.EntityCSVdelim2[k].clear();
    ent.EntityCSVoptQuotes[k].clear();
    ent.EntityCSVoptQuotes2[k].clear();
    // Only slots 1..5 are used, so slot 0 of each header array is left as it is.
    for (std::size_t n = 1; n <= 5; ++n) {
        ent.EntityXMLheaderUser1[k][n].clear();
        ent.EntityXMLheaderUser2[k][n].clear();
        ent.EntityXMLheaderGrp1[k][n].clear();
        ent.EntityXMLheaderGrp2[k][n].clear();
    }
    ent.EntityLDAPbaseContext[k].clear();
    ent.EntityLDAPUserContext[k].clear();
    ent.EntityLDAPactiveContext[k].clear();
    ent.EntityLDAPinactiveContext[k].clear();
    ent.EntitySpecialAccountMask[k].clear();
    ent.EntityAccntCtrlAttr[k].clear();
    ent.EntityAccntCtrlAttrVal[k].clear();
    MarkModified();
}

void Project::ClearEntities() {
    ent = EntityR{};
    ent.ProjectState = 0;
}

void Project::ClearProjectRecord() {
    // Only rec and projectSlot are reset; state and ent keep their contents.
    rec = ProjectRecord{};
    projectSlot = 1;
}

bool Project::IsValidAppType(std::string_view v) {
    // The match is exact and case-sensitive, so "eDir" passes but "EDIR" fails.
    return v == "eDir" || v == "IDV" || v == "SAP" || v == "Application" || v == "App" ||
           v == "Generic" || v == "LDAP" || v == "JDBC" || v == "AD";
}

MergeAuthority MergeAuthCode(std::string_view v) {
    if (v == "IDV") return kMergeIdv;
    // Unlike GlobMergeCode, "Application" is not accepted here and gives kMergeNone.
    if (v == "App") return kMergeApp;
    return kMergeNone;
}

SyncFlow SyncCode(std::string_view v) {
    return v == "sync" ? kFlowSync : kFlowIgnore;
}

}  // namespace qav
