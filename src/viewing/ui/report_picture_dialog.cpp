/*
 * Builds the parts shared by report windows, a right-hand strip of Save, Print, OK and Cancel
 * buttons with a corner picture, read-only tables filled from the core's rows, and captioned
 * strips, and turns the window into an image to save or print. Each non-spontaneous show calls the
 * subclass's rebuild(). picture() flushes pending layout, hides the buttons and focus frame, grabs
 * the window, then puts both back. savePicture() and printPicture() both work from that image.
 */
#include "viewing/ui/report_picture_dialog.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QImageWriter>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/context.h"
#include "shell/report_view.h"
#include "shell/ui/pictures.h"
#include "shell/ui/texts.h"

namespace qav::ui {

ReportPictureDialog::ReportPictureDialog(Context& ctx, bool self, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_self(self) {}

void ReportPictureDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Rebuilt when shown, not on every activation: closing its own message box must not
    // rebuild the window.
    if (!event->spontaneous()) rebuild();
}

QWidget* ReportPictureDialog::buildButtons() {
    auto* strip = new QWidget(this);
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order of this table fixes the indexes into m_buttons used below: 0 Save, 1 Print, 2 OK,
    // 3 Cancel.
    const struct {
        const char* text;
        const char* name;
    } buttons[] = {{"Save", "SaveButton1"},
                   {"Print", "PrintButton1"},
                   {"OK", "OKButton1"},
                   {"Cancel", "CancelButton1"}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), strip);
        button->setObjectName(QString::fromLatin1(b.name));
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
    // The indexes count from the start of m_buttons, so they pick the first four buttons added. OK
    // is the default, so Enter accepts the dialog.
    m_buttons[2]->setDefault(true);
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { savePicture(); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { printPicture(); });
    connect(m_buttons[2], &QPushButton::clicked, this, &QDialog::accept);
    connect(m_buttons[3], &QPushButton::clicked, this, &QDialog::reject);
    auto* picture = new QLabel(strip);
    picture->setObjectName(QStringLiteral("ReportImage1"));
    // The corner picture is asked for at 64x64 and at the window's device pixel ratio.
    picture->setPixmap(Picture(CornerPicturePath(), QSize(64, 64), devicePixelRatioF()));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    return strip;
}

QTableWidget* ReportPictureDialog::makeList(const QString& name) {
    // The list has no parent until the caller puts it in a layout, which reparents it.
    auto* list = new QTableWidget;
    list->setObjectName(name);
    list->setShowGrid(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->horizontalHeader()->setStretchLastSection(true);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Rows are one text line plus 4 pixels, for example 17 pixels for a 13-pixel font.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    return list;
}

void ReportPictureDialog::fillList(QTableWidget* list, const ReportList& rows) {
    // clear() drops the items and header labels but keeps the row and column counts, so both
    // counts are set again below.
    list->clear();
    list->setColumnCount(static_cast<int>(rows.columns.size()));
    QStringList captions;
    for (const std::string& c : rows.columns) captions << ToQt(c);
    list->setHorizontalHeaderLabels(captions);
    list->setRowCount(static_cast<int>(rows.rows.size()));
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        // Fields past the column count are dropped, and short rows leave their last cells without
        // items. With 3 columns, a row of 5 fields shows its first 3.
        for (std::size_t c = 0; c < rows.rows[r].size() && c < rows.columns.size(); ++c) {
            list->setItem(static_cast<int>(r), static_cast<int>(c),
                          new QTableWidgetItem(ToQt(rows.rows[r][c])));
        }
    }
}

QWidget* ReportPictureDialog::captionStrip(const QString& text, const QString& name) {
    // The strip has no parent until the caller places it in a layout.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);
    auto* rule = new QWidget;
    rule->setFixedHeight(2);
    rule->setAutoFillBackground(true);
    rule->setStyleSheet(QStringLiteral("background: #FF0000;"));
    auto* caption = new QLabel(text);
    caption->setObjectName(name);
    caption->setStyleSheet(QStringLiteral("background: #A6CAF0; color: black; padding: 1px;"));
    layout->addWidget(rule);
    layout->addWidget(caption);
    return box;
}

void ReportPictureDialog::setButtonsShown(bool shown) {
    for (QPushButton* b : m_buttons) b->setVisible(shown);
}

QImage ReportPictureDialog::picture() {
    // Texts set since the last layout pass (the labels after a rebuild) get their room first,
    // also in nested strips, whose layouts wait for their own posted requests.
    if (layout() != nullptr) layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The picture shows the report, not where the keyboard is: no focus frame in a list.
    QPointer<QWidget> focused = focusWidget();
    if (focused) focused->clearFocus();
    setButtonsShown(false);
    // grab() renders the dialog at its current size, so the image matches what the window shows,
    // minus the hidden buttons.
    const QImage image = grab().toImage();
    setButtonsShown(true);
    // The QPointer is null if the focused widget was deleted meanwhile, so focus is only given
    // back to a widget that still exists.
    if (focused) focused->setFocus(Qt::OtherFocusReason);
    return image;
}

bool ReportPictureDialog::savePicture() {
    // m_self picks which window's picture path the core returns.
    const std::string path = SummaryPicturePath(m_ctx, m_self);
    // The format is fixed to BMP, whatever suffix the path has.
    QImageWriter writer(PathToQt(path), "BMP");
    // At the window's own size: the picture is what the window shows, not stretched.
    if (!writer.write(picture())) {
        m_ctx.host.showError("Cannot save the picture " + path + ": " +
                             FromQt(writer.errorString()));
        return false;
    }
    m_ctx.host.showMessage(kPictureSavedText);
    return true;
}

void ReportPictureDialog::printPicture() {
    QPrinter printer;
    bool print = false;
    // The hook stands in for the printer dialog. A false answer from either one prints nothing.
    if (m_printSetup) {
        print = m_printSetup(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        print = dialog.exec() == QDialog::Accepted;
    }
    if (!print) return;
    const QImage image = picture();
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_ctx.host.showError("Cannot print: the printer could not be started");
        return;
    }
    // Scaled to fit the page, keeping the window's proportions.
    const QRect page = painter.viewport();
    // The image is scaled to fit the page, keeping its proportions. An 800x600 image on a
    // 4000x6000 page gets 4000x3000.
    const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    // The window maps image coordinates onto the shrunk viewport, so drawing at 0,0 fills it.
    painter.setWindow(image.rect());
    painter.drawImage(0, 0, image);
    painter.end();
}

}  // namespace qav::ui
