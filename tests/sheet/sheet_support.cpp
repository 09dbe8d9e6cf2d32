/*
 * Helpers for the sheet tests: they find the committed fixtures and the built form, and they read
 * a filled PDF back as page counts, field names, plain text, word boxes and drawn text runs. The
 * plain text and word boxes come from pdftotext, started through posix_spawnp with its output read
 * from a pipe. CheckAppearances and TextRuns use qpdf to parse each widget's normal appearance
 * stream, and TextRuns also parses the page content. CheckAppearances allows only the operators a
 * text field needs and compares the font and size drawn there with the /DA string inherited up the
 * /Parent chain. TextRuns tracks the transformation and text matrices and a ToUnicode map per
 * font, so each shown string comes out as UTF-8 with its effective point size.
 */
#include "tests/sheet/sheet_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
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
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <stdexcept>

#include "core/text/windows1252.h"
#include "sheet/pdf_number.h"
#include "sheet/sheet_layout.h"
#include "sheet/value_font.h"

extern char** environ;

namespace korvash::test {

namespace {

// An unset variable gives an empty string, so BuiltForm then yields the bare relative path
// KORVASH.pdf.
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
  // The lambda runs only once, so when it found no usable font, every later call throws again
  // instead of retrying.
  if (!font) throw std::runtime_error("the built form has no usable Unicode font");
  return *font;
}

// Counts every page of the document, the added analysis or values pages included.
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
  // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action below copies the write end
  // onto stdout, and that copy does not carry the flag, so it alone survives exec.
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end before reading, or read would never see end of file after
  // pdftotext exits.
  close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[4096];
    // Reads until end of file; a read cut short by a signal is retried, and any other error ends
    // the loop.
    for (;;) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n > 0) text.append(buffer, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A pdftotext that fails or is killed yields empty text rather than partial output.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text.clear();
  }
  close(out[0]);
  return text;
}

// Collapses each run of the five blank characters into one space and drops blanks at both ends,
// e.g. "  a \n\tb " becomes "a b".
std::string Squeeze(const std::string& text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      // A pending space is only set once something has been written, so leading blanks vanish, and
      // trailing ones are never flushed.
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

// Collects a problem for each operator outside kTextOperators and for each operand that is not a
// number, name or string, and records the last Tf's font and size along with how many Tf operators
// appear.
class StreamReader : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle object) override {
    if (object.isOperator()) {
      const std::string op = object.getOperatorValue();
      if (!kTextOperators.count(op)) problems.push_back("operator \"" + op + "\"");
      if (op == "Tf" && operands.size() == 2 && operands[0].isName()) {
        font = operands[0].getName();
        // -1 marks a size operand that is not a number.
        size = PdfObjectNumber(operands[1]).value_or(-1);
        ++fonts;
      }
      // Operands gathered since the previous operator belong to this one, so they are dropped once
      // it is handled.
      operands.clear();
      return;
    }
    // A real is checked as written in the stream; any character beyond sign, point and digits (an
    // exponent, say) is reported.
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

// Returns the key from the nearest dictionary up the /Parent chain, or null. The depth bound keeps
// a cyclic chain from looping forever.
QPDFObjectHandle Inherited(QPDFObjectHandle node, const std::string& key) {
  for (int depth = 0; depth < 32 && node.isDictionary(); ++depth, node = node.getKey("/Parent"))
    if (node.hasKey(key)) return node.getKey(key);
  return QPDFObjectHandle::newNull();
}

}  // namespace

AppearanceCheck CheckAppearances(const std::filesystem::path& pdf) {
  AppearanceCheck check;
  // Stays at the maximum when no widget draws any text.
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
      // A widget with no Tf draws no text and is left out of the stream count and the /DA checks.
      if (reader.fonts == 0) continue;  // an empty value
      ++check.streams;
      check.smallest = std::min(check.smallest, reader.size);
      auto daString = Inherited(annot, "/DA");
      std::istringstream da(daString.isString() ? daString.getUTF8Value() : std::string());
      std::vector<std::string> words;
      for (std::string w; da >> w;) words.push_back(w);
      // For a /DA of "/F 9 Tf 0 g", the font is the token two before Tf ("/F") and the size the
      // token just before it ("9").
      const auto tf = std::find(words.begin(), words.end(), "Tf");
      if (tf == words.end() || tf - words.begin() < 2) {
        check.problems.push_back(name + ": /DA without a font");
        continue;
      }
      const std::string daFont = *(tf - 2);
      const auto daSize = ParsePdfNumber(*(tf - 1));
      // The size must parse and match the drawn size exactly; no tolerance is allowed.
      if (!daSize || *daSize != reader.size)
        check.problems.push_back(name + ": /DA size " + *(tf - 1) + ", drawn at " + PdfNumber(reader.size));
      auto v = Inherited(annot, "/V");
      const std::string value = v.isString() ? v.getUTF8Value() : std::string();
      // The value is decoded and tested with FitsFieldFont: when it passes, /DA must name
      // kFieldFontResource, otherwise kUnicodeFontResource.
      const bool latin = FitsFieldFont(DecodeText(value));
      const std::string wanted = latin ? sheet::kFieldFontResource : sheet::kUnicodeFontResource;
      if (daFont != wanted) check.problems.push_back(name + ": /DA font " + daFont + " for \"" + value + "\"");
      if (daFont == sheet::kUnicodeFontResource) ++check.unicodeDa;
    }
  }
  return check;
}

namespace {

// A font's ToUnicode map: codes of its width in bytes to UTF-8.
struct UnicodeMap {
  // Code width in bytes: 2 for a Type0 font, 1 for any other.
  int bytes = 1;
  std::map<unsigned, std::string> text;
};

// std::stoul throws on text that is not hex, and that exception reaches the caller.
unsigned HexValue(const std::string& hex) { return static_cast<unsigned>(std::stoul(hex, nullptr, 16)); }

// Reads four hex digits per UTF-16 unit; a high surrogate joins the next unit, e.g. D83D DE00
// gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Trailing digits short of four are ignored.
std::string Utf16HexToUtf8(const std::string& hex) {
  std::u32string out;
  for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
    unsigned unit = HexValue(hex.substr(i, 4));
    if (unit >= 0xD800 && unit < 0xDC00 && i + 8 <= hex.size()) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (HexValue(hex.substr(i + 4, 4)) - 0xDC00);
      i += 4;
    }
    out.push_back(unit);
  }
  return EncodeUtf8(out);
}

// The CMap is split on whitespace only, so entries must be separated by blanks to be read.
UnicodeMap ReadUnicodeMap(QPDFObjectHandle font) {
  UnicodeMap map;
  map.bytes = font.getKey("/Subtype").isNameAndEquals("/Type0") ? 2 : 1;
  auto stream = font.getKey("/ToUnicode");
  if (!stream.isStream()) return map;
  const auto data = stream.getStreamData(qpdf_dl_generalized);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  // Strips the angle brackets, "<0041>" giving "0041"; tokens of two characters or fewer pass
  // through unchanged.
  auto hex = [](const std::string& t) { return t.size() > 2 && t.front() == '<' ? t.substr(1, t.size() - 2) : t; };
  std::string section;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "beginbfchar" || t == "beginbfrange") { section = t; continue; }
    if (t == "endbfchar" || t == "endbfrange") { section.clear(); continue; }
    if (section == "beginbfchar" && i + 1 < tokens.size()) {
      map.text[HexValue(hex(t))] = Utf16HexToUtf8(hex(tokens[i + 1]));
      ++i;
    } else if (section == "beginbfrange" && i + 2 < tokens.size()) {
      const unsigned lo = HexValue(hex(t)), hi = HexValue(hex(tokens[i + 1]));
      // Array form: each code from lo to hi takes its own string from the list, and the first
      // string may be joined to the opening bracket.
      if (tokens[i + 2] == "[" || tokens[i + 2].front() == '[') {
        size_t j = i + 2;
        std::string first = tokens[j] == "[" ? tokens[++j] : tokens[j].substr(1);
        for (unsigned code = lo; code <= hi && j < tokens.size(); ++code) {
          std::string item = code == lo ? first : tokens[++j];
          if (!item.empty() && item.back() == ']') item.pop_back();
          map.text[code] = Utf16HexToUtf8(hex(item));
        }
        // Leaves i on the last item consumed, so the loop's increment moves past it.
        i = j;
      } else {
        // Consecutive form: only the last four hex digits of the start count up, e.g. <0020>
        // <0022> <0041> maps 0x20, 0x21 and 0x22 to A, B and C. Any leading units are kept as they
        // are.
        const std::string start = hex(tokens[i + 2]);
        const unsigned base = HexValue(start.substr(start.size() - 4));
        for (unsigned code = lo; code <= hi; ++code) {
          const std::string unit = start.substr(0, start.size() - 4) + [&] {
            char buffer[5];
            std::snprintf(buffer, sizeof buffer, "%04X", base + (code - lo));
            return std::string(buffer);
          }();
          map.text[code] = Utf16HexToUtf8(unit);
        }
        i += 2;
      }
    }
  }
  return map;
}

// Matrices as row vectors [a b c d e f]; x.times(y) applies x first, then y.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Matrix times(const Matrix& m) const {
    return {a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d, e * m.a + f * m.c + m.e,
            e * m.b + f * m.d + m.f};
  }
};

// Emits one TextRun for each show operator, decoded through the current font's map and sized in
// page space.
class RunReader : public QPDFObjectHandle::ParserCallbacks {
 public:
  RunReader(QPDFObjectHandle resources, int page, std::string field, std::vector<TextRun>& out)
      : resources_(resources), page_(page), field_(std::move(field)), out_(out) {}

  void handleObject(QPDFObjectHandle object) override {
    if (!object.isOperator()) {
      operands_.push_back(object);
      return;
    }
    const std::string op = object.getOperatorValue();
    auto number = [&](size_t i) { return operands_.size() > i ? PdfObjectNumber(operands_[i]).value_or(0) : 0.0; };
    // q saves and Q restores only the transformation matrix, not the text state.
    if (op == "q") stack_.push_back(ctm_);
    else if (op == "Q" && !stack_.empty()) { ctm_ = stack_.back(); stack_.pop_back(); }
    else if (op == "cm" && operands_.size() == 6) ctm_ = Matrix{number(0), number(1), number(2), number(3), number(4), number(5)}.times(ctm_);
    else if (op == "BT") tm_ = line_ = Matrix{};
    else if (op == "Tf" && operands_.size() == 2 && operands_[0].isName()) {
      size_ = number(1);
      auto font = resources_.getKey("/Font").getKey(operands_[0].getName());
      // Fonts are cached by object id; direct fonts all share the null id, so they are reread on
      // each Tf.
      const auto key = font.isIndirect() ? font.getObjGen() : QPDFObjGen();
      if (!maps_.count(key) || !font.isIndirect()) maps_[key] = ReadUnicodeMap(font);
      map_ = &maps_[key];
    } else if (op == "TL") leading_ = number(0);
    else if (op == "Tm" && operands_.size() == 6) tm_ = line_ = Matrix{number(0), number(1), number(2), number(3), number(4), number(5)};
    else if ((op == "Td" || op == "TD") && operands_.size() == 2) {
      // TD also sets the leading to minus its y offset, which later T* operators use.
      if (op == "TD") leading_ = -number(1);
      tm_ = line_ = Matrix{1, 0, 0, 1, number(0), number(1)}.times(line_);
    } else if (op == "T*") tm_ = line_ = Matrix{1, 0, 0, 1, 0, -leading_}.times(line_);
    else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
      std::string text;
      auto show = [&](QPDFObjectHandle s) {
        if (!s.isString() || !map_) return;
        const std::string bytes = s.getStringValue();
        // Bytes are split into codes of the map's width; a trailing partial code is dropped, and
        // an unmapped code becomes U+FFFD.
        for (size_t i = 0; i + map_->bytes <= bytes.size(); i += map_->bytes) {
          unsigned code = 0;
          for (int k = 0; k < map_->bytes; ++k) code = (code << 8) | static_cast<unsigned char>(bytes[i + k]);
          const auto found = map_->text.find(code);
          text += found == map_->text.end() ? std::string("\xEF\xBF\xBD") : found->second;
        }
      };
      if (op == "TJ" && !operands_.empty() && operands_[0].isArray()) {
        for (auto& item : operands_[0].aitems()) show(item);
      } else if (!operands_.empty()) {
        // For Tj, ' and " the string is the last operand, after the spacing numbers of ".
        show(operands_.back());
      }
      const Matrix m = tm_.times(ctm_);
      // Size is the Tf size times the length of the y axis of text matrix times CTM, e.g. Tf 10
      // under Tm 0.7 0 0 0.7 0 0 gives 7.
      out_.push_back({page_, field_, std::abs(size_) * std::hypot(m.c, m.d), text});
    }
    operands_.clear();
  }
  void handleEOF() override {}

 private:
  QPDFObjectHandle resources_;
  int page_;
  std::string field_;
  std::vector<TextRun>& out_;
  std::vector<QPDFObjectHandle> operands_;
  Matrix ctm_, tm_, line_;
  std::vector<Matrix> stack_;
  double size_ = 0, leading_ = 0;
  std::map<QPDFObjGen, UnicodeMap> maps_;
  const UnicodeMap* map_ = nullptr;
};

}  // namespace

// Pages are numbered from 1. Page content runs carry an empty field name; each widget's runs carry
// its fully qualified name and use the appearance stream's own resources.
std::vector<TextRun> TextRuns(const std::filesystem::path& pdf) {
  QPDF doc;
  doc.processFile(pdf.c_str());
  std::vector<TextRun> runs;
  int number = 0;
  for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(doc).getAllPages()) {
    ++number;
    RunReader content(page.getAttribute("/Resources", false), number, "", runs);
    page.parseContents(&content);
    auto annots = page.getObjectHandle().getKey("/Annots");
    if (!annots.isArray()) continue;
    for (auto& annot : annots.aitems()) {
      auto normal = annot.getKey("/AP").getKey("/N");
      if (!annot.getKey("/Subtype").isNameAndEquals("/Widget") || !normal.isStream()) continue;
      RunReader widget(normal.getDict().getKey("/Resources"), number,
                       QPDFFormFieldObjectHelper(annot).getFullyQualifiedName(), runs);
      QPDFObjectHandle::parseContentStream(normal, &widget);
    }
  }
  return runs;
}

// A field of "*" matches every run on the page, while "" matches only the page content's runs.
std::string RunsText(const std::vector<TextRun>& runs, int page, const std::string& field,
                     const std::string& separator) {
  std::string text;
  for (const auto& run : runs) {
    if (run.page != page || (field != "*" && run.field != field)) continue;
    if (!text.empty()) text += separator;
    text += run.text;
  }
  return text;
}

// Words come from pdftotext's -bbox HTML, with coordinates in points from the top-left corner;
// word text is kept as written, entities undecoded.
std::vector<WordBox> PdfWordBoxes(const std::filesystem::path& pdf, int page) {
  std::vector<std::string> args{"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page),
                                pdf.string(), "-"};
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
  std::string html;
  if (spawned == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n > 0) html.append(buffer, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) break;
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  close(out[0]);
  std::vector<WordBox> words;
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const size_t close = html.find('>', at), end = html.find("</word>", at);
    if (close == std::string::npos || end == std::string::npos) break;
    auto attribute = [&](const char* name) {
      const size_t p = html.find(std::string(name) + "=\"", at);
      // An attribute that is missing, or that only appears after this tag's closing '>', reads as
      // 0.
      return p < close ? std::stod(html.substr(p + std::strlen(name) + 2)) : 0.0;
    };
    words.push_back({html.substr(close + 1, end - close - 1), attribute("xMin"), attribute("yMin"), attribute("xMax"),
                     attribute("yMax")});
  }
  return words;
}

// The set merges widgets that share a name and sorts the names, so results compare directly with
// sorted lists.
std::vector<std::string> PdfFieldNames(const std::filesystem::path& pdf) {
  QPDF doc;
  doc.processFile(pdf.c_str());
  QPDFAcroFormDocumentHelper form(doc);
  std::set<std::string> names;
  for (auto& field : form.getFormFields()) names.insert(field.getFullyQualifiedName());
  return {names.begin(), names.end()};
}

}  // namespace korvash::test
