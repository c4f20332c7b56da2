#pragma once

#include <string>
#include <string_view>

#include <cstdint>

#include "loading/record_ref.h"
#include "output/log_rows.h"

namespace qav {

// Directory applications ("AD", "eDir", "LDAP") get LDIF change records; every other type
// gets delimited lines (SAP with ",", the others with ";").
bool IsDirectoryType(std::string_view systemType);
// The field delimiter of a delimited application: "," for "SAP", ";" otherwise.
std::string_view RectDelimiter(std::string_view systemType);

// The value may be written as it is after "attr: " (LDIF's SAFE-STRING): printable ASCII
// only, not starting with a blank, ":" or "<", not ending with a blank. Anything else (a
// letter with an accent, a line break, a control byte) must be written in base-64.
bool IsLdifSafeString(std::string_view value);
// One LDIF line: "attr: value" for a safe value, else "attr:: " and its base-64 form, so
// that every DN and value reaches the directory byte for byte (UTF-8) whatever reads the
// file.
std::string LdifLine(std::string_view attr, std::string_view value);
// The same appended to out.
void AppendLdifLine(std::string& out, std::string_view attr, std::string_view value);

// One finding a change record is written for: application `app`'s attribute `attrName`
// holds `current` and would be given `change`; `message` is the finding's business-rule
// message and `entryNo` numbers the entry in the LDIF comment line (the pass's record
// count).
struct RectChange {
    int app = 0;
    std::string_view attrName;
    std::string_view current;
    std::string_view change;
    std::string_view message;
    std::int32_t entryNo = 0;
    // `current` or `change` was cut at load (longer than kMaxValueBytes): no record may be
    // written with it.
    bool valueCut = false;
};

// `RectiFileProcess`: one change record and its rollback record for the finding; `rec` is
// the application's account. Directory applications without a dn attribute (or an account
// without a dn value) get nothing. Nor does a finding whose record would hold a value cut at
// load (its value, its change, the dn, or for a delimited file any value of the account):
// applied, it would put a shortened value into the application; the system log names the
// account and attribute instead. Returns the run's write status.
ReportResult RectiFileProcess(ReportSink sink, const RowSources& sources, const RectChange& finding,
                              RecordRef rec);

// The quoted attribute names of application `app`'s positions, in order up to the first
// blank name, joined by `separator`.
std::string RectColumnList(const RowSources& sources, int app, std::string_view separator);

// The rectification headers of the run's applications that are not directories: SAP
// change and rollback files start with the column list; the others get their two
// SQL*Loader control files in `outputFolder`. Returns the run's write status.
ReportResult WriteRectHeaders(ReportSink sink, const RowSources& sources,
                              const ReportConfig& report, const std::string& outputFolder);

}  // namespace qav
