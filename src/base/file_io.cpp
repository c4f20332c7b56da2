/*
 * Builds the user-facing message for a bad value in a project file, and maps the close of an
 * atomically written file to a result code.
 */
#include "base/file_io.h"

namespace qav {

std::string FileDiagnostic::message() const {
    return problem + " \"" + value + "\" in element <" + element + "> at line " +
           std::to_string(line) + " of " + file;
}

FileResult CommitProjectFile(LineWriter& out) {
    if (!out.isOpen()) return kFileNotOpened;
    if (out.close()) return kFileDone;
    return out.notPutInPlace() ? kFileNotOpened : kFileCloseFailed;
}

}  // namespace qav
