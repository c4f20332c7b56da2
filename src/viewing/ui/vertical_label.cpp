/*
 * Paints its text turned to read bottom to top, with a size hint that swaps width and height to
 * match; setText refreshes the accessible name, geometry and painting.
 */
#include "viewing/ui/vertical_label.h"

#include <QAccessible>
#include <QPainter>

namespace qav::ui {

VerticalLabel::VerticalLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setAccessibleName(text);
}

void VerticalLabel::setText(const QString& text) {
    m_text = text;
    // Assistive tools read the text as a label's.
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize VerticalLabel::sizeHint() const {
    const QFontMetrics m(font());
    return {m.height() + 4, m.horizontalAdvance(m_text) + 8};
}

void VerticalLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setFont(font());
    // The origin moves to the bottom-left corner and turns -90 degrees, so the text rectangle
    // takes the height as its width.
    p.translate(0, height());
    p.rotate(-90);
    p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, m_text);
}

}  // namespace qav::ui
