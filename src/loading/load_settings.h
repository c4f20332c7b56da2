#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text_encoding.h"
#include "project/records.h"
#include "project/report_options.h"

namespace qav {

// The input types of EntityInputType.
enum class InputKind : std::uint8_t { Csv, Unix, Xml, Ldif, Other };
InputKind InputKindOf(std::string_view inputType);

// What one load of one application reads from the report options and the application's
// settings, copied once per load so that no reader looks them up per line.
struct LoadSettings {
    int app = 0;
    bool enabled = false;   // AppEnabled
    bool selected = false;  // chosen for the run (the run's selection, set by the run)
    std::string appName;    // systemname
    std::string fileName;   // EntityFileName, without folder
    InputKind kind = InputKind::Other;
    // systemtype "AD", "eDir" or "LDAP".
    bool directoryKind = false;
    bool isAD = false;
    bool headerLine = false;  // EntityCSVHeaderYN "Y"
    // Lines skipped before the header (EntityHeaderSkipLines).
    int skipLines = 0;
    // EntityFileReturnMethod "LF": the export is read through a CR LF copy.
    bool lfLineEnds = false;
    // What the export is written in when it has no byte-order mark (EntityFileEncoding);
    // kDetect when none is named, or the name is not known (then kept in unknownEncoding).
    TextEncoding encoding = TextEncoding::kDetect;
    std::string unknownEncoding;
    // The field delimiter as it is compared: "#9" already replaced by a TAB. Only a
    // one-character delimiter ever splits a line.
    std::string delim;
    // The separator of multi-valued lists; ";" when the setting is empty.
    std::string entitlementDelim;
    std::string dnAttr;  // EntdnAttr
    // Applications 2..5: the attribute of matching rule 1, upper case.
    std::string matchAttrUp;
    // The value normaliser can change a value ("Fuzzy Matching" on).
    bool loadTimeActive = false;
    // The telephone rewrite applies to this application's "TEL" values.
    bool telRewrite = false;
    // Accounts of this application whose end date lies before dateCutOff are left out.
    bool endDateExclusion = false;
    std::int32_t dateCutOff = 0;   // yyyymmdd; a cut-off that is not a number is 0
    bool verbose = false;          // "Verbose Display"
    bool includeInactive = false;  // "Include Inactive Identities"
    bool ldifVer1 = false;         // the LDIF ver1 dialect
    // Test mode: the load ends after this many kept accounts.
    bool testMode = false;
    std::int32_t testModeRecordCount = 0;
};

// The settings of one load of `app` (1..5); `selected` stays false for the run to set.
LoadSettings MakeLoadSettings(const Project& project, const ReportConfig& report, int app);

}  // namespace qav
