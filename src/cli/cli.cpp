#include "cli/cli.h"

#include <ostream>

namespace qav::cli {

namespace {

constexpr const char* kUsage =
    "Usage: qav [--help] [--version] <command> [options]\n"
    "\n"
    "QAV simulates an identity synchronization before it is switched on: it loads the\n"
    "account exports of a project's applications, matches them with the identity vault\n"
    "(App1) and writes logs, statistics and change files with their rollbacks.\n"
    "\n"
    "Options:\n"
    "  --help      show this text\n"
    "  --version   show the program version\n"
    "\n"
    "Commands:\n"
    "  (none yet)  the report run command is not built yet\n";

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    const std::string& first = args.front();
    if (first == "--help" || first == "-h" || first == "help") {
        out << kUsage;
        return kExitOk;
    }
    if (first == "--version") {
        out << "qav " << QAV_VERSION << "\n";
        return kExitOk;
    }
    err << "qav: unknown command or option '" << first << "'\n\n" << kUsage;
    return kExitUsage;
}

}  // namespace qav::cli
