/*
 * Entry point of the desktop program. It answers --help before Qt starts and turns
 * --summary-picture into a headless report run whose summary window is saved as an image.
 * Otherwise it opens the main window on a project and runs the event loop. The main window ends
 * the program through its programMustEnd signal, and a non-zero code from that signal wins over
 * the loop's own exit status.
 */
#include "shell/ui/program.h"

#include <QApplication>
#include <QImageWriter>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "shell/context.h"
#include "shell/ui/main_window.h"
#include "shell/ui/object_names.h"
#include "shell/ui/pictures.h"
#include "shell/ui/qt_host.h"
#include "shell/ui/texts.h"
#include "viewing/ui/summary_dialog.h"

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
           "normally and 1 when it could not open its project (the message says why).\n"
           "\n"
           "usage: qav-gui --summary-picture FILE --apps LIST [the other options of qav run]\n"
           "\n"
           "Runs one report as `qav run` does (same options, same output), then draws the\n"
           "summary window of that run without a display and saves it as FILE (the format\n"
           "from its ending: .png, .bmp, .jpg). Exit status as `qav run`'s; 1 also when the\n"
           "picture cannot be written, and no picture for a run that did not complete.\n";
}

namespace {

// `--summary-picture FILE` and the `qav run` options around it: the report is run, then
// the summary window of that run is drawn offscreen and saved.
int SummaryPicture(int argc, char** argv, const std::string& file,
                   const std::vector<std::string>& run) {
    // No display is needed (nor used) for a picture.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable is set before the QApplication is made, because Qt picks its platform
    // plugin at construction; a platform the caller already chose is kept.
    QApplication app(argc, argv);
    InitPictures();
    return cli::RunThen(
        run, std::cout, std::cerr, cli::Environment{}, [&file](Context& ctx, int status) {
            // A failed or incomplete run keeps its own status and draws nothing.
            if (status != cli::kExitOk) {
                std::cerr << "qav-gui: the report did not complete; no summary picture\n";
                return status;
            }
            SummaryDialog dlg(ctx);
            // Showing the dialog and processing pending events once lets its show and layout
            // events be handled before the picture is taken.
            dlg.show();
            QApplication::processEvents();
            // With no format set, QImageWriter picks the format from the file name's ending.
            QImageWriter writer(PathToQt(file));
            if (!writer.write(dlg.picture())) {
                std::cerr << "qav-gui: cannot write the summary picture " << file << ": "
                          << FromQt(writer.errorString()) << "\n";
                // A write failure gives 1 even though the report itself succeeded.
                return 1;
            }
            std::cout << "Summary picture: " << file << "\n";
            return status;
        });
}

}  // namespace

int RunProgram(int argc, char** argv) {
    // Help needs no window system, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        // Any position counts, so `qav-gui /STAFF --help` also only prints the help.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(ProgramHelpText(), stdout);
            return 0;
        }
    }

    // Only the first --summary-picture is acted on: the word after it is the file and all other
    // arguments follow "run", e.g. `--summary-picture a.png --apps 2` becomes `run --apps 2` with
    // file a.png.
    const std::vector<std::string> given(argv + 1, argv + argc);
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i] != "--summary-picture") continue;
        if (i + 1 >= given.size()) {
            std::fputs("qav-gui: --summary-picture needs a file name\n", stderr);
            // Status 2 for a malformed command line, apart from the 1 of a project that could not
            // open.
            return 2;
        }
        std::vector<std::string> run{"run"};
        for (std::size_t j = 0; j < given.size(); ++j) {
            if (j != i && j != i + 1) run.push_back(given[j]);
        }
        return SummaryPicture(argc, argv, given[i + 1], run);
    }

    QApplication app(argc, argv);  // takes Qt's own options out of argv
    QApplication::setApplicationName(QStringLiteral("QAV"));
    QApplication::setApplicationDisplayName(QStringLiteral("QAV"));
    InitPictures();
    ObjectNameDescriber::install();

    // The switches are read after QApplication is made, so MainWindow never sees Qt's own options.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    QtHost host;
    Context ctx(host);
    MainWindow window(ctx, host, args);
    int exitCode = 0;
    // The code is both stored and passed to exit(); the return below prefers the stored code when
    // it is non-zero.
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
    // E.g. programMustEnd(1) ends with 1, while a normal close with no signal returns exec()'s
    // value.
    return exitCode != 0 ? exitCode : loop;
}

}  // namespace qav::ui
