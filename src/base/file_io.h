#pragma once

#include <string>

// Project files are read and written with these.
#include "base/line_reader.h"
#include "base/line_writer.h"

namespace qav {

// Result codes of the project file operations.
enum FileResult : int {
    kFileDone = 0,
    kFileFolderBlank = 1,
    kFileNameBlank = 2,
    kFileNotOpened = 3,
    // A value that must be a number is not one (the open of the project stops).
    kFileConversionError = 4,
    // A project name or number that cannot stand in a file name (the open of the project
    // stops).
    kFileUnsafeName = 5,
    kFileCloseFailed = 9,
    kFileNothingAttempted = 255,
};

// What went wrong in a project file, for the message the user sees.
struct FileDiagnostic {
    std::string file;
    long long line = 0;
    std::string element;
    std::string value;
    // What is wrong with the value.
    std::string problem = "Invalid number";
    // "Invalid number "abc" in element <qav-x> at line 48 of /p/file.xml"
    std::string message() const;
};

// Closes a project file written through LineWriter::createAtomic: kFileDone;
// kFileCloseFailed when a write, the sync or the close failed; kFileNotOpened when it was
// never created or the finished file cannot be put in place of the target. On failure the
// old target stays as it was.
FileResult CommitProjectFile(LineWriter& out);

}  // namespace qav
