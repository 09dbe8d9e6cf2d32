// The desktop program's sheet library, loaded on first use: where the program
// finds it, and a quote opened through it as the program opens its own, the
// run's speed analysis joining the filled sheet as its third page.
#include "desktop/sheet_library.h"

#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/selection_run.h"
#include "core/files/fdf_writer.h"
#include "core/files/quote_launch.h"
#include "core/job/services.h"
#include "sheet/sheet_filler.h"
#include "tests/sheet/sheet_support.h"
#include "tests/support/sample_jobs.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

namespace korvash {
namespace fs = std::filesystem;
namespace {

TEST(DesktopSheetLibrary, ComesFromBesideTheExecutableElseFromTheInstalledPlace) {
  test::TempFolder prefix;
  const fs::path bin = prefix.path() / "bin";
  fs::create_directories(bin);
  // Installed: <prefix>/bin/korvash and <prefix>/lib/korvash/, whether the
  // library is there or not (the loader then names where it looked).
  EXPECT_EQ(DesktopSheetLibraryPath(bin.string()), (prefix.path() / "lib/korvash" / kDesktopSheetLibraryName).string());
  // A build tree or a portable copy: the library beside the program.
  test::writeFile(bin / kDesktopSheetLibraryName, "");
  EXPECT_EQ(DesktopSheetLibraryPath(bin.string()), (bin / kDesktopSheetLibraryName).string());
}

// No viewer is associated (the desktop's associations come from folders of
// the test's own): the library fills the sheet beside the quote all the same,
// and reports that no application can show it.
class OpenedThroughTheLibrary : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name, xdg.str().c_str(), 1);
    }
  }
  void TearDown() override {
    for (const auto& [name, old] : saved_) {
      if (old) ::setenv(name.c_str(), old->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

  test::TempFolder xdg;
  test::TempFolder folder;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_P(OpenedThroughTheLibrary, TheQuoteSheetCarriesTheAnalysisPageWhenOneIsGiven) {
  const bool withAnalysis = GetParam();
  std::string problem;
  const DesktopSheetLibrary* library = LoadDesktopSheetLibrary(problem);
  ASSERT_NE(library, nullptr) << problem;
  EXPECT_EQ(LoadDesktopSheetLibrary(problem), library) << "loaded once, kept";

  // A run writes the quote into its program folder, the form beside it.
  test::SampleJob job = test::QuotableJob();
  job.session.CustName = "Acme Cooling";
  ScriptedServices services(folder.str());
  fs::copy_file(test::BuiltForm(), folder.file(kFormFileName));
  RunSelection(job.session, job.state, services, "PO 4711", "918-555-0100");
  const fs::path quote = folder.file(kQuoteFileName);
  ASSERT_TRUE(fs::exists(quote));

  int asked = 0;
  std::function<SpeedAnalysis()> analysis;
  if (withAnalysis) {
    analysis = [&] {
      ++asked;
      return AnalyseSpeeds(job.session, job.state, {});
    };
  }
  EXPECT_EQ(library->openDocument(quote.string(), analysis, kPeriodLocale, test::readFile(quote)),
            kOpenNoAssociation);
  const fs::path sheet = folder.file(kFilledSheetName);
  ASSERT_TRUE(fs::exists(sheet));
  EXPECT_EQ(test::PdfPageCount(sheet), withAnalysis ? 3 : 2);
  EXPECT_EQ(asked, withAnalysis ? 1 : 0) << "the analysis is asked for only when the sheet is filled";
  EXPECT_NE(test::Squeeze(test::PdfText(sheet)).find("Acme Cooling"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Analysis, OpenedThroughTheLibrary, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "WithAnalysis" : "Alone"); });

}  // namespace
}  // namespace korvash
