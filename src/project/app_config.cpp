/*
 * Reads and writes one application's configuration file, one tag per line, from a single table of
 * elements. Each row of the table pairs a tag with a getter, used when writing, and with a setter
 * or a range-checked number setter, used when reading. Reading looks up each line's tag in the
 * table, skips rows whose scope excludes the application, and stores the converted value. Writing
 * walks the table in order, so the file's line order is the table's order. AppConfigFolder picks
 * the folder the caller passes to both.
 */
#include "project/app_config.h"

#include <cstdint>
#include <string_view>

#include "base/file_io.h"
#include "base/text.h"
#include "project/records.h"
#include "project/tag_scanner.h"

namespace qav {

namespace {

// Which applications carry an element: the two pairs of tracking elements share line
// numbers 48 and 49, one pair for App1, the other for the connected applications.
enum class Scope { All, App1Only, OtherApps };

using Getter = std::string (*)(const Project&, std::size_t k);
using Setter = void (*)(Project&, std::size_t k, std::string_view v);
using NumberSetter = void (*)(Project&, std::size_t k, long long n);

// One row of kElements: writing calls get on every row that applies, and reading tries setNumber
// before set, so the tracking rows rely on setNumber alone and leave set null.
struct ConfigElement {
    std::string_view tag;
    Scope scope;
    Getter get;
    Setter set;  // nullptr: written but not read
    // Decimal elements: the value must be an integer within [lo, hi].
    NumberSetter setNumber = nullptr;
    long long lo = 0;
    long long hi = 0;
    // Written only when it holds a value, after the 52 lines every file has: a file saved
    // by a version that did not know the element is read and written back unchanged.
    bool optional = false;
};

// Field is a pointer to an EntityR member array indexed by application number; element k is
// returned as a std::string.
template <auto Field>
std::string GetText(const Project& p, std::size_t k) {
    return std::string(std::string_view((p.ent.*Field)[k]));
}

template <auto Field>
void SetText(Project& p, std::size_t k, std::string_view v) {
    (p.ent.*Field)[k] = v;
}

// Two-dimensional variant: the member is indexed [k][N], where the table uses N = 1..5 for the
// five header names of each XML user group.
template <auto Field, std::size_t N>
std::string GetXml(const Project& p, std::size_t k) {
    return (p.ent.*Field)[k][N].str();
}

template <auto Field, std::size_t N>
void SetXml(Project& p, std::size_t k, std::string_view v) {
    (p.ent.*Field)[k][N] = v;
}

// A row that applies to every application and reads back into the same field it is written from,
// with no range check and no optional flag.
template <auto Field>
constexpr ConfigElement Text(std::string_view tag) {
    return {tag, Scope::All, &GetText<Field>, &SetText<Field>};
}

// Same as Text, for the [k][N] header fields.
template <auto Field, std::size_t N>
constexpr ConfigElement Xml(std::string_view tag) {
    return {tag, Scope::All, &GetXml<Field, N>, &SetXml<Field, N>};
}

// Narrows the table's size_t index to the int the Store... methods take; k comes from an app
// number that ReadAppConfig has already checked with ValidApp.
int App(std::size_t k) {
    return static_cast<int>(k);
}

// The 52 lines in the order written (54 entries: lines 48 and 49 have two variants), then
// the optional ones.
const ConfigElement kElements[] = {
    Text<&EntityR::EntityVersion>("qav_version"),
    {"qav_project", Scope::All,
     [](const Project& p, std::size_t) { return std::to_string(p.projectSlot); },
     [](Project& p, std::size_t, std::string_view v) { p.ent.EntityPojectNo = v; }},
    {"qav_entity_no", Scope::All, [](const Project&, std::size_t k) { return std::to_string(k); },
     nullptr},
    {"qav_entity", Scope::All, &GetText<&EntityR::systemtype>,
     [](Project& p, std::size_t k, std::string_view v) { p.StoreSystemType(App(k), v); }},
    {"qav-systemname", Scope::All, &GetText<&EntityR::systemname>,
     [](Project& p, std::size_t k, std::string_view v) { p.StoreSystemName(App(k), v); }},
    {"qav-global-merge-auth", Scope::All, &GetText<&EntityR::sysGlobMerge>,
     [](Project& p, std::size_t k, std::string_view v) { p.StoreGlobMerge(App(k), v); }},
    {"qav-global-subscribe", Scope::All, &GetText<&EntityR::sysGlobSub>,
     [](Project& p, std::size_t k, std::string_view v) { p.StoreGlobSub(App(k), v); }},
    {"qav-global-publish", Scope::All, &GetText<&EntityR::sysGlobPub>,
     [](Project& p, std::size_t k, std::string_view v) { p.StoreGlobPub(App(k), v); }},
    Text<&EntityR::EntityPathAutoMan>("qav-ent-path-automan"),
    Text<&EntityR::EntityFileReturnMethod>("qav-ent-returnmethod"),
    Text<&EntityR::EntityFileReturnMethod2>("qav-ent-returnmethod2"),
    Text<&EntityR::EntityPath>("qav-ent-path"),
    {"qav-schema-file", Scope::All, &GetText<&EntityR::EntitySchFileName>,
     [](Project& p, std::size_t k, std::string_view v) { p.StoreSchemaFileName(App(k), v); }},
    Text<&EntityR::EntityFileName>("qav-ent-systemfile"),
    Text<&EntityR::EntityFileName2>("qav-ent-systemfile2"),
    Text<&EntityR::EntityFileNameAux1>("qav-ent-auxfile1"),
    Text<&EntityR::EntityFileNameSAM1>("qav-ent-samfile1"),
    Text<&EntityR::EntityInputType>("qav-ent-inputtype"),
    Text<&EntityR::EntityInputType2>("qav-ent-inputtype2"),
    Text<&EntityR::EntityCSVdelim>("qav-csv-delim"),
    Text<&EntityR::EntityCSVdelim2>("qav-csv-delim2"),
    Text<&EntityR::EntityCSVentitlementdelim>("qav-csv-entitlement-delim"),
    Text<&EntityR::EntityCSVentitlementdelim2>("qav-csv-entitlement-delim2"),
    Text<&EntityR::EntityCSVHeaderYN>("qav-csv-header"),
    Text<&EntityR::EntityCSVHeaderYN2>("qav-csv-header2"),
    Text<&EntityR::EntityCSVoptQuotes>("qav-csv-optquotes"),
    Text<&EntityR::EntityCSVoptQuotes2>("qav-csv-optquotes2"),
    Text<&EntityR::EntityCSVheaderDetect>("qav-csv-headerDetect"),
    Text<&EntityR::EntityHeaderSkipLines>("qav-header-skip-lines"),
    Text<&EntityR::EntitySkipLinesContain>("qav-skip-lines-contain"),
    Xml<&EntityR::EntityXMLheaderUser1, 1>("qav-xml-u1n1"),
    Xml<&EntityR::EntityXMLheaderUser1, 2>("qav-xml-u1n2"),
    Xml<&EntityR::EntityXMLheaderUser1, 3>("qav-xml-u1n3"),
    Xml<&EntityR::EntityXMLheaderUser1, 4>("qav-xml-u1n4"),
    Xml<&EntityR::EntityXMLheaderUser1, 5>("qav-xml-u1n5"),
    Xml<&EntityR::EntityXMLheaderUser2, 1>("qav-xml-u2n1"),
    Xml<&EntityR::EntityXMLheaderUser2, 2>("qav-xml-u2n2"),
    Xml<&EntityR::EntityXMLheaderUser2, 3>("qav-xml-u2n3"),
    Xml<&EntityR::EntityXMLheaderUser2, 4>("qav-xml-u2n4"),
    Xml<&EntityR::EntityXMLheaderUser2, 5>("qav-xml-u2n5"),
    Text<&EntityR::EntityLDAPbaseContext>("qav-ldap-base"),
    Text<&EntityR::EntityLDAPUserContext>("qav-ldap-user"),
    Text<&EntityR::EntityLDAPactiveContext>("qav-ldap-active"),
    Text<&EntityR::EntityLDAPinactiveContext>("qav-ldap-inactive"),
    Text<&EntityR::EntityLDAPobjClass>("qav-ldap-objclass1"),
    Text<&EntityR::EntityAccntCtrlAttr>("qav-accctrl-attr"),
    Text<&EntityR::EntityAccntCtrlAttrVal>("qav-accctrl-attrval"),
    // The tracking flags are bytes (App1's are signed): a value outside the byte's range
    // would be stored wrapped, so it counts as a conversion error like any other bad number.
    {"qav-accsec-teent-didv", Scope::OtherApps,
     [](const Project& p, std::size_t k) {
         // std::to_string has no character overload, so a byte value is promoted and written as a
         // number: 200 is written as "200", not as a character.
         return std::to_string(p.ent.EntitySecTrackEnabledEntDisabledIDV[k]);
     },
     nullptr,
     [](Project& p, std::size_t k, long long n) {
         // The cast cannot wrap, because ReadAppConfig calls setNumber only after checking the
         // value against lo and hi, here 0..255.
         p.ent.EntitySecTrackEnabledEntDisabledIDV[k] = static_cast<std::uint8_t>(n);
     },
     0, 255},
    {"qav-accsec-tdent-eidv", Scope::OtherApps,
     [](const Project& p, std::size_t k) {
         return std::to_string(p.ent.EntitySecTrackDisabledEntEnabledIDV[k]);
     },
     nullptr,
     [](Project& p, std::size_t k, long long n) {
         p.ent.EntitySecTrackDisabledEntEnabledIDV[k] = static_cast<std::uint8_t>(n);
     },
     0, 255},
    {"qav-accsec-tdidv-actloc", Scope::App1Only,
     [](const Project& p, std::size_t) {
         return std::to_string(p.ent.EntitySecTrackDisabledIDVactiveLoc);
     },
     nullptr,
     [](Project& p, std::size_t, long long n) {
         // The range -128..127 given below matches the signed byte, so values like 200 are refused
         // before they reach this cast.
         p.ent.EntitySecTrackDisabledIDVactiveLoc = static_cast<std::int8_t>(n);
     },
     -128, 127},
    {"qav-accsec-teidv-inactloc", Scope::App1Only,
     [](const Project& p, std::size_t) {
         return std::to_string(p.ent.EntitySecTrackEnabledIDVinactiveLoc);
     },
     nullptr,
     [](Project& p, std::size_t, long long n) {
         p.ent.EntitySecTrackEnabledIDVinactiveLoc = static_cast<std::int8_t>(n);
     },
     -128, 127},
    Text<&EntityR::EntitySpecialAccountMaskSelect>("qav-spaccmsk-sel"),
    Text<&EntityR::EntitySpecialAccountMask>("qav-spaccmsk"),
    Text<&EntityR::EntitySpecialAccountMaskAttr>("qav-spaccmsk-attr"),
    {"qav-ent-encoding", Scope::All, &GetText<&EntityR::EntityFileEncoding>,
     &SetText<&EntityR::EntityFileEncoding>, nullptr, 0, 0, true},
};

bool Applies(const ConfigElement& e, int k) {
    switch (e.scope) {
        case Scope::All:
            return true;
        case Scope::App1Only:
            return k == 1;
        case Scope::OtherApps:
            return k != 1;
    }
    // Reached only by a Scope value outside its three enumerators.
    return false;
}

// Linear search, where the first row with the tag wins; tags the table does not know, such as
// closing or stray lines, give nullptr and are skipped by ReadAppConfig.
const ConfigElement* FindElement(std::string_view tag) {
    for (const auto& e : kElements) {
        if (e.tag == tag) return &e;
    }
    return nullptr;
}

// A blank folder stays blank (the current folder) instead of becoming the root folder.
std::string FolderWithSlash(std::string_view folder) {
    if (IsBlank(folder)) return {};
    return WithTrailingSlash(folder);
}

}  // namespace

// With prefix P and k = 2, the name is "P_Ent_2_conf.xml"; P comes from the project and is not
// checked here.
std::string AppConfigFileName(const Project& p, int k) {
    return p.FilePrefix() + "_Ent_" + std::to_string(k) + "_conf.xml";
}

std::string AppConfigFolder(const Project& p, std::string_view startFolder, bool pathAutoOverride,
                            bool forWrite) {
    const auto& rec = p.rec;
    // Only the exact value "MAN" counts as manual, so an empty or any other value takes the
    // start-folder branch. On reading, that branch always returns the start folder, even a blank
    // one meaning the current folder; on writing, a blank start folder falls through to ProjPath.
    if (rec.ProjPathAutoMan != "MAN" || pathAutoOverride) {
        if (!forWrite || !IsBlank(startFolder)) return FolderWithSlash(startFolder);
    }
    return FolderWithSlash(rec.ProjPath.view());
}

FileResult ReadAppConfig(Project& p, const std::string& folder, int app, FileDiagnostic& error) {
    if (!ValidApp(app)) return kFileNothingAttempted;
    // A slot of 0 is replaced by 1 before the file name is formed.
    if (p.projectSlot == 0) p.projectSlot = 1;
    const std::string path = folder + AppConfigFileName(p, app);

    LineReader in(path);
    if (!in.isOpen()) return kFileNotOpened;

    const auto k = static_cast<std::size_t>(app);
    std::string line;
    // Lines are applied in the order met, so a tag that appears twice leaves its last value. Rows
    // outside the application's scope are ignored, so -idv lines in App1's file change nothing.
    while (in.next(line)) {
        const TagLine t = ScanTagLine(line);
        const ConfigElement* e = FindElement(t.tag);
        if (e == nullptr || !Applies(*e, app)) continue;
        if (e->setNumber != nullptr) {
            long long n = 0;
            // Both a non-number and an out-of-range number stop the read; for example "300" for an
            // -idv flag exceeds 255. Lines read earlier stay applied, and AppEnabled is not set.
            if (!ParseInt(t.value, n) || n < e->lo || n > e->hi) {
                // The message shows the value; a runaway line must not flood it.
                error = FileDiagnostic{path, in.lineNumber(), t.tag, t.value.substr(0, 80)};
                return kFileConversionError;
            }
            e->setNumber(p, k, n);
        } else if (e->set != nullptr) {
            e->set(p, k, t.value);
        }
    }
    // Set after a full pass even when no line was recognised, so an existing but empty file still
    // marks the application as in use.
    p.rec.AppEnabled[k] = 1;
    // A read failure does not undo what was stored or the in-use flag; only the result reports it.
    return in.readFailed() ? kFileCloseFailed : kFileDone;
}

FileResult WriteAppConfig(Project& p, const std::string& folder, int app) {
    if (!ValidApp(app)) return kFileNothingAttempted;
    // Forced before writing because the qav_project row writes projectSlot itself.
    if (p.projectSlot == 0) p.projectSlot = 1;
    const auto k = static_cast<std::size_t>(app);

    LineWriter out;
    // createAtomic writes to a temporary file, so the existing file is replaced only if
    // CommitProjectFile succeeds.
    if (!out.createAtomic(folder + AppConfigFileName(p, app))) return kFileNotOpened;
    for (const auto& e : kElements) {
        if (!Applies(e, app)) continue;
        const std::string value = e.get(p, k);
        // Only optional rows are dropped when empty; an empty required value is still written as
        // an empty element, which keeps the 52-line layout.
        if (e.optional && value.empty()) continue;
        const std::string tag(e.tag);
        out.writeLine("<" + tag + ">" + value + "</" + tag + ">");
    }
    return CommitProjectFile(out);
}

}  // namespace qav
