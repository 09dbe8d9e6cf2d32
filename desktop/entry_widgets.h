#pragma once
// Small widget operations the two data windows share: filling a list,
// selecting an entry by its text, reading and setting a box's text, a field's
// open or closed look, the designed point sizes and check box captions.

#include <QString>
#include <span>
#include <string>
#include <string_view>

#include "desktop/qt_text.h"

class QCheckBox;
class QComboBox;
class QWidget;

namespace korvash {

// Replaces the list's entries; no entry is selected afterwards and an
// editable box is left empty.
void fillList(QComboBox* list, std::span<const std::string_view> entries);

// Selects the entry that reads exactly like the text. A text that is no entry
// leaves the list showing none. True when an entry was selected.
bool selectEntry(QComboBox* list, const std::string& text);

// An editable combo box that takes what is typed as it is: no completion
// filling in an entry, no typed text added to the list.
void makePlainEditable(QComboBox* box);

// Text of a text box or of a combo box (the typed text of an editable one).
std::string boxText(const QWidget* box);
void setBoxText(QWidget* box, const QString& text);

// Enabled with the system's field colour, or disabled and light grey with
// dark grey text that stays readable.
void setFieldOpen(QWidget* field, bool open);

// The boxes and lists the design closes take the closed look of setFieldOpen.
void showClosedFields(QWidget* window);

// Every text box of the window, the typed part of editable lists included,
// takes at most kLongestText characters: what a line of a session file holds.
void limitTextLengths(QWidget* window);

// Designer files hold whole point sizes only; the designs' 8.25 and 9.75
// points stand in a "pointSizeF" property of the window and of each control
// that has its own size. Applied from the window down.
void applyDesignedPointSizes(QWidget* window);

// The check box shows its caption on the left and the box on the right.
void putCaptionLeft(QCheckBox* box);

}  // namespace korvash
