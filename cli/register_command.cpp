// korvash-register.so (cli/modules.h): korvash-cli's side of the quote
// register, the recording step after a quote and `korvash-cli register ...`.
// Only korvash_register_module is exported.

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/console_services.h"
#include "cli/modules.h"
#include "korvash_version.h"
#include "core/analysis/plain_number.h"
#include "core/analysis/speed_analysis.h"
#include "core/files/fdf_writer.h"
#include "core/files/locations.h"
#include "core/files/session_file.h"
#include "core/files/whole_file.h"
#include "core/job/field_limits.h"
#include "register/quote_recording.h"
#include "register/register_csv.h"
#include "register/sqlite_register.h"
#include "sheet/sheet_filler.h"  // the sheet's file name

namespace korvash::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The register of this program: in its data folder, as the desktop program
// keeps it (beside the program in a build tree or a portable copy).
std::optional<RegisterPlace> placeOf(const std::string& chosen) {
  // A path given with --register counts as the user's choice (userChosen true), so
  // RunRegisterCommand treats its absence as a mistyped name rather than an empty register.
  if (!chosen.empty()) return RegisterPlace{chosen, true};
  const std::string folder = DesktopProgramFolder(GatherPlaceFacts(ExecutableFolder()));
  // Without a desktop folder nothing is returned after the complaint: RunRegisterCommand then
  // exits with kExitFileFailure, and recordQuote records nothing.
  if (folder.empty()) {
    Complain("the quote register has no place: neither $XDG_DATA_HOME nor a home folder is known");
    return std::nullopt;
  }
  return ProgramRegisterPlace(folder);
}

// The reason is printed first, then the synopsis, both on stderr, and every caller returns the
// kExitUsage given here.
int usage(const std::string& why) {
  Complain(why);
  std::fputs("usage: korvash-cli register list [--search TEXT] [--limit N] [--json]\n"
             "       korvash-cli register show ID [--json]\n"
             "       korvash-cli register sheet ID [OUT.pdf]\n"
             "       korvash-cli register session ID OUT.dsd\n"
             "       korvash-cli register export OUT.csv\n"
             "       korvash-cli register delete ID\n"
             "       korvash-cli register backup OUT.sqlite3\n"
             "       korvash-cli register restore COPY.sqlite3\n"
             "       (each also takes --register FILE)\n",
             stderr);
  return kExitUsage;
}

// Only a text that is wholly a non-negative decimal is accepted: "007" gives 7, while "", "12x",
// "+5" and a number beyond int64_t (result_out_of_range) are refused.
bool parseWhole(const std::string& text, int64_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc{} && result.ptr == end && value >= 0;
}

// Every failure's message is shown here, so callers must not complain again. NotFound gives
// kExitNoRecord, TooLarge gives kExitUsage, and any other status gives kExitFileFailure.
int exitOf(const RegisterResult& result) {
  if (result.ok()) return kExitOk;
  Complain(result.message);
  if (result.status == RegisterStatus::NotFound) return kExitNoRecord;
  if (result.status == RegisterStatus::TooLarge) return kExitUsage;
  return kExitFileFailure;
}

// ordered_json keeps the keys in this order in the output; low_speed_rpm becomes null when
// lowSpeed is zero or less.
Json summaryJson(const QuoteSummary& q) {
  const QuoteFacts& f = q.facts;
  return Json{{"id", q.id},
              {"time", q.timeUtc},
              {"customer", f.customer},
              {"location", f.location},
              {"phone", f.phone},
              {"po", f.po},
              {"model", f.model},
              {"series", f.series},
              {"tube", f.tube},
              {"span", f.span},
              {"span_units", f.spanUnits},
              {"motor_power", f.motorPower},
              {"power_units", f.powerUnits},
              {"motor_speed_rpm", f.motorSpeed},
              {"low_speed_rpm", f.lowSpeed > 0 ? Json(f.lowSpeed) : Json(nullptr)},
              {"speed_type", f.speedType},
              {"service_factor", f.serviceFactor},
              {"critical_speed_rpm", f.criticalSpeed},
              {"quantity", f.quantity},
              {"lockout_note", f.lockoutNote}};
}

// fwrite passes the bytes through unformatted, embedded NULs included.
void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Two-space indent; ensure_ascii false keeps UTF-8 as it is, and the replace handler writes
// invalid UTF-8 in a stored text as U+FFFD instead of throwing.
std::string dump(const Json& json) { return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"; }

// A stored text for the terminal: escaped as the program's messages are, so
// that a customer name can neither move the cursor, retitle the terminal nor
// break a line of the table (a tab shows as \t).
std::string cell(const std::string& text) { return EscapeText(text, std::string::npos); }

// The form `register sheet` fills from, found the same way as the sheet command's programForm.
std::string formPath() { return (fs::path(FormSourceFolder(GatherPlaceFacts(ExecutableFolder()))) / kFormFileName).string(); }

// The forms no output may replace: the one sheets are filled from, and the
// copy in the program folder that the quotes there name.
std::vector<std::string> formPaths() {
  const PlaceFacts facts = GatherPlaceFacts(ExecutableFolder());
  std::vector<std::string> forms{(fs::path(FormSourceFolder(facts)) / kFormFileName).string()};
  // The program folder's copy is added only when a desktop program folder is known; otherwise only
  // the source form is guarded.
  if (const std::string folder = DesktopProgramFolder(facts); !folder.empty()) {
    forms.push_back((fs::path(folder) / kFormFileName).string());
  }
  return forms;
}

// A file of the register's personal data written for the user (the CSV):
// readable by them alone, as a copy of the register is. A file it replaces
// loses what others could read of it first.
bool writePrivateFile(const std::string& path, const std::string& bytes, std::string& reason) {
  const std::string target = ResolveUserPath(path);
  struct stat st {};
  // lstat looks at the target itself, so a link or a non-regular file is left alone; masking with
  // 07700 keeps the owner and special bits and drops every group and other bit.
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
    ::chmod(target.c_str(), st.st_mode & 07700);
  }
  // umask 077 makes a file created by the write 0600 at most; the old mask is restored at once so
  // later files are unaffected.
  const mode_t previous = ::umask(077);
  const bool written = WriteWholeFile(path, bytes, PathKind::UserChosen, reason);
  ::umask(previous);
  return written;
}

struct Parsed {
  std::vector<std::string> positional;
  std::string registerPath;
  std::string search;
  // Tells an explicit --search "" apart from no --search, which matters for the length check.
  bool hasSearch = false;
  // -1 stands for no --limit and is passed to list unchanged.
  int64_t limit = -1;
  bool json = false;
};

// Options anywhere after the sub-command; false (told) when not understood.
bool parse(const std::vector<std::string>& args, bool listOptions, bool jsonOption, Parsed& out, std::string& why) {
  // Options may come before or after positionals, and a repeated option's last value wins. Each
  // `return why = ..., false` sets the reason and returns false in one statement.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--register") {
      if (!hasValue) return why = "--register needs a file", false;
      out.registerPath = args[++i];
    } else if (a == "--json" && jsonOption) {
      out.json = true;
    } else if (a == "--search" && listOptions) {
      if (!hasValue) return why = "--search needs a text", false;
      out.search = args[++i];
      out.hasSearch = true;
    } else if (a == "--limit" && listOptions) {
      // The value is skipped only once it has parsed, so `--limit` followed by `x` is refused
      // rather than taken as a positional.
      if (!hasValue || !parseWhole(args[i + 1], out.limit)) return why = "--limit needs a whole number", false;
      ++i;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return why = "unknown option " + a, false;
    } else {
      out.positional.push_back(a);
    }
  }
  return true;
}

// The command on the opened register; its exit code.
int runOn(QuoteRegister& reg, const std::string& command, const Parsed& p, int64_t id);

}  // namespace

namespace {

// The table's recordQuote entry; a register without a place has already been complained about, so
// nothing more is said.
void recordQuote(const std::string& registerPath, const Session& session, const SelectionState& state,
                 const std::string& fdfBytes) {
  const std::optional<RegisterPlace> place = placeOf(registerPath);
  if (!place) return;
  // The speed analysis stored with the record is computed here from the same session and state the
  // quote used.
  const RecordingOutcome outcome = RecordIssuedQuote(*place, session, state, fdfBytes, AnalyseSpeeds(session, state, {}));
  // One message for the run, whatever happened; the quote goes on.
  if (!outcome.message.empty()) Complain(outcome.message);
}

}  // namespace

// Everything about the arguments is checked before the register is located or opened, so a usage
// error never touches a file.
int RunRegisterCommand(const std::vector<std::string>& args) {
  if (args.empty()) return usage("register needs a command");
  const std::string command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  Parsed p;
  std::string why;
  const bool listOptions = command == "list";
  const bool jsonOption = command == "list" || command == "show";
  if (!parse(rest, listOptions, jsonOption, p, why)) return usage(why);

  // Positional counts: list takes none; show, delete, export, backup and restore take one; sheet
  // takes an id and an optional OUT; session takes an id and OUT. Example: `register sheet 4 a.pdf
  // b.pdf` has three, above 1 + 1, and is refused.
  size_t wanted = 0, optional = 0;
  if (command == "list") {
  } else if (command == "show" || command == "delete") {
    wanted = 1;
  } else if (command == "sheet") {
    wanted = 1;
    optional = 1;
  } else if (command == "session") {
    wanted = 2;
  } else if (command == "export" || command == "backup" || command == "restore") {
    wanted = 1;
  } else {
    return usage("unknown register command " + command);
  }
  if (p.positional.size() < wanted || p.positional.size() > wanted + optional) {
    return usage("wrong arguments for register " + command);
  }
  int64_t id = 0;
  // Every command that takes an id has it first among the positionals.
  const bool takesId = command == "show" || command == "delete" || command == "sheet" || command == "session";
  if (takesId && !parseWhole(p.positional[0], id)) return usage("a record id is a whole number: " + p.positional[0]);
  if (p.hasSearch && TextLength(p.search) > kSearchLimit) {
    return usage("a search text has at most " + std::to_string(kSearchLimit) + " characters");
  }

  const std::optional<RegisterPlace> place = placeOf(p.registerPath);
  if (!place) return kExitFileFailure;
  // No output may be the register, a file SQLite keeps beside it, or the
  // form: refused before anything is read or written.
  std::string output;
  // Each command's output path, if it has one: sheet without OUT writes kFilledSheetName in the
  // current folder, and that path is checked too.
  if (command == "export" || command == "backup") output = p.positional[0];
  if (command == "session") output = p.positional[1];
  if (command == "sheet") output = p.positional.size() > 1 ? p.positional[1] : std::string(kFilledSheetName);
  if (!output.empty() && (OutputIsTheRegister(output, place->path) || OutputIsTheForm(output, formPaths()))) {
    return kExitUsage;
  }
  // Restoring a register from itself is refused before it is opened.
  if (command == "restore" && SameFile(p.positional[0], place->path)) {
    Complain("the copy " + ShowPath(p.positional[0]) + " is the quote register itself; nothing was changed");
    return kExitUsage;
  }

  RegisterOpening opening = OpenSqliteRegister(*place);
  // Notices from opening are shown even when the opening fails.
  for (const auto& notice : opening.notices) Complain(notice);
  if (!opening.reg) return exitOf(opening.result);
  QuoteRegister& reg = *opening.reg;
  // A register named that is not there: a mistyped name, not an empty
  // register (the program's own register, never recorded in, is empty).
  if (!opening.found && place->userChosen && command != "restore") {
    Complain("The quote register " + reg.where() + " does not exist.");
    return kExitFileFailure;
  }
  const int status = runOn(reg, command, p, id);
  // Notices the command gathered are shown after it, whatever its status.
  for (const auto& notice : reg.takeNotices()) Complain(notice);
  return status;
}

namespace {

int runOn(QuoteRegister& reg, const std::string& command, const Parsed& p, int64_t id) {
  if (command == "list") {
    std::vector<QuoteSummary> rows;
    // The first page from offset 0, with at most p.limit rows; -1 when no --limit was given.
    if (RegisterResult r = reg.list(p.search, 0, p.limit, rows); !r.ok()) return exitOf(r);
    if (p.json) {
      Json array = Json::array();
      for (const auto& q : rows) array.push_back(summaryJson(q));
      print(dump(array));
      return kExitOk;
    }
    // Tab-separated; the id and time are written as they are, and only the stored texts go through
    // cell.
    std::string out = "id\ttime\tcustomer\tlocation\tpo\tmodel\n";
    for (const auto& q : rows) {
      out += std::to_string(q.id) + "\t" + q.timeUtc + "\t" + cell(q.facts.customer) + "\t" + cell(q.facts.location) +
             "\t" + cell(q.facts.po) + "\t" + cell(q.facts.model) + "\n";
    }
    print(out);
    return kExitOk;
  }
  if (command == "export") {
    // Every record, newest first, streamed page by page.
    std::string csv = CsvHeader();
    std::vector<QuoteSummary> rows;
    // The loop ends on the first page shorter than kPage. With 4000 records, two full pages are
    // followed by a third call that returns none.
    constexpr int64_t kPage = 2000;
    for (int64_t offset = 0;; offset += kPage) {
      if (RegisterResult r = reg.list("", offset, kPage, rows); !r.ok()) return exitOf(r);
      for (const auto& q : rows) csv += CsvRow(q);
      if (static_cast<int64_t>(rows.size()) < kPage) break;
    }
    std::string reason;
    // The file is written only after every page has been read, so a failing page leaves no partial
    // CSV.
    if (!writePrivateFile(p.positional[0], csv, reason)) {
      Complain("cannot write " + p.positional[0] + ": " + reason);
      return kExitFileFailure;
    }
    return kExitOk;
  }
  if (command == "backup") return exitOf(reg.backup(p.positional[0]));
  if (command == "restore") return exitOf(reg.restore(p.positional[0]));
  // remove takes a list of ids; here it holds one.
  if (command == "delete") return exitOf(reg.remove({id}));

  StoredQuote quote;
  // show, session and sheet all start from the stored record; an unknown id ends with
  // kExitNoRecord through exitOf.
  if (RegisterResult r = reg.fetch(id, quote); !r.ok()) return exitOf(r);
  if (command == "show") {
    if (p.json) {
      Json object = summaryJson(quote.summary);
      object["version"] = quote.summary.version;
      object["session"] = quote.sessionText;
      // Parsing without exceptions yields a discarded value for an unreadable analysis, which is
      // shown as null rather than ending the command.
      Json analysis = Json::parse(quote.analysisJson, nullptr, false);
      object["analysis"] = analysis.is_discarded() ? Json(nullptr) : analysis;
      // Only the size of the stored data file is shown, not its bytes.
      object["fdf_bytes"] = quote.fdf.size();
      print(dump(object));
      return kExitOk;
    }
    const QuoteFacts& f = quote.summary.facts;
    std::string out;
    auto line = [&](const std::string& name, const std::string& value) { out += name + ": " + cell(value) + "\n"; };
    auto num = [](double v) { return PlainFixed(v, 2); };
    line("id", std::to_string(quote.summary.id));
    line("time", quote.summary.timeUtc);
    line("version", quote.summary.version);
    line("customer", f.customer);
    line("location", f.location);
    line("phone", f.phone);
    line("po", f.po);
    line("model", f.model);
    line("span", num(f.span) + " " + f.spanUnits);
    // Example: motorSpeed 1750 and lowSpeed 875 give "1750.00 / 875.00 rpm, " followed by the
    // speed type; a lowSpeed of 0 drops the " / " part.
    line("motor", num(f.motorPower) + " " + f.powerUnits + ", " + num(f.motorSpeed) +
                      (f.lowSpeed > 0 ? " / " + num(f.lowSpeed) : std::string()) + " rpm, " + f.speedType);
    line("service factor", num(f.serviceFactor));
    line("critical speed", num(f.criticalSpeed) + " rpm");
    line("quantity", std::to_string(f.quantity));
    line("lockout note", f.lockoutNote);
    print(out);
    return kExitOk;
  }
  if (command == "session") {
    // Stored with periods; written in this machine's form, as a session file
    // saved here would be, so it opens here as the same job.
    ConsoleServices services(".", stderr, stdout);
    SessionReadError error;
    // The stored text is read with periods whatever this machine's locale; a failure reports the
    // line and reason ParseSession gives.
    const std::optional<Session> job = ParseSession(quote.sessionText, Session{}, kPeriodLocale, error);
    if (!job) {
      Complain("record " + std::to_string(id) + " holds no readable job (line " + std::to_string(error.line) + ": " +
               error.reason + ")");
      return kExitFileFailure;
    }
    std::string reason;
    if (!WriteWholeFile(p.positional[1], SessionText(*job, services.localeMarkers()), PathKind::UserChosen, reason)) {
      Complain("cannot write " + p.positional[1] + ": " + reason);
      return kExitFileFailure;
    }
    return kExitOk;
  }
  // sheet
  ConsoleServices services(".", stderr, stdout);
  const bool chosen = p.positional.size() > 1;
  const std::string out = chosen ? p.positional[1] : std::string(kFilledSheetName);
  // The sheet library is loaded only here, so the other register commands never load it.
  const SheetModule* sheets = LoadSheetModule();
  if (sheets == nullptr) return kExitFileFailure;
  std::string error;
  // The default name counts as the program's own path and a chosen OUT as the user's, as in the
  // sheet command.
  if (!sheets->fillStoredSheet(quote, formPath(), out, chosen ? PathKind::UserChosen : PathKind::ProgramName,
                               services.localeMarkers(), error)) {
    Complain("cannot write " + out + ": " + error);
    return kExitFileFailure;
  }
  return kExitOk;
}

}  // namespace

}  // namespace korvash::cli

namespace korvash::cli {
namespace {
// The field order must match RegisterModule; the loader compares kModuleInterface and the version
// text before calling either function.
constexpr RegisterModule kModule{kModuleInterface, build::kVersionText, recordQuote, RunRegisterCommand};
}  // namespace
}  // namespace korvash::cli

// Returns a static constant table, valid for as long as the library stays loaded.
extern "C" __attribute__((visibility("default"))) const korvash::cli::RegisterModule* korvash_register_module() {
  return &korvash::cli::kModule;
}
