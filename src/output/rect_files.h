#pragma once

#include <string>
#include <string_view>

#include "loading/record_ref.h"

namespace qav {

class Context;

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

// `RectiFileProcess`: one change record and its rollback record for application n, whose
// attribute `attrName` holds `current` and would be given `change`; `rec` is n's account
// and `message` the finding's business-rule message. Directory applications without a dn
// attribute (or an account without a dn value) get nothing. Returns the run's write status.
int RectiFileProcess(Context& ctx, int n, std::string_view attrName, std::string_view current,
                     std::string_view change, RecordRef rec, std::string_view message);

// The quoted attribute names of application n's positions, in order up to the first blank
// name, joined by `separator`.
std::string RectColumnList(const Context& ctx, int n, std::string_view separator);

// The rectification headers of the run's applications that are not directories: SAP
// change and rollback files start with the column list; the others get their two
// SQL*Loader control files. Returns the run's write status.
int WriteRectHeaders(Context& ctx);

}  // namespace qav
