#include "shell/ui/program.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "shell/context.h"
#include "shell/ui/main_window.h"
#include "shell/ui/object_names.h"
#include "shell/ui/pictures.h"
#include "shell/ui/qt_host.h"

namespace qav::ui {

const char* ProgramHelpText() {
    return "usage: qav-gui [/STAFF] [/AUTO] [/SILENT]\n"
           "\n"
           "Opens the QAV desktop program on the project named by qav_setup_proj.xml in the\n"
           "folder it is started in. Switches may be written in any case (/staff, /Auto):\n"
           "  /STAFF   open the default project (its folders are created and its system log\n"
           "           is started afresh), then close the program again\n"
           "  /AUTO    treat every AUTO/MAN path setting of the project and its applications\n"
           "           as AUTO (a message says so)\n"
           "  /SILENT  show a message with the first two command-line arguments; nothing else\n"
           "None of them starts a report. The exit status is 0 when the program closed\n"
           "normally and 1 when it could not open its project (the message says why).\n";
}

int RunProgram(int argc, char** argv) {
    // Help needs no window system, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(ProgramHelpText(), stdout);
            return 0;
        }
    }

    QApplication app(argc, argv);  // takes Qt's own options out of argv
    QApplication::setApplicationName(QStringLiteral("QAV"));
    QApplication::setApplicationDisplayName(QStringLiteral("QAV"));
    InitPictures();
    ObjectNameDescriber::install();

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    QtHost host;
    Context ctx(host);
    MainWindow window(ctx, host, args);
    int exitCode = 0;
    QObject::connect(&window, &MainWindow::programMustEnd, &app, [&](int code) {
        exitCode = code;
        // STAFF closes as the user would (the log's shutdown line); a fatal start-up
        // ends without further steps.
        window.close();
        QApplication::exit(code);
    });
    window.show();
    // Platforms that never activate a window (offscreen) still run the start-up once.
    QTimer::singleShot(0, &window, [&window] { window.firstActivation(); });
    const int loop = QApplication::exec();
    return exitCode != 0 ? exitCode : loop;
}

}  // namespace qav::ui
