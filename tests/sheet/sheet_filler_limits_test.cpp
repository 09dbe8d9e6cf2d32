// The form beside a form data file may be damaged, cut, replaced while it is
// read or made to hurt the filler; the filled sheet's name may hold a planted
// link. The filler refuses such a form quickly with a reason, walks a real
// one once, and writes the sheet whole without following links.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "core/files/whole_file.h"
#include "sheet/field_tree.h"
#include "sheet/sheet_filler.h"
#include "tests/sheet/sheet_support.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace fs = std::filesystem;
namespace {

// A quote folder: a form data file giving the values, and a form.
class Filler : public ::testing::Test {
 protected:
  void writeFdf(const std::string& fields) {
    test::writeFile(folder.file("KORVASH.fdf"), "%FDF-1.2\n1 0 obj\n<</FDF <</Fields [" + fields +
                                                    "] /F (KORVASH.pdf)>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n");
  }
  // The built form with fields added by extend (handed the form's /Fields).
  void writeForm(const std::function<void(QPDF&, QPDFObjectHandle)>& extend) {
    QPDF pdf;
    pdf.processFile(test::BuiltForm().c_str());
    extend(pdf, pdf.getRoot().getKey("/AcroForm").getKey("/Fields"));
    const std::string form = folder.file("KORVASH.pdf").string();
    QPDFWriter writer(pdf, form.c_str());
    writer.write();
  }
  FillStatus fill() { return FillSheet(fdf(), sheet(), error); }
  std::string fdf() const { return folder.file("KORVASH.fdf").string(); }
  std::string sheet() const { return folder.file(kFilledSheetName).string(); }

  test::TempFolder folder;
  std::string error;
};

QPDFObjectHandle Widget(QPDF& pdf) {
  return pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /Rect [0 0 100 14] >>"));
}

QPDFObjectHandle TextField(QPDF& pdf, const std::string& name) {
  return pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /FT /Tx /DA (/Helv 9 Tf 0 g) /T (" + name + ") >>"));
}

// A named field whose unnamed kids share their kids on every level: each
// path from the field to its widget is one of 2^levels.
void SharedKids(QPDF& pdf, QPDFObjectHandle fields, size_t levels) {
  auto below = Widget(pdf);
  for (size_t i = 0; i < levels; ++i) {
    auto node = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    node.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{below, below}));
    below = node;
  }
  auto field = TextField(pdf, "Shared");
  field.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{below, below}));
  fields.appendItem(field);
}

// A named field with a widget and an unnamed kid whose kids are itself, twice.
void LoopingKids(QPDF& pdf, QPDFObjectHandle fields) {
  auto loop = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  loop.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{loop, loop}));
  auto field = TextField(pdf, "Loop");
  field.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{loop, Widget(pdf), loop}));
  fields.appendItem(field);
}

// levels named fields, each the only kid of the one before.
void NamedChain(QPDF& pdf, QPDFObjectHandle fields, size_t levels, const std::string& own) {
  auto below = TextField(pdf, own);
  for (size_t i = 1; i < levels; ++i) {
    auto node = TextField(pdf, own);
    node.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{below}));
    below = node;
  }
  fields.appendItem(below);
}

void ManyFields(QPDF& pdf, QPDFObjectHandle fields, size_t count) {
  for (size_t i = 0; i < count; ++i) fields.appendItem(TextField(pdf, "extra" + std::to_string(i)));
}

// The widget under a field: the first /Widget found, each object looked at once.
QPDFObjectHandle FindWidget(QPDFObjectHandle field) {
  std::vector<QPDFObjectHandle> queue{field};
  std::set<QPDFObjGen> seen;
  for (size_t i = 0; i < queue.size(); ++i) {
    if (!seen.insert(queue[i].getObjGen()).second) continue;
    if (queue[i].getKey("/Subtype").isNameAndEquals("/Widget")) return queue[i];
    if (queue[i].getKey("/Kids").isArray())
      for (auto& kid : queue[i].getKey("/Kids").aitems()) queue.push_back(kid);
  }
  return QPDFObjectHandle::newNull();
}

struct FormTreeCase {
  const char* name;
  std::function<void(QPDF&, QPDFObjectHandle)> extend;
  const char* refusal;  // part of the reason; nullptr: filled, the named field drawn
  const char* field;
};

void PrintTo(const FormTreeCase& c, std::ostream* os) { *os << c.name; }

class FormTree : public Filler, public ::testing::WithParamInterface<FormTreeCase> {};

TEST_P(FormTree, IsWalkedOnceOrRefusedWithAReason) {
  writeForm(GetParam().extend);
  writeFdf("<</T (PartNum)/V (TQ52 275M)>> <</T (Shared)/V (once)>> <</T (Loop)/V (once)>>");
  const FillStatus status = fill();
  if (GetParam().refusal) {
    EXPECT_EQ(status, FillStatus::FormUnreadable);
    EXPECT_NE(error.find(GetParam().refusal), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(sheet()));
    return;
  }
  ASSERT_EQ(status, FillStatus::Filled) << error;
  QPDF filled;
  filled.processFile(sheet().c_str());
  for (auto& field : filled.getRoot().getKey("/AcroForm").getKey("/Fields").aitems()) {
    if (field.getKey("/T").getUTF8Value() != GetParam().field) continue;
    EXPECT_EQ(field.getKey("/V").getUTF8Value(), "once");
    EXPECT_TRUE(FindWidget(field).getKey("/AP").getKey("/N").isStream()) << "the widget was not drawn";
    return;
  }
  ADD_FAILURE() << "no field " << GetParam().field;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormTree,
    ::testing::Values(
        // Visited once per path, 30 levels of shared kids took 2^31 visits.
        FormTreeCase{"KidsSharedOnEveryLevel", [](QPDF& p, QPDFObjectHandle f) { SharedKids(p, f, 30); }, nullptr,
                     "Shared"},
        FormTreeCase{"KidsLoopingBackToThemselves", [](QPDF& p, QPDFObjectHandle f) { LoopingKids(p, f); }, nullptr,
                     "Loop"},
        FormTreeCase{"TwentyThousandLevels", [](QPDF& p, QPDFObjectHandle f) { NamedChain(p, f, 20000, "a"); },
                     "nested more than 32 levels", nullptr},
        FormTreeCase{"NameRepeatedOnEveryLevel",
                     [](QPDF& p, QPDFObjectHandle f) { NamedChain(p, f, 30, std::string(100, 'n')); },
                     "name longer than 1024 bytes", nullptr},
        FormTreeCase{"TooManyFields", [](QPDF& p, QPDFObjectHandle f) { ManyFields(p, f, kMaxFieldNodes); },
                     "more than 5000 fields", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The built form cut at the start and end of each of its objects and at 200
// places picked by a fixed seed, as a filler sees a form another program is
// still writing: a reason every time, never a hang, never a sheet.
TEST_F(Filler, FormCutAnywhereIsRefusedWithAReason) {
  const std::string whole = test::readFile(test::BuiltForm());
  ASSERT_GT(whole.size(), 1000u);
  std::vector<size_t> cuts;
  for (size_t at = whole.find(" obj"); at != std::string::npos; at = whole.find(" obj", at + 1)) cuts.push_back(at);
  for (size_t at = whole.find("endobj"); at != std::string::npos; at = whole.find("endobj", at + 1))
    cuts.push_back(at + 6);
  ASSERT_GT(cuts.size(), 20u);
  std::mt19937 random(11);
  std::uniform_int_distribution<size_t> anywhere(0, whole.size() - 1);
  for (int i = 0; i < 200; ++i) cuts.push_back(anywhere(random));
  fs::copy_file(test::SheetFixture("quote_inch.fdf"), fdf());
  for (const size_t length : cuts) {
    // A new file each time: truncating one that holds data makes the file
    // system write it out first, which costs seconds here.
    fs::remove(folder.file("KORVASH.pdf"));
    test::writeFile(folder.file("KORVASH.pdf"), whole.substr(0, length));
    EXPECT_EQ(fill(), FillStatus::FormUnreadable) << "cut at " << length;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(sheet())) << "cut at " << length;
  }
}

// A FIFO, a device or an oversized file in the form's place is refused before
// it is read; so is one in the form data file's place.
TEST_F(Filler, FormThatIsNoRegularFileOrTooLargeIsRefused) {
  fs::copy_file(test::SheetFixture("quote_inch.fdf"), fdf());
  const std::string form = folder.file("KORVASH.pdf").string();

  ASSERT_EQ(mkfifo(form.c_str(), 0600), 0);
  EXPECT_EQ(fill(), FillStatus::FormUnreadable);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  fs::remove(form);

  // A link at the form's name is not followed, however the data file is read.
  fs::create_symlink("/dev/zero", form);
  EXPECT_EQ(fill(), FillStatus::FormUnreadable);
  EXPECT_NE(error.find("link"), std::string::npos) << error;
  EXPECT_EQ(FillSheet(fdf(), sheet(), error, nullptr, PathKind::UserChosen), FillStatus::FormUnreadable);
  EXPECT_NE(error.find("link"), std::string::npos) << error;
  fs::remove(form);

  // A sparse file: its size alone is refused, nothing of it is read.
  test::writeFile(form, "");
  fs::resize_file(form, kFormFileLimit + 1);
  EXPECT_EQ(fill(), FillStatus::FormUnreadable);
  EXPECT_NE(error.find(LimitText(kFormFileLimit)), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(sheet()));
}

TEST_F(Filler, FormDataFileThatIsNoRegularFileOrTooLargeIsRefused) {
  fs::copy_file(test::BuiltForm(), folder.file("KORVASH.pdf"));
  ASSERT_EQ(mkfifo(fdf().c_str(), 0600), 0);
  EXPECT_EQ(fill(), FillStatus::DataFileUnreadable);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  fs::remove(fdf());

  test::writeFile(fdf(), "");
  fs::resize_file(fdf(), kSessionFileLimit + 1);
  EXPECT_EQ(fill(), FillStatus::DataFileUnreadable);
  EXPECT_NE(error.find(LimitText(kSessionFileLimit)), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(sheet()));
}

// A path in /F (one written on Windows included) must not lead the filler
// out of the data file's folder: only the bare name is looked for beside it.
TEST_F(Filler, FormIsLookedForBesideTheDataFileByItsBareName) {
  fs::copy_file(test::BuiltForm(), folder.file("KORVASH.pdf"));
  for (const char* named : {"../KORVASH.pdf", "C:\\\\Program Files\\\\KORVASH\\\\KORVASH.pdf", "/tmp/KORVASH.pdf"}) {
    test::writeFile(fdf(), std::string("%FDF-1.2\n1 0 obj\n<</FDF <</Fields [<</T (PartNum)/V (TQ52 275M)>>] /F (") +
                               named + ")>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF\n");
    EXPECT_EQ(fill(), FillStatus::Filled) << named << ": " << error;
  }
  test::writeFile(fdf(), "%FDF-1.2\n1 0 obj\n<</FDF <</Fields [] /F (sub/..)>>>>\nendobj\ntrailer\n<</Root 1 0 R>>\n");
  EXPECT_EQ(fill(), FillStatus::DataFileUnreadable);
}

// A link planted at the sheet's name is replaced by the sheet; the file it
// pointed at is left as it was.
TEST_F(Filler, LinkAtTheSheetsNameIsReplacedNotFollowed) {
  fs::copy_file(test::BuiltForm(), folder.file("KORVASH.pdf"));
  fs::copy_file(test::SheetFixture("quote_inch.fdf"), fdf());
  const auto victim = folder.file("victim.txt");
  test::writeFile(victim, "keep me");
  fs::create_symlink(victim, sheet());
  ASSERT_EQ(fill(), FillStatus::Filled) << error;
  EXPECT_EQ(test::readFile(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(sheet()));
  EXPECT_EQ(test::readFile(sheet()).substr(0, 5), "%PDF-");
}

// ---- The form's page tree ---------------------------------------------------

// A PDF of the given objects (object 1 the catalog), written by hand: qpdf's
// own writer walks the pages and cannot write the trees these tests need.
std::string PdfOf(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    const std::string digits = std::to_string(offset);
    out += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  return out + "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
}

std::string Ref(size_t object) { return std::to_string(object) + " 0 R"; }
const std::string kCatalog = "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[]>>>>";
const std::string kPage = "<</Type/Page/MediaBox[0 0 612 792]>>";

// levels nodes, each the only kid of the one before, the last over one page.
std::string PageChain(size_t levels) {
  std::vector<std::string> objects{kCatalog};
  for (size_t k = 0; k < levels; ++k) objects.push_back("<</Type/Pages/Kids[" + Ref(k + 3) + "]/Count 1>>");
  objects.push_back(kPage);
  return PdfOf(objects);
}

// One node over count kids, each made by kid.
std::string PageFan(size_t count, const std::string& kid) {
  std::vector<std::string> objects{kCatalog, ""};
  std::string kids;
  for (size_t k = 0; k < count; ++k) {
    kids += Ref(k + 3) + " ";
    objects.push_back(kid);
  }
  objects[1] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(count) + ">>";
  return PdfOf(objects);
}

// levels nodes, each with the next one as both its kids: qpdf would walk
// 2^levels paths.
std::string SharedPageNodes(size_t levels) {
  std::vector<std::string> objects{kCatalog};
  for (size_t k = 0; k < levels; ++k)
    objects.push_back("<</Type/Pages/Kids[" + Ref(k + 3) + " " + Ref(k + 3) + "]/Count 2>>");
  objects.push_back(kPage);
  return PdfOf(objects);
}

struct PageTreeCase {
  const char* name;
  std::function<std::string()> form;
  const char* refusal;  // part of the reason; nullptr: filled
};

void PrintTo(const PageTreeCase& c, std::ostream* os) { *os << c.name; }

class PageTree : public Filler, public ::testing::WithParamInterface<PageTreeCase> {};

// qpdf walks the page tree by recursion (and a shared node once for every
// path to it): 22,000 levels crashed the filler, shared nodes never ended.
// Such a form is refused with a reason before qpdf walks its pages.
TEST_P(PageTree, IsCheckedBeforeQpdfWalksIt) {
  test::writeFile(folder.file("KORVASH.pdf"), GetParam().form());
  writeFdf("<</T (PartNum)/V (TQ52 275M)>>");
  const FillStatus status = fill();
  if (GetParam().refusal) {
    EXPECT_EQ(status, FillStatus::FormUnreadable);
    EXPECT_NE(error.find(GetParam().refusal), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(sheet()));
    return;
  }
  ASSERT_EQ(status, FillStatus::Filled) << error;
  EXPECT_EQ(test::readFile(sheet()).substr(0, 5), "%PDF-");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageTree,
    ::testing::Values(
        PageTreeCase{"TwentyTwoThousandLevels", [] { return PageChain(22000); }, "nested more than 64 levels deep"},
        PageTreeCase{"SixtyFiveLevels", [] { return PageChain(65); }, "nested more than 64 levels deep"},
        PageTreeCase{"SixtyFourLevels", [] { return PageChain(64); }, nullptr},
        PageTreeCase{"AThousandPages", [] { return PageFan(1000, kPage); }, nullptr},
        PageTreeCase{"AThousandAndOnePages", [] { return PageFan(1001, kPage); }, "more than 1000 pages"},
        PageTreeCase{"AThousandAndOneNodes", [] { return PageFan(1001, "<</Type/Pages/Kids[]/Count 0>>"); },
                     "more than 1000 nodes"},
        PageTreeCase{"NodesSharedOnEveryLevel", [] { return SharedPageNodes(40); }, "reaches one of its nodes twice"},
        PageTreeCase{"NodeLeadingBackToTheRoot",
                     [] { return PdfOf({kCatalog, "<</Type/Pages/Kids[3 0 R]/Count 1>>", "<</Type/Pages/Kids[2 0 R]>>"}); },
                     "reaches one of its nodes twice"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvash
