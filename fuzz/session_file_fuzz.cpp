// Session files are edited by hand, copied between machines and kept for
// years. Any bytes: the reader must not crash and must either take the whole
// file or change nothing. A file it takes must come back as the same job after
// the writer has written it, and writing that job again must give the same
// bytes. The job it takes is then run as "Select Driveshaft" would run it and
// must pass the job checks; the figure checks only where its figures are
// within reason, since a file can hold numbers whose products overflow. A
// byte-order mark before the first line changes nothing, and a file whose
// numbers use one kind of decimal marker reads alike on either machine.
//
// Input: one byte choosing the locale, then the file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "core/files/session_file.h"
#include "core/files/whole_file.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/scripted_services.h"
#include "tests/sweep/job_checks.h"
#include "tests/support/sample_jobs.h"

namespace korvash {
namespace {

// A job with a value in every field, so that a field the reader forgot to set,
// or set from the wrong line, shows.
Session BaseJob() {
  Session s = test::QuotableJob().session;
  s.MotorHP = 50;
  s.MotorSpeed = 1785;
  s.DBSE = 100;
  s.FanSpeed = 178.5;
  s.TubeIndex = 4;
  s.SeriesCode = 67;
  s.SFForced = true;
  s.ModulusOverride = 7e6;
  s.PromptText = "hint";
  s.SessionFile = "/jobs/base.dsd";
  return s;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace
}  // namespace korvash

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvash;
  using fuzz::Check;
  if (size == 0) return 0;
  const LocaleMarkers markers = (data[0] & 1) != 0 ? kCommaLocale : kPeriodLocale;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Session base = BaseJob();

  SessionReadError error;
  const auto job = ParseSession(text, base, markers, error);

  // The file as the open command meets it: the same answer as the text.
  const std::string path = fuzz::ScratchFolder() + "/job.dsd";
  WriteBytes(path, text);
  ScriptedServices services(fuzz::ScratchFolder());
  services.markers = markers;
  Session opened = base;
  const bool took = OpenSession(opened, path, services);
  Check(took == job.has_value(), "the open command and the reader disagree on the file");
  if (!job) {
    Check(error.line >= 1 && error.line <= kSessionLines && !error.reason.empty(),
          "a refused file without the line and reason");
    Check(sweep::FirstDifference(opened, base).empty(), "a refused file changed " + sweep::FirstDifference(opened, base));
    Check(services.messages.size() == 1, "a refused file without exactly one message");
    return 0;
  }
  Check(sweep::FirstDifference(opened, *job).empty(), "the open command read " + sweep::FirstDifference(opened, *job));
  Check(services.messages.empty(), "a file taken whole with a message");

  // A byte-order mark before the first line is no part of the file: the job
  // is the one the text after the mark gives.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    SessionReadError unmarkedError;
    const auto unmarked = ParseSession(text.substr(kByteOrderMark.size()), base, markers, unmarkedError);
    Check(unmarked && sweep::FirstDifference(*unmarked, *job).empty(), "the byte-order mark changed the job");
  }
  // A file whose number lines hold one kind of marker only reads alike on a
  // period and on a comma machine.
  if (SessionFileMarkers(text, markers).group.empty()) {
    SessionReadError otherError;
    const LocaleMarkers other = markers.decimal == "." ? kCommaLocale : kPeriodLocale;
    const auto elsewhere = ParseSession(text, base, other, otherError);
    Check(elsewhere && sweep::FirstDifference(*elsewhere, *job).empty(),
          "the file reads otherwise on the other machine");
  }

  // Fields the file does not hold stay as they were.
  SessionReadError ignored;
  const auto restored = ParseSession(SessionText(base, markers), *job, markers, ignored);
  Check(restored && sweep::FirstDifference(*restored, base).empty(), "reading a file changed an unsaved field");

  const std::string written = SessionText(*job, markers);
  const auto again = ParseSession(written, base, markers, error);
  Check(again.has_value(), "the writer wrote a file the reader refuses (line " + std::to_string(error.line) +
                               ": " + error.reason + "): " + fuzz::Printable(written));
  const std::string field = sweep::FirstDifference(*job, *again);
  Check(field.empty(), "read, written and read again, the job changes " + field);
  Check(SessionText(*again, markers) == written, "the job written a second time gives other bytes");

  // The save command writes exactly those bytes.
  const std::string savePath = fuzz::ScratchFolder() + "/saved.dsd";
  Check(SaveSession(*job, savePath, services), "the save command failed in a writable folder");
  Check(ReadBytes(savePath) == written, "the save command wrote other bytes than the writer");

  // What "Select Driveshaft" then does with the job (CLI's quote command).
  Session run = *job;
  if (run.ServiceFactor == 0) run.ServiceFactor = 2;
  SelectionState state;
  FillTubeTables(state);
  const std::string po = run.CustPO;
  const std::string phone = run.PhoneNo;
  std::error_code noError;
  std::filesystem::remove(programFile(services, "KORVASH.fdf"), noError);
  SelectDriveshaft(run, state, services, po, phone);
  if (run.MotorDataDone && run.DSDataDone && RunInputsUsable(*job)) {
    const bool figures = sweep::FiguresWithinReason(run);
    for (const auto& problem : sweep::CodeProblems(run, state)) fuzz::Fail("after the run: " + problem);
    if (figures) {
      for (const auto& problem : sweep::FigureProblems(run, state)) fuzz::Fail("after the run: " + problem);
    }
    if (std::filesystem::exists(programFile(services, "KORVASH.fdf"), noError)) {
      for (const auto& problem : sweep::QuoteProblems(programFile(services, "KORVASH.fdf"), run, figures)) {
        fuzz::Fail("the quote: " + problem);
      }
    }
  }
  return 0;
}
