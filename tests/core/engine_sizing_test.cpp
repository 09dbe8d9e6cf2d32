/*
 * Tests the sizing steps. DetermineFlex picks a series code from motor speed, power, service
 * factor and torque. DetermineTube picks the first tube for the span and lifts the series to that
 * tube's minimum. IncreaseShaftSize steps to the next larger tube and writes a note saying why,
 * and sMedLongX returns the designation letter. Each case fills a fresh Session and
 * SelectionState, calls one function and checks what it wrote back to both; cases sit on a limit
 * and just past it, which pins which side of each limit is inclusive.
 */
#include "core/engine/sizing.h"

#include <gtest/gtest.h>

#include <string>

#include "core/catalogue/tube_catalogue.h"

namespace korvash {
namespace {

// ---- DetermineFlex -------------------------------------------------------

struct FlexCase {
  const char* name;
  double speed;
  double hp;      // with service factor 2.0, p equals hp
  double torque;  // with service factor 2.0, t equals the torque
  int16_t series;
};

void PrintTo(const FlexCase& c, std::ostream* os) { *os << c.name; }

class SeriesSizing : public ::testing::TestWithParam<FlexCase> {};

TEST_P(SeriesSizing, PicksTheSeriesForTheDuty) {
  const auto& c = GetParam();
  Session session;
  SelectionState state;
  session.MotorSpeed = c.speed;
  session.MotorHP = c.hp;
  session.ServiceFactor = 2.0;
  state.MotorTorque = c.torque;
  // Inside a standard speed band the power, scaled by the service factor, decides the series; off
  // the bands, the exact edges included, only state.MotorTorque does.
  DetermineFlex(session, state);
  EXPECT_EQ(session.SeriesCode, c.series);
}

// 100 hp with torque 99999 still gives 67 in both bands, so torque is ignored there. 9999 hp with
// torque 1779.99 gives 52 at 1180, so power is ignored off the bands. At 1552, 500 hp would pass
// every 1500 limit, yet torque 100 gives 52.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesSizing,
    ::testing::Values(
        // 1800 rpm band: a duty equal to a limit takes the lower series.
        FlexCase{"Band1800_100hp", 1785, 100, 99999, 67}, FlexCase{"Band1800_At51", 1785, 51, 0, 52},
        FlexCase{"Band1800_Above51", 1785, 51.01, 0, 60}, FlexCase{"Band1800_At90", 1785, 90, 0, 60},
        FlexCase{"Band1800_Above90", 1785, 90.01, 0, 67}, FlexCase{"Band1800_At150", 1785, 150, 0, 67},
        FlexCase{"Band1800_At225", 1785, 225, 0, 73}, FlexCase{"Band1800_At357", 1785, 357, 0, 83},
        FlexCase{"Band1800_Above357", 1785, 357.01, 0, 99},
        // 1500 rpm band.
        FlexCase{"Band1500_100hp", 1485, 100, 99999, 67}, FlexCase{"Band1500_At43", 1485, 43, 0, 52},
        FlexCase{"Band1500_Above43", 1485, 43.01, 0, 60}, FlexCase{"Band1500_At75", 1485, 75, 0, 60},
        FlexCase{"Band1500_At125", 1485, 125, 0, 67}, FlexCase{"Band1500_At188", 1485, 188, 0, 73},
        FlexCase{"Band1500_At298", 1485, 298, 0, 83}, FlexCase{"Band1500_Above298", 1485, 298.01, 0, 99},
        // Torque rule: only its first limit belongs to the upper series.
        FlexCase{"Torque_Below1780", 1180, 9999, 1779.99, 52}, FlexCase{"Torque_At1780", 1180, 9999, 1780, 60},
        FlexCase{"Torque_At3175", 1180, 0, 3175, 60}, FlexCase{"Torque_Above3175", 1180, 0, 3175.01, 67},
        FlexCase{"Torque_At5250", 1180, 0, 5250, 67}, FlexCase{"Torque_At7880", 1180, 0, 7880, 73},
        FlexCase{"Torque_At12500", 1180, 0, 12500, 83}, FlexCase{"Torque_Above12500", 1180, 0, 12500.01, 99},
        // The band edges themselves are non-standard: the torque rule decides.
        FlexCase{"Edge1748UsesTorque", 1748, 10, 2000, 60}, FlexCase{"Edge1852UsesTorque", 1852, 10, 2000, 60},
        FlexCase{"Edge1448UsesTorque", 1448, 10, 8000, 83}, FlexCase{"Edge1552UsesTorque", 1552, 500, 100, 52}),
    [](const auto& info) { return std::string(info.param.name); });

// The duty is hp times service factor over 2. 100 hp at 1.0 gives 50, within the 51 limit, so 52;
// at 2.5 it gives 125, past 90 and within 150, so 67. The second call on the same session
// recomputes the series rather than keeping 52.
TEST(SeriesSizing, ServiceFactorScalesTheDuty) {
  Session session;
  SelectionState state;
  session.MotorSpeed = 1785;
  session.MotorHP = 100;
  session.ServiceFactor = 1.0;  // p = 50
  DetermineFlex(session, state);
  EXPECT_EQ(session.SeriesCode, 52);
  session.ServiceFactor = 2.5;  // p = 125
  DetermineFlex(session, state);
  EXPECT_EQ(session.SeriesCode, 67);
}

// ---- DetermineTube -------------------------------------------------------

struct TubeCase {
  const char* name;
  double speed;
  double hp;
  double torque;
  double dbse;
  int16_t seriesIn;
  int16_t tube;
  // Expected series after the call; in these cases it is never lower than seriesIn.
  int16_t seriesOut;
};

void PrintTo(const TubeCase& c, std::ostream* os) { *os << c.name; }

class TubeSizing : public ::testing::TestWithParam<TubeCase> {};

// At a standard speed the tube is the lowest one whose span limit in the band's table is at least
// DBSE, starting from the smallest tube the series may take (4 for 73, 5 for 83), and the series
// is then lifted to that tube's minimum; off the bands the tube follows the series alone.
TEST_P(TubeSizing, PicksTheFirstTubeAndKeepsTheSeriesLargeEnough) {
  const auto& c = GetParam();
  Session session;
  SelectionState state;
  session.MotorSpeed = c.speed;
  session.MotorHP = c.hp;
  session.DBSE = c.dbse;
  session.SeriesCode = c.seriesIn;
  state.MotorTorque = c.torque;
  // Heavy duty (power above 106 at 1800, above 88 at 1500, torque above 3750 off the bands) turns
  // a tube 1 or 2 choice into tube 3 and leaves the series as it was: torque 3750.01 keeps series
  // 52 beside tube 3, where a span choice of tube 3 would have lifted it to 60.
  DetermineTube(session, state);
  EXPECT_EQ(session.TubeIndex, c.tube);
  EXPECT_EQ(session.SeriesCode, c.seriesOut);
  // StandardSpeed is written as a side effect and must match SpeedBandOf for the same speed.
  EXPECT_EQ(state.StandardSpeed, SpeedBandOf(c.speed) != SpeedBand::NonStandard);
}

// Span 94.01 at 1785 passes tube 2's limit of 94, so it takes tube 3 and lifts series 52 to 60. At
// 1785 span 220 fits only tube 11, lifting 67 to 83, while at 1485 tube 11 reaches 242, so 221
// still fits. Past the last limit both tube and series become 99.
INSTANTIATE_TEST_SUITE_P(
    Cases, TubeSizing,
    ::testing::Values(
        // Span table edges: a span equal to the limit fits.
        TubeCase{"Span77At1785", 1785, 50, 0, 77, 52, 1, 52}, TubeCase{"Span77_01At1785", 1785, 50, 0, 77.01, 52, 2, 52},
        TubeCase{"Span84At1485", 1485, 50, 0, 84, 52, 1, 52}, TubeCase{"Span84_01At1485", 1485, 50, 0, 84.01, 52, 2, 52},
        TubeCase{"Span94At1785", 1785, 50, 0, 94, 52, 2, 52}, TubeCase{"Span94_01At1785", 1785, 50, 0, 94.01, 52, 3, 60},
        TubeCase{"Span220At1785", 1785, 50, 0, 220, 67, 11, 83},
        TubeCase{"Span221At1785IsBeyond", 1785, 50, 0, 221, 67, 99, 99},
        TubeCase{"Span221At1485", 1485, 50, 0, 221, 67, 11, 83},
        TubeCase{"Span242_01At1485IsBeyond", 1485, 50, 0, 242.01, 52, 99, 99},
        // The larger series do not take the smallest tubes.
        TubeCase{"Series73TakesTube4", 1785, 50, 0, 50, 73, 4, 73},
        TubeCase{"Series83TakesTube5", 1785, 50, 0, 50, 83, 5, 83},
        TubeCase{"Series73KeepsLargerTube", 1785, 50, 0, 140, 73, 6, 73},
        // Minimum series for the tube.
        TubeCase{"Tube6RaisesSeries60", 1785, 50, 0, 140, 60, 6, 67},
        TubeCase{"Tube8RaisesSeries67", 1785, 50, 0, 166, 67, 8, 73},
        TubeCase{"Tube3RaisesSeries52", 1785, 50, 0, 100, 52, 3, 60},
        TubeCase{"Series99StaysWithTubeBySpan", 1785, 400, 0, 100, 99, 3, 99},
        // Heavy-duty rule: the series is left alone.
        TubeCase{"HeavyDuty1800_110hp", 1785, 110, 0, 70, 67, 3, 67},
        TubeCase{"HeavyDuty1800_At106", 1785, 106, 0, 70, 67, 1, 67},
        TubeCase{"HeavyDuty1800_Tube2", 1785, 106.5, 0, 80, 67, 3, 67},
        TubeCase{"HeavyDuty1500_At88", 1485, 88, 0, 70, 67, 1, 67},
        TubeCase{"HeavyDuty1500_Above88", 1485, 88.01, 0, 70, 67, 3, 67},
        TubeCase{"HeavyDutyTorque_At3750", 1180, 999, 3750, 70, 60, 1, 60},
        TubeCase{"HeavyDutyTorque_Above3750", 1180, 0, 3750.01, 70, 52, 3, 52},
        // Off the standard speeds the tube follows the series, whatever the span.
        TubeCase{"NonStandardSeries52", 1180, 1, 100, 300, 52, 1, 52},
        TubeCase{"NonStandardSeries60", 1180, 1, 100, 300, 60, 1, 60},
        TubeCase{"NonStandardSeries67", 1180, 1, 100, 300, 67, 1, 67},
        TubeCase{"NonStandardSeries73", 1180, 1, 100, 300, 73, 4, 73},
        TubeCase{"NonStandardSeries83", 1180, 1, 100, 300, 83, 5, 83},
        TubeCase{"NonStandardSeries99", 1180, 1, 100, 30, 99, 99, 99},
        TubeCase{"Edge1852IsNonStandard", 1852, 1, 100, 300, 67, 1, 67}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- IncreaseShaftSize ---------------------------------------------------

struct IncreaseCase {
  const char* name;
  int16_t from;
  int16_t seriesIn;
  double tubeOD;  // diameter of the rejected tube
  // Code of the failed check: 1 ends the note with the blade-pass reason, 0 leaves it ending in
  // "due to ", and 4 writes no note; noLockout set also writes none.
  int16_t critType;
  bool noLockout;
  bool comma;
  int16_t to;
  int16_t seriesOut;
  const char* note;  // "" when none is written
};

void PrintTo(const IncreaseCase& c, std::ostream* os) { *os << c.name; }

class Enlargement : public ::testing::TestWithParam<IncreaseCase> {};

TEST_P(Enlargement, NextTubeSeriesAndNote) {
  const auto& c = GetParam();
  Session session;
  SelectionState state;
  session.TubeIndex = c.from;
  session.SeriesCode = c.seriesIn;
  state.TubeOD = c.tubeOD;
  state.CritType = c.critType;
  state.NoLockout = c.noLockout;
  // The call returns the new tube index, stores it in TubeIndex and lifts SeriesCode to the new
  // tube's minimum: 60 for tube 3, 67 for 6, 73 for 8 and 10, 83 for 11.
  EXPECT_EQ(IncreaseShaftSize(session, state, c.comma ? kCommaLocale : kPeriodLocale), c.to);
  EXPECT_EQ(session.TubeIndex, c.to);
  EXPECT_EQ(session.SeriesCode, c.seriesOut);
  const std::string note = c.note;
  // A note lands in Notes[0] prefixed "1.  " and NoteCount goes from 1 to 2; without one, Notes[0]
  // stays empty and NoteCount stays 1.
  EXPECT_EQ(state.Notes[0], note.empty() ? "" : "1.  " + note);
  EXPECT_EQ(state.NoteCount, note.empty() ? 1 : 2);
}

constexpr const char* kBladePass = "critical speed coinciding with 1X blade pass frequency.";

// The wording follows the move. From tube 1 or 2 to 3 only the material changes; from 3, 5 or 7
// the diameter grows and the material becomes hybrid; from 9 or 10 only the diameter grows. The
// old diameter is state.TubeOD, written with the locale's decimal sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, Enlargement,
    ::testing::Values(
        IncreaseCase{"From1SkipsTo3", 1, 52, 2.75, 1, false, false, 3, 60,
                     "Driveshaft material was changed from hybrid to carbon fiber due to critical speed coinciding "
                     "with 1X blade pass frequency."},
        // An enlargement for a lockout (no failed check) leaves the sentence open.
        IncreaseCase{"From2To3ForLockout", 2, 60, 2.75, 0, false, false, 3, 60,
                     "Driveshaft material was changed from hybrid to carbon fiber due to "},
        IncreaseCase{"From3To4", 3, 67, 2.75, 1, false, false, 4, 67,
                     "Driveshaft tube size was increased from 2.75 in. and material changed to hybrid due to "
                     "critical speed coinciding with 1X blade pass frequency."},
        IncreaseCase{"From5To6RaisesTo67", 5, 60, 4.25, 1, false, false, 6, 67,
                     "Driveshaft tube size was increased from 4.25 in. and material changed to hybrid due to "
                     "critical speed coinciding with 1X blade pass frequency."},
        IncreaseCase{"From5To6CommaLocale", 5, 67, 4.25, 0, false, true, 6, 67,
                     "Driveshaft tube size was increased from 4,25 in. and material changed to hybrid due to "},
        IncreaseCase{"From7To8RaisesTo73", 7, 67, 6, 1, false, false, 8, 73,
                     "Driveshaft tube size was increased from 6 in. and material changed to hybrid due to "
                     "critical speed coinciding with 1X blade pass frequency."},
        IncreaseCase{"From9To10RaisesTo73", 9, 67, 8, 1, false, false, 10, 73,
                     "Driveshaft tube size was increased from 8 in. due to critical speed coinciding with 1X blade "
                     "pass frequency."},
        IncreaseCase{"From10To11RaisesTo83", 10, 60, 9.5, 1, false, false, 11, 83,
                     "Driveshaft tube size was increased from 9.5 in. due to critical speed coinciding with 1X "
                     "blade pass frequency."},
        IncreaseCase{"From11ToNone", 11, 83, 11.5, 1, false, false, 99, 99, kBladePass},
        IncreaseCase{"From11ToNoneForLockout", 11, 83, 11.5, 0, false, false, 99, 99, ""},
        IncreaseCase{"FromNoneStaysNone", 99, 99, 11.5, 0, false, false, 99, 99, ""},
        IncreaseCase{"MotorSpeedLeavesNoNote", 3, 60, 2.75, 4, false, false, 4, 60, ""},
        IncreaseCase{"MotorSpeedFrom1LeavesNoNote", 1, 52, 2.75, 4, false, false, 3, 60, ""},
        IncreaseCase{"NoLockoutLeavesNoNote", 4, 67, 4.25, 1, true, false, 5, 67, ""},
        IncreaseCase{"NoLockoutFrom10", 10, 73, 9.5, 0, true, false, 11, 83, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Enlargement, FromTubeOneNeverOffersTubeTwoAndEndsAt99) {
  Session session;
  SelectionState state;
  session.TubeIndex = 1;
  session.SeriesCode = 52;
  // From tube 1 with a default state, repeated calls skip tube 2, visit 3 to 11 and then return
  // 99, at which point TubeIndex equals kNoTube and the loop stops.
  std::vector<int16_t> path;
  while (session.TubeIndex != kNoTube) path.push_back(IncreaseShaftSize(session, state, kPeriodLocale));
  EXPECT_EQ(path, (std::vector<int16_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 99}));
  EXPECT_EQ(session.SeriesCode, 99);
}

// ---- sMedLongX -----------------------------------------------------------

struct LetterCase {
  const char* name;
  int16_t tube;
  double dbse;
  double rpm;
  int16_t material;
  const char* letter;
};

TEST(DesignationLetter, ByMaterialSpanAndSpeed) {
  // For tube 1 of material 0 the span is checked against the band's table. Within 77 at 1785 or 84
  // at 1485 gives M, within 94 at 1785 gives L, and past that gives nothing. Tube 4 of material 0
  // gives L at any span, and material 1 gives X.
  const LetterCase cases[] = {
      {"MediumAt1785", 1, 77, 1785, 0, "M"},     {"LongAt1785", 1, 77.01, 1785, 0, "L"},
      {"LongEdgeAt1785", 1, 94, 1785, 0, "L"},   {"BeyondTube2At1785", 1, 94.01, 1785, 0, ""},
      {"MediumAt1485", 1, 84, 1485, 0, "M"},     {"LongAt1485", 1, 103, 1485, 0, "L"},
      {"OtherHybridTube", 4, 500, 1785, 0, "L"}, {"CarbonFiber", 3, 50, 1785, 1, "X"},
      {"UnknownMaterial", 99, 50, 1785, 99, ""},
  };
  for (const auto& c : cases) {
    SelectionState state;
    EXPECT_EQ(sMedLongX(state, c.tube, c.dbse, c.rpm, c.material), c.letter) << c.name;
    // None of these letters writes a note, so NoteCount stays at its initial 1.
    EXPECT_EQ(state.NoteCount, 1) << c.name;
  }
}

TEST(DesignationLetter, NonStandardSpeedNotesContactFactory) {
  // Off the bands, the exact edges 1748 and 1852 included, the letter becomes "-C.F." and the
  // explaining note is written as note 1.
  for (const double rpm : {1180.0, 1748.0, 1852.0}) {
    SelectionState state;
    EXPECT_EQ(sMedLongX(state, 3, 50, rpm, 1), "-C.F.") << rpm;
    EXPECT_EQ(state.Notes[0], "1.  C.F. = Contact Factory") << rpm;
  }
}

}  // namespace
}  // namespace korvash
