#include "core/catalogue/components.h"
#include "core/catalogue/tube_catalogue.h"

#include <array>
#include <iterator>
#include <string>
#include <string_view>

namespace korvash {
namespace {

// Stainless hubs are modelled as two coaxial steel rings bored to the shaft:
// ring 1 the longer, narrower one, ring 2 the short one of outside diameter
// HubOD. Fixed deductions per series correct the two-ring model.
struct HubRings {
  double ring1OdWeight;
  double ring1OdWR2;  // differs from the weight diameter on series 73 only
  double ring1Length;
  double ring2Od;
  double ring2Length;
  double weightDeduction;
  double wr2Deduction;
};

struct SeriesData {
  int16_t series;
  double discThickness;    // t, in
  double tubeEndAllowance; // a, in
  double hubAllowance;     // h, in
  std::string_view thicknessIn;
  std::string_view thicknessMm;
  std::string_view boltSize;
  std::string_view hexNutSize;
  std::string_view washerSize;
  std::string_view flexDiscPN;
  std::string_view setScrewSize;
  std::string_view hwKitPN;
  std::string_view hubPNPrefix;
  std::string_view modelPrefix;
  double hubOD;
  std::string_view maxTorque;
  std::string_view peakTorque;
  HubRings hub;
  double spacerBore;  // 0: the series has no spacers
  double flexDiscWeight;
  double compHubWeight;
  double hardwareWeight;
  double flexDiscWR2;
  double compHubWR2;
  double hardwareWR2;
};

constexpr SeriesData kSeries[] = {
    {52, 0.784, 2.75, 2.4375, "0.784", "19.91", "M8 X 45 (12)", "HN 8-1.25 (12)", "FW 8MM (6)", "D731015",
     "M10 X 20", "HK 52SS", "R HB52 ", "TQ52 ", 5.75, "1780", "7120",
     {3.13, 3.13, 1.94, 5.75, 0.5, 0.429, 2.746}, 0, 0.63, 1.57, 0.69, 5.74, 7.648, 3.34},
    {60, 0.782, 2.75, 2.4375, "0.782", "19.86", "M12 X 50 (12)", "HN 12-1.75 (12)", "FW 12MM (6)", "D731030",
     "M10 X 20", "HK 60SS", "R HB60 ", "TQ60 ", 6.38, "3175", "12700",
     {3.5, 3.5, 1.94, 6.38, 0.5, 0.429, 2.746}, 2.5, 1.0, 1.695, 2.666, 5.72, 5.208, 12.164},
    {67, 0.874, 2.75, 2.75, "0.874", "22.20", "M14 X 60 (12)", "HN 14-2 (12)", "FW 14MM (6)", "D731045",
     "M10 X 20", "HK 67SS", "R HB67 ", "TQ67 ", 7.13, "5250", "21000",
     {4.125, 4.125, 2.058, 7.13, 0.63, 0.62, 5.015}, 2.5, 1.4, 1.894, 4.018, 10.05, 7.486, 17.038},
    {73, 1.0, 2.875, 2.75, "1.000", "25.40", "M12 X 60 (16)", "HN 12-1.75 (16)", "FW 12MM (8)", "D754060",
     "M12 X 20", "HK 73SS", "R HB73 ", "TQ73 ", 7.67, "7880", "31520",
     {5.0, 4.5, 2.125, 7.67, 0.63, 0.873, 8.78}, 4, 1.4, 3.366, 3.555, 13.82, 17.76, 16.218},
    {83, 1.156, 2.875, 3.125, "1.156", "29.36", "M14 X 70 (16)", "HN 14-2 (16)", "FW 14MM (8)", "D754075",
     "M12 X 20", "HK 83SS", "R HB83 ", "TQ83 ", 8.75, "12500", "50000",
     {5.125, 5.125, 2.313, 8.75, 0.75, 0.984, 13.43}, 4, 1.9, 3.837, 5.357, 24.08, 25.727, 22.718},
};

const SeriesData* dataOf(int16_t series) {
  for (const SeriesData& data : kSeries) {
    if (data.series == series) return &data;
  }
  return nullptr;
}

struct HubMass {
  double weight;
  double wr2;
};

HubMass hubMass(const HubRings& rings, double bore) {
  const double w1 = DiscWeight(rings.ring1OdWeight, bore, rings.ring1Length);
  const double w2 = DiscWeight(rings.ring2Od, bore, rings.ring2Length);
  const double j1 = DiscWKK(w1, rings.ring1OdWR2, bore);
  const double j2 = DiscWKK(w2, rings.ring2Od, bore);
  return {w1 + w2 - rings.weightDeduction, j1 + j2 - rings.wr2Deduction};
}

// A text of the series into the state: a batch runs case after case of one
// series, whose texts the state then holds already.
void setText(std::string& text, std::string_view value) {
  // The texts are a few characters: compared in place, without a call.
  bool same = text.size() == value.size();
  for (size_t i = 0; same && i < value.size(); ++i) same = text[i] == value[i];
  if (!same) text.assign(value);
}

constexpr size_t kSeriesCount = std::size(kSeries);
using ThicknessTexts = std::array<std::string, kSeriesCount>;

ThicknessTexts thicknessTexts(bool inches) {
  ThicknessTexts texts;
  for (size_t i = 0; i < kSeriesCount; ++i) {
    texts[i] = inches ? std::string(kSeries[i].thicknessIn) + "±" + ".020 in"
                      : std::string(kSeries[i].thicknessMm) + "±" + ".51 mm";
  }
  return texts;
}

// Every series' disc thickness, in the unit the shaft-end distance was
// entered in; any unit other than exactly "in" counts as millimetres. The
// texts are made once; a run whose state holds them already (a batch's every
// case but the first) writes nothing.
void fillThicknessTexts(const Session& session, SelectionState& state) {
  static const ThicknessTexts inchTexts = thicknessTexts(true);
  static const ThicknessTexts millimetreTexts = thicknessTexts(false);
  const ThicknessTexts& texts = session.DBSEUnits == "in" ? inchTexts : millimetreTexts;
  for (size_t i = 0; i < kSeriesCount; ++i) {
    setText(state.FlexThickText[static_cast<size_t>(kSeries[i].series)], texts[i]);
  }
  setText(state.FlexThickText[kNoSeries], "C.F");
}

void contactFactory(SelectionState& state) {
  const std::string cf = "C.F.";
  state.BoltSize = cf;
  state.HexNutSize = cf;
  state.WasherSize = cf;
  state.FlexDiscPN = cf;
  state.SetScrewSize = cf;
  state.HWKitPN = cf;
  state.HubPNPrefix = cf;
  state.ModelPrefix = cf;
  state.MaxTorqueText = cf;
  state.PeakTorqueText = cf;
  state.HubOD = 0;
  state.SpacerLength = 0;
  state.TubeLength = 0;
  state.OverallLength = 0;
  state.FlexDiscWeight = state.CompHubWeight = state.DriveHubWeight = 0;
  state.MotorHubWeight = state.HardwareWeight = state.SpacersWeight = 0;
  state.FlexDiscWR2 = state.CompHubWR2 = state.DriveHubWR2 = 0;
  state.MotorHubWR2 = state.HardwareWR2 = state.SpacersWR2 = 0;
}

}  // namespace

double DiscWeight(double OD, double ID, double L) {
  // 0.29 lb/in^3 steel times pi / 4.
  return (OD * OD - ID * ID) * L * 0.227765275;
}

double DiscWKK(double W, double OD, double ID) { return W * (OD * OD + ID * ID) / 8; }

void FlexProps(const Session& session, SelectionState& state) {
  fillThicknessTexts(session, state);
  const SeriesData* data = dataOf(session.SeriesCode);
  if (data == nullptr) {
    contactFactory(state);
    return;
  }

  state.SpacerLength = session.DBSE - 2 * data->discThickness;
  state.TubeLength = session.DBSE - 2 * data->discThickness - 2 * data->tubeEndAllowance;
  state.OverallLength = session.DBSE + 2 * data->hubAllowance;

  setText(state.BoltSize, data->boltSize);
  setText(state.HexNutSize, data->hexNutSize);
  setText(state.WasherSize, data->washerSize);
  setText(state.FlexDiscPN, data->flexDiscPN);
  setText(state.SetScrewSize, data->setScrewSize);
  setText(state.HWKitPN, data->hwKitPN);
  setText(state.HubPNPrefix, data->hubPNPrefix);
  setText(state.ModelPrefix, data->modelPrefix);
  state.HubOD = data->hubOD;
  if (data->series == 67 && session.TubeIndex <= 2) {
    // Series 67 on the 2.75 in hybrid tubes (index 1 and 2) has a lower rating.
    setText(state.MaxTorqueText, "3750");
    setText(state.PeakTorqueText, "15000");
  } else {
    setText(state.MaxTorqueText, data->maxTorque);
    setText(state.PeakTorqueText, data->peakTorque);
  }

  const HubMass drive = hubMass(data->hub, session.DriveBore);
  state.DriveHubWeight = drive.weight;
  state.DriveHubWR2 = drive.wr2;
  const HubMass motor = hubMass(data->hub, session.MotorBore);
  state.MotorHubWeight = motor.weight;
  state.MotorHubWR2 = motor.wr2;

  if (data->spacerBore > 0) {
    // Two composite spacers of 2.75 in, 0.057 lb/in^3, fitted inside the tube.
    const double tubeBore = state.TubeOD - 0.25;
    const double d = data->spacerBore;
    state.SpacersWeight = 3.14159 / 4 * (tubeBore * tubeBore - d * d) * 2.75 * 0.057 * 2;
    state.SpacersWR2 = state.SpacersWeight / 8 * (tubeBore * tubeBore + d * d);
  } else {
    state.SpacersWeight = 0;
    state.SpacersWR2 = 0;
  }

  state.FlexDiscWeight = data->flexDiscWeight;
  state.CompHubWeight = data->compHubWeight;
  state.HardwareWeight = data->hardwareWeight;
  state.FlexDiscWR2 = data->flexDiscWR2;
  state.CompHubWR2 = data->compHubWR2;
  state.HardwareWR2 = data->hardwareWR2;
}

}  // namespace korvash
