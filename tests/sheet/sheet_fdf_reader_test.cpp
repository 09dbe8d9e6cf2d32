/*
 * Tests the form data reader through two entry points. DecodeFdfText turns the bytes of one string
 * into UTF-8, reading them either as single-byte text or, after an FE FF mark, as UTF-16.
 * ReadFdfFile parses a whole file into an FdfDocument: an ordered list of name and value pairs,
 * plus the form file named under /F. It reports failure through its return value and an error
 * string.
 */
#include "sheet/fdf_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "tests/sheet/sheet_support.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

// One decoding case: the raw bytes as they sit in the file, and the exact UTF-8 the decoder must
// return for them.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string utf8;
};

// Test names, not bytes, in listings.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeText : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeText, GivesTheCharactersAsWritten) { EXPECT_EQ(DecodeFdfText(GetParam().bytes), GetParam().utf8); }

// The last argument names each generated test after its case's name, so a failing case is easy to
// identify in the output.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeText,
    ::testing::Values(DecodeCase{"Ascii", "TQ67 425L", "TQ67 425L"},
                      DecodeCase{"PlusMinus", "60.00\xB1.13 in", "60.00\u00B1.13 in"},
                      DecodeCase{"Diameter", "(\xD8" "7.67 in)", "(\u00D8" "7.67 in)"},
                      DecodeCase{"Copyright", "\xA9 Tervane", "\u00A9 Tervane"},
                      // 0x80..0x9F are where Windows-1252 and PDF's own encoding differ.
                      DecodeCase{"EuroAndQuotes", "\x80 \x93x\x94 \x92", "\u20AC \u201Cx\u201D \u2019"},
                      DecodeCase{"Utf16Polish", std::string("\xFE\xFF\x01\x41\x00\xF3\x00\x64\x01\x7A", 10),
                                 "\u0141\u00F3d\u017A"},
                      DecodeCase{"Utf16BeyondTheBasicPlane", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\U0001F600"},
                      DecodeCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ReadFdf's write stores the given body as KORVASH.fdf in a fresh temporary folder and returns its
// path, and doc and error are passed to ReadFdfFile to be filled.
class ReadFdf : public ::testing::Test {
 protected:
  std::string write(const std::string& body) {
    const auto path = folder.file("KORVASH.fdf");
    test::writeFile(path, body);
    return path.string();
  }
  test::TempFolder folder;
  FdfDocument doc;
  std::string error;
};

TEST_F(ReadFdf, QuoteFileGivesEveryFieldInOrderAndTheForm) {
  ASSERT_TRUE(ReadFdfFile(test::SheetFixture("quote_metric_unicode.fdf").string(), doc, error)) << error;
  // Every field but the motor hub part number, which a shaft not given omits.
  ASSERT_EQ(doc.fields.size(), 60u);
  EXPECT_EQ(doc.fields.front().name, "Date");
  EXPECT_EQ(doc.fields.back().name, "txtDate");
  EXPECT_EQ(doc.form, "KORVASH.pdf");
  std::map<std::string, std::string> values;
  // Collects the values by field name; if a name occurred twice, only the later value would be
  // kept here.
  for (const auto& f : doc.fields) values[f.name] = f.value;
  EXPECT_EQ(values["txtCustName"], "\u0141\u00F3d\u017A Ch\u0142odnie");
  EXPECT_EQ(values["txtHubOD"], "(\u00D8" "194.8 mm)");
  EXPECT_EQ(values["NoBlades"], "8");  // written as /T(NoBlades), without a space
  EXPECT_EQ(values["Note4"], "");
}

// Escapes are undone before decoding, so \261 becomes the byte 0xB1 and reads as ±. A kid's name
// is joined to its parent's with a dot, as in Hub.Gear. A name value such as /Yes loses its slash,
// and a hex string is decoded as UTF-16 after its FE FF mark.
TEST_F(ReadFdf, LiteralEscapesNestedNamesAndNameValues) {
  const std::string path = write(
      "%FDF-1.2\r\n1 0 obj\r\n<</FDF <</Fields\r\n[\r\n"
      "<< /V (a\\\\b\\)c\\(d \\261)/T (Esc)>>\r\n"
      "<< /T (Hub) /Kids [<< /V (R HB52 1.88)/T (Gear)>> << /V /Yes /T (Check)>>] >>\r\n"
      "<< /V <FEFF0141>/T(Hex)>>\r\n"
      "]\r\n/F << /Type /Filespec /F (form.pdf) >>\r\n>>\r\n>> endobj\r\ntrailer\r\n<</Root 1 0 R>>\r\n%%EOF\r\n");
  ASSERT_TRUE(ReadFdfFile(path, doc, error)) << error;
  ASSERT_EQ(doc.fields.size(), 4u);
  EXPECT_EQ(doc.fields[0].name, "Esc");
  EXPECT_EQ(doc.fields[0].value, "a\\b)c(d \u00B1");
  EXPECT_EQ(doc.fields[1].name, "Hub.Gear");
  EXPECT_EQ(doc.fields[1].value, "R HB52 1.88");
  EXPECT_EQ(doc.fields[2].name, "Hub.Check");
  EXPECT_EQ(doc.fields[2].value, "Yes");
  EXPECT_EQ(doc.fields[3].value, "\u0141");
  EXPECT_EQ(doc.form, "form.pdf");
}

// Each #XX escape gives one raw byte. Bytes that form valid UTF-8, like #C3#A9, are kept as é,
// while a lone 0xFF is read as a single-byte character and comes out as ÿ.
TEST_F(ReadFdf, NameValuesAreUtf8WhateverBytesTheirEscapesGive) {
  const std::string path = write(
      "%FDF-1.2\r\n1 0 obj\r\n<</FDF <</Fields\r\n[\r\n"
      "<< /V /Ye#FFs /T (Legacy)>>\r\n"
      "<< /V /#C3#A9t#C3#A9 /T (Utf8)>>\r\n"
      "]\r\n>>\r\n>> endobj\r\ntrailer\r\n<</Root 1 0 R>>\r\n%%EOF\r\n");
  ASSERT_TRUE(ReadFdfFile(path, doc, error)) << error;
  ASSERT_EQ(doc.fields.size(), 2u);
  EXPECT_EQ(doc.fields[0].value, "Ye\u00FFs");
  EXPECT_EQ(doc.fields[1].value, "\u00E9t\u00E9");
}

struct BadFile {
  const char* name;
  const char* content;  // nullptr: no file at all
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

// UnreadableFdf reuses ReadFdf's temporary folder, document and error string, and only adds the
// parameter.
class UnreadableFdf : public ReadFdf, public ::testing::WithParamInterface<BadFile> {};

// A failed read must give a reason and must leave no fields behind, so a caller never acts on part
// of a document.
TEST_P(UnreadableFdf, FailsWithAReason) {
  const auto path = folder.file("KORVASH.fdf");
  // For the Missing case nothing is written, so the path names no file at all.
  if (GetParam().content) test::writeFile(path, GetParam().content);
  EXPECT_FALSE(ReadFdfFile(path.string(), doc, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(doc.fields.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableFdf,
    ::testing::Values(BadFile{"Missing", nullptr}, BadFile{"PlainText", "Customer: Tulsa\r\n"},
                      BadFile{"PdfWithoutFormData",
                              "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvash
