#include "tests/sheet/sheet_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <stdexcept>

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

std::vector<std::string> PdfFieldNames(const std::filesystem::path& pdf) {
  QPDF doc;
  doc.processFile(pdf.c_str());
  QPDFAcroFormDocumentHelper form(doc);
  std::set<std::string> names;
  for (auto& field : form.getFormFields()) names.insert(field.getFullyQualifiedName());
  return {names.begin(), names.end()};
}

}  // namespace korvash::test
