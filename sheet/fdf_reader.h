#pragma once
// Reads a form data file (FDF) as the quote writer produces it: the field
// names with their values and the name of the form they belong to.

#include <string>
#include <vector>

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

// False with a reason in error when the file cannot be read or holds no
// /FDF dictionary.
bool ReadFdfFile(const std::string& path, FdfDocument& document, std::string& error);

}  // namespace korvash
