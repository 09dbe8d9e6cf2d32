#pragma once
// What must hold after any selection run, for any job: the checks of the
// whole-domain sweep, shared with the fuzz targets. Each gives a list of
// problems in words; an empty list means the job passed.

#include <string>
#include <vector>

#include "core/job/session.h"
#include "core/text/numbers.h"

namespace korvash::sweep {

using Problems = std::vector<std::string>;

// The name of the first field in which the two jobs differ, or "" when they
// hold the same values in every field.
std::string FirstDifference(const Session& a, const Session& b);

// Series, tube, interaction and material codes in their sets, tube 99 only
// with series 99; the model prefix matching the series; the notes numbered in
// order.
Problems CodeProblems(const Session& session, const SelectionState& state);

// Every number of the two records finite; the weight table's rows adding up to
// the totals.
Problems FigureProblems(const Session& session, const SelectionState& state);

// Both of the above.
Problems RunProblems(const Session& session, const SelectionState& state);

// The quote file read back with the selection sheet's reader: well-formed, one
// value per field line, naming the form, and (with figures) every figure a
// number.
Problems QuoteProblems(const std::string& path, const Session& session, bool figures = true);

// Whether every figure of the job lies within a million times what the data
// windows ever take (powers, speeds, lengths and factors up to 1e6, ratio and
// fan speed from 1e-6, a modulus override up to 1e12). Beyond that, products of the figures may overflow:
// only a file or a paste brings such figures, and only the code checks apply.
bool FiguresWithinReason(const Session& session);

// The batch harness's line for the job: model prefix, tube size and letter of
// the known kinds, on one line.
Problems BatchLineProblems(const std::string& line);

// The job written as a session file and read back: the same job, and the same
// bytes when written again.
Problems SessionFileProblems(const Session& session, const LocaleMarkers& markers);

}  // namespace korvash::sweep
