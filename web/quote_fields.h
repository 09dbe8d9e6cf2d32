#pragma once
// The fields of a quote form data file as the quote writer writes it, read
// straight from its lines: one field a line, "<< /V (value)/T (Name)>>" or a
// UTF-16 hexadecimal value, between fixed lines. A selection's answer needs
// the fields of the file just written, and reading them through the PDF
// library's object parser cost as much as the whole run.

#include <string_view>
#include <vector>

#include "sheet/fdf_reader.h"

namespace korvash::web {

// The fields in file order, with the values ReadFdfBytes gives. False (and
// fields empty) when the bytes hold anything but the writer's lines: the
// caller reads them with ReadFdfBytes then.
bool ReadWrittenFields(std::string_view bytes, std::vector<FdfField>& fields);

// A JSON text without the white space between its tokens (strings kept as
// they are).
std::string CompactJson(std::string_view text);

}  // namespace korvash::web
