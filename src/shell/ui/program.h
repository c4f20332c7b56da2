#pragma once

namespace qav::ui {

// The desktop program: `qav-gui [/STAFF] [/AUTO] [/SILENT] [--help]`. Returns the exit code.
int RunProgram(int argc, char** argv);

// What `qav-gui --help` prints.
const char* ProgramHelpText();

}  // namespace qav::ui
