/*
 * Lays out the form as plain data: page 0 is the selection sheet, page 1 the dimension print of
 * the driveshaft. A private Builder keeps the current page and appends every field box, caption,
 * line and shape to one SheetLayout. Each section function only picks coordinates, and the page
 * must be set before its calls, since every item takes the page current when it is added.
 * Coordinates run down the page: y is the top of a box and the baseline of a caption.
 * SelectionSheetLayout builds the layout once and returns that same instance; the page-text,
 * field-name and description helpers stand beside it.
 */
#include "sheet/sheet_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvash::sheet {
namespace {

// Both pages use this span: every section frame runs from kLeft to kRight, inside equal side
// margins.
constexpr double kLeft = kMargin;
constexpr double kRight = kPageWidth - kMargin;
constexpr double kFieldHeight = 14;
constexpr double kBandHeight = 14;
// A row pitch of 17 leaves 3 points between 14-point field rows. kSectionGap is the space between
// one section's frame and the next band.
constexpr double kRowPitch = 17;
constexpr double kSectionGap = 6;
constexpr double kTitleBottom = 92;
// Where the first page's sections start, one below the other.
constexpr double kMotorTop = 217;
// Each top follows from the frame above it. The customer frame ends at 211, and 211 + 6 gives
// kMotorTop. The motor panels end at 217 + 14 + 110 = 341, and 341 + 6 gives 347.
constexpr double kDriveshaftTop = 347;
// The driveshaft panel ends at 347 + 14 + 76 = 437, and the gap gives 443.
constexpr double kComponentsTop = 443;
// The components table ends at 457 + 14 + 6 * 17 + 4 = 577, so this band starts 2 points below it
// rather than a full gap.
constexpr double kNotesTop = 579;
// The notes frame ends at 593 + 157 + 6 = 756, so the page-number field at 758 sits just under it,
// in the bottom margin.
constexpr double kFooterTop = 758;

// Writes into the layout it was given and owns nothing, so the SheetLayout must outlive it. Every
// add goes through the current page, which starts at 0.
class Builder {
 public:
  explicit Builder(SheetLayout& layout) : out_(layout) {}

  // The common part of every field kind. The page comes from the current page, so callers give
  // only the geometry and flags.
  FieldBox box(const std::string& name, Rect rect, double size, Align align, bool multiline, bool framed) const {
    FieldBox made;
    made.name = name;
    made.page = page_;
    made.rect = rect;
    made.fontSize = size;
    made.align = align;
    made.multiline = multiline;
    made.framed = framed;
    return made;
  }

  // Applies to every item added from here on; items already added keep their page.
  void page(int p) { page_ = p; }

  // A framed single-line box, 14 points tall by default so it fits one row pitch, with 9-point
  // text.
  void field(const std::string& name, double x, double y, double w, double size = 9, Align align = Align::Left,
             double h = kFieldHeight) {
    out_.fields.push_back(box(name, {x, y, w, h}, size, align, false, true));
  }
  // Unframed single line: used where the drawing already gives the value its place, such as a
  // dimension or a title-block cell.
  void openField(const std::string& name, double x, double y, double w, double h, double size, Align align) {
    out_.fields.push_back(box(name, {x, y, w, h}, size, align, false, false));
  }
  // A box for the customer's own words: as tall as two lines (three on the
  // drawing), wrapping what one line does not hold.
  void wordsField(const std::string& name, double x, double y, double w, double h, bool framed = true,
                  double size = 9) {
    out_.fields.push_back(box(name, {x, y, w, h}, size, Align::Left, true, framed));
  }
  // No place on the page at all: a tool that draws widgets whatever their
  // flags (flattening, say) draws nothing for it.
  void hiddenField(const std::string& name) {
    // The empty rect has zero size at the origin. The name still reaches the layout's fields, so
    // the form keeps the field.
    FieldBox hidden = box(name, {}, 9, Align::Left, false, false);
    hidden.hidden = true;
    out_.fields.push_back(hidden);
  }
  void pageField(const std::string& name, double x, double y, double w, double h, double size, Align align,
                 const std::string& value) {
    // Read-only, with its text preset: the filler or a viewer shows it without input, and
    // NumberSheetPages can later replace it.
    FieldBox shown = box(name, {x, y, w, h}, size, align, false, false);
    shown.readOnly = true;
    shown.defaultValue = value;
    out_.fields.push_back(shown);
  }
  // Multiline at 8 points without a frame, because the notes frame and its dividing lines already
  // separate the notes.
  void notesField(const std::string& name, double x, double y, double w, double h) {
    out_.fields.push_back(box(name, {x, y, w, h}, 8, Align::Left, true, false));
  }

  void text(double x, double baseline, const std::string& s, double size = 8, Weight weight = Weight::Regular,
            Align align = Align::Left) {
    // The final false marks an ordinary caption; hint() sets it true for the small labels inside
    // cells and table heads.
    out_.captions.push_back({page_, x, baseline, s, size, weight, align, false});
  }
  void hint(double x, double baseline, const std::string& s, double size = 6, Align align = Align::Left) {
    out_.captions.push_back({page_, x, baseline, s, size, Weight::Regular, align, true});
  }
  // A caption that reads on the same baseline as the field row starting at y.
  void label(double x, double rowTop, const std::string& s) { text(x, rowTop + 10, s); }

  void line(double x1, double y1, double x2, double y2, Stroke stroke = Stroke::Solid) {
    out_.lines.push_back({page_, x1, y1, x2, y2, stroke});
  }
  void rect(double x, double y, double w, double h, Fill fill = Fill::None, bool outlined = true) {
    // The rectangle becomes four corners in order around its edge, so rect and polygon share one
    // shape list.
    out_.shapes.push_back({page_, {x, y, x + w, y, x + w, y + h, x, y + h}, fill, outlined});
  }
  void polygon(std::vector<double> points, Fill fill, bool outlined = true) {
    out_.shapes.push_back({page_, std::move(points), fill, outlined});
  }

  // A section heading: a tinted band with the title in bold capitals.
  void band(double x, double y, double w, const std::string& title) {
    rect(x, y, w, kBandHeight, Fill::Band);
    text(x + 6, y + 10, title, 8, Weight::Bold);
  }

  // Filled arrowhead whose tip is at (x, y), pointing along (dx, dy).
  void arrow(double x, double y, double dx, double dy) {
    // The base is 7 points back from the tip along the unit direction, and the barbs sit 2.2
    // points to each side. For a tip at (100, 50) pointing (1, 0), the corners are (93, 52.2) and
    // (93, 47.8).
    const double len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len;
    const double l = 7, half = 2.2;
    const double bx = x - ux * l, by = y - uy * l;
    polygon({x, y, bx - uy * half, by + ux * half, bx + uy * half, by - ux * half}, Fill::Black, false);
  }

  // Horizontal dimension between x1 and x2 at height y, with extension lines
  // that start just clear of the features they measure (from1, from2), and a
  // value box centred above the line with its caption to the left.
  void dimension(double x1, double from1, double x2, double from2, double y, const std::string& caption,
                 const std::string& valueField) {
    constexpr double gap = 3, overshoot = 4;
    // Each extension line starts 3 points above its feature and runs 4 points past the dimension
    // line.
    line(x1, from1 - gap, x1, y - overshoot, Stroke::Thin);
    line(x2, from2 - gap, x2, y - overshoot, Stroke::Thin);
    line(x1, y, x2, y, Stroke::Thin);
    arrow(x1, y, -1, 0);
    arrow(x2, y, 1, 0);
    const double mid = (x1 + x2) / 2;
    constexpr double valueWidth = 96;
    const double boxLeft = mid - valueWidth / 2;
    // The 96-point box spans y - 15 to y - 2, so the value sits just above the dimension line. The
    // caption ends 6 points left of the box, baseline 5 points above the line.
    openField(valueField, boxLeft, y - 15, valueWidth, 13, 9, Align::Center);
    text(boxLeft - 6, y - 5, caption, 6.5, Weight::Bold, Align::Right);
  }

  // A leader from a callout at (fromX, fromY) to the feature at (toX, toY).
  void leader(double fromX, double fromY, double toX, double toY) {
    line(fromX, fromY, toX, toY, Stroke::Thin);
    // The arrow points along the leader, so its tip lands on the feature.
    arrow(toX, toY, toX - fromX, toY - fromY);
  }

  void circle(double cx, double cy, double r, Fill fill) {
    std::vector<double> points;
    // Thirty-six points 10 degrees apart, joined as an outlined polygon, stand in for the circle.
    constexpr int segments = 36;
    for (int i = 0; i < segments; ++i) {
      const double a = 2 * std::numbers::pi * i / segments;
      points.push_back(cx + r * std::cos(a));
      points.push_back(cy + r * std::sin(a));
    }
    polygon(std::move(points), fill);
  }

 private:
  SheetLayout& out_;
  int page_ = 0;
};

// ---------------------------------------------------------------- page 1

void TitleBlock(Builder& b) {
  // The page's header box runs from the top margin down to kTitleBottom. The customer band starts
  // one section gap below it.
  const double top = kLeft, bottom = kTitleBottom;
  b.rect(kLeft, top, kRight - kLeft, bottom - top);
  b.text(kLeft + 10, 60, "TERVANE GEAR COMPANY", 15, Weight::Bold);
  b.text(kLeft + 10, 75, "TVN Driveshaft Selection Guide", 10.5);
  b.openField("Copywright", kLeft + 10, 78, 340, 12, 7, Align::Left);

  // Right of x = 396 the box splits into three cells through lines at 60 and 77: the title, the
  // date and the version.
  const double split = 396;
  b.line(split, top, split, bottom);
  b.text((split + kRight) / 2, 54, "SELECTION SHEET", 11, Weight::Bold, Align::Center);
  b.line(split, 60, kRight, 60);
  b.hint(split + 6, 68, "DATE");
  b.openField("Date", split + 40, 61, kRight - split - 48, 15, 9, Align::Left);
  b.line(split, 77, kRight, 77);
  // The value reads "Version 3.0.6": a caption would say the word twice.
  b.openField("Version", split + 4, 78, kRight - split - 12, 14, 9, Align::Left);
}

// The customer's name and location of up to 80 characters, the phone and the
// order number of up to 40, each set at 7 pt or more on two lines where one
// does not hold them.
void CustomerSection(Builder& b) {
  const double top = kTitleBottom + kSectionGap;
  b.band(kLeft, top, kRight - kLeft, "CUSTOMER");
  constexpr double words = 28, pitch = words + 3;
  // For this band top of 98: r1 = 117, r2 = 148, r3 = 179. Each row is 28 tall with 3 points
  // between rows.
  const double r1 = top + kBandHeight + 5, r2 = r1 + pitch, r3 = r2 + pitch;
  // The frame runs from 112 to the bottom of the third row plus 4, that is 211, which kMotorTop's
  // 217 takes as given.
  b.rect(kLeft, top + kBandHeight, kRight - kLeft, r3 + words + 4 - (top + kBandHeight));
  // Name and location take the whole width; quantity, phone and order number
  // share the third row.
  const double end = kRight - 8;
  b.label(kLeft + 8, r1, "Customer");
  // Twenty-eight points holds two lines at 9 points. The text set in it shrinks to 7 points or
  // more before it runs out of room.
  b.wordsField("txtCustName", 110, r1, end - 110, words);
  b.label(kLeft + 8, r2, "Location");
  b.wordsField("txtCustLocation", 110, r2, end - 110, words);
  b.label(kLeft + 8, r3, "Quantity");
  b.field("txtQuantity", 110, r3, 40);
  b.label(160, r3, "Phone");
  b.wordsField("CustPhone", 188, r3, 164, words);
  b.label(362, r3, "P.O. No.");
  b.wordsField("txtCustPO", 398, r3, end - 398, words);
}

// Two side-by-side panels: motor on the left, gear drive and fan on the right.
constexpr double kColumnSplit = 306;
// The left column's values run from 164 to 296. The right column's captions start at 318 and its
// values at 446, leaving a gutter around x = 306.
constexpr double kLeftValue = 164;
constexpr double kLeftEnd = kColumnSplit - 10;
constexpr double kRightLabel = kColumnSplit + 12;
constexpr double kRightValue = 446;

void ValueWithUnit(Builder& b, const std::string& value, const std::string& unit, double x, double end, double y,
                   double unitWidth) {
  // The value box ends 4 points before the unit box. For MotorHP the value spans 164 to 252 (88
  // wide) and the unit spans 256 to 296.
  b.field(value, x, y, end - x - unitWidth - 4, 9, Align::Right);
  b.field(unit, end - unitWidth, y, unitWidth);
}

void MotorAndFanSection(Builder& b) {
  const double top = kMotorTop;
  // Each band stops 4 points short of the split, so the two panels have an 8-point gap between
  // them.
  b.band(kLeft, top, kColumnSplit - 4 - kLeft, "MOTOR DATA");
  b.band(kColumnSplit + 4, top, kRight - kColumnSplit - 4, "GEAR DRIVE AND FAN DATA");
  const double first = top + kBandHeight + 6;
  // Six rows of 17 plus 8 gives 110. The right panel fills five of those rows; the height is
  // shared so both frames end at 341.
  const double panelHeight = 6 * kRowPitch + 8;
  b.rect(kLeft, top + kBandHeight, kColumnSplit - 4 - kLeft, panelHeight);
  b.rect(kColumnSplit + 4, top + kBandHeight, kRight - kColumnSplit - 4, panelHeight);

  double y = first;
  b.label(kLeft + 8, y, "Motor power");
  ValueWithUnit(b, "MotorHP", "PowerUnits", kLeftValue, kLeftEnd, y, 40);
  y += kRowPitch;
  b.label(kLeft + 8, y, "Speed type");
  b.field("SpeedType", kLeftValue, y, kLeftEnd - kLeftValue);
  y += kRowPitch;
  b.label(kLeft + 8, y, "Motor speed, rpm");
  b.field("MotorSpeed", kLeftValue, y, kLeftEnd - kLeftValue, 9, Align::Right);
  y += kRowPitch;
  b.label(kLeft + 8, y, "Starts per day");
  b.field("NoOfStarts", kLeftValue, y, kLeftEnd - kLeftValue, 9, Align::Right);
  y += kRowPitch;
  b.label(kLeft + 8, y, "Service factor");
  b.field("ServiceFactor", kLeftValue, y, kLeftEnd - kLeftValue, 9, Align::Right);
  y += kRowPitch;
  b.label(kLeft + 8, y, "Motor shaft diameter");
  ValueWithUnit(b, "MotorShaft", "MotorShaftUnits", kLeftValue, kLeftEnd, y, 40);

  // The right column restarts at the first row, so its rows line up with the left column's.
  y = first;
  const double end = kRight - 8;
  b.label(kRightLabel, y, "Distance between shaft ends");
  b.field("DBSE", kRightValue, y, end - kRightValue, 9, Align::Right);
  y += kRowPitch;
  b.label(kRightLabel, y, "Gear shaft diameter");
  ValueWithUnit(b, "GearShaftDiameter", "GearShaftUnits", kRightValue, end, y, 40);
  y += kRowPitch;
  b.label(kRightLabel, y, "Number of fan blades");
  b.field("NoBlades", kRightValue, y, end - kRightValue, 9, Align::Right);
  y += kRowPitch;
  b.label(kRightLabel, y, "Fan speed, rpm");
  b.field("FanSpeed", kRightValue, y, end - kRightValue, 9, Align::Right);
  y += kRowPitch;
  b.label(kRightLabel, y, "Blade pass frequency, cpm");
  b.field("BladePass", kRightValue, y, end - kRightValue, 9, Align::Right);
}

void DriveshaftSection(Builder& b) {
  const double top = kDriveshaftTop;
  b.band(kLeft, top, kRight - kLeft, "SELECTED DRIVESHAFT");
  const double first = top + kBandHeight + 6;
  b.rect(kLeft, top + kBandHeight, kRight - kLeft, 4 * kRowPitch + 8);
  // A thin divider at the column split runs the full 76-point panel height; the panel has no gap
  // between columns.
  b.line(kColumnSplit, top + kBandHeight, kColumnSplit, top + kBandHeight + 4 * kRowPitch + 8, Stroke::Thin);

  double y = first;
  b.label(kLeft + 8, y, "Model");
  b.field("PartNum", kLeftValue, y, kLeftEnd - kLeftValue, 10);
  y += kRowPitch;
  b.label(kLeft + 8, y, "Size");
  b.field("txtDSSize", kLeftValue, y, kLeftEnd - kLeftValue);
  y += kRowPitch;
  b.label(kLeft + 8, y, "Critical speed, rpm");
  b.field("CriticalSpeed", kLeftValue, y, kLeftEnd - kLeftValue, 9, Align::Right);
  y += kRowPitch;
  b.label(kLeft + 8, y, "Calculated service factor");
  b.field("CalcSF", kLeftValue, y, kLeftEnd - kLeftValue, 9, Align::Right);

  y = first;
  const double end = kRight - 8;
  b.label(kRightLabel, y, "Maximum torque");
  // TQUnits is placed beside both torques, so one unit value shows twice.
  ValueWithUnit(b, "MaxTQ", "TQUnits", kRightValue, end, y, 48);
  y += kRowPitch;
  b.label(kRightLabel, y, "Peak torque");
  ValueWithUnit(b, "PeakTQ", "TQUnits", kRightValue, end, y, 48);
  y += kRowPitch;
  b.label(kRightLabel, y, "Weight");
  ValueWithUnit(b, "Weight", "WeightUnits", kRightValue, end, y, 48);
  y += kRowPitch;
  b.label(kRightLabel, y, "WR\u00b2 (inertia)");
  ValueWithUnit(b, "WR2", "WR2Units", kRightValue, end, y, 48);
}

void ComponentsSection(Builder& b) {
  const double top = kComponentsTop;
  b.band(kLeft, top, kRight - kLeft, "COMPONENTS");
  const double head = top + kBandHeight;
  // Part numbers are short; the details column gets the room, so that a bore
  // with its tolerance, a keyway and a nut with its count set at full size.
  const double partX = 144, detailX = 244;
  const double rows = 6;
  // 457 + 14 (head row) + 6 * 17 + 4 = 577. Six rows cover the five parts and the washer row below
  // the hardware kit.
  const double tableBottom = head + 14 + rows * kRowPitch + 4;
  b.rect(kLeft, head, kRight - kLeft, tableBottom - head);
  b.line(kLeft, head + 14, kRight, head + 14, Stroke::Thin);
  b.line(partX - 6, head, partX - 6, tableBottom, Stroke::Thin);
  b.line(detailX - 6, head, detailX - 6, tableBottom, Stroke::Thin);
  b.hint(kLeft + 8, head + 10, "COMPONENT", 6.5);
  b.hint(partX, head + 10, "PART NUMBER", 6.5);
  b.hint(detailX, head + 10, "DETAILS", 6.5);

  // Captions of 8 pt need about 40 points ("Thickness", "Set screw").
  const double valueX = detailX + 46, secondLabel = 438, secondValue = 482, end = kRight - 8;
  // The first row sits 4 points below the head row's line.
  double y = head + 18;
  b.label(kLeft + 8, y, "Flex disc (2 per shaft)");
  b.field("txtFlexDiscPN", partX, y, detailX - 12 - partX);
  b.label(detailX, y, "Thickness");
  // The detail value spans 290 to 430. A second caption and value, when present, start at 438 and
  // 482.
  b.field("txtFlexT", valueX, y, secondLabel - 8 - valueX);
  y += kRowPitch;
  b.label(kLeft + 8, y, "Motor hub");
  b.field("txtMotorHubPN", partX, y, detailX - 12 - partX);
  b.label(detailX, y, "Bore");
  b.field("txtMotorBore", valueX, y, secondLabel - 8 - valueX);
  b.label(secondLabel, y, "Keyway");
  b.field("txtMotorHubKW", secondValue, y, end - secondValue);
  y += kRowPitch;
  b.label(kLeft + 8, y, "Gear drive hub");
  b.field("txtGearHubPN", partX, y, detailX - 12 - partX);
  b.label(detailX, y, "Bore");
  b.field("txtGearBore", valueX, y, secondLabel - 8 - valueX);
  b.label(secondLabel, y, "Keyway");
  b.field("txtGearHubKW", secondValue, y, end - secondValue);
  y += kRowPitch;
  b.label(kLeft + 8, y, "Spacer tube");
  b.field("txtSpacerTubePN", partX, y, detailX - 12 - partX);
  // The spacer tube has no detail field; the fixed caption fills its place.
  b.label(detailX, y, "Composite tube bonded to composite hubs");
  y += kRowPitch;
  b.label(kLeft + 8, y, "Hardware kit");
  b.field("txtHWKitPN", partX, y, detailX - 12 - partX);
  b.label(detailX, y, "Bolt");
  b.field("txtBoltSize", valueX, y, secondLabel - 8 - valueX);
  b.label(secondLabel, y, "Nut");
  b.field("txtHexNutSize", secondValue, y, end - secondValue);
  y += kRowPitch;
  b.label(detailX, y, "Washer");
  b.field("txtWasherSize", valueX, y, secondLabel - 8 - valueX);
  b.label(secondLabel, y, "Set screw");
  b.field("txtSetScrew", secondValue, y, end - secondValue);
}

void NotesSection(Builder& b) {
  const double top = kNotesTop;
  b.band(kLeft, top, kRight - kLeft, "NOTES");
  const double first = top + kBandHeight;
  // A note of the first four takes at most two lines (with the room a
  // viewer's own input box needs for two lines at 8 pt); the fifth place
  // holds note 5 and every later one, so it gets the room of four.
  constexpr double noteHeights[] = {29, 29, 29, 29, 41};
  // 4 * 29 + 41 = 157. The frame adds 6: 3 points above the first note and 3 below the last.
  double total = 0;
  for (double h : noteHeights) total += h;
  b.rect(kLeft, first, kRight - kLeft, total + 6);
  double y = first + 3;
  for (int i = 0; i < 5; ++i) {
    // Faint dividing lines separate the notes; none is drawn above the first, which starts at the
    // frame's top.
    if (i > 0) b.line(kLeft + 8, y, kRight - 8, y, Stroke::Faint);
    // Each box starts 1 point below its divider and is 2 points shorter than its slot, so it stays
    // clear of the lines.
    b.notesField("Note" + std::to_string(i + 1), kLeft + 8, y + 1, kRight - kLeft - 16, noteHeights[i] - 2);
    y += noteHeights[i];
  }
  // Below the notes, in the page's bottom margin.
  b.pageField(kSheetPageField, kRight - 120, kFooterTop, 120, 9.8, 7, Align::Right,
              SheetPageText(1, kPageCount));
}

// ---------------------------------------------------------------- page 2
//
// The driveshaft runs left to right: motor, motor shaft, stainless motor hub,
// flex disc, composite hub, tube (shown broken), composite hub, flex disc,
// stainless gear drive hub, gear drive shaft, gear drive. The stainless hubs
// sit with their flange faces at the shaft ends, so the distance between shaft
// ends runs from flange face to flange face and the overall length from the
// back of one hub to the back of the other.

constexpr double kAxis = 290;          // centre line
constexpr double kHubBack = 108;       // back face of the motor hub
constexpr double kHubNeck = 22;        // length of the hub's narrow ring
constexpr double kHubFlange = 14;      // length of the hub's flange ring
constexpr double kNeckRadius = 25;
constexpr double kFlangeRadius = 40;
constexpr double kDisc = 5;            // flex disc pack
constexpr double kCompositeFlange = 7;
constexpr double kCompositeHub = 26;   // composite hub, flange included
constexpr double kCompositeRadius = 27;
constexpr double kTubeRadius = 23;
constexpr double kMotorShaftRadius = 10;
constexpr double kGearShaftRadius = 12;

// Reflects about the page's vertical centre line, which is how the gear side copies the motor
// side.
double Mirror(double x) { return kPageWidth - x; }

void StainlessHub(Builder& b, bool motorSide) {
  // On the gear side, left and right swap. Every rect below therefore takes the smaller of its two
  // mirrored edges as x, keeping the width positive.
  auto X = [&](double x) { return motorSide ? x : Mirror(x); };
  // Motor side: back 108, flange ring from 130 to the flange face at 144.
  const double back = kHubBack, neckEnd = back + kHubNeck, face = neckEnd + kHubFlange;
  const double shaftRadius = motorSide ? kMotorShaftRadius : kGearShaftRadius;
  b.polygon({X(back), kAxis - kNeckRadius, X(neckEnd), kAxis - kNeckRadius, X(neckEnd), kAxis - kFlangeRadius,
             X(face), kAxis - kFlangeRadius, X(face), kAxis + kFlangeRadius, X(neckEnd), kAxis + kFlangeRadius,
             X(neckEnd), kAxis + kNeckRadius, X(back), kAxis + kNeckRadius},
            Fill::Steel);
  // The shaft inside the bore, and the set screw over the keyway.
  b.line(X(back), kAxis - shaftRadius, X(face), kAxis - shaftRadius, Stroke::Hidden);
  b.line(X(back), kAxis + shaftRadius, X(face), kAxis + shaftRadius, Stroke::Hidden);
  // A 6 by 3 black block, 8 to 14 points in from the hub's back, laid on the neck's outer edge.
  b.rect(std::min(X(back + 8), X(back + 14)), kAxis - kNeckRadius - 3, 6, 3, Fill::Black, false);
  // Flex disc pack and the bolts that clamp it between the flanges.
  const double discStart = face, discEnd = face + kDisc;
  b.rect(std::min(X(discStart), X(discEnd)), kAxis - kFlangeRadius, kDisc, 2 * kFlangeRadius, Fill::Disc);
  // Two bolts, 8 points inside the flange's rim, run from 134 to 160. They span the hub flange,
  // the disc pack and the composite flange.
  for (double side : {-1.0, 1.0}) {
    const double boltY = kAxis + side * (kFlangeRadius - 8);
    const double from = neckEnd + 4, to = discEnd + kCompositeFlange + 4;
    b.rect(std::min(X(from), X(to)), boltY - 2, to - from, 4, Fill::White);
  }
  // Composite hub: flange against the disc, then the body bonded to the tube.
  const double flangeEnd = discEnd + kCompositeFlange, hubEnd = discEnd + kCompositeHub;
  // The composite flange spans 149 to 156, and the body spans 156 to 175 at the composite radius.
  b.rect(std::min(X(discEnd), X(flangeEnd)), kAxis - kFlangeRadius, kCompositeFlange, 2 * kFlangeRadius,
         Fill::Composite);
  b.rect(std::min(X(flangeEnd), X(hubEnd)), kAxis - kCompositeRadius, hubEnd - flangeEnd, 2 * kCompositeRadius,
         Fill::Composite);
}

void Assembly(Builder& b) {
  // face = 144 and tubeStart = 144 + 5 + 26 = 175. These are the same edges StainlessHub reaches,
  // so the tube meets the composite hubs.
  const double face = kHubBack + kHubNeck + kHubFlange;
  const double tubeStart = face + kDisc + kCompositeHub;
  const double tubeEnd = Mirror(tubeStart);
  const double mid = kPageWidth / 2;

  // Motor and gear drive, cut off at the drawing's edges.
  b.rect(kLeft + 10, kAxis - 62, 34, 124, Fill::None);
  b.text(kLeft + 27, kAxis + 78, "MOTOR", 7, Weight::Bold, Align::Center);
  b.rect(Mirror(kLeft + 44), kAxis - 62, 34, 124, Fill::None);
  b.text(Mirror(kLeft + 27), kAxis + 78, "GEAR DRIVE", 7, Weight::Bold, Align::Center);
  // Both shafts run from the equipment outline (kLeft + 44) to the hub's back, and the gear shaft
  // is the mirror of the motor shaft. They differ only in radius.
  b.rect(kLeft + 44, kAxis - kMotorShaftRadius, kHubBack - kLeft - 44, 2 * kMotorShaftRadius, Fill::Steel);
  b.rect(Mirror(kHubBack), kAxis - kGearShaftRadius, kHubBack - kLeft - 44, 2 * kGearShaftRadius, Fill::Steel);

  // The tube in two pieces with a break between them: not drawn to scale.
  constexpr double breakGap = 8;
  // Each piece stops 4 points short of the page centre, leaving the 8-point break.
  b.rect(tubeStart, kAxis - kTubeRadius, mid - breakGap / 2 - tubeStart, 2 * kTubeRadius, Fill::Composite);
  b.rect(mid + breakGap / 2, kAxis - kTubeRadius, tubeEnd - mid - breakGap / 2, 2 * kTubeRadius, Fill::Composite);
  for (double x : {mid - breakGap / 2, mid + breakGap / 2}) {
    std::vector<double> wave;
    // Nine points make one sine period of amplitude 3 across the break edge. They run from 2
    // points above the tube to 2 points below it (radius 23).
    for (int i = 0; i <= 8; ++i) {
      const double t = static_cast<double>(i) / 8;
      wave.push_back(x + 3 * std::sin(t * 2 * std::numbers::pi));
      wave.push_back(kAxis - kTubeRadius - 2 + t * (2 * kTubeRadius + 4));
    }
    // Consecutive pairs of points are joined, which draws 8 segments for 9 points.
    for (size_t i = 0; i + 3 < wave.size(); i += 2) b.line(wave[i], wave[i + 1], wave[i + 2], wave[i + 3]);
  }

  StainlessHub(b, true);
  StainlessHub(b, false);
  b.line(kLeft + 4, kAxis, kRight - 4, kAxis, Stroke::Centre);

  // Length dimensions, stacked above the shaft from the shortest to the longest.
  const double discFace = face + kDisc;
  // The four dimension lines sit at 66, 98, 130 and 162 above the axis, 32 points apart. The
  // shortest is nearest the shaft, so the extension lines of an outer dimension do not cross an
  // inner dimension's value.
  b.dimension(tubeStart, kAxis - kTubeRadius, tubeEnd, kAxis - kTubeRadius, kAxis - 66, "TUBE LENGTH",
              "txtTubeLength");
  b.dimension(discFace, kAxis - kFlangeRadius, Mirror(discFace), kAxis - kFlangeRadius, kAxis - 98,
              "SPACER LENGTH", "txtSpacerLength");
  // With its tolerance and unit, as the selection sheet shows it. The quote's
  // bare figure and unit stay fields of the form, unshown.
  b.dimension(face, kAxis - kFlangeRadius, Mirror(face), kAxis - kFlangeRadius, kAxis - 130,
              "DISTANCE BETWEEN SHAFT ENDS", "DBSE");
  // Both are kept as form fields with no place on the page, so values filled into them are neither
  // lost nor drawn.
  b.hiddenField("DBSEnoUnits");
  b.hiddenField("DBSEUnits");
  b.dimension(kHubBack, kAxis - kNeckRadius, Mirror(kHubBack), kAxis - kNeckRadius, kAxis - 162, "OVERALL LENGTH",
              "txtOVRLength");

  // Diameter callouts below the shaft.
  const double calloutTop = kAxis + 104;
  // Points from 40 points right of the spot to the middle of the flange ring (face - 7), at its
  // lower edge.
  b.leader(face - 7 + 40, kAxis + 66, face - 7, kAxis + kFlangeRadius);
  b.text(face + 36, kAxis + 63, "HUB OD", 6.5, Weight::Bold);
  b.openField("txtHubOD", face + 70, kAxis + 54, 90, 13, 9, Align::Left);

  // Ends at the lower edge of the right tube piece, 50 points right of centre.
  b.leader(mid + 70, kAxis + 68, mid + 50, kAxis + kTubeRadius);
  b.text(mid + 72, kAxis + 76, "TUBE OD", 6.5, Weight::Bold);
  b.openField("txtTubeOD", mid + 106, kAxis + 67, 90, 13, 9, Align::Left);

  // Bores and keyways, one block per hub, with leaders into the bores.
  const double blockWidth = 190;
  for (bool motorSide : {true, false}) {
    // The blocks sit at the two sides of the page under the hubs. Each leader starts 60 points in
    // from the block's outer side.
    const double x = motorSide ? kLeft + 10 : kRight - 10 - blockWidth;
    const double boreX = motorSide ? kHubBack + 6 : Mirror(kHubBack + 6);
    const double shaftRadius = motorSide ? kMotorShaftRadius : kGearShaftRadius;
    // Ends on the lower hidden line of the shaft, 6 points inside the hub's back, so it points
    // into the bore.
    b.leader(motorSide ? x + 60 : x + blockWidth - 60, calloutTop - 2, boreX, kAxis + shaftRadius);
    b.rect(x, calloutTop, blockWidth, 52);
    b.text(x + 6, calloutTop + 11, motorSide ? "MOTOR HUB" : "GEAR DRIVE HUB", 7, Weight::Bold);
    b.hint(x + 6, calloutTop + 27, "BORE", 6.5);
    b.openField(motorSide ? "txtMotorBore" : "txtGearBore", x + 44, calloutTop + 17, blockWidth - 50, 14, 9,
                Align::Left);
    b.hint(x + 6, calloutTop + 44, "KEYWAY", 6.5);
    b.openField(motorSide ? "txtMotorHubKW" : "txtGearHubKW", x + 44, calloutTop + 34, blockWidth - 50, 14, 9,
                Align::Left);
  }
}

void PartsList(Builder& b) {
  // The table starts at 500, below the bore blocks, which end at 394 + 52 = 446. Its band sits
  // just above it at 486.
  const double top = 500, left = kLeft + 10, right = kRight - 10;
  const double itemX = left, descX = left + 34, partX = 330, qtyX = right - 40;
  struct Row {
    const char* description;
    const char* field;
    const char* quantity;
  };
  const Row rows[] = {
      {"Stainless motor hub", "txtMotorHubPN", "1"},
      {"Flex disc", "txtFlexDiscPN", "2"},
      {"Spacer tube assembly (composite hubs, tube, spacers)", "txtSpacerTubePN", "1"},
      {"Stainless gear drive hub", "txtGearHubPN", "1"},
      {"Hardware kit (bolts, nuts, washers, set screws)", "txtHWKitPN", "1"},
  };
  const double pitch = 17, head = 14;
  // 500 + 14 + 5 * 17 = 599, which stays clear of the drawing's title block at 622.
  const double bottom = top + head + pitch * std::size(rows);
  b.band(left, top - kBandHeight, right - left, "PARTS LIST");
  b.rect(left, top, right - left, bottom - top);
  b.line(left, top + head, right, top + head, Stroke::Thin);
  for (double x : {descX, partX, qtyX}) b.line(x - 6, top, x - 6, bottom, Stroke::Thin);
  b.hint(itemX + 4, top + 10, "ITEM", 6.5);
  b.hint(descX, top + 10, "DESCRIPTION", 6.5);
  b.hint(partX, top + 10, "PART NUMBER", 6.5);
  b.hint(qtyX, top + 10, "QTY", 6.5);
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Row i's top is 514 + 17i. Every row but the first gets a line along its top.
    const double y = top + head + i * pitch;
    if (i > 0) b.line(left, y, right, y, Stroke::Thin);
    b.text(itemX + 12, y + 12, std::to_string(i + 1), 8, Weight::Regular, Align::Center);
    b.text(descX, y + 12, rows[i].description);
    // The part number box sits 1.5 points below the row line and spans 330 to qtyX - 12.
    b.openField(rows[i].field, partX, y + 1.5, qtyX - 12 - partX, 14, 9, Align::Left);
    b.text(qtyX + 14, y + 12, rows[i].quantity, 8, Weight::Regular, Align::Center);
  }
}

void DrawingTitleBlock(Builder& b) {
  // Occupies the lower right of the frame, from x = 316 to kRight and from 622 to the bottom
  // margin.
  const double top = 622, left = 316, right = kRight, bottom = kPageHeight - kMargin;
  b.rect(left, top, right - left, bottom - top);
  b.text(left + 8, top + 16, "TERVANE GEAR COMPANY", 11, Weight::Bold);
  b.text(left + 8, top + 25, "TVN Driveshaft Selection Guide", 7.5);
  // The customer's row is the tallest: a name of 80 characters takes three
  // lines there.
  const double r1 = top + 28, r2 = r1 + 21, r3 = r2 + 21, r4 = r3 + 43;
  // Rows begin at 650, 671, 692 and 735, and the cells run down to the bottom margin.
  for (double y : {r1, r2, r3, r4}) b.line(left, y, right, y);
  const double mid = left + 150;
  b.hint(left + 4, r1 + 7, "TITLE");
  b.text(left + 8, r1 + 17, "COMPOSITE DRIVESHAFT", 8, Weight::Bold);
  b.line(mid, r1, mid, r2);
  b.hint(mid + 4, r1 + 7, "MODEL");
  // Each cell's field starts at its hint's baseline, so the small caption sits above the value and
  // the field ends at the row's line.
  b.openField("PartNum", mid + 4, r1 + 7, right - mid - 8, 14, 9.5, Align::Left);
  // "SIZE 67" is short, the drawing number ("CUSTOMER GENERATED") is not.
  const double sizeEnd = left + 90;
  b.hint(left + 4, r2 + 7, "SIZE");
  b.openField("txtDSSize", left + 4, r2 + 7, sizeEnd - left - 8, 14, 9, Align::Left);
  b.line(sizeEnd, r2, sizeEnd, r3);
  b.hint(sizeEnd + 4, r2 + 7, "DWG NO.");
  b.openField("txtDWGNO", sizeEnd + 4, r2 + 7, right - sizeEnd - 8, 14, 9, Align::Left);
  b.hint(left + 4, r3 + 7, "CUSTOMER");
  // 43 - 8 = 35 points tall, which holds three lines at 9 points. It is unframed because the cell
  // lines already frame it.
  b.wordsField("txtCustName", left + 4, r3 + 7, right - left - 8, r4 - r3 - 8, false);
  const double c1 = left + 90, c2 = left + 150, c3 = left + 204;
  for (double x : {c1, c2, c3}) b.line(x, r4, x, bottom);
  b.hint(left + 4, r4 + 7, "DATE");
  b.openField("txtDate", left + 4, r4 + 7, c1 - left - 8, 14, 8.5, Align::Left);
  b.hint(c1 + 4, r4 + 7, "QTY");
  b.openField("txtQuantity", c1 + 4, r4 + 7, c2 - c1 - 8, 14, 8.5, Align::Left);
  b.hint(c2 + 4, r4 + 7, "SCALE");
  b.text(c2 + 6, r4 + 18, "NONE", 8);
  b.hint(c3 + 4, r4 + 7, "SHEET");
  // The preset reads "2 OF" the page count, while the first page's field uses the "Sheet 1 of"
  // form.
  b.pageField(kDrawingPageField, c3 + 4, r4 + 7, right - c3 - 8, 14, 8, Align::Left, DrawingPageText(2, kPageCount));
}

void DrawingNotes(Builder& b) {
  const double top = 636, left = kLeft + 10;
  b.text(left, top + 14, "NOTES:", 8, Weight::Bold);
  const char* notes[] = {
      "1. Each length carries its own tolerance.",
      "2. Dimensions in ( ) are for reference.",
      "3. Not to scale; the tube is shown broken.",
      "4. Hubs stainless steel; tube and tube hubs composite.",
      "5. Bores: see the parts list and the selection sheet.",
  };
  // Five notes at an 11-point pitch, with baselines from 664 to 708, in the left column beside the
  // title block.
  double y = top + 28;
  for (const char* n : notes) {
    b.text(left, y, n, 7);
    y += 11;
  }
  // The field is placed a second time here, 18 points above the bottom margin.
  b.openField("Copywright", left, kPageHeight - kMargin - 18, 268, 12, 7, Align::Left);
}

// Page 0's sections run top to bottom. Page 1 gets its border and heading before the drawing and
// the tables.
SheetLayout Build() {
  SheetLayout layout;
  Builder b(layout);
  b.page(0);
  TitleBlock(b);
  CustomerSection(b);
  MotorAndFanSection(b);
  DriveshaftSection(b);
  ComponentsSection(b);
  NotesSection(b);

  b.page(1);
  // The page frame spans the whole area inside the margins. The heading's rule at kMargin + 32
  // divides the heading from the drawing.
  b.rect(kLeft, kMargin, kRight - kLeft, kPageHeight - 2 * kMargin);
  b.text(kLeft + 10, kMargin + 22, "DIMENSION PRINT", 14, Weight::Bold);
  b.hint(kRight - 10, kMargin + 22, "Composite driveshaft between motor and gear drive", 7, Align::Right);
  b.line(kLeft, kMargin + 32, kRight, kMargin + 32);
  Assembly(b);
  PartsList(b);
  DrawingTitleBlock(b);
  DrawingNotes(b);
  return layout;
}

}  // namespace

// SheetPageText(1, 3) gives "Sheet 1 of 3".
std::string SheetPageText(int page, int pages) {
  return "Sheet " + std::to_string(page) + " of " + std::to_string(pages);
}

// DrawingPageText(2, 3) gives "2 OF 3".
std::string DrawingPageText(int page, int pages) { return std::to_string(page) + " OF " + std::to_string(pages); }

const SheetLayout& SelectionSheetLayout() {
  // A function-local static, so the layout is built on first use, once, and C++ makes that first
  // build thread-safe.
  static const SheetLayout layout = Build();
  return layout;
}

// Many names are placed more than once, such as txtCustName, PartNum and TQUnits. Sorting then
// unique leaves each name once, in byte order.
std::vector<std::string> SheetFieldNames(const SheetLayout& layout) {
  std::vector<std::string> names;
  for (const auto& f : layout.fields) names.push_back(f.name);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Gives the readable words for a field name, or an empty string for a name not in the table. Names
// are matched exactly, with case.
std::string FieldDescription(const std::string& name) {
  struct Entry {
    const char* name;
    const char* words;
  };
  static constexpr Entry kDescriptions[] = {
      {"Date", "Date of the selection"},
      {"txtDate", "Date of the selection"},
      {"Version", "Program version"},
      {"Copywright", "Copyright notice"},
      {"txtCustName", "Customer name"},
      {"txtCustLocation", "Customer location"},
      {"CustPhone", "Customer phone number"},
      {"txtCustPO", "Customer purchase order number"},
      {"txtQuantity", "Quantity of driveshafts"},
      {"MotorHP", "Motor power"},
      {"PowerUnits", "Unit of the motor power"},
      {"SpeedType", "Motor speed type"},
      {"MotorSpeed", "Motor speed, rpm"},
      {"NoOfStarts", "Motor starts per day"},
      {"ServiceFactor", "Required service factor"},
      {"MotorShaft", "Motor shaft diameter"},
      {"MotorShaftUnits", "Unit of the motor shaft diameter"},
      {"DBSE", "Distance between shaft ends with tolerance"},
      {"DBSEnoUnits", "Distance between shaft ends, figure only"},
      {"DBSEUnits", "Unit of the distance between shaft ends"},
      {"GearShaftDiameter", "Gear drive shaft diameter"},
      {"GearShaftUnits", "Unit of the gear drive shaft diameter"},
      {"NoBlades", "Number of fan blades"},
      {"FanSpeed", "Fan speed, rpm"},
      {"BladePass", "Blade pass frequency, cpm"},
      {"PartNum", "Driveshaft model"},
      {"txtDSSize", "Driveshaft size"},
      {"CriticalSpeed", "Critical speed, rpm"},
      {"CalcSF", "Calculated service factor"},
      {"MaxTQ", "Maximum torque"},
      {"PeakTQ", "Peak torque"},
      {"TQUnits", "Unit of the torques"},
      {"Weight", "Driveshaft weight"},
      {"WeightUnits", "Unit of the weight"},
      {"WR2", "Driveshaft inertia (WR squared)"},
      {"WR2Units", "Unit of the inertia"},
      {"txtFlexDiscPN", "Flex disc part number"},
      {"txtFlexT", "Flex disc thickness"},
      {"txtMotorHubPN", "Motor hub part number"},
      {"txtMotorBore", "Motor hub bore"},
      {"txtMotorHubKW", "Motor hub keyway"},
      {"txtGearHubPN", "Gear drive hub part number"},
      {"txtGearBore", "Gear drive hub bore"},
      {"txtGearHubKW", "Gear drive hub keyway"},
      {"txtSpacerTubePN", "Spacer tube assembly part number"},
      {"txtHWKitPN", "Hardware kit part number"},
      {"txtBoltSize", "Bolt size and count"},
      {"txtHexNutSize", "Nut size and count"},
      {"txtWasherSize", "Washer size and count"},
      {"txtSetScrew", "Set screw size"},
      {"Note1", "Note 1"},
      {"Note2", "Note 2"},
      {"Note3", "Note 3"},
      {"Note4", "Note 4"},
      {"Note5", "Note 5 and any later notes"},
      {"txtTubeLength", "Tube length with tolerance"},
      {"txtSpacerLength", "Spacer length with tolerance"},
      {"txtOVRLength", "Overall length with tolerance"},
      {"txtHubOD", "Hub outside diameter, for reference"},
      {"txtTubeOD", "Tube outside diameter"},
      {"txtDWGNO", "Drawing number"},
      {"SheetPage1", "Sheet number of the selection sheet"},
      {"SheetPage2", "Sheet number of the dimension print"},
  };
  // A linear scan is enough for a table of about sixty entries. The first entry with that name
  // wins.
  for (const auto& entry : kDescriptions)
    if (name == entry.name) return entry.words;
  return {};
}

}  // namespace korvash::sheet
