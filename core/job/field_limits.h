#pragma once
// What a job may hold, one row per line of the session file. The session
// reader refuses a file holding anything else, and the windows refuse the
// same values as they are typed, so a job that reaches the selection run has
// only values that a real drive line can have: finite numbers, never
// negative (no box takes a minus sign), within physical ceilings far above
// any catalogue size, and texts of a bounded length.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvash {

// The lines of the session file, numbered as in the file.
enum class SessionLine {
  CustName = 1, Location, PhoneNo, CustPO, RFQ, Quantity, ServiceFactor, MotorHP, MotorPowerUnits, SpeedType,
  SpeedRangeLow, MotorSpeed, Reversing, MotorKW, MotorBoreUnits, CustomMotorShaft, MotorBore, NoStarts,
  MotorShaftText, DBSE, DBSEUnits, DriveKW, DriveBoreUnits, FanBlades, FanSpeed, Ratio, CustomDriveShaft,
  DriveBore, DriveShaftText, MotorDataDone, DSDataDone, TwoSpeed,
};

inline constexpr int kLimitLines = 32;

// The longest text a box takes and a line may hold, in characters.
inline constexpr int kLongestText = 1000;

enum class LineKind { Text, Flag, Number };

struct FieldLimit {
  SessionLine line;
  std::string_view name;  // the job field the line holds
  LineKind kind;
  double lowest = 0;      // numbers: the range allowed, both ends included
  double highest = 0;
  std::string_view unit;  // of the range, as the user reads it
  // The smallest value other than 0 a line takes, where 0 means "not
  // entered" and the values between are no real value (a fan at 0.001 rpm):
  // the row then reads "0, or from floor to highest". 0 when every value from
  // lowest up is allowed.
  double floor = 0;
};

// Row i is line i + 1.
const std::array<FieldLimit, kLimitLines>& FieldLimits();
const FieldLimit& LimitOf(SessionLine line);

// True when the row allows the value: finite, within its range and, where
// the row has a floor, 0 or not below the floor.
bool NumberAllowed(const FieldLimit& limit, double value);
// Characters of a UTF-8 text (bytes that start a character).
long TextLength(std::string_view utf8);
// True when the UTF-8 text has at most kLongestText characters.
bool TextAllowed(std::string_view utf8);

// The row as it reads in the other unit a value may be typed in: a power in
// "kW" (0, or 0.075 to 74571.2 kW) or a span in "mm" (0, or 25.4 to 254000
// mm), the converted limits rounded inwards so that every value the row in
// that unit allows is allowed once converted. Any other line or unit: the row
// itself.
FieldLimit LimitIn(const FieldLimit& limit, std::string_view unit);

// What the row allows, to tell the user: "a number from 0 to 40 in",
// "a whole number from 0 to 49", "0, or a number from 1 to 100000 rpm",
// "a text of at most 1000 characters".
std::string AllowedText(const FieldLimit& limit);

}  // namespace korvash
