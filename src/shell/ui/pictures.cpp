/*
 * Builds resource paths for the compiled-in SVG pictures and draws them into pixmaps; InitPictures
 * registers those resources once, before any of these paths can load.
 */
#include "shell/ui/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

#include "shell/project_view.h"
#include "shell/ui/texts.h"

// Q_INIT_RESOURCE must be used outside a namespace.
static void InitPictureResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace qav::ui {

void InitPictures() {
    // A function-local static set by a lambda runs the registration exactly once, even across
    // threads, and later calls only read the flag.
    static const bool done = [] {
        InitPictureResources();
        return true;
    }();
    (void)done;
}

QString TypePicturePath(std::string_view type, bool highlighted) {
    return QStringLiteral(":/pictures/type_") + ToQt(TypePictureName(type)) +
           (highlighted ? QStringLiteral("_run.svg") : QStringLiteral(".svg"));
}

QString SubArrowPath(bool ignore) {
    return ignore ? QStringLiteral(":/pictures/subblock.svg")
                  : QStringLiteral(":/pictures/subsync.svg");
}

QString PubArrowPath(bool ignore) {
    return ignore ? QStringLiteral(":/pictures/pubblock.svg")
                  : QStringLiteral(":/pictures/pubsync.svg");
}

QPixmap Picture(const QString& path, QSize size, qreal devicePixelRatio) {
    QSvgRenderer renderer(path);
    // The pixmap holds size times the ratio in device pixels, e.g. 16x16 at ratio 2 is 32x32, and
    // the ratio set next lets it lay out as 16x16.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

}  // namespace qav::ui
