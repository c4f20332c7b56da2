/*
 * Builds the LoadSettings of one load from the project's per-application schema row and the report
 * options. Text fields are compared exactly, so an input type or flag in another letter case
 * selects nothing. An encoding name that is not known falls back to detection and is kept so the
 * load can report it. The skip count and the date cut-off are parsed leniently: bad text gives 0
 * and does not stop the load.
 */
#include "loading/load_settings.h"

#include <limits>

#include "base/text.h"
#include "loading/csv_reader.h"
#include "loading/load_time.h"

namespace qav {

namespace {

// The number of lines the skip setting asks for: 0 when it is null, "0" or not an
// integer; otherwise the count taken as an 8-bit number, where 0 (a multiple of 256)
// still skips one line.
int SkipLineCount(std::string_view setting) {
    long long n = 0;
    if (IsNullValue(setting) || setting == "0" || !ParseInt(setting, n)) return 0;
    // The double modulo keeps negatives in 0..255: -1 gives 255, 300 gives 44, and 512 gives 0,
    // which then skips one line.
    const auto low = static_cast<int>(((n % 256) + 256) % 256);
    return low == 0 ? 1 : low;
}

// A cut-off that is not a 32-bit number counts as 0, which excludes nothing.
std::int32_t CutOffOf(std::string_view text) {
    long long n = 0;
    // The range is checked before the cast, so 3000000000 gives 0 and not a wrapped number.
    if (!ParseInt(text, n) || n < std::numeric_limits<std::int32_t>::min() ||
        n > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return static_cast<std::int32_t>(n);
}

}  // namespace

InputKind InputKindOf(std::string_view inputType) {
    if (inputType == "CSV") return InputKind::Csv;
    if (inputType == "UNIX") return InputKind::Unix;
    if (inputType == "XML") return InputKind::Xml;
    if (inputType == "LDIF") return InputKind::Ldif;
    return InputKind::Other;
}

LoadSettings MakeLoadSettings(const Project& project, const ReportConfig& report, int app) {
    LoadSettings st;
    st.app = app;
    // An application number out of range returns defaults with only app set.
    if (app < 1 || app > kAppCount) return st;
    const auto k = static_cast<std::size_t>(app);
    const EntityR& ent = project.ent;
    const ReportOptions& opt = report.options;

    st.enabled = project.rec.AppEnabled[k] == 1;
    st.appName = ent.systemname[k].str();
    st.fileName = ent.EntityFileName[k].str();
    st.kind = InputKindOf(ent.EntityInputType[k].view());
    const std::string_view type = ent.systemtype[k].view();
    // AD, eDir and LDAP all count as directories; only AD also sets isAD.
    st.directoryKind = type == "AD" || type == "eDir" || type == "LDAP";
    st.isAD = type == "AD";
    st.headerLine = ent.EntityCSVHeaderYN[k] == "Y";
    st.skipLines = SkipLineCount(ent.EntityHeaderSkipLines[k].view());
    st.lfLineEnds = ent.EntityFileReturnMethod[k] == "LF";
    if (!TextEncodingOf(ent.EntityFileEncoding[k].view(), st.encoding)) {
        st.encoding = TextEncoding::kDetect;
        st.unknownEncoding = ent.EntityFileEncoding[k].str();
    }
    st.delim = CsvDelimiterOf(ent.EntityCSVdelim[k].view());
    const std::string_view entitlementDelim = ent.EntityCSVentitlementdelim[k].view();
    // An empty entitlement delimiter falls back to ";".
    st.entitlementDelim =
        entitlementDelim.empty() ? std::string(";") : std::string(entitlementDelim);
    st.dnAttr = ent.EntdnAttr[k].str();
    if (app != 1) {
        // Other applications match on the upper-cased text TextAfter takes after "#" in matching
        // rule cell 3; App 1 matches on its UID.
        st.matchAttrUp = UpperAscii(TextAfter(project.matchRules.sets[k].cell[3].view(), "#"));
    }

    st.loadTimeActive = opt.FuzzyMatching != 0;
    // The telephone rewrite needs fuzzy matching on, the named project and a system name starting
    // with "AD".
    st.telRewrite = st.loadTimeActive && project.rec.ProjName == kTelRewriteProject &&
                    ent.systemname[k].view().substr(0, 2) == "AD";
    st.endDateExclusion = project.rec.ProjName == kEndDateExclusionProject &&
                          Contains(ent.systemname[k].view(), "PeopleSoft");
    st.dateCutOff = CutOffOf(report.dateCutOff);
    st.verbose = report.verboseDisplay != 0;
    st.includeInactive = opt.IncludeInactive != 0;
    st.ldifVer1 = report.ldifVer1 != 0;
    st.testMode = opt.TestMode != 0;
    st.testModeRecordCount = opt.TestModeRecordCount;
    return st;
}

}  // namespace qav
