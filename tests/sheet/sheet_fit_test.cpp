// How the values of real quotes fit the sheet's boxes: over a few hundred
// generated jobs no value is set below the smallest one-line size, and a value
// of any length stays whole, wrapped and shrunk rather than cut.
#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <ostream>
#include <string>

#include "sheet/fdf_reader.h"
#include "sheet/sheet_appearance.h"
#include "sheet/sheet_font.h"
#include "sheet/sheet_layout.h"
#include "tests/sheet/sheet_support.h"
#include "tests/support/temp_folder.h"
#include "tests/sweep/sweep.h"

namespace korvash {
namespace {

BoxStyle StyleOf(const sheet::FieldBox& box) {
  return {box.rect.w, box.rect.h, box.fontSize, static_cast<int>(box.align), box.multiline};
}

// The first 300 quotes of the sweep's seed 1 (about half its jobs end before
// a quote), each value set into every box its quote fills exactly as the
// filler sets it. The smallest size is printed for the record.
TEST(SheetFit, GeneratedJobsAreSetAtSevenPointsOrMore) {
  constexpr long kQuotes = 300, kMostJobs = 1000;
  const SheetFont& font = test::BuiltFormFont();
  const auto& layout = sheet::SelectionSheetLayout();
  test::TempFolder folder;
  long quotes = 0;
  double smallest = std::numeric_limits<double>::max();
  std::string where;
  long shrunk = 0;  // values set below their box's own size
  double smallestShrunk = std::numeric_limits<double>::max();
  std::string whereShrunk;
  long jobs = 0;
  for (long i = 0; i < kMostJobs && quotes < kQuotes; ++i, ++jobs) {
    if (sweep::RunJob(1, i, folder.str()).quote.empty()) continue;
    FdfDocument quote;
    std::string error;
    ASSERT_TRUE(ReadFdfFile(folder.file("KORVASH.fdf").string(), quote, error)) << "job " << i << ": " << error;
    ++quotes;
    for (const auto& field : quote.fields) {
      if (field.value.empty()) continue;
      const std::u32string value = Utf8ToCodePoints(field.value);
      for (const auto& box : layout.fields) {
        if (box.name != field.name || box.hidden) continue;
        const BoxLayout set = LayOutValue(font, value, StyleOf(box));
        EXPECT_TRUE(set.fits) << "job " << i << " " << box.name << ": " << field.value;
        if (set.fontSize < box.fontSize) {
          ++shrunk;
          if (set.fontSize < smallestShrunk) {
            smallestShrunk = set.fontSize;
            whereShrunk = box.name + " page " + std::to_string(box.page + 1) + " \"" + field.value + "\"";
          }
        }
        if (set.fontSize < smallest) {
          smallest = set.fontSize;
          where = "job " + std::to_string(i) + " " + box.name + " page " + std::to_string(box.page + 1) + " \"" +
                  field.value + "\"";
        }
      }
    }
  }
  ASSERT_EQ(quotes, kQuotes);
  std::cout << "smallest size over " << quotes << " quotes of " << jobs << " jobs: " << smallest << " pt, " << where
            << "\n"
            << shrunk << " values set below their box's size"
            << (shrunk ? ", the smallest at " + std::to_string(smallestShrunk) + " pt, " + whereShrunk : std::string())
            << "\n";
  RecordProperty("SmallestSize", std::to_string(smallest));
  EXPECT_GE(smallest, kSmallestOneLine) << where;
}

struct LongCase {
  const char* name;
  const char* field;
  int page;
  size_t length;
  bool cut;  // longer than the box holds at the smallest size
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class LongValue : public ::testing::TestWithParam<LongCase> {};

// Words of a typed text up to the longest a text field takes: set at the
// smallest size or more, every line inside the box; the lengths the boxes are
// made for whole, a longer text cut, the start of it shown with an ellipsis.
TEST_P(LongValue, KeepsTheFloorAndCutsOnlyBeyondTheBox) {
  const auto& c = GetParam();
  const sheet::FieldBox* box = nullptr;
  for (const auto& f : sheet::SelectionSheetLayout().fields)
    if (f.name == c.field && f.page == c.page) box = &f;
  ASSERT_NE(box, nullptr);
  std::u32string value;
  while (value.size() < c.length) value += U"\u0141\u00F3d\u017A Ch\u0142odnie ";
  value.resize(c.length);
  const BoxLayout set = LayOutValue(test::BuiltFormFont(), value, StyleOf(*box));
  EXPECT_TRUE(set.fits);
  EXPECT_GE(set.fontSize, kSmallestOneLine);
  EXPECT_EQ(set.cut, c.cut);
  std::u32string shown;
  for (const auto& line : set.lines) {
    EXPECT_LE(line.width / 1000 * set.fontSize, box->rect.w - 4 + 1e-9);
    for (char32_t ch : line.text)
      if (ch != U' ') shown.push_back(ch);
  }
  std::u32string letters;
  for (char32_t ch : value)
    if (ch != U' ') letters.push_back(ch);
  if (c.cut) {
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), kEllipsis);
    shown.pop_back();
    EXPECT_EQ(letters.substr(0, shown.size()), shown);
  } else {
    EXPECT_EQ(shown, letters);
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, LongValue,
                         ::testing::Values(LongCase{"CustomerName", "txtCustName", 0, 80, false},
                                           LongCase{"CustomerNameOnTheDrawing", "txtCustName", 1, 80, false},
                                           LongCase{"Location", "txtCustLocation", 0, 80, false},
                                           LongCase{"Phone", "CustPhone", 0, 40, false},
                                           LongCase{"OrderNumber", "txtCustPO", 0, 40, false},
                                           LongCase{"CustomerNameAtTheLimit", "txtCustName", 0, 1000, true},
                                           LongCase{"CustomerNameOnTheDrawingAtTheLimit", "txtCustName", 1, 1000, true},
                                           LongCase{"PhoneAtTheLimit", "CustPhone", 0, 1000, true},
                                           LongCase{"Keyway", "txtMotorHubKW", 0, 60, true},
                                           LongCase{"LastNote", "Note5", 0, 1000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvash
