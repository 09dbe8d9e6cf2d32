#pragma once
// The analysis as people read it: the band table's cells, the margin lines and
// the summary lines, with the numbers in the given locale's decimal marker.
// The window, the sheet page and the headless front end's text show these.

#include <string>
#include <vector>

#include "core/analysis/speed_analysis.h"
#include "core/text/numbers.h"

namespace korvash {

struct AnalysisTable {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;  // one per band, cells under the headers
};

// Columns: multiple, blades, motor rpm, band low/high (motor rpm), band
// low/high (fan rpm), band low/high (Hz, only when the supply is known),
// listed in the quote, flags. The last two columns are words, the others
// numbers.
//
// Without a blade count every band is of an assumed count: where a table says
// so once in its heading (BandsHeading), the flags leave it out.
enum class FlagsStyle { EveryFlag, AssumedCountInHeading };
AnalysisTable BandTable(const SpeedAnalysis& analysis, const LocaleMarkers& markers,
                        FlagsStyle style = FlagsStyle::EveryFlag);

// The words above the band table: what the bands are and, without a blade
// count, that every band is of an assumed count.
std::string BandsHeading(const SpeedAnalysis& analysis);

// One line per margin: "Critical speed / motor speed  1.25  (1.15: not applied - ...)".
std::vector<std::string> MarginLines(const SpeedAnalysis& analysis, const LocaleMarkers& markers);

// Critical speed, motor speeds, supply, the quote's note, the blade scan or the
// contact-factory text.
std::vector<std::string> SummaryLines(const SpeedAnalysis& analysis, const LocaleMarkers& markers);

// What the analysis warns of, in the worst colour wherever it is shown: a
// running speed inside the critical-speed band ("Runs inside the
// critical-speed band: ...") or inside a lockout band ("Runs inside the 2X
// lockout band: ..."); empty when nothing.
std::vector<std::string> WarningLines(const SpeedAnalysis& analysis);

// The whole analysis as aligned text (summary, margins, table).
std::string AnalysisReport(const SpeedAnalysis& analysis, const LocaleMarkers& markers);

}  // namespace korvash
