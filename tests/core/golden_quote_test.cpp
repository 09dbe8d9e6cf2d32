// The quote file of a fixed set of generated jobs (every series, both limits,
// lockout notes, notes past the fifth, metric and kilowatt jobs, a comma
// machine, the hidden modes) must stay byte for byte what it was when the
// golden files were written with
//   korvash-sweep --golden tests/fixtures/golden 1 INDEX...
// A change that alters a quote on purpose rewrites them the same way.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/sweep/sweep.h"

namespace korvash {
namespace {

std::vector<long> goldenJobs() {
  std::vector<long> jobs;
  for (const auto& entry : std::filesystem::directory_iterator(KORVASH_SOURCE_DIR "/tests/fixtures/golden")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".messages") jobs.push_back(std::stol(name.substr(4)));
  }
  return jobs;
}

TEST(GoldenQuote, EveryGoldenJobWritesTheSameBytes) {
  const std::filesystem::path golden = KORVASH_SOURCE_DIR "/tests/fixtures/golden";
  const auto jobs = goldenJobs();
  ASSERT_GE(jobs.size(), 80u);
  test::TempFolder folder;
  int quotes = 0;
  for (long index : jobs) {
    SCOPED_TRACE("job " + std::to_string(index));
    const auto out = sweep::RunJob(1, index, folder.str());
    const auto stem = golden / ("job_" + std::to_string(index));
    EXPECT_EQ(out.messages, test::readFile(stem.string() + ".messages"));
    const std::filesystem::path fdf = stem.string() + ".fdf";
    if (std::filesystem::exists(fdf)) {
      ++quotes;
      EXPECT_EQ(out.quote, test::readFile(fdf));
    } else {
      EXPECT_EQ(out.quote, "");
    }
  }
  EXPECT_GE(quotes, 20);
}

}  // namespace
}  // namespace korvash
