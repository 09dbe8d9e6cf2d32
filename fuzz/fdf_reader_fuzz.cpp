// The selection sheet filler reads whatever form data file lies in the program
// folder: one the quote writer wrote, or one a user edited or copied in. Any
// bytes up to the reader's 1 MB: the reader must not crash or hang (however
// deep, shared or looping its field tree), must say why when it refuses a
// file, and must hand the filler UTF-8 names and values; every value it gives
// must then lay out in the sheet's font without crashing.
//
// The sheet's font comes from the form the build drew (KORVASH_FORM names it
// when the fuzzer runs elsewhere).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <qpdf/QPDF.hh>

#include "core/files/whole_file.h"
#include "core/text/windows1252.h"
#include "fuzz/fuzz_support.h"
#include "sheet/fdf_reader.h"
#include "sheet/sheet_appearance.h"
#include "sheet/sheet_font.h"
#include "sheet/sheet_layout.h"

namespace {

const korvash::SheetFont& Font() {
  static const korvash::SheetFont font = [] {
    const char* path = std::getenv("KORVASH_FORM");
    QPDF form;
    form.processFile(path != nullptr ? path : KORVASH_FUZZ_FORM);
    auto object =
        form.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").getKey(korvash::sheet::kUnicodeFontResource);
    std::string error;
    auto loaded = korvash::SheetFont::FromPdfFont(object, error);
    if (!loaded) korvash::fuzz::Fail("the form's font cannot be read: " + error);
    return *loaded;
  }();
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Font();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvash;
  using fuzz::Check;
  // The reader parses what it read from the file, up to 1 MB; the file
  // itself is left out here.
  if (size > kSessionFileLimit) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  FdfDocument document;
  std::string error;
  if (!ReadFdfBytes(bytes, "KORVASH.fdf", document, error)) {
    Check(!error.empty(), "a refused file without a reason");
    Check(document.fields.empty(), "a refused file with fields");
    return 0;
  }
  Check(IsValidUtf8(document.form), "the form name is not UTF-8: " + fuzz::Printable(document.form));

  // The three kinds of box of the sheet: one line, centred, several lines.
  static const BoxStyle kStyles[] = {{120, 14, 9, 0, false}, {40, 12, 10, 1, false}, {500, 40, 8, 0, true}};
  for (const FdfField& field : document.fields) {
    Check(IsValidUtf8(field.name), "a field name is not UTF-8: " + fuzz::Printable(field.name));
    Check(IsValidUtf8(field.value), "the value of " + fuzz::Printable(field.name) +
                                        " is not UTF-8: " + fuzz::Printable(field.value));
    const std::u32string value = Utf8ToCodePoints(field.value);
    for (const BoxStyle& style : kStyles) AppearanceContent(Font(), sheet::kUnicodeFontResource, value, style);
  }
  return 0;
}
