#include "tests/sheet/sheet_support.h"

#include <algorithm>
#include <limits>
#include <sstream>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <stdexcept>

#include "core/text/windows1252.h"
#include "sheet/pdf_number.h"
#include "sheet/sheet_layout.h"

extern char** environ;

namespace korvash::test {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// The committed fixtures, by the source folder the build compiles in: a
// compiler cache that shares objects between clones names sources by relative
// paths, so __FILE__ would not find them.
std::filesystem::path SheetFixture(const std::string& name) {
  return std::filesystem::path(KORVASH_SOURCE_DIR) / "tests" / "fixtures" / "sheet" / name;
}

std::filesystem::path BuiltForm() { return std::filesystem::path(Env("KORVASH_BIN_DIR")) / "KORVASH.pdf"; }

const SheetFont& BuiltFormFont() {
  // The font keeps no handle into the document, which is closed again.
  static const std::optional<SheetFont> font = [] {
    QPDF pdf;
    pdf.processFile(BuiltForm().c_str());
    std::string error;
    auto fontObject =
        pdf.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font").getKey(sheet::kUnicodeFontResource);
    return SheetFont::FromPdfFont(fontObject, error);
  }();
  if (!font) throw std::runtime_error("the built form has no usable Unicode font");
  return *font;
}

int PdfPageCount(const std::filesystem::path& pdf) {
  QPDF doc;
  doc.processFile(pdf.string().c_str());
  return static_cast<int>(doc.getAllPages().size());
}

std::string PdfText(const std::filesystem::path& pdf) {
  std::vector<std::string> args{"pdftotext", "-enc", "UTF-8", pdf.string(), "-"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n > 0) text.append(buffer, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text.clear();
  }
  close(out[0]);
  return text;
}

std::string Squeeze(const std::string& text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

namespace {

// The operators of a text field's appearance: marked content, the clip, the
// text object and its state, the colour.
const std::set<std::string> kTextOperators = {"BMC", "EMC", "q", "Q", "re", "W", "n", "BT", "ET",
                                              "Tf", "Tm", "Td", "Tj", "TJ", "g", "rg"};

class StreamReader : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle object) override {
    if (object.isOperator()) {
      const std::string op = object.getOperatorValue();
      if (!kTextOperators.count(op)) problems.push_back("operator \"" + op + "\"");
      if (op == "Tf" && operands.size() == 2 && operands[0].isName()) {
        font = operands[0].getName();
        size = PdfObjectNumber(operands[1]).value_or(-1);
        ++fonts;
      }
      operands.clear();
      return;
    }
    if (object.isReal() && object.getRealValue().find_first_not_of("+-.0123456789") != std::string::npos)
      problems.push_back("number \"" + object.getRealValue() + "\"");
    else if (!object.isNumber() && !object.isName() && !object.isString())
      problems.push_back("operand " + object.unparse());
    operands.push_back(object);
  }
  void handleEOF() override {}

  std::vector<QPDFObjectHandle> operands;
  std::vector<std::string> problems;
  std::string font;
  double size = 0;
  int fonts = 0;
};

QPDFObjectHandle Inherited(QPDFObjectHandle node, const std::string& key) {
  for (int depth = 0; depth < 32 && node.isDictionary(); ++depth, node = node.getKey("/Parent"))
    if (node.hasKey(key)) return node.getKey(key);
  return QPDFObjectHandle::newNull();
}

}  // namespace

AppearanceCheck CheckAppearances(const std::filesystem::path& pdf) {
  AppearanceCheck check;
  check.smallest = std::numeric_limits<double>::max();
  QPDF doc;
  doc.processFile(pdf.c_str());
  for (QPDFObjectHandle page : doc.getAllPages()) {
    auto annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    for (auto& annot : annots.aitems()) {
      if (!annot.getKey("/Subtype").isNameAndEquals("/Widget")) continue;
      auto normal = annot.getKey("/AP").getKey("/N");
      if (!normal.isStream()) continue;
      const std::string name = QPDFFormFieldObjectHelper(annot).getFullyQualifiedName();
      StreamReader reader;
      try {
        QPDFObjectHandle::parseContentStream(normal, &reader);
      } catch (const std::exception& e) {
        reader.problems.push_back(e.what());
      }
      for (const auto& p : reader.problems) check.problems.push_back(name + ": " + p);
      if (reader.fonts == 0) continue;  // an empty value
      ++check.streams;
      check.smallest = std::min(check.smallest, reader.size);
      auto daString = Inherited(annot, "/DA");
      std::istringstream da(daString.isString() ? daString.getUTF8Value() : std::string());
      std::vector<std::string> words;
      for (std::string w; da >> w;) words.push_back(w);
      const auto tf = std::find(words.begin(), words.end(), "Tf");
      if (tf == words.end() || tf - words.begin() < 2) {
        check.problems.push_back(name + ": /DA without a font");
        continue;
      }
      const std::string daFont = *(tf - 2);
      const auto daSize = ParsePdfNumber(*(tf - 1));
      if (!daSize || *daSize != reader.size)
        check.problems.push_back(name + ": /DA size " + *(tf - 1) + ", drawn at " + PdfNumber(reader.size));
      auto v = Inherited(annot, "/V");
      const std::string value = v.isString() ? v.getUTF8Value() : std::string();
      const bool latin = ToWindows1252(DecodeText(value)).has_value();
      const std::string wanted = latin ? sheet::kFieldFontResource : sheet::kUnicodeFontResource;
      if (daFont != wanted) check.problems.push_back(name + ": /DA font " + daFont + " for \"" + value + "\"");
      if (daFont == sheet::kUnicodeFontResource) ++check.unicodeDa;
    }
  }
  return check;
}

std::vector<std::string> PdfFieldNames(const std::filesystem::path& pdf) {
  QPDF doc;
  doc.processFile(pdf.c_str());
  QPDFAcroFormDocumentHelper form(doc);
  std::set<std::string> names;
  for (auto& field : form.getFormFields()) names.insert(field.getFullyQualifiedName());
  return {names.begin(), names.end()};
}

}  // namespace korvash::test
