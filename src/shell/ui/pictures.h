#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <string_view>

namespace qav::ui {

// The program's own pictures, compiled in as resources (":/pictures/...").
QString TypePicturePath(std::string_view type, bool highlighted);
// The data-flow arrows: App1 -> App (subscribe) and App -> App1 (publish), sync or ignore.
QString SubArrowPath(bool ignore);
QString PubArrowPath(bool ignore);
inline QString LoadedMarkerPath() {
    return QStringLiteral(":/pictures/loaded.svg");
}
inline QString CornerPicturePath() {
    return QStringLiteral(":/pictures/corner.svg");
}
inline QString ProductMarkPath() {
    return QStringLiteral(":/pictures/product.svg");
}

// A picture drawn at `size` device-independent pixels, sharp on high-DPI screens.
QPixmap Picture(const QString& path, QSize size, qreal devicePixelRatio);

// Makes the resources of the static library known (once).
void InitPictures();

}  // namespace qav::ui
