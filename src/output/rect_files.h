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

// One LDIF line "attr: value"; a value that this form would alter or split (a line break
// or NUL anywhere, a leading blank, ":" or "<", a trailing blank) is written base64
// encoded as "attr:: ...".
std::string LdifLine(std::string_view attr, std::string_view value);
// The same appended to out.
void AppendLdifLine(std::string& out, std::string_view attr, std::string_view value);
std::string Base64(std::string_view bytes);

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
};

// `RectiFileProcess`: one change record and its rollback record for the finding; `rec` is
// the application's account. Directory applications without a dn attribute (or an account
// without a dn value) get nothing. Returns the run's write status.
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
