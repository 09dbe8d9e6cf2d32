#pragma once
// Reads a form data file (FDF) as the quote writer produces it: the field
// names with their values and the name of the form they belong to.

#include <string>
#include <vector>

#include "core/files/whole_file.h"

namespace korvash {

struct FdfField {
  std::string name;   // fully qualified ("a.b" for nested fields), UTF-8
  std::string value;  // UTF-8
};

struct FdfDocument {
  std::vector<FdfField> fields;  // in file order
  std::string form;              // the /F entry as written, UTF-8; empty when absent
};

// A string of the file as text: UTF-16BE after the FE FF mark, otherwise
// single bytes in Windows-1252, the code page the quote file is written in.
std::string DecodeFdfText(const std::string& bytes);

// False with a reason in error when the bytes hold no /FDF dictionary or a
// field tree beyond the limits of field_tree.h. name labels the messages.
bool ReadFdfBytes(const std::string& bytes, const std::string& name, FdfDocument& document, std::string& error);

// The file read once, at most 1 MB, then as ReadFdfBytes. A FIFO, device or
// folder is refused at once; so is a link at a program's fixed name.
bool ReadFdfFile(const std::string& path, FdfDocument& document, std::string& error,
                 PathKind kind = PathKind::ProgramName);

}  // namespace korvash
