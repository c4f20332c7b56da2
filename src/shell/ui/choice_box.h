#pragma once

#include <QString>
#include <span>
#include <string_view>

class QButtonGroup;
class QGroupBox;
class QWidget;

namespace qav::ui {

// A captioned row of radio buttons, one per text, with ids 0.. in `group` and object names
// `name` + "Button1", "Button2", ...
QGroupBox* ChoiceBox(const QString& title, const QString& name,
                     std::span<const std::string_view> choices, QButtonGroup*& group,
                     QWidget* parent);

// Checks the button with id `choice`; -1 (or any id no button has) shows no selection.
void SetChoice(QButtonGroup* group, int choice);

}  // namespace qav::ui
