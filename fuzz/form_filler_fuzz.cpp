// The filler fills whatever form lies beside a form data file: the program's
// own, one an older installation left, or one damaged, cut or replaced while
// it was read. Any bytes up to the reader's 50 MB as the form, filled from a
// real quote: the filler must not crash or hang (however deep, shared or
// looping the form's field tree or page tree), must say why when it refuses
// the form, and what it fills must be a PDF document.
//
// The seeds are the form the build draws (scripts/fuzz adds it), small forms
// derived from it, one whose value font is a subset of ASCII alone (the
// quote's sheet signs then make the filler subset the installed font again),
// and a form whose page tree is 22,000 levels deep
// (fuzz/make_deep_page_tree.py), which crashed qpdf's recursive page walk
// before the filler checked the tree.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/files/whole_file.h"
#include "fuzz/fuzz_support.h"
#include "sheet/fdf_reader.h"
#include "sheet/sheet_filler.h"

namespace {

const korvash::FdfDocument& Quote() {
  static const korvash::FdfDocument quote = [] {
    korvash::FdfDocument document;
    std::string error;
    if (!korvash::ReadFdfFile(KORVASH_FUZZ_FDF, document, error, korvash::PathKind::UserChosen))
      korvash::fuzz::Fail("the quote cannot be read: " + error);
    return document;
  }();
  return quote;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Quote();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvash;
  using fuzz::Check;
  if (size > kFormFileLimit) return 0;
  const std::string form(reinterpret_cast<const char*>(data), size);

  std::string sheet;
  std::string error;
  std::vector<std::string> unknown;
  const FillStatus status = FillForm(Quote(), form, "KORVASH.pdf", sheet, error, &unknown);
  if (status != FillStatus::Filled) {
    Check(status == FillStatus::FormUnreadable, "a form refused as something else than unreadable");
    Check(!error.empty(), "a refused form without a reason");
    Check(sheet.empty(), "a refused form with a sheet");
    return 0;
  }
  Check(sheet.compare(0, 5, "%PDF-") == 0, "the filled sheet is no PDF document");
  std::set<std::string> names;
  for (const auto& field : Quote().fields) names.insert(field.name);
  for (const auto& name : unknown) Check(names.count(name) == 1, "an unknown field the quote does not give: " + name);
  return 0;
}
