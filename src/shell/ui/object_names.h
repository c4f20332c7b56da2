#pragma once

#include <QObject>

namespace qav::ui {

// Installed once on the application: every widget, dialogs created later included, carries
// its object name as its accessible description, so tests and assistive tools find each
// control by the name the documents give it. Accessible names stay the visible texts.
class ObjectNameDescriber : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Installs one describer on the running application (again does nothing).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qav::ui
