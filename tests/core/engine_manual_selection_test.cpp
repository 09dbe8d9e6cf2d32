/*
 * Checks the fixed table of manual model buttons read through ManualChoiceAt, the enabled mask
 * from ManualChoicesEnabled, and ApplyManualChoice writing a button's series and tube into the
 * session. The greying test sets only InitialSeries, InitialTubeIndex and ModulusOverride, because
 * those are the inputs these cases vary. Out-of-range indices are expected to give an empty choice
 * and to leave the session alone.
 */
#include "core/engine/manual_selection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace korvash {
namespace {

// One expected button: its index in the grid, its caption, and the series and tube codes it stands
// for.
struct ChoiceRow {
  int index;
  const char* caption;
  int16_t series;
  int16_t tube;
};

TEST(ManualChoices, EveryButtonNamesItsSeriesAndTube) {
  // Index 28 holds a series 83 tube 4 model, which breaks the otherwise rising order of the table.
  const ChoiceRow rows[] = {
      {0, "TQ52 275M", 52, 1},   {1, "TQ52 275L", 52, 2},   {2, "TQ60 275M", 60, 1},   {3, "TQ60 275L", 60, 2},
      {4, "TQ60 275X", 60, 3},   {5, "TQ60 425L", 60, 4},   {6, "TQ60 425X", 60, 5},   {7, "TQ67 275M", 67, 1},
      {8, "TQ67 275L", 67, 2},   {9, "TQ67 275X", 67, 3},   {10, "TQ67 425L", 67, 4},  {11, "TQ67 425X", 67, 5},
      {12, "TQ67 600L", 67, 6},  {13, "TQ67 600X", 67, 7},  {14, "TQ73 425L", 73, 4},  {15, "TQ73 425X", 73, 5},
      {16, "TQ73 600L", 73, 6},  {17, "TQ73 600X", 73, 7},  {18, "TQ73 800L", 73, 8},  {19, "TQ73 800X", 73, 9},
      {20, "TQ73 950X", 73, 10}, {21, "TQ83 425X", 83, 5},  {22, "TQ83 600L", 83, 6},  {23, "TQ83 600X", 83, 7},
      {24, "TQ83 800L", 83, 8},  {25, "TQ83 800X", 83, 9},  {26, "TQ83 950X", 83, 10}, {27, "TQ83 1150X", 83, 11},
      {28, "TQ83 425L", 83, 4},
  };
  // Ties the table's length to kManualChoiceCount at compile time, so adding a button without
  // adding a row here fails to build.
  static_assert(std::size(rows) == kManualChoiceCount);
  for (const auto& row : rows) {
    const ManualChoice choice = ManualChoiceAt(row.index);
    EXPECT_EQ(choice.caption, row.caption) << row.index;
    EXPECT_EQ(choice.series, row.series) << row.index;
    EXPECT_EQ(choice.tube, row.tube) << row.index;
  }
}

TEST(ManualChoices, IndexOutsideTheWindowIsNoChoice) {
  // Tries one below the first index, one past the last (29 equals the count), and a value far out
  // of range.
  for (const int index : {-1, 29, 1000}) {
    const ManualChoice choice = ManualChoiceAt(index);
    EXPECT_EQ(choice.series, 0) << index;
    EXPECT_EQ(choice.tube, 0) << index;
    EXPECT_EQ(choice.caption, "") << index;
  }
}

struct GreyingCase {
  const char* name;
  int16_t initialSeries;
  int16_t initialTube;
  double modulusOverride;
  std::set<int> enabled;
};

// Both ends are included: range(10, 20) yields 11 indices.
std::set<int> range(int first, int last) {
  std::set<int> result;
  for (int i = first; i <= last; ++i) result.insert(i);
  return result;
}

std::set<int> all() { return range(0, kManualChoiceCount - 1); }

// a is taken by value, so the union is built in a copy and the caller's set is untouched.
std::set<int> join(std::set<int> a, const std::set<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// The expected sets keep every button whose series and tube are at least the initial ones. Tube 99
// drops the tube test (Series73NoTube enables 14 to 28), series 99 or 0 enables everything, and
// only a non-zero ModulusOverride enables every button.
TEST(ManualChoices, ModelsSmallerThanTheSizingChoiceAreGreyed) {
  const GreyingCase cases[] = {
      {"Series67Tube4", 67, 4, 0, join(range(10, 20), range(21, 28))},
      {"Series83Tube11", 83, 11, 0, {27}},
      {"NothingFitted", 99, 99, 0, all()},
      {"Series60Tube1", 60, 1, 0, range(2, 28)},
      {"Series52Tube3", 52, 3, 0, join(range(4, 6), range(9, 28))},
      {"Series73NoTube", 73, 99, 0, range(14, 28)},
      {"BeforeAnyRun", 0, 0, 0, all()},
      {"OverrideOffersEverything", 83, 11, 10200000, all()},
      {"OverrideOfZeroGreysAsUsual", 83, 11, 0, {27}},
  };
  for (const auto& c : cases) {
    Session session;
    session.InitialSeries = c.initialSeries;
    session.InitialTubeIndex = c.initialTube;
    session.ModulusOverride = c.modulusOverride;
    const auto enabled = ManualChoicesEnabled(session);
    std::set<int> got;
    // Turning the mask into a set of indices makes a failure print which buttons differ.
    for (int i = 0; i < kManualChoiceCount; ++i) {
      if (enabled[static_cast<size_t>(i)]) got.insert(i);
    }
    EXPECT_EQ(got, c.enabled) << c.name;
  }
}

TEST(ManualChoices, PickSetsSeriesAndTube) {
  struct Case {
    int index;
    int16_t series;
    int16_t tube;
  };
  // Index 28 was added last and sits left of 21 in the grid.
  const Case cases[] = {{28, 83, 4}, {21, 83, 5}, {0, 52, 1}, {20, 73, 10}, {-1, 67, 6}, {29, 67, 6}};
  for (const auto& c : cases) {
    Session session;
    // Starting from 67 and 6 shows that indices -1 and 29 leave both fields as they were.
    session.SeriesCode = 67;
    session.TubeIndex = 6;
    ApplyManualChoice(session, c.index);
    EXPECT_EQ(session.SeriesCode, c.series) << c.index;
    EXPECT_EQ(session.TubeIndex, c.tube) << c.index;
  }
}

}  // namespace
}  // namespace korvash
