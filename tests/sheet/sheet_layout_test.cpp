#include "sheet/sheet_layout.h"

#include "sheet/sheet_appearance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <ostream>
#include <string>

namespace korvash::sheet {
namespace {

const SheetLayout& layout() { return SelectionSheetLayout(); }

bool Inside(double x, double y) {
  return x >= kMargin && x <= kPageWidth - kMargin && y >= kMargin && y <= kPageHeight - kMargin;
}

std::string Where(const FieldBox& f) {
  return f.name + " on page " + std::to_string(f.page + 1);
}

// The page number of the first page sits below the notes, in the bottom
// margin, still well inside what a printer prints.
bool InFooter(const FieldBox& f) {
  return f.name == kSheetPageField && f.rect.y >= kPageHeight - kMargin - 12 &&
         f.rect.y + f.rect.h <= kPageHeight - 24 && f.rect.x >= kMargin && f.rect.x + f.rect.w <= kPageWidth - kMargin;
}

TEST(SheetLayout, EverythingStaysInsideThePrintableArea) {
  for (const auto& f : layout().fields) {
    if (f.hidden) {
      EXPECT_TRUE(f.rect.w == 0 && f.rect.h == 0) << Where(f) << ": a hidden box has no place on the page";
      continue;
    }
    EXPECT_TRUE(InFooter(f) || (Inside(f.rect.x, f.rect.y) && Inside(f.rect.x + f.rect.w, f.rect.y + f.rect.h)))
        << Where(f);
    EXPECT_GE(f.page, 0);
    EXPECT_LT(f.page, kPageCount);
  }
  for (const auto& l : layout().lines)
    EXPECT_TRUE(Inside(l.x1, l.y1) && Inside(l.x2, l.y2)) << "line " << l.x1 << "," << l.y1 << " page " << l.page;
  for (const auto& s : layout().shapes)
    for (size_t i = 0; i + 1 < s.points.size(); i += 2)
      EXPECT_TRUE(Inside(s.points[i], s.points[i + 1])) << "shape point " << s.points[i] << "," << s.points[i + 1];
  for (const auto& c : layout().captions) EXPECT_TRUE(Inside(c.x, c.y)) << "caption " << c.text;
}

TEST(SheetLayout, NoTwoBoxesOverlap) {
  const auto& fields = layout().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    for (size_t j = i + 1; j < fields.size(); ++j) {
      const auto& a = fields[i];
      const auto& b = fields[j];
      if (a.page != b.page || a.hidden || b.hidden) continue;
      const bool apart = a.rect.x + a.rect.w <= b.rect.x || b.rect.x + b.rect.w <= a.rect.x ||
                         a.rect.y + a.rect.h <= b.rect.y || b.rect.y + b.rect.h <= a.rect.y;
      EXPECT_TRUE(apart) << Where(a) << " overlaps " << Where(b);
    }
  }
}

// A box shorter than its text would cut descenders or the second line of a
// note; 1.4 times the size leaves room for capitals centred and descenders.
TEST(SheetLayout, BoxesAreTallEnoughForTheirText) {
  for (const auto& f : layout().fields) {
    if (f.hidden) continue;
    const double lines = f.multiline ? 2 : 1;
    EXPECT_GE(f.rect.h, 1.4 * f.fontSize + (lines - 1) * 1.15 * f.fontSize) << Where(f);
    EXPECT_GE(f.fontSize, kSmallestOneLine) << Where(f);
  }
}

// A value shown in several places is one field, and its boxes agree on how the
// value is set.
TEST(SheetLayout, RepeatedFieldsAgreeOnTheirKind) {
  for (const auto& f : layout().fields) {
    for (const auto& g : layout().fields) {
      if (f.name == g.name) {
        EXPECT_EQ(f.multiline, g.multiline) << f.name;
      }
    }
  }
}

struct BothPages {
  const char* name;
  const char* field;
};

// Test names, not bytes, in listings.
void PrintTo(const BothPages& c, std::ostream* os) { *os << c.name; }

class ShownOnBothPages : public ::testing::TestWithParam<BothPages> {};

TEST_P(ShownOnBothPages, HasABoxOnEachPage) {
  std::set<int> pages;
  for (const auto& f : layout().fields)
    if (f.name == GetParam().field) pages.insert(f.page);
  EXPECT_EQ(pages, (std::set<int>{0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Fields, ShownOnBothPages,
                         ::testing::Values(BothPages{"PartNumber", "PartNum"}, BothPages{"Size", "txtDSSize"},
                                           BothPages{"MotorBore", "txtMotorBore"},
                                           BothPages{"GearBore", "txtGearBore"},
                                           BothPages{"Customer", "txtCustName"},
                                           BothPages{"HubPartNumbers", "txtGearHubPN"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SheetLayout, DimensionPrintCarriesEveryLengthAndDiameter) {
  std::set<std::string> onDrawing;
  for (const auto& f : layout().fields)
    if (f.page == 1) onDrawing.insert(f.name);
  for (const char* name : {"DBSE", "txtOVRLength", "txtTubeLength", "txtSpacerLength",
                           "txtHubOD", "txtTubeOD", "txtMotorBore", "txtGearBore", "txtDWGNO", "PartNum",
                           "txtDSSize"})
    EXPECT_TRUE(onDrawing.count(name)) << name;
}

// The drawing gives the distance between shaft ends with its tolerance, as
// the first page does; the quote's bare figure and unit are fields nobody sees.
TEST(SheetLayout, ShowsTheDistanceBetweenShaftEndsWithItsTolerance) {
  std::set<std::string> shown, hidden;
  for (const auto& f : layout().fields) (f.hidden ? hidden : shown).insert(f.name + "@" + std::to_string(f.page));
  EXPECT_TRUE(shown.count("DBSE@0") && shown.count("DBSE@1"));
  EXPECT_EQ(hidden, (std::set<std::string>{"DBSEUnits@1", "DBSEnoUnits@1"}));
}

// Every field says what it is in words, not in its program name.
TEST(SheetLayout, EveryFieldHasADescription) {
  for (const auto& name : SheetFieldNames(layout())) {
    const std::string words = FieldDescription(name);
    EXPECT_FALSE(words.empty()) << name;
    EXPECT_NE(words, name);
  }
  EXPECT_EQ(FieldDescription("txtCustNmae"), "");
}

// The title block's value reads "Version 3.0.6": no caption repeats the word.
TEST(SheetLayout, NoCaptionRepeatsTheWordOfTheVersion) {
  for (const auto& c : layout().captions) {
    std::string upper;
    for (char ch : c.text) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    EXPECT_EQ(upper.find("VERSION"), std::string::npos) << c.text;
  }
}

}  // namespace
}  // namespace korvash::sheet
