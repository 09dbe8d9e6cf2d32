#include "sheet/sheet_filler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "sheet/fdf_reader.h"
#include "sheet/sheet_font.h"
#include "sheet/sheet_layout.h"
#include "tests/sheet/sheet_support.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace fs = std::filesystem;
namespace {

// A program folder with the built form and one form data file in it.
class Sheet : public ::testing::Test {
 protected:
  void prepare(const std::string& fixture) {
    fs::copy_file(test::BuiltForm(), folder.file("KORVASH.pdf"));
    fs::copy_file(test::SheetFixture(fixture), folder.file("KORVASH.fdf"));
  }
  std::string fdf() const { return folder.file("KORVASH.fdf").string(); }
  std::string sheet() const { return folder.file(kFilledSheetName).string(); }

  test::TempFolder folder;
  std::string error;
  std::vector<std::string> unknown;
};

struct ShownCase {
  const char* name;
  const char* fixture;
  std::vector<std::string> texts;  // each must show, as written
};

// Test names, not bytes, in listings.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class FilledSheetShows : public Sheet, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(FilledSheetShows, EveryValueAsWritten) {
  prepare(GetParam().fixture);
  ASSERT_TRUE(FillSelectionSheet(fdf(), sheet(), error, &unknown)) << error;
  EXPECT_TRUE(unknown.empty());
  const std::string text = test::Squeeze(test::PdfText(sheet()));
  ASSERT_FALSE(text.empty());
  for (const auto& expected : GetParam().texts)
    EXPECT_NE(text.find(test::Squeeze(expected)), std::string::npos) << "missing: " << expected;
}

INSTANTIATE_TEST_SUITE_P(
    Quotes, FilledSheetShows,
    ::testing::Values(
        ShownCase{"InchJob",
                  "quote_inch.fdf",
                  {"TQ67 425L", "Northfield Cooling (Plant 2)", "60.00\u00B1.13 in", "(\u00D8" "7.67 in)",
                   "\u00D8" "4.25 in", "64.88\u00B1.18 in", "1.875+.001/-.000 in", "\u00A9 2026 Tervane Gear Company",
                   "1. Test the system within a range of +/- 10% at the following speed(s), and lock out the speed(s) "
                   "that increase drive shaft vibration levels:1500 & 750 & 500 RPM",
                   "2. For reversing motors, ensure there is a delay built in so that the system comes to a stop "
                   "before the motor is started in the reverse direction.",
                   "CUSTOMER GENERATED", "Version 3.0.6"}},
        ShownCase{"MetricJobWithPolishCustomer",
                  "quote_metric_unicode.fdf",
                  {"\u0141\u00F3d\u017A Ch\u0142odnie", "\u0141\u00F3d\u017A, Polska", "1524.0\u00B1" "3.3 mm",
                   "(\u00D8" "194.8 mm)", "(C.F.)48.000+.025/-.000 mm", "kg-m^2", ".0832",
                   "2. (C.F.)-Contact Tervane Gear Company for this size hub."}}),
    [](const auto& info) { return std::string(info.param.name); });

// The values live in the fields, not only in their pictures: a viewer shows
// them in the fields, where the user can still correct a figure.
TEST_F(Sheet, FieldsHoldTheValuesAndKeepTheirAppearances) {
  prepare("quote_metric_unicode.fdf");
  ASSERT_TRUE(FillSelectionSheet(fdf(), sheet(), error)) << error;
  FdfDocument data;
  ASSERT_TRUE(ReadFdfFile(fdf(), data, error)) << error;

  QPDF pdf;
  pdf.processFile(sheet().c_str());
  QPDFAcroFormDocumentHelper form(pdf);
  EXPECT_FALSE(form.getNeedAppearances()) << "viewers would redraw the values in a Latin font";
  std::map<std::string, std::string> values;
  for (auto& field : form.getFormFields()) {
    values[field.getFullyQualifiedName()] = field.getValueAsString();
    // The page numbers are the filler's own, read-only from the start.
    const bool pageNumber = field.getFullyQualifiedName().rfind("SheetPage", 0) == 0;
    EXPECT_EQ(field.getFlags() & 1, pageNumber ? 1 : 0) << field.getFullyQualifiedName() << " read-only";
  }
  for (const auto& f : data.fields) EXPECT_EQ(values[f.name], f.value) << f.name;

  for (auto& widget : form.getWidgetAnnotationsForPage(QPDFPageDocumentHelper(pdf).getAllPages().at(0))) {
    auto owner = widget.getObjectHandle().hasKey("/T") ? widget.getObjectHandle()
                                                        : widget.getObjectHandle().getKey("/Parent");
    if (owner.getKey("/V").getUTF8Value().empty()) continue;
    auto normal = widget.getAppearanceDictionary().getKey("/N");
    ASSERT_TRUE(normal.isStream()) << owner.getKey("/T").getUTF8Value();
    EXPECT_TRUE(normal.getDict().getKey("/Resources").getKey("/Font").hasKey(sheet::kUnicodeFontResource));
  }
}

// Values the form has no field for are reported; a caller that asks for them
// gets no sheet that would lack them, one that does not gets the rest filled.
TEST_F(Sheet, ValuesNamingNoFieldAreReportedAndNoSheetIsWrittenForThem) {
  fs::copy_file(test::BuiltForm(), folder.file("KORVASH.pdf"));
  test::writeFile(folder.file("KORVASH.fdf"),
                  "%FDF-1.2\r\n1 0 obj\r\n<</FDF <</Fields\r\n[\r\n<< /V (TQ52 275M)/T (PartNum)>>\r\n"
                  "<< /V (x)/T (txtCustNmae)>>\r\n<< /T (Hub) /Kids [<< /V (1.88)/T (Gear)>>] >>\r\n]\r\n"
                  "/F (KORVASH.pdf)\r\n>>\r\n>> endobj\r\ntrailer\r\n<</Root 1 0 R>>\r\n%%EOF\r\n");
  EXPECT_EQ(FillSheet(fdf(), sheet(), error, &unknown), FillStatus::FieldsUnknown);
  EXPECT_EQ(unknown, (std::vector<std::string>{"txtCustNmae", "Hub.Gear"}));
  EXPECT_NE(error.find("no field for 2 values"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(sheet()));
  ASSERT_TRUE(FillSelectionSheet(fdf(), sheet(), error)) << error;
  EXPECT_NE(test::PdfText(sheet()).find("TQ52 275M"), std::string::npos);
}

TEST_F(Sheet, RefillingReplacesTheEarlierSheetWhole) {
  prepare("quote_inch.fdf");
  ASSERT_TRUE(FillSelectionSheet(fdf(), sheet(), error)) << error;
  fs::copy_file(test::SheetFixture("quote_metric_unicode.fdf"), folder.file("KORVASH.fdf"),
                fs::copy_options::overwrite_existing);
  ASSERT_TRUE(FillSelectionSheet(fdf(), sheet(), error)) << error;
  const std::string text = test::PdfText(sheet());
  EXPECT_NE(text.find("\u0141\u00F3d\u017A Ch\u0142odnie"), std::string::npos);
  EXPECT_EQ(text.find("Northfield"), std::string::npos);
  // Nothing but the three files is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);
}

// A form that lacks the sheet's Unicode font (another edition of the form,
// its field font the standard Helvetica in Windows ANSI) is still filled:
// qpdf draws one-line appearances in the field font.
TEST_F(Sheet, FormWithoutTheUnicodeFontIsStillFilled) {
  prepare("quote_inch.fdf");
  {
    QPDF pdf;
    pdf.processFile(test::BuiltForm().c_str());
    auto fonts = pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font");
    fonts.removeKey(sheet::kUnicodeFontResource);
    fonts.replaceKey(sheet::kFieldFontResource,
                     QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                             "/Encoding /WinAnsiEncoding >>"));
    const std::string form = folder.file("KORVASH.pdf").string();  // the writer keeps the name until write()
    QPDFWriter writer(pdf, form.c_str());
    writer.write();
  }
  ASSERT_TRUE(FillSelectionSheet(fdf(), sheet(), error)) << error;
  const std::string text = test::Squeeze(test::PdfText(sheet()));
  EXPECT_NE(text.find("TQ67 425L"), std::string::npos);
  EXPECT_NE(text.find("60.00\u00B1.13 in"), std::string::npos);
}

// ------------------------------------------------------------ the value font

// The value font of a PDF (form or sheet), as the filler reads it, with its
// name and its font program's bytes.
struct ValueFont {
  std::string name;
  std::string program;
  std::optional<SheetFont> font;
};

ValueFont ValueFontOf(const std::string& pdfBytes) {
  QPDF pdf;
  pdf.processMemoryFile("pdf", pdfBytes.data(), pdfBytes.size());
  auto type0 = pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").getKey(sheet::kUnicodeFontResource);
  ValueFont out;
  out.name = type0.getKey("/BaseFont").getName();
  auto file = type0.getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor").getKey("/FontFile2");
  const auto data = file.getStreamData(qpdf_dl_generalized);
  out.program.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  std::string error;
  out.font = SheetFont::FromPdfFont(type0, error);
  return out;
}

const char* const kGreekAndCyrillic = "\u03A9\u03BC\u03AD\u03B3\u03B1 \u03A8\u03CD\u03BE\u03B7 \u2013 "
                                      "\u0416\u0443\u043A\u043E\u0432";

struct FontCase {
  const char* name;
  const char* customer;     // in place of the Polish quote's customer name
  const char* fontFile;     // the installed font; "missing", "garbage" or "bold" for a file made to fail
  FillStatus status;
  const char* reason;       // what the error says, when the fill fails
  bool fontMadeAgain;       // whether the sheet's value font is a new subset
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class ValueFontFill : public ::testing::TestWithParam<FontCase> {};

// Letters in the form's own subset need no font file; a letter beyond it is
// drawn from the installed font, in a subset made for the sheet with a name
// of its own, and when that font cannot be read the fill says which file and
// which package, and makes no sheet with boxes in place of a customer's name.
TEST_P(ValueFontFill, TakesLettersBeyondTheFormFromTheInstalledFont) {
  const auto& c = GetParam();
  test::TempFolder folder;
  std::string fontPath = c.fontFile;
  if (fontPath == "missing") fontPath = folder.file("DejaVuSans.ttf").string();
  if (fontPath == "garbage") {
    fontPath = folder.file("DejaVuSans.ttf").string();
    test::writeFile(fontPath, std::string(4096, 'x'));
  }
  if (fontPath == "bold") fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  FdfDocument quote;
  std::string error;
  ASSERT_TRUE(ReadFdfFile(test::SheetFixture("quote_metric_unicode.fdf").string(), quote, error,
                          PathKind::UserChosen)) << error;
  for (auto& field : quote.fields)
    if (field.name == "txtCustName") field.value = c.customer;
  const std::string form = test::readFile(test::BuiltForm());
  std::string sheet;
  ASSERT_EQ(FillForm(quote, form, "KORVASH.pdf", sheet, error, nullptr, {}, fontPath), c.status) << error;
  if (c.status != FillStatus::Filled) {
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find(fontPath), std::string::npos) << error;
    EXPECT_TRUE(sheet.empty());
    return;
  }
  const ValueFont before = ValueFontOf(form), after = ValueFontOf(sheet);
  ASSERT_TRUE(before.font && after.font);
  EXPECT_EQ(after.name != before.name, c.fontMadeAgain) << after.name;
  EXPECT_EQ(after.program != before.program, c.fontMadeAgain);
  EXPECT_EQ(after.name.substr(7), "+DejaVuSans");
  // Glyph ids are the whole font's: what the form's subset drew, the new one
  // draws with the same glyph, so text set in either reads the same.
  for (const auto& [ch, glyph] : before.font->characterGlyphs()) {
    EXPECT_EQ(after.font->glyphFor(ch), glyph) << "U+" << std::hex << static_cast<unsigned>(ch);
    EXPECT_EQ(after.font->advance(glyph), before.font->advance(glyph));
  }
  for (const char32_t ch : Utf8ToCodePoints(c.customer)) {
    if (ch == U'\u4E2D') continue;  // a letter DejaVu Sans lacks: the missing-glyph box, as ever
    EXPECT_NE(after.font->glyphFor(ch), 0u) << "U+" << std::hex << static_cast<unsigned>(ch);
    EXPECT_GT(after.font->advance(after.font->glyphFor(ch)), 0);
  }
  // The name reads back from the sheet, but for a box, which reads as nothing.
  std::string shown = c.customer;
  if (const auto box = shown.find("\u4E2D"); box != std::string::npos) shown.erase(box);
  test::writeFile(folder.file("sheet.pdf"), sheet);
  EXPECT_NE(test::Squeeze(test::PdfText(folder.file("sheet.pdf"))).find(test::Squeeze(shown)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Customers, ValueFontFill,
    ::testing::Values(
        FontCase{"PolishNeedsNoFontFile", "\u0141\u00F3d\u017A Ch\u0142odnie", "missing", FillStatus::Filled, "",
                 false},
        FontCase{"GreekAndCyrillicFromTheInstalledFont", kGreekAndCyrillic, kValueFontPath, FillStatus::Filled, "",
                 true},
        FontCase{"GreekWithTheFontMissing", kGreekAndCyrillic, "missing", FillStatus::FormUnreadable,
                 "fonts-dejavu-core", false},
        FontCase{"GreekWithAFileThatIsNoFont", kGreekAndCyrillic, "garbage", FillStatus::FormUnreadable,
                 "not a usable TrueType font", false},
        FontCase{"GreekWithAnotherFont", kGreekAndCyrillic, "bold", FillStatus::FormUnreadable,
                 "is not the one the form's font", false},
        FontCase{"ALetterNoFontHasKeepsTheFormsSubset", "Li \u4E2D", kValueFontPath, FillStatus::Filled, "",
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  void (*arrange)(const test::TempFolder&);
  FillStatus status;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FillFailure : public Sheet, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FillFailure, ReportsTheStepThatFailedAndWritesNoSheet) {
  GetParam().arrange(folder);
  EXPECT_EQ(FillSheet(fdf(), sheet(), error), GetParam().status);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::is_regular_file(sheet()));
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().filename().string().find(".korvash-sheet"), std::string::npos) << "left behind";
}

void CopyForm(const test::TempFolder& f) { fs::copy_file(test::BuiltForm(), f.file("KORVASH.pdf")); }
void CopyQuote(const test::TempFolder& f) {
  fs::copy_file(test::SheetFixture("quote_inch.fdf"), f.file("KORVASH.fdf"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillFailure,
    ::testing::Values(
        FailureCase{"NoFormDataFile", [](const test::TempFolder& f) { CopyForm(f); }, FillStatus::DataFileMissing},
        FailureCase{"FormDataFileIsAFolder",
                    [](const test::TempFolder& f) {
                      CopyForm(f);
                      fs::create_directory(f.file("KORVASH.fdf"));
                    },
                    FillStatus::DataFileMissing},
        FailureCase{"NotFormData",
                    [](const test::TempFolder& f) {
                      CopyForm(f);
                      test::writeFile(f.file("KORVASH.fdf"), "not a form data file\r\n");
                    },
                    FillStatus::DataFileUnreadable},
        FailureCase{"NamesNoForm",
                    [](const test::TempFolder& f) {
                      CopyForm(f);
                      test::writeFile(f.file("KORVASH.fdf"),
                                      "%FDF-1.2\r\n1 0 obj\r\n<</FDF <</Fields [<< /V (1)/T (Date)>>] >> >> "
                                      "endobj\r\ntrailer\r\n<</Root 1 0 R>>\r\n%%EOF\r\n");
                    },
                    FillStatus::DataFileUnreadable},
        FailureCase{"FormMissing", [](const test::TempFolder& f) { CopyQuote(f); }, FillStatus::FormMissing},
        FailureCase{"FormIsNotAPdf",
                    [](const test::TempFolder& f) {
                      CopyQuote(f);
                      test::writeFile(f.file("KORVASH.pdf"), "this is not a PDF document");
                    },
                    FillStatus::FormUnreadable},
        FailureCase{"SheetPathIsAFolder",
                    [](const test::TempFolder& f) {
                      CopyForm(f);
                      CopyQuote(f);
                      fs::create_directory(f.file(kFilledSheetName));
                    },
                    FillStatus::WriteFailed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvash
