#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "output/report_view.h"

class QPrinter;
class QPushButton;
class QTableWidget;
class QLabel;

namespace qav {
class Context;
}

namespace qav::ui {

// What the summary and self windows share: the Save, Print, OK and Cancel buttons, the
// picture saved into the output folder, the print scaled to the page and the lists filled
// from the core's rows. The contents are rebuilt when the window is shown.
class ReportPictureDialog : public QDialog {
    Q_OBJECT
public:
    // Tests print without the printer dialog: the hook sets the printer up (a PDF file) and
    // answers whether to print.
    using PrintSetup = std::function<bool(QPrinter&)>;
    void setPrintSetup(PrintSetup setup) { m_printSetup = std::move(setup); }

    // Save: the window as it looks (without its buttons), at its own size, as a BMP file in
    // the output folder. True when written (confirmed); false with a message naming the path.
    bool savePicture();
    // Print: the printer dialog, then the window scaled to fit the page.
    void printPicture();
    // The window's picture as Save and Print take it (buttons hidden).
    QImage picture();

    // Rebuilds every list and label from the statistics record.
    virtual void rebuild() = 0;

protected:
    ReportPictureDialog(Context& ctx, bool self, QWidget* parent);
    void showEvent(QShowEvent* event) override;

    // The column of buttons and the picture, for the window's right strip.
    QWidget* buildButtons();
    // A report-style list with grid lines named `name`.
    static QTableWidget* makeList(const QString& name);
    // The list's columns and rows as the core gives them.
    static void fillList(QTableWidget* list, const ReportList& rows);
    // A caption strip (sky blue) under a red rule.
    static QWidget* captionStrip(const QString& text, const QString& name);

    Context& m_ctx;

private:
    void setButtonsShown(bool shown);

    bool m_self;
    PrintSetup m_printSetup;
    std::vector<QPushButton*> m_buttons;
};

}  // namespace qav::ui
