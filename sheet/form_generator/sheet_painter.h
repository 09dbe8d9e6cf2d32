#pragma once
// Paints the static part of the selection sheet (rules, captions, field frames
// and the dimension print) from the layout table.

#include <QString>

#include "sheet/sheet_layout.h"

class QPdfWriter;

namespace korvash::sheet {

// Paints every page of the layout into the writer; the family names the font
// used for all captions (regular and bold faces). False when painting failed.
bool PaintSheet(QPdfWriter& writer, const SheetLayout& layout, const QString& family);

}  // namespace korvash::sheet
