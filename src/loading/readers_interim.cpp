// Interim definitions of the directory and XML reader entry points, in place until those
// readers are written: LDIF and XML exports are read but load nothing (the driver then
// reports no records), and every DN counts as in scope. The directory set-up already
// marks the load as directory kind and writes the export copy's schema-names line, which
// the CSV reader's export copy of a directory application starts with.

#include <string>

#include "loading/load_session.h"
#include "loading/readers.h"
#include "shell/context.h"

namespace qav {

std::unique_ptr<RecordReader> MakeLdifReader(LoadSession&) {
    return nullptr;
}

std::unique_ptr<RecordReader> MakeXmlReader(LoadSession&) {
    return nullptr;
}

void DirectorySetUp(LoadSession& session) {
    session.v.xSystemType = "LDAP";
    std::string names;
    bool first = true;
    for (const EntSchemaR& row :
         session.ctx.project.schema[static_cast<std::size_t>(session.app)]) {
        if (!first) names += '|';
        first = false;
        names += row.attrName.view();
    }
    session.exportCopy.writeLine(names);
}

bool DnInScope(LoadSession&, std::string_view) {
    return true;
}

}  // namespace qav
