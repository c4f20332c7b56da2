#include "shell/ui/object_names.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace qav::ui {

void ObjectNameDescriber::install() {
    static ObjectNameDescriber* installed = nullptr;
    if (installed || !qApp) return;
    installed = new ObjectNameDescriber(qApp);
    qApp->installEventFilter(installed);
}

bool ObjectNameDescriber::eventFilter(QObject* watched, QEvent* event) {
    // Polish reaches every widget of a window before it is first shown, hidden ones included.
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            const QString name = w->objectName();
            if (!name.isEmpty() && w->accessibleDescription() != name) {
                w->setAccessibleDescription(name);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qav::ui
