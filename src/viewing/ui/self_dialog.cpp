/*
 * Lays out the self report window and refills it from the run's summary data. The constructor
 * builds a left column holding the title and project label, a captioned list and a light-yellow
 * run identifier strip, with the base class's buttons pushed to the bottom of a right column.
 * rebuild then reads one SummarySource from the context and writes the list, the project label and
 * the run identifier, so it relies on the constructor having created all three widgets.
 */
#include "viewing/ui/self_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/context.h"
#include "shell/report_view.h"
#include "shell/ui/texts.h"

namespace qav::ui {

SelfDialog::SelfDialog(Context& ctx, QWidget* parent) : ReportPictureDialog(ctx, true, parent) {
    setObjectName(QStringLiteral("qavReport2Dlg1"));
    setWindowTitle(QStringLiteral("QAV Reports - Self"));
    resize(972, 681);

    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Summary Report - Self"));
    title->setObjectName(QStringLiteral("TitleLabel1"));
    QFont titleFont = font();
    titleFont.setPointSize(25);
    title->setFont(titleFont);
    m_project = new QLabel;
    m_project->setObjectName(QStringLiteral("ProjectLabel1"));
    top->addWidget(title);
    top->addSpacing(20);
    // Stretch 1 lets the project label take the row's spare width, and bottom alignment sets its
    // text on the lower edge of the large title.
    top->addWidget(m_project, 1, Qt::AlignBottom);
    left->addLayout(top);
    left->addWidget(
        captionStrip(QStringLiteral("Self Statistics"), QStringLiteral("SelfCaption1")));
    m_list = makeList(QStringLiteral("qavRep2ListView1"));
    left->addWidget(m_list, 1);
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("RunIdPanel1"));
    strip->setStyleSheet(QStringLiteral("#RunIdPanel1 { background: #FFFFE1; }"));
    auto* stripRow = new QHBoxLayout(strip);
    m_runId = new QLabel;
    m_runId->setObjectName(QStringLiteral("RunIdLabel1"));
    stripRow->addWidget(m_runId);
    stripRow->addStretch(1);
    left->addWidget(strip);
    outer->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    // The stretch above the buttons pushes them to the bottom of the column.
    right->addStretch(1);
    right->addWidget(buildButtons());
    outer->addLayout(right, 0);
}

void SelfDialog::rebuild() {
    const SummarySource source = SummaryOf(m_ctx);
    fillList(m_list, SelfList(source.stats));
    m_project->setText(ToQt(ReportProjectLabel(m_ctx.project.rec)));
    m_runId->setText(ToQt(RunIdentifierLabel(source.stats, source.inclusion)));
}

}  // namespace qav::ui
