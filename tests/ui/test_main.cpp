// One program runs every window's test class; it fails when any of them fails.
#include <QApplication>

#include "ui/ui_support.h"

int main(int argc, char** argv) {
    // As for a user with a screen reader: the accessibility layer stays on.
    if (qEnvironmentVariableIsEmpty("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    QApplication app(argc, argv);
    int failed = 0;
    failed += RunMainWindowTest(argc, argv);
    failed += RunReportConfigDialogTest(argc, argv);
    failed += RunProjectSetupDialogTest(argc, argv);
    failed += RunFileCommandsTest(argc, argv);
    failed += RunReportRunTest(argc, argv);
    failed += RunAppConfigDialogTest(argc, argv);
    failed += RunProjectInWindowTest(argc, argv);
    failed += RunMatchRulesDialogTest(argc, argv);
    failed += RunSummaryDialogTest(argc, argv);
    failed += RunSelfDialogTest(argc, argv);
    failed += RunReportViewerTest(argc, argv);
    failed += RunSchemaMapPageTest(argc, argv);
    return failed == 0 ? 0 : 1;
}
