#pragma once
// Turns the painted sheet into a fillable form: one text field per name of the
// layout, one widget annotation per box, and the form's default resources.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "sheet/sheet_layout.h"

namespace korvash::sheet {

// unicodeFont draws the values the form shows itself (the page numbers);
// fieldFont is the font every field's default appearance names.
void AddFormFields(QPDF& pdf, const SheetLayout& layout, QPDFObjectHandle unicodeFont, QPDFObjectHandle fieldFont);

}  // namespace korvash::sheet
