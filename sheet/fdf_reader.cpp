#include "sheet/fdf_reader.h"

#include <exception>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QUtil.hh>

#include "core/files/whole_file.h"
#include "core/text/windows1252.h"
#include "sheet/field_tree.h"

namespace korvash {
namespace {

// Values are strings; a name (as a check box would hold) is read without its slash.
// A name's bytes are UTF-8 by convention, but a #xx escape can give any byte;
// one that does not fit is read as the file's own code page, Windows-1252, so
// the filler always gets UTF-8.
std::string ValueText(QPDFObjectHandle value) {
  if (value.isString()) return DecodeFdfText(value.getStringValue());
  if (value.isName()) return EncodeUtf8(DecodeText(value.getName().substr(1)));
  if (value.isInteger()) return std::to_string(value.getIntValue());
  if (value.isReal()) return value.getRealValue();
  return {};
}

std::string FileName(QPDFObjectHandle fileEntry) {
  if (fileEntry.isString()) return DecodeFdfText(fileEntry.getStringValue());
  if (fileEntry.isDictionary()) {
    for (const char* key : {"/UF", "/F"})
      if (fileEntry.getKey(key).isString()) return DecodeFdfText(fileEntry.getKey(key).getStringValue());
  }
  return {};
}

}  // namespace

std::string DecodeFdfText(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
    return QUtil::utf16_to_utf8(bytes);
  return QUtil::win_ansi_to_utf8(bytes);
}

bool ReadFdfBytes(const std::string& bytes, const std::string& name, FdfDocument& document, std::string& error) {
  document = {};
  try {
    // An FDF file has no PDF header and no cross-reference table; qpdf reads
    // it by recovery, which it reports as warnings, not as failures. It reads
    // from memory: the bytes cannot change under it, so a damaged or cut file
    // fails at once.
    QPDF fdf;
    fdf.setSuppressWarnings(true);
    fdf.processMemoryFile(name.c_str(), bytes.data(), bytes.size());
    auto body = fdf.getTrailer().getKey("/Root").getKey("/FDF");
    if (!body.isDictionary()) {
      error = name + ": not a form data file";
      return false;
    }
    // Fields may nest through /Kids; a kid's full name is its parents' names
    // and its own joined with periods, as in the form's field tree.
    std::vector<FdfField> fields;
    std::string treeError;
    const bool walked = WalkFieldTree(
        body.getKey("/Fields"), [](QPDFObjectHandle t) { return DecodeFdfText(t.getStringValue()); },
        [&](FieldNode& node) {
          if (node.object.hasKey("/V")) fields.push_back({node.name, ValueText(node.object.getKey("/V"))});
        },
        treeError);
    if (!walked) {
      error = name + ": " + treeError;
      return false;
    }
    document.fields = std::move(fields);
    document.form = FileName(body.getKey("/F"));
    return true;
  } catch (const std::exception& e) {
    document = {};
    // The PDF library's reason names the file already.
    const std::string reason = e.what();
    error = reason.rfind(name, 0) == 0 ? reason : name + ": " + reason;
    return false;
  }
}

bool ReadFdfFile(const std::string& path, FdfDocument& document, std::string& error, PathKind kind) {
  document = {};
  std::string bytes;
  if (!ReadWholeFile(path, kSessionFileLimit, kind, bytes, error)) {
    error = "cannot read " + path + ": " + error;
    return false;
  }
  return ReadFdfBytes(bytes, path, document, error);
}

}  // namespace korvash
