#pragma once
// Session files (".dsd"): the job's 32 input fields, one per line, CRLF, in a
// fixed order. Texts as typed, flags as "True"/"False", numbers in the
// locale's general form with one leading space when not negative.

#include <optional>
#include <string>
#include <string_view>

#include "core/job/services.h"
#include "core/job/session.h"
#include "core/text/numbers.h"

namespace korvash {

inline constexpr int kSessionLines = 32;

// The file a save writes for a chosen path: the path itself when it ends in
// exactly ".dsd" (lower case), otherwise the path with ".dsd" added.
std::string SessionSavePath(const std::string& chosenPath);

// The whole file. A line break inside a text becomes a space, so a text can
// never shift the layout. Reals are written in the shortest form that reads
// back to the same value.
std::string SessionText(const Session& session, const LocaleMarkers& markers);

struct SessionReadError {
  int line = 0;  // 1..32: the line that is missing or cannot be converted
  std::string reason;
};

// The markers a session file's numbers are read with. The writer never puts a
// group separator into a file, so when the number lines hold periods only,
// or commas only, that marker is the decimal marker of the machine that
// wrote the file, whatever this machine's is: a job saved on a period
// machine opens on a comma machine and the reverse. A file whose number
// lines hold both kinds (edited by hand), or neither, is read by the
// machine's rules.
LocaleMarkers SessionFileMarkers(std::string_view text, const LocaleMarkers& machine);

// Reads the first 32 lines of a file's text (anything after them is ignored;
// a line longer than 64 KB is refused; a UTF-8 byte-order mark before the
// first line is skipped) over a copy of base, its numbers read with
// SessionFileMarkers. Nothing when a line is missing or cannot be converted;
// error then names the line.
std::optional<Session> ParseSession(std::string_view text, const Session& base, const LocaleMarkers& machine,
                                    SessionReadError& error);

// Writes the job to SessionSavePath(chosenPath) through a temporary file in
// the same folder that replaces the target only once it is complete, so a
// failed save leaves any earlier file intact. A failure is reported to the
// user (file and reason) and gives false.
bool SaveSession(const Session& session, const std::string& chosenPath, Services& services);

// Reads the file at path (no extension added; at most 1 MB, a regular file
// only, read once as a snapshot). Only a whole, valid file
// replaces the job's 32 saved fields; otherwise the job is left as it was, the
// user is told which file and what failed, and the result is false.
bool OpenSession(Session& session, const std::string& path, Services& services);

}  // namespace korvash
