#pragma once
// Rules shared by the fields of the motor data and the gear drive windows: what
// the window does with a box after its value went into the record, the hint
// shown for a number the locale rejected, and the shaft diameter, picked from
// the standard list or typed with a unit.

#include <optional>
#include <string>

#include "core/job/field_limits.h"
#include "core/job/services.h"
#include "core/job/session.h"
#include "core/text/numbers.h"

namespace korvash {

// What the window does with the box that was left, once the record is updated.
enum class BoxAction {
  Keep,            // the box keeps its text
  Empty,           // the box is emptied
  EmptyAndReturn,  // the box is emptied and the user is put back into it
};

// A typed number the locale rejected: keeps the hint in PromptText and shows
// it (an empty hint shows an empty box). The box is emptied.
BoxAction ShowDecimalHint(Session& session, Services& services, const std::string& text);

// The table of limits refuses the number for the line: the user is told (the
// field's own message when the number lies above the line's ceiling and the
// field has one, otherwise what the line allows) and is put back into the
// emptied box. Nothing when the table allows the number; the caller then
// stores it. typedUnit: the unit the number was typed in, where the line's row
// reads otherwise in it (a power in kW, a span in mm; see LimitIn).
std::optional<BoxAction> RefuseBeyondLimits(SessionLine line, double value, Services& services,
                                            const std::string& tooHigh = {}, std::string_view typedUnit = {});

// The message for a number the table refuses: "Please enter a number from 0
// to 40 in.", "Please enter 0, or a number from 25.4 to 254000 mm."
std::string BeyondLimitsMessage(SessionLine line, std::string_view typedUnit = {});

// Diameter of a standard list entry: sizes above 10 are millimetre sizes, so
// "48 mm" is 48 / 25.4 in with unit "mm"; " " and "TBD / RFQ" give 0 in "in".
struct ShaftSize {
  double bore = 0;  // in
  std::string units;
};
ShaftSize ShaftFromEntry(const std::string& entry);

// Inches of a number given in "in" or "mm".
double ToInches(double number, const std::string& units);

// The text kept beside a typed diameter: the typed number followed by " in" or
// " mm". The record and the quote read that text back by its leading number,
// which knows only the period, so a number typed with another decimal marker
// (or with group separators) is kept in the period form ("2,5" -> "2.5 mm").
std::string CustomShaftText(const std::string& typed, const std::string& units, const LocaleMarkers& markers);

// The custom diameter box as a load shows it: the leading number of the kept
// text when a diameter is stored, "TBD / RFQ" in quotation-request mode without
// one, otherwise empty.
std::string CustomBoreText(const std::string& shaftText, double bore, bool rfq, const LocaleMarkers& markers);

// The record fields of one shaft (motor or gear drive), its line in the table
// of limits and its message for a diameter too large.
struct ShaftFields {
  double& bore;
  std::string& shaftText;
  std::string& boreUnits;
  SessionLine line;
  std::string tooLarge;
};

// The custom diameter box was left with a text. Returns Empty after the hint
// of a rejected number, EmptyAndReturn for a diameter the table of limits
// refuses (the record keeps its diameter), Keep otherwise. An empty text is the caller's rule.
BoxAction StoreCustomBore(ShaftFields shaft, Session& session, Services& services, const std::string& text);

// A custom unit was picked: with a diameter stored and a different unit, the
// number standing in the box is taken again in the picked unit (relabelled, not
// converted). The unit is kept in every case; a box that holds no number leaves
// the diameter as it was. True when the number in the picked unit is beyond
// the table of limits: no diameter is then stored, and the window tells the
// user (BeyondLimitsMessage) and empties the box.
bool PickCustomBoreUnits(ShaftFields shaft, const std::string& picked, const std::string& boxText,
                         const LocaleMarkers& markers);

}  // namespace korvash
