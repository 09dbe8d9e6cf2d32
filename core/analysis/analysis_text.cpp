/*
 * Turns a SpeedAnalysis into readable text. The small formatters write whole rpm figures and fixed
 * decimals with the locale's decimal marker. Each public function builds one part: the band table,
 * its heading, margin lines, warning lines or summary lines. AnalysisReport joins them in a fixed
 * order: summary, then warnings, then margins under their own heading, then the band table padded
 * into columns. Header and row cells stay in step because both add the Hz columns under the same
 * withHz test.
 */
#include "core/analysis/analysis_text.h"

#include <algorithm>
#include <utility>

namespace korvash {
namespace {

std::string rpm(double value) { return WholeText(value); }

std::string decimal(double value, int places, const LocaleMarkers& markers) {
  return FixedText(value, places, markers.decimal, true);
}

// An unknown frequency gives an empty cell rather than a figure.
std::string hz(const std::optional<double>& value, const LocaleMarkers& markers) {
  return value ? decimal(*value, 1, markers) : std::string{};
}

// In AssumedCountInHeading style the assumed-blades flag is left out, since BandsHeading states it
// once; the remaining flags are joined by "; ".
std::string flagsText(const SpeedAnalysis& a, const LockoutBand& band, FlagsStyle style) {
  std::string text;
  for (const auto& flag : band.flags) {
    if (style == FlagsStyle::AssumedCountInHeading && flag == kFlagAssumedBlades) continue;
    if (!text.empty()) text += "; ";
    text += FlagText(flag, a);
  }
  return text;
}

// A variable drive spans from the lower of lowSpeed and motorSpeed up to HighestRunningSpeed. The
// two-speed wording needs a known low speed (above 0); otherwise only the motor speed is shown.
std::string speedTypeText(const SpeedAnalysis& a) {
  if (a.variable) {
    return "variable, " + rpm(std::min(a.lowSpeed, a.motorSpeed)) + " to " + rpm(HighestRunningSpeed(a)) + " rpm";
  }
  if (a.twoSpeed && a.lowSpeed > 0) return "two speed, " + rpm(a.motorSpeed) + " / " + rpm(a.lowSpeed) + " rpm";
  return rpm(a.motorSpeed) + " rpm";
}

}  // namespace

AnalysisTable BandTable(const SpeedAnalysis& analysis, const LocaleMarkers& markers, FlagsStyle style) {
  AnalysisTable table;
  // Drive output frequencies need a known supply; without one the columns go.
  const bool withHz = analysis.supplyHz.has_value();
  table.headers = {"Multiple", "Blades", "Speed (rpm)", "Low (rpm)", "High (rpm)", "Fan low (rpm)", "Fan high (rpm)"};
  if (withHz) table.headers.insert(table.headers.end(), {"Low (Hz)", "High (Hz)"});
  table.headers.insert(table.headers.end(), {"In quote", "Flags"});
  // Cells follow the header order: seven figures, then the two Hz cells when withHz, then the two
  // word columns, so every row has 11 cells with a known supply and 9 without.
  for (const auto& band : analysis.bands) {
    std::vector<std::string> row = {std::to_string(band.harmonic) + "X", std::to_string(band.blades),
                                    rpm(band.speedRpm),     rpm(band.lowRpm),
                                    rpm(band.highRpm),      decimal(band.fanLowRpm, 1, markers),
                                    decimal(band.fanHighRpm, 1, markers)};
    if (withHz) row.insert(row.end(), {hz(band.lowHz, markers), hz(band.highHz, markers)});
    row.insert(row.end(), {band.listedInQuote ? "yes" : "no", flagsText(analysis, band, style)});
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::string BandsHeading(const SpeedAnalysis& analysis) {
  std::string text = "Lockout bands, +/- 10 % around each lockout speed";
  // The assumed-count note is added only when no blade count is given and at least one band
  // exists.
  if (analysis.fanBlades == 0 && !analysis.bands.empty()) {
    text += "; assumed blade count: the job gives none, so the bands of 2 to 12 blades are shown";
  }
  return text;
}

std::vector<std::string> MarginLines(const SpeedAnalysis& analysis, const LocaleMarkers& markers) {
  std::vector<std::string> lines;
  std::string bladePassStatus;
  // The blade-pass margin shows "+/- 10 %" in place of a numeric reference, and its status is kept
  // for the note below. The other references get two places and every value three.
  for (const auto& m : analysis.margins) {
    const bool bladePass = m.key == "critical_over_blade_pass";
    if (bladePass) bladePassStatus = m.status;
    const std::string reference = bladePass ? "+/- 10 %" : decimal(m.reference, 2, markers);
    lines.push_back(m.title + ": " + decimal(m.value, 3, markers) + " against " + reference + ": " + m.status +
                    " (" + m.remark + ")");
  }
  if (analysis.tenPercentRulesDiffer && !analysis.bands.empty()) {
    // Each rule is a band of +/- 10 % around one speed, with another speed
    // tested against it.
    const LockoutBand& first = analysis.bands.front();
    // Without a critical_over_blade_pass margin bladePassStatus stays empty, and the note reports
    // the critical speed as clear.
    const bool testInside = bladePassStatus == "inside";
    // The first band supplies the 1X figures. For example, a blade pass of 1000 cpm gives the test
    // range 900 to 1100 cpm.
    lines.push_back("The two +/- 10 % rules differ here: the run's test is +/- 10 % around the 1X blade pass "
                    "frequency (" + rpm(0.9 * analysis.bladePassFreq) + " to " + rpm(1.1 * analysis.bladePassFreq) +
                    " cpm), and the critical speed (" + decimal(analysis.critSpeed, 1, markers) + " cpm) " +
                    (testInside ? "lies inside it" : "is clear of it") +
                    "; the 1X band is +/- 10 % around the lockout speed (" + rpm(first.lowRpm) + " to " +
                    rpm(first.highRpm) + " rpm), and the running speed (" + rpm(analysis.motorSpeed) + " rpm) " +
                    (first.has(kFlagRunningSpeed) ? "lies inside it." : "is clear of it."));
  }
  return lines;
}

std::vector<std::string> WarningLines(const SpeedAnalysis& analysis) {
  std::vector<std::string> lines;
  if (analysis.has(kFlagInsideCriticalBand)) {
    std::string text = FlagText(kFlagInsideCriticalBand, analysis);
    // Shifts the first character from lower to upper case by ASCII arithmetic, so FlagText is
    // expected to begin with a lower-case letter. A critical speed of 1000 gives the range 900 to
    // 1100 rpm.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    lines.push_back(text + ": the shaft turns within +/- 10 % of its critical speed (" +
                    rpm(0.9 * analysis.critSpeed) + " to " + rpm(1.1 * analysis.critSpeed) + " rpm)");
  }
  // A running speed inside a lockout band: the shaft runs where the blade
  // pass meets its critical speed, whatever the quote's note lists.
  const std::pair<const char*, std::string> speeds[] = {
      {kFlagRunningSpeed, "the running speed of " + rpm(analysis.motorSpeed) + " rpm"},
      {kFlagLowSpeed, "the low speed of " + rpm(analysis.lowSpeed) + " rpm"}};
  // With a blade count, there is one line per band and per speed flag it holds, and the early
  // return skips the no-count summary below.
  if (analysis.fanBlades > 0) {
    for (const auto& band : analysis.bands) {
      for (const auto& [flag, speed] : speeds) {
        if (!band.has(flag)) continue;
        std::string line = "Runs inside the " + std::to_string(band.harmonic) + "X lockout band: " +
                            rpm(band.lowRpm) + " to " + rpm(band.highRpm) + " rpm holds " + speed;
        // The unlisted remark is attached only to the running speed, not to the low speed.
        if (flag == kFlagRunningSpeed && band.has(kFlagUnlisted)) line += ", which the quote's lockout note does not list";
        lines.push_back(line);
      }
    }
    return lines;
  }
  // Without a blade count every count is a possibility: one line names the
  // counts whose bands would hold the speed.
  for (const auto& [flag, speed] : speeds) {
    // Collects the distinct blade counts whose bands hold this speed, in the order the bands list
    // them.
    std::vector<int> counts;
    for (const auto& band : analysis.bands) {
      if (band.has(flag) && std::find(counts.begin(), counts.end(), band.blades) == counts.end()) {
        counts.push_back(band.blades);
      }
    }
    if (counts.empty()) continue;
    std::string list;
    // Joins with commas and a final "and": counts 2, 4, 6 give "2, 4 and 6", and a single count
    // gives "2".
    for (size_t i = 0; i < counts.size(); ++i) {
      list += (i == 0 ? "" : i + 1 == counts.size() ? " and " : ", ") + std::to_string(counts[i]);
    }
    lines.push_back("Without a blade count: a lockout band of " + list + " blades would hold " + speed);
  }
  return lines;
}

std::vector<std::string> SummaryLines(const SpeedAnalysis& analysis, const LocaleMarkers& markers) {
  std::vector<std::string> lines;
  // With contactFactory set, the factory text replaces the critical-speed figure and its band.
  if (analysis.contactFactory) {
    lines.push_back("Critical speed: " + analysis.contactFactoryText);
  } else {
    lines.push_back("Critical speed: " + decimal(analysis.critSpeed, 1, markers) + " rpm (band " +
                    rpm(0.9 * analysis.critSpeed) + " to " + rpm(1.1 * analysis.critSpeed) + " cpm)");
  }
  lines.push_back("Motor speed: " + speedTypeText(analysis));
  std::string supply = "Supply: ";
  // A synchronous speed also names where the supply came from. A non-synchronous one can only come
  // from a set supply, so the text says "as set" and gives the reference speed. Without a supply,
  // the text notes that the Hz columns are absent, matching BandTable.
  if (analysis.supplyHz) {
    const std::string hertz = WholeText(*analysis.supplyHz) + " Hz";
    if (analysis.synchronous) {
      supply += hertz + ", synchronous " + rpm(analysis.synchronousRpm) + " rpm" +
                (analysis.supplyGiven ? " (as set)" : " (from the motor speed)");
    } else {
      supply += hertz + " (as set), reference speed " + rpm(analysis.synchronousRpm) + " rpm: no " + hertz +
                " synchronous speed within 6 % slip";
    }
  } else {
    supply += "unknown (no Hz columns)";
  }
  lines.push_back(supply);
  if (analysis.variable) {
    lines.push_back("Minimum drive speed: " + rpm(analysis.minDriveSpeedRpm) + " rpm");
  }
  if (analysis.fanBlades > 0) {
    lines.push_back("Blades: " + std::to_string(analysis.fanBlades) + ", ratio " +
                    NumberToText(analysis.ratio, markers) + ", 1X blade pass " +
                    rpm(analysis.bladePassFreq) + " cpm");
    // The quote's lockout note is shown only when the critical speed is known.
    if (!analysis.contactFactory) {
      lines.push_back("Quote's lockout note: " + (analysis.quoteNote.empty() ? std::string("none") : analysis.quoteNote));
    }
  } else if (analysis.contactFactory) {
    lines.push_back("Blades: not given; the critical speed is not known, so no lockout bands and no blade scan "
                    "apply");
  } else {
    lines.push_back("Blades: not given; bands of 2 to 12 blades against the selected tube" +
                    (analysis.selectedTube.empty() ? std::string{} : " (" + analysis.selectedTube + ")"));
    std::string scan = "The run's blade scan";
    if (!analysis.scanTube.empty()) {
      scan += " against the " + analysis.scanTube + " tube";
      // The scan tube is called the first tube tried only when it differs from a known selected
      // tube.
      if (analysis.scanTube != analysis.selectedTube && !analysis.selectedTube.empty()) {
        scan += ", the first tube the run tried";
      }
    }
    // An empty scanList reads "no issue".
    lines.push_back(scan + ": " + (analysis.scanList.empty() ? std::string("no issue") : analysis.scanList));
  }
  return lines;
}

std::string AnalysisReport(const SpeedAnalysis& analysis, const LocaleMarkers& markers) {
  std::string out;
  for (const auto& line : SummaryLines(analysis, markers)) out += line + "\n";
  for (const auto& line : WarningLines(analysis)) out += line + "\n";
  if (!analysis.margins.empty()) {
    out += "\nMargins\n";
    for (const auto& line : MarginLines(analysis, markers)) out += "  " + line + "\n";
  }
  // Uses the default EveryFlag style, because the report prints no BandsHeading and each row must
  // still carry the assumed-count flag.
  const AnalysisTable table = BandTable(analysis, markers);
  // Without bands the report ends after the margins, with no table heading.
  if (table.rows.empty()) return out;
  out += "\nLockout bands\n";
  // Each column is as wide as its longest cell, header included, so the padding below is never
  // negative.
  std::vector<size_t> widths(table.headers.size());
  for (size_t c = 0; c < widths.size(); ++c) {
    widths[c] = table.headers[c].size();
    for (const auto& row : table.rows) widths[c] = std::max(widths[c], row[c].size());
  }
  // Each cell is preceded by one space after a leading space, so rows start two spaces in.
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text = " ";
    for (size_t c = 0; c < cells.size(); ++c) {
      const bool last = c + 1 == cells.size();
      // Numbers right-aligned, words left.
      const bool left = c == cells.size() - 1 || c == cells.size() - 2;
      const std::string pad(widths[c] - cells[c].size(), ' ');
      text += " " + (left ? cells[c] + (last ? "" : pad) : pad + cells[c]);
    }
    out += text + "\n";
  };
  line(table.headers);
  for (const auto& row : table.rows) line(row);
  return out;
}

}  // namespace korvash
