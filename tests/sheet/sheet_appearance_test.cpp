#include "sheet/sheet_appearance.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include <qpdf/QPDF.hh>

#include "sheet/sheet_layout.h"
#include "tests/sheet/sheet_support.h"

namespace korvash {
namespace {

// The font the built form embeds, as the filler reads it.
const SheetFont& FormFont() {
  static QPDF pdf;
  static const std::optional<SheetFont> font = [] {
    pdf.processFile(test::BuiltForm().c_str());
    std::string error;
    auto fontObject = pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").getKey(
        sheet::kUnicodeFontResource);
    return SheetFont::FromPdfFont(fontObject, error);
  }();
  if (!font) throw std::runtime_error("the built form has no usable Unicode font");
  return *font;
}

std::string Utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else if (c < 0x800) out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else
      out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
  }
  return out;
}

const std::u32string kLockoutNote =
    U"1.   Test the system within a range of +/- 10% at the following speed(s), and lock out the speed(s) that "
    U"increase drive shaft vibration levels:1500 & 750 & 500 RPM  ";

struct WrapCase {
  const char* name;
  std::u32string value;
  double width;
  double height;
  double minimumSize;  // the size the value must still be set at
};

// Test names, not bytes, in listings.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class NoteWrapping : public ::testing::TestWithParam<WrapCase> {};

// Whatever the breaks, the lines read back as the whole value, none is wider
// than the box, and the value fits without falling below a legible size.
TEST_P(NoteWrapping, KeepsEveryWordWithinTheBox) {
  const auto& c = GetParam();
  const BoxStyle style{c.width, c.height, 8, 0, true};
  const BoxLayout layout = LayOutValue(FormFont(), c.value, style);
  EXPECT_TRUE(layout.fits);
  EXPECT_GE(layout.fontSize, c.minimumSize);
  std::string joined;
  for (const auto& line : layout.lines) {
    EXPECT_LE(line.width / 1000 * layout.fontSize, c.width - 4 + 1e-9) << Utf8(line.text);
    joined += Utf8(line.text) + " ";
  }
  std::u32string compact;  // a word broken inside has no space at the break
  for (const auto& line : layout.lines) compact += line.text;
  if (c.value.find(U' ') == std::u32string::npos) EXPECT_EQ(compact, c.value);
  else EXPECT_EQ(test::Squeeze(joined), test::Squeeze(Utf8(c.value)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteWrapping,
    ::testing::Values(WrapCase{"LockoutNoteInTheNotesBox", kLockoutNote, 524, 29, 8},
                      WrapCase{"LockoutNoteInANarrowBox", kLockoutNote, 200, 60, 7},
                      WrapCase{"LineBreaksInTheValue", U"first line\r\nsecond line\nthird", 300, 40, 8},
                      WrapCase{"WordLongerThanTheBox", U"QST67425CQST67425CQST67425CQST67425C", 60, 40, 7},
                      WrapCase{"PolishName", U"\u0141\u00F3d\u017A Ch\u0142odnie Sp. z o.o.", 60, 60, 7}),
    [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
  const char* name;
  std::u32string value;
  double width;
  bool shrinks;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SingleLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SingleLine, ShrinksOnlyWhatWouldNotFit) {
  const auto& c = GetParam();
  const BoxLayout layout = LayOutValue(FormFont(), c.value, {c.width, 14, 9, 0, false});
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_TRUE(layout.fits);
  EXPECT_EQ(layout.fontSize < 9, c.shrinks);
  EXPECT_LE(layout.lines[0].width / 1000 * layout.fontSize, c.width - 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleLine,
    ::testing::Values(LineCase{"ShortValue", U"SIZE 67", 134, false},
                      LineCase{"LongBore", U"(C.F.)48.000+.025/-.000 mm", 100, true},
                      LineCase{"LineEndsBecomeSpaces", U"Tulsa\r\nOK", 134, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FloorCase {
  const char* name;
  std::u32string value;
  double width, height;
  bool multiline;
  size_t lines;  // lines it is set on
  bool cut;      // cut, its last line ending with the ellipsis
};

void PrintTo(const FloorCase& c, std::ostream* os) { *os << c.name; }

class AtTheFloor : public ::testing::TestWithParam<FloorCase> {};

// Nothing is set below the smallest size: a one-line box shrinks its value
// down to it, a multi-line box wraps it (at spaces, then filling its lines
// whatever the words), and what still does not fit is cut, what the lines
// hold of it shown, ending with an ellipsis.
TEST_P(AtTheFloor, WrapsThenCutsWithAnEllipsis) {
  const auto& c = GetParam();
  const BoxLayout layout = LayOutValue(FormFont(), c.value, {c.width, c.height, 9, 0, c.multiline});
  EXPECT_TRUE(layout.fits);
  EXPECT_EQ(layout.cut, c.cut);
  EXPECT_EQ(layout.lines.size(), c.lines);
  if (c.cut) EXPECT_EQ(layout.fontSize, kSmallestOneLine);
  else EXPECT_GE(layout.fontSize, kSmallestOneLine);
  std::u32string shown;
  for (const auto& line : layout.lines) {
    EXPECT_LE(line.width / 1000 * layout.fontSize, c.width - 4 + 1e-9);
    for (char32_t ch : line.text) if (ch != U' ') shown.push_back(ch);
  }
  std::u32string letters;
  for (char32_t ch : c.value) if (ch != U' ') letters.push_back(ch);
  if (!c.cut) {
    EXPECT_EQ(shown, letters);
    return;
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), kEllipsis);
  shown.pop_back();
  EXPECT_GT(shown.size(), letters.size() / 4) << "the lines hold more than that";
  EXPECT_EQ(letters.substr(0, shown.size()), shown) << "what shows is the value's start";
}

const std::u32string kLongName = U"Northfield Municipal Utilities Cooling Tower Services Plant 2";
// A word as wide as the box between two short ones: wrapped at spaces it
// takes three lines, with its lines filled two.
const std::u32string kWideWord = U"A " + std::u32string(27, U'W') + U" B";

INSTANTIATE_TEST_SUITE_P(
    Cases, AtTheFloor,
    ::testing::Values(FloorCase{"OneLineBoxCuts", U"CUSTOMER GENERATED", 60, 14, false, 1, true},
                      FloorCase{"TwoLineBoxWraps", U"Northfield Municipal Utilities Cooling", 100, 22, true, 2, false},
                      FloorCase{"TwoLineBoxCutsTheRest", kLongName, 100, 22, true, 2, true},
                      FloorCase{"OneLineBoxCutsWhatTwoWouldHold", kLongName, 100, 22, false, 1, true},
                      FloorCase{"LinesFilledBeforeAnythingIsCut", kWideWord, 200, 22, true, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A value that fits at a larger size is not cut, whatever its length.
TEST(Appearance, CutsOnlyAtTheFloor) {
  const BoxLayout layout = LayOutValue(FormFont(), U"Northfield Municipal", {200, 14, 9, 0, false});
  EXPECT_FALSE(layout.cut);
  EXPECT_EQ(layout.fontSize, 9);
}

TEST(Appearance, EmptyValueDrawsNothing) {
  EXPECT_EQ(AppearanceContent(FormFont(), "/KvSans", U"", {100, 14, 9, 0, false}), "/Tx BMC\nEMC\n");
}

// Glyph ids, not bytes of some encoding: the Polish letters are drawn as the
// font's own glyphs, set in the font and size the box asks for.
TEST(Appearance, DrawsTheGlyphsOfTheValueInTheUnicodeFont) {
  const std::string content = AppearanceContent(FormFont(), "/KvSans", U"\u0141\u00F3d\u017A", {100, 14, 9, 0, false});
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", FormFont().glyphFor(U'\u0141'));
  EXPECT_NE(content.find(std::string("<") + hex), std::string::npos) << content;
  EXPECT_NE(content.find("/KvSans 9 Tf"), std::string::npos) << content;
  EXPECT_NE(content.find(" re W n"), std::string::npos) << "the text is clipped to its box";
}

struct AlignCase {
  const char* name;
  int quadding;
};

void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class Alignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Alignment, PlacesTheLineAsTheFieldAsks) {
  const std::u32string value = U"TQ67 425L";
  const BoxStyle style{100, 14, 10, GetParam().quadding, false};
  const double width = LayOutValue(FormFont(), value, style).lines.at(0).width / 1000 * 10;
  const std::string content = AppearanceContent(FormFont(), "/KvSans", value, style);
  const auto tm = content.find("1 0 0 1 ");
  ASSERT_NE(tm, std::string::npos) << content;
  const double x = std::stod(content.substr(tm + 8));
  const double expected[] = {2, (100 - width) / 2, 98 - width};
  EXPECT_NEAR(x, expected[GetParam().quadding], 0.01);
}

INSTANTIATE_TEST_SUITE_P(Cases, Alignment,
                         ::testing::Values(AlignCase{"Left", 0}, AlignCase{"Centred", 1}, AlignCase{"Right", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvash
