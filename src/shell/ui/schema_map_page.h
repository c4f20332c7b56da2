#pragma once

#include <QWidget>
#include <array>

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qav {
class Host;
class Project;
}  // namespace qav

namespace qav::ui {

// The schema-map page of one application on the main window: its title, logo and system
// name and, for App2..App5, eight map lines of the current page of its map with paging.
// Every edit goes straight into the project's map; the texts and selections shown come
// from the core.
class SchemaMapPage : public QWidget {
    Q_OBJECT
public:
    SchemaMapPage(Project& project, Host& host, int app, QWidget* parent = nullptr);

    int app() const { return m_app; }

    // The page in the in-use or not-in-use look: title, logo and the page's caption
    // (`caption` in and out). False when nothing changes (in use with a type not valid).
    bool showState(bool inUse, QString& caption);
    void setSystemName(const QString& name);

    // Draws the lines from the map; `firstPage` goes back to page 1 first (the full refresh).
    void refresh(bool firstPage);

    // The map lines, which a report run must not change underneath it.
    QWidget* linesArea() const { return m_lines; }
    // The type logo, which opens the application's configuration when clicked.
    QLabel* logo() const { return m_logo; }

signals:
    // A change was stored (or refused): the window refreshes itself.
    void edited();

private:
    struct Line {
        QComboBox* app1 = nullptr;
        QComboBox* app = nullptr;
        QGroupBox* mergeBox = nullptr;
        QButtonGroup* merge = nullptr;
        QGroupBox* subBox = nullptr;
        QButtonGroup* sub = nullptr;
        QLabel* subPicture = nullptr;
        QGroupBox* pubBox = nullptr;
        QButtonGroup* pub = nullptr;
        QLabel* pubPicture = nullptr;
    };

    void buildLine(int line, QGridLayout* grid);
    void clearLine(Line& l);
    void showPictures(Line& l);
    void listChanged(int line);
    void mergeClicked(int line, int choice);
    void subClicked(int line, int choice);
    void pubClicked(int line, int choice);
    void page(bool forward);

    Project& m_project;
    Host& m_host;
    const int m_app;
    bool m_filling = false;
    QLabel* m_title = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_sysName = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_pgUp = nullptr;
    QPushButton* m_pgDn = nullptr;
    QWidget* m_lines = nullptr;
    std::array<Line, 8> m_line{};
};

}  // namespace qav::ui
