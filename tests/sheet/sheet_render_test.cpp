// The filled sheet in two independent PDF engines from Debian, poppler
// (pdftoppm, pdftotext) and MuPDF (mutool): both render both pages without a
// warning, and the text each one reads holds every value of the quote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "sheet/fdf_reader.h"
#include "sheet/sheet_filler.h"
#include "tests/sheet/sheet_support.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace korvash {
namespace fs = std::filesystem;
namespace {

struct ToolRun {
  int status = -1;  // exit status; -1 when it did not start or was killed
  std::string out;
  std::string err;
};

// Runs a program with its output and error output in files of the folder.
ToolRun RunTool(std::vector<std::string> args, const test::TempFolder& folder) {
  const std::string out = folder.file("tool.out").string(), err = folder.file("tool.err").string();
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  ToolRun run;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = test::readFile(out);
  run.err = test::readFile(err);
  // Debian's MuPDF is built without colour management and says so on every
  // run, whatever the document: that line tells nothing about the sheet.
  const std::string buildNote = "warning: ICC support is not available\n";
  if (run.err.rfind(buildNote, 0) == 0) run.err.erase(0, buildNote.size());
  return run;
}

struct RenderCase {
  const char* name;
  const char* fixture;
  const char* customer = nullptr;  // in place of the fixture's customer name
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class TwoEngines : public ::testing::TestWithParam<RenderCase> {};

TEST_P(TwoEngines, RenderBothPagesAndReadEveryValue) {
  test::TempFolder folder;
  fs::copy_file(test::BuiltForm(), folder.file("KORVASH.pdf"));
  fs::copy_file(test::SheetFixture(GetParam().fixture), folder.file("KORVASH.fdf"));
  const std::string fdf = folder.file("KORVASH.fdf").string(), sheet = folder.file(kFilledSheetName).string();
  std::string error;
  FdfDocument quote;
  ASSERT_TRUE(ReadFdfFile(fdf, quote, error)) << error;
  if (GetParam().customer) {
    // A name beyond the form's own font: its letters come from the installed
    // font, in a value font made for this sheet.
    for (auto& field : quote.fields)
      if (field.name == "txtCustName") field.value = GetParam().customer;
    std::string bytes;
    ASSERT_EQ(FillForm(quote, test::readFile(test::BuiltForm()), "KORVASH.pdf", bytes, error), FillStatus::Filled)
        << error;
    test::writeFile(sheet, bytes);
  } else {
    ASSERT_TRUE(FillSelectionSheet(fdf, sheet, error)) << error;
  }

  const ToolRun poppler = RunTool({"pdftoppm", "-r", "36", "-png", sheet, folder.file("p").string()}, folder);
  EXPECT_EQ(poppler.status, 0);
  EXPECT_EQ(poppler.err, "");
  EXPECT_TRUE(fs::is_regular_file(folder.file("p-1.png")) && fs::is_regular_file(folder.file("p-2.png")));

  const ToolRun mupdf = RunTool({"mutool", "draw", "-q", "-r", "36", "-o", folder.file("m%d.png").string(), sheet}, folder);
  EXPECT_EQ(mupdf.status, 0);
  EXPECT_EQ(mupdf.err, "");
  EXPECT_TRUE(fs::is_regular_file(folder.file("m1.png")) && fs::is_regular_file(folder.file("m2.png")));

  const ToolRun popplerText = RunTool({"pdftotext", "-enc", "UTF-8", sheet, "-"}, folder);
  const ToolRun mupdfText = RunTool({"mutool", "draw", "-q", "-F", "txt", "-o", "-", sheet}, folder);
  EXPECT_EQ(popplerText.err, "");
  EXPECT_EQ(mupdfText.err, "");
  const std::string texts[] = {test::Squeeze(popplerText.out), test::Squeeze(mupdfText.out)};
  for (const auto& text : texts) ASSERT_FALSE(text.empty());
  for (const auto& f : quote.fields) {
    EXPECT_NE(texts[0].find(test::Squeeze(f.value)), std::string::npos) << "poppler lacks " << f.name << ": " << f.value;
    EXPECT_NE(texts[1].find(test::Squeeze(f.value)), std::string::npos) << "MuPDF lacks " << f.name << ": " << f.value;
  }
}

INSTANTIATE_TEST_SUITE_P(Quotes, TwoEngines,
                         ::testing::Values(RenderCase{"Inch", "quote_inch.fdf"},
                                           RenderCase{"PolishName", "quote_metric_unicode.fdf"},
                                           RenderCase{"GreekAndCyrillicName", "quote_metric_unicode.fdf",
                                                      "\u03A9\u03BC\u03AD\u03B3\u03B1 \u03A8\u03CD\u03BE\u03B7 "
                                                      "\u2013 \u0416\u0443\u043A\u043E\u0432"},
                                           RenderCase{"LongNotes", "quote_long_notes.fdf"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvash
