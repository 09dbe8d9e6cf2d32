#include "core/catalogue/weight_view.h"

namespace korvash {

std::array<double, kWeightBoxCount> WeightBoxValues(const WeightTableData& table) {
  // One running sum over both rows, in the order the boxes are filled, so the
  // subtotals add exactly the same figures in the same order every time.
  std::array<double, kWeightBoxCount> boxes{};
  double sum = 0;
  int i = 0;
  for (const auto& row : table) {
    for (const double value : row) {
      sum += value;
      if (i == 2) boxes[14] = sum;
      if (i == 6) {
        boxes[16] = sum;
        sum = 0;
      }
      if (i == 9) boxes[15] = sum;
      if (i == 13) boxes[17] = sum;
      boxes[static_cast<size_t>(i)] = value;
      ++i;
    }
  }
  return boxes;
}

std::string WeightsText(const WeightTableData& table, const LocaleMarkers& markers) {
  struct Row {
    const char* caption;
    size_t weightBox;
    size_t wr2Box;
  };
  // The window's rows, top to bottom.
  static constexpr std::array<Row, 9> kRows = {{
      {"Composite Hub", 0, 7},
      {"Spacer Tube", 1, 8},
      {"Spacers", 2, 9},
      {"Total Glued Assembly", 14, 15},
      {"Flex Disc", 3, 10},
      {"SS Drive Hub", 4, 11},
      {"SS Motor Hub", 5, 12},
      {"All Hardware", 6, 13},
      {"Total Assembly", 16, 17},
  }};
  const auto boxes = WeightBoxValues(table);
  const auto figure = [&](size_t box) { return FixedText(boxes[box], 3, markers.decimal, false); };
  std::string text = "Component Weights & WR^2\n";
  for (const Row& r : kRows) {
    text += std::string(r.caption) + ": Weight " + figure(r.weightBox) + ", WR^2 " + figure(r.wr2Box) + "\n";
  }
  return text;
}

}  // namespace korvash
