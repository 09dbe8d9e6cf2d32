// The whole-domain sweep over 20,000 seeded jobs, in four parts that CTest can
// run side by side. Every job must pass every job check, and the jobs must
// reach every corner of the domain the sweep is meant to cover.

#include "tests/sweep/sweep.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"

namespace korvash::sweep {
namespace {

constexpr uint64_t kSeed = 1;
constexpr long kJobsPerPart = 5000;

struct Part {
  const char* name;
  long first;
};

void PrintTo(const Part& part, std::ostream* os) { *os << part.name; }

class Sweep : public ::testing::TestWithParam<Part> {};

TEST_P(Sweep, EveryJobPassesEveryCheck) {
  test::TempFolder folder;
  const SweepFigures f = RunSweep(kSeed, GetParam().first, kJobsPerPart, folder.str());
  const std::string figures = FiguresText(f);
  ASSERT_EQ(f.jobs, kJobsPerPart);
  EXPECT_EQ(f.failedJobs, 0) << figures;

  // The jobs cover what they are meant to: both standard bands and the
  // speeds between, every final series and tube including both limits, both
  // unit systems, the blade scan, the hidden modes and the quote's branches.
  EXPECT_GT(f.band1800, 0) << figures;
  EXPECT_GT(f.band1500, 0) << figures;
  EXPECT_GT(f.nonStandard, 0) << figures;
  for (const int series : {52, 60, 67, 73, 83, 99}) EXPECT_GT(f.series.count(series), 0u) << series << "\n" << figures;
  for (const int tube : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 99}) {
    EXPECT_GT(f.tubes.count(tube), 0u) << tube << "\n" << figures;
  }
  EXPECT_GT(f.quotes, kJobsPerPart / 4) << figures;
  EXPECT_GT(f.tubeLimits, 0) << figures;
  EXPECT_GT(f.powerLimits, 0) << figures;
  EXPECT_GT(f.metricSpans, 0) << figures;
  EXPECT_GT(f.kilowatts, 0) << figures;
  EXPECT_GT(f.noBlades, 0) << figures;
  EXPECT_GT(f.manualRuns, 0) << figures;
  EXPECT_GT(f.modulusOverrides, 0) << figures;
  EXPECT_GT(f.weightViews, 0) << figures;
  EXPECT_GT(f.lockoutNotes, 0) << figures;
  EXPECT_GT(f.hubFlags, 0) << figures;
}

INSTANTIATE_TEST_SUITE_P(Jobs, Sweep,
                         ::testing::Values(Part{"From0", 0}, Part{"From5000", 5000}, Part{"From10000", 10000},
                                           Part{"From15000", 15000}),
                         [](const ::testing::TestParamInfo<Part>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvash::sweep
