#include "sheet/fdf_reader.h"

#include <exception>
#include <set>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QUtil.hh>

#include "core/text/windows1252.h"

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

// Fields may nest through /Kids; a kid's full name is its parents' names and
// its own joined with periods, as in the form's field tree.
void CollectFields(QPDFObjectHandle list, const std::string& prefix, std::vector<FdfField>& out,
                   std::set<QPDFObjGen>& seen) {
  if (!list.isArray()) return;
  for (auto& field : list.aitems()) {
    if (!field.isDictionary()) continue;
    if (field.isIndirect() && !seen.insert(field.getObjGen()).second) continue;  // a loop in a damaged file
    std::string name = prefix;
    if (field.getKey("/T").isString()) {
      const std::string own = DecodeFdfText(field.getKey("/T").getStringValue());
      name = prefix.empty() ? own : prefix + "." + own;
    }
    if (field.hasKey("/V")) out.push_back({name, ValueText(field.getKey("/V"))});
    CollectFields(field.getKey("/Kids"), name, out, seen);
  }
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

bool ReadFdfFile(const std::string& path, FdfDocument& document, std::string& error) {
  document = {};
  try {
    // An FDF file has no PDF header and no cross-reference table; qpdf reads
    // it by recovery, which it reports as warnings, not as failures.
    QPDF fdf;
    fdf.setSuppressWarnings(true);
    fdf.processFile(path.c_str());
    auto body = fdf.getTrailer().getKey("/Root").getKey("/FDF");
    if (!body.isDictionary()) {
      error = path + ": not a form data file";
      return false;
    }
    std::set<QPDFObjGen> seen;
    CollectFields(body.getKey("/Fields"), {}, document.fields, seen);
    document.form = FileName(body.getKey("/F"));
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace korvash
