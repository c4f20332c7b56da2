/*
 * Builds a titled group box holding one exclusive radio button per choice text, and sets which of
 * them is checked. ChoiceBox returns the box and hands its button group back through the
 * reference, and SetChoice then works on that group.
 */
#include "shell/ui/choice_box.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

#include "shell/ui/texts.h"

namespace qav::ui {

QGroupBox* ChoiceBox(const QString& title, const QString& name,
                     std::span<const std::string_view> choices, QButtonGroup*& group,
                     QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto* h = new QHBoxLayout(box);
    group = new QButtonGroup(box);
    group->setExclusive(true);
    int id = 0;
    for (std::string_view c : choices) {
        auto* r = new QRadioButton(ToQt(c), box);
        // Ids and names share one count: id 0 is named name + Button1.
        r->setObjectName(name + QStringLiteral("Button%1").arg(id + 1));
        group->addButton(r, id++);
        h->addWidget(r);
    }
    return box;
}

void SetChoice(QButtonGroup* group, int choice) {
    // An exclusive group cannot show "no selection" without lifting exclusivity.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == choice);
    group->setExclusive(true);
}

}  // namespace qav::ui
