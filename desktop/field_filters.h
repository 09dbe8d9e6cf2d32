#pragma once
// The keyboard feel shared by the fields of the data windows: Enter moves on,
// numeric fields take only digits and where allowed one decimal marker, keyway
// fields take the characters of a key size; access-key labels skip disabled
// controls.

#include <functional>

#include "core/job/services.h"

class QWidget;

namespace korvash {

enum class KeyFamily {
  MoveOn,   // Enter moves to the next field; every other key passes
  Whole,    // whole numbers
  Decimal,  // numbers with one decimal marker
  Keyway,   // key sizes such as "6 x 2.8 mm" or "1/4 x 1/8 in"
};

// Filters the keys pressed in a text box or combo box (the combo box's typed
// text for the editable ones). Enter calls moveOn and inserts nothing.
void attachKeys(QWidget* field, KeyFamily family, Services& services, std::function<void()> moveOn);

// An access key of a label takes the user to its control, or, when that is
// disabled, to the next control in the tab order that is open.
void passAccessKeys(QWidget* window);

}  // namespace korvash
