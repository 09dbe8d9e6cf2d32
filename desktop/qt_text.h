#pragma once
// The one conversion of the program's UTF-8 texts into Qt's strings.

#include <QString>
#include <string_view>

namespace korvash {

inline QString toQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace korvash
