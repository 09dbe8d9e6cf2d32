// The form the build generates: its fields must be exactly those of the
// layout, each one field however many boxes show it, and its fonts must draw
// what the quote holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "sheet/sheet_font.h"
#include "sheet/sheet_layout.h"
#include "sheet/value_font.h"
#include "tests/sheet/sheet_support.h"

namespace korvash {
namespace {

class BuiltFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::is_regular_file(test::BuiltForm())) << test::BuiltForm();
    pdf.processFile(test::BuiltForm().c_str());
  }
  QPDFObjectHandle acroForm() { return pdf.getRoot().getKey("/AcroForm"); }
  QPDF pdf;
};

TEST_F(BuiltFormTest, FieldNamesAreThoseOfTheLayout) {
  EXPECT_EQ(test::PdfFieldNames(test::BuiltForm()), sheet::SheetFieldNames(sheet::SelectionSheetLayout()));
}

TEST_F(BuiltFormTest, EachNameIsOneFieldWithABoxWhereTheLayoutPutsIt) {
  QPDFAcroFormDocumentHelper form(pdf);
  const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  // Widget rectangles by name, as PDF coordinates.
  std::map<std::string, std::vector<std::pair<int, QPDFObjectHandle::Rectangle>>> widgets;
  for (size_t p = 0; p < pages.size(); ++p) {
    for (auto& w : form.getWidgetAnnotationsForPage(pages[p])) {
      auto owner = w.getObjectHandle();
      if (!owner.hasKey("/T")) owner = owner.getKey("/Parent");
      widgets[owner.getKey("/T").getUTF8Value()].emplace_back(static_cast<int>(p), w.getRect());
    }
  }
  std::map<std::string, int> expectedCount;
  for (const auto& box : sheet::SelectionSheetLayout().fields) {
    ++expectedCount[box.name];
    EXPECT_EQ(form.getFieldsWithQualifiedName(box.name).size(), 1u) << box.name;
    bool found = false;
    if (box.hidden) {
      // No place on any page: a tool that ignores the hidden flag draws nothing.
      for (const auto& [page, r] : widgets[box.name]) found = r.llx == 0 && r.lly == 0 && r.urx == 0 && r.ury == 0;
      EXPECT_TRUE(found) << box.name << " has a place on the page";
      continue;
    }
    for (const auto& [page, r] : widgets[box.name]) {
      found = found || (page == box.page && std::abs(r.llx - box.rect.x) < 0.01 &&
                        std::abs(r.ury - (sheet::kPageHeight - box.rect.y)) < 0.01 &&
                        std::abs(r.urx - r.llx - box.rect.w) < 0.01 && std::abs(r.ury - r.lly - box.rect.h) < 0.01);
    }
    EXPECT_TRUE(found) << box.name << " has no box at its place on page " << box.page + 1;
  }
  for (const auto& [name, list] : widgets) EXPECT_EQ(static_cast<int>(list.size()), expectedCount[name]) << name;
}

TEST_F(BuiltFormTest, TwoLetterPages) {
  const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  ASSERT_EQ(pages.size(), 2u);
  for (auto page : pages) {
    const auto box = page.getMediaBox().getArrayAsRectangle();
    EXPECT_DOUBLE_EQ(box.urx - box.llx, 612);
    EXPECT_DOUBLE_EQ(box.ury - box.lly, 792);
  }
}

// Fields stay plain, editable text fields; the customer's words and the
// notes take several lines (a viewer that draws its own input for a field
// wraps them); the page numbers, which the filler sets, are read-only and
// read as a two-page sheet until it does.
TEST_F(BuiltFormTest, FieldsAreEditableTextFields) {
  QPDFAcroFormDocumentHelper form(pdf);
  for (auto& field : form.getFormFields()) {
    const std::string name = field.getFullyQualifiedName();
    EXPECT_EQ(field.getFieldType(), "/Tx") << name;
    const bool pageNumber = name == sheet::kSheetPageField || name == sheet::kDrawingPageField;
    EXPECT_EQ(field.getFlags() & 1, pageNumber ? 1 : 0) << name << " read-only";
    if (pageNumber) {
      EXPECT_EQ(field.getValueAsString(), name == sheet::kSheetPageField ? "Sheet 1 of 2" : "2 OF 2");
    }
    const bool multiline = (field.getFlags() & (1 << 12)) != 0;
    const bool words = name == "txtCustName" || name == "txtCustLocation" || name == "CustPhone" || name == "txtCustPO";
    EXPECT_EQ(multiline, name.rfind("Note", 0) == 0 || words) << name;
  }
  EXPECT_FALSE(form.getNeedAppearances());
}

// Screen readers and form tools name each box in words; a box the sheet does
// not show is hidden, every other one prints.
TEST_F(BuiltFormTest, FieldsSayWhatTheyAreAndPrintUnlessHidden) {
  QPDFAcroFormDocumentHelper form(pdf);
  for (auto& field : form.getFormFields()) {
    const std::string name = field.getFullyQualifiedName();
    EXPECT_EQ(field.getInheritableFieldValue("/TU").getUTF8Value(), sheet::FieldDescription(name)) << name;
    bool hidden = false;
    for (const auto& box : sheet::SelectionSheetLayout().fields)
      if (box.name == name) hidden = box.hidden;
    for (auto& widget : form.getAnnotationsForField(field))
      EXPECT_EQ(widget.getFlags(), hidden ? 2 : 4) << name;
  }
}

// Every field's default appearance names the field font: embedded, simple
// (one byte a character, which the tools that draw a field's value
// themselves can use), its encoding Windows-1252 with the letters of Polish,
// Czech and Hungarian in the codes left, each drawn by a glyph of its own.
TEST_F(BuiltFormTest, EveryFieldNamesTheEmbeddedSimpleFieldFont) {
  auto font = acroForm().getKey("/DR").getKey("/Font").getKey(sheet::kFieldFontResource);
  ASSERT_TRUE(font.isDictionary());
  EXPECT_TRUE(font.getKey("/Subtype").isNameAndEquals("/TrueType"));
  EXPECT_TRUE(font.getKey("/FontDescriptor").getKey("/FontFile2").isStream()) << "not embedded";
  EXPECT_TRUE(font.getKey("/Encoding").getKey("/BaseEncoding").isNameAndEquals("/WinAnsiEncoding"));
  // The encoding's names against the font's map and widths, code by code.
  std::map<int, std::string> names;
  int code = 0;
  for (auto& item : font.getKey("/Encoding").getKey("/Differences").aitems()) {
    if (item.isInteger()) code = item.getIntValueAsInt();
    else names[code++] = item.getName();
  }
  EXPECT_EQ(names.size(), 34u);
  EXPECT_EQ(names[0x01], "/Aogonek");
  EXPECT_EQ(names[0x9D], "/uhungarumlaut");
  const auto& codes = FieldFontCodes();
  const int first = font.getKey("/FirstChar").getIntValueAsInt();
  auto widths = font.getKey("/Widths").getArrayAsVector();
  for (const char32_t c : std::u32string(U"\u0141\u00F3d\u017A \u010D\u0159\u016F \u0151\u0171 \u00E9\u00DF\u00B1\u00D8\u20AC")) {
    const auto at = std::find(codes.begin(), codes.end(), c);
    ASSERT_NE(at, codes.end()) << "U+" << std::hex << static_cast<unsigned>(c);
    const int byte = static_cast<int>(at - codes.begin());
    EXPECT_GT(widths.at(byte - first).getNumericValue(), 0) << byte;
  }
  EXPECT_TRUE(FitsFieldFont(U"\u0141\u00F3d\u017A Ch\u0142odnie, \u0158\u00ED\u010Dany, Gy\u0151r"));
  EXPECT_FALSE(FitsFieldFont(U"\u03A9\u03BC\u03AD\u03B3\u03B1"));
  EXPECT_FALSE(FitsFieldFont(U"\u015E"));  // Turkish: Latin Extended-A, but no code left for it

  EXPECT_EQ(acroForm().getKey("/DA").getUTF8Value().rfind(sheet::kFieldFontResource, 0), 0u);
  QPDFAcroFormDocumentHelper form(pdf);
  for (auto& field : form.getFormFields()) {
    EXPECT_EQ(field.getDefaultAppearance().rfind(std::string(sheet::kFieldFontResource) + " ", 0), 0u)
        << field.getFullyQualifiedName();
    for (auto& widget : form.getAnnotationsForField(field)) {
      auto own = widget.getObjectHandle().getKey("/DA");
      if (own.isString()) {
        EXPECT_EQ(own.getUTF8Value().rfind(sheet::kFieldFontResource, 0), 0u);
      }
    }
  }
}

// The fixed text reads with spaces between its words: the maps of the
// fonts the captions are drawn in give the space, not a tab.
TEST_F(BuiltFormTest, CaptionsReadWithSpaces) {
  const auto runs = test::TextRuns(test::BuiltForm());
  const std::string first = test::RunsText(runs, 1, "", ""), second = test::RunsText(runs, 2, "", "");
  EXPECT_NE(first.find("TERVANE GEAR COMPANY"), std::string::npos) << first.substr(0, 200);
  EXPECT_NE(second.find("Spacer tube assembly (composite hubs, tube, spacers)"), std::string::npos);
  for (const std::string* text : {&first, &second}) {
    for (const char c : *text) EXPECT_FALSE(c == '\t' || c == '\n' || c == '\r') << static_cast<int>(c);
  }
}

// The form carries the value font cut down to what nearly every sheet needs:
// Windows-1252, Latin Extended-A and the marks of any locale's numbers. A
// Greek or Cyrillic name is beyond it (the filler takes those letters from
// the installed font).
TEST_F(BuiltFormTest, UnicodeFontIsTheCommonSubset) {
  std::string error;
  const auto font =
      SheetFont::FromPdfFont(acroForm().getKey("/DR").getKey("/Font").getKey(sheet::kUnicodeFontResource), error);
  ASSERT_TRUE(font.has_value()) << error;
  std::u32string drawn = U"\u0141\u00F3d\u017A Ch\u0142odnie \u00B1\u00D8\u00A9 \u20AC\u2019\u202F\u2212";
  for (char32_t c = 0x20; c < 0x7F; ++c) drawn += c;
  for (char32_t c = 0xA0; c <= 0x17F; ++c) drawn += c;
  for (char32_t c : drawn) {
    EXPECT_NE(font->glyphFor(c), 0u) << "U+" << std::hex << static_cast<unsigned>(c);
    EXPECT_GT(font->advance(font->glyphFor(c)), 0) << "U+" << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : std::u32string(U"\u03A9\u0436\u4E2D")) EXPECT_EQ(font->glyphFor(c), 0u);
  EXPECT_GT(font->ascent, 0);
  EXPECT_LT(font->descent, 0);
  EXPECT_LT(font->characterGlyphs().size(), 600u) << "the form carries more of the font than the common subset";
}

// Every embedded font is a subset named as one, /BaseFont as its
// descriptor's /FontName ("ABCDEF+DejaVuSans"), and no two fonts share a
// name: a viewer that takes fonts of the same name for one font would draw
// one with the other's glyphs.
TEST_F(BuiltFormTest, EmbeddedFontsAreSubsetsWithNamesOfTheirOwn) {
  std::map<std::string, QPDFObjGen> owners;
  int embedded = 0;
  for (auto& object : pdf.getAllObjects()) {
    if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font") ||
        object.getKey("/Subtype").isNameAndEquals("/CIDFontType2"))
      continue;
    auto descendants = object.getKey("/DescendantFonts");
    auto described = descendants.isArray() ? descendants.getArrayItem(0) : object;
    auto descriptor = described.getKey("/FontDescriptor");
    if (!descriptor.isDictionary()) continue;  // Helvetica, a standard font
    ++embedded;
    const std::string name = object.getKey("/BaseFont").getName();
    EXPECT_EQ(described.getKey("/BaseFont").getName(), name);
    EXPECT_EQ(descriptor.getKey("/FontName").getName(), name);
    EXPECT_TRUE(name.size() > 8 && name[7] == '+' &&
                std::all_of(name.begin() + 1, name.begin() + 7, [](char c) { return c >= 'A' && c <= 'Z'; }))
        << name;
    const auto [at, added] = owners.emplace(name, object.getObjGen());
    EXPECT_TRUE(added) << name << " names two fonts";
  }
  EXPECT_EQ(embedded, 4);  // the captions, regular and bold, the values and the field font
}

}  // namespace
}  // namespace korvash
