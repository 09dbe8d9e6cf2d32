// korvash-cli run as a process on small fixtures.

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <clocale>
#include <sys/wait.h>
#include <unistd.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/catalogue/tube_catalogue.h"
#include "core/engine/selection_run.h"
#include "core/files/session_file.h"
#include "core/front/job_start.h"
#include "sheet/sheet_filler.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace korvash {
namespace {

namespace fs = std::filesystem;

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string binDir() {
  const char* dir = std::getenv("KORVASH_BIN_DIR");
  return dir ? dir : "";
}

// The committed fixtures, by the source folder the build compiles in: a
// compiler cache that shares objects between clones names sources by relative
// paths, so __FILE__ would not find them.
fs::path fixture(const std::string& name) { return fs::path(KORVASH_SOURCE_DIR) / "tests" / "fixtures" / name; }

// Runs korvash-cli (the built one, or the copy at program) with the arguments
// under the given locale; its standard output and error are collected through
// files in the folder.
Result runCli(const test::TempFolder& folder, const std::vector<std::string>& args, const std::string& locale = "C",
              std::string program = {}) {
  if (program.empty()) program = binDir() + "/korvash-cli";
  const std::string outPath = folder.file("cli.out").string();
  const std::string errPath = folder.file("cli.err").string();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back("LC_ALL=" + locale);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  // Quotes here never reach the register beside the build's program (or in
  // the user's data folder): the register's own tests give it a scratch file.
  static std::string noRegister = "--no-register";
  for (const auto& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
    if (argv.size() == 2 && a == "quote") argv.push_back(noRegister.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.str().c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  Result result;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = test::readFile(outPath);
  result.err = test::readFile(errPath);
  return result;
}

std::vector<std::string> lines(const std::string& text, const std::string& end = "\r\n") {
  std::vector<std::string> result;
  for (size_t pos = 0; pos < text.size();) {
    size_t next = text.find(end, pos);
    if (next == std::string::npos) next = text.size();
    result.push_back(text.substr(pos, next - pos));
    pos = next + end.size();
  }
  return result;
}

std::string crlf(const std::vector<std::string>& list) {
  std::string text;
  for (const auto& line : list) text += line + "\r\n";
  return text;
}

// The job fixture with some of its 32 lines replaced (line number, text).
fs::path jobFile(const test::TempFolder& folder, const std::vector<std::pair<int, std::string>>& changes) {
  auto job = lines(test::readFile(fixture("cli_job.dsd")));
  for (const auto& [line, text] : changes) job.at(static_cast<size_t>(line - 1)) = text;
  const fs::path path = folder.file("job.dsd");
  test::writeFile(path, crlf(job));
  return path;
}

std::string fieldLine(const std::string& fdf, const std::string& tail) {
  for (const auto& line : lines(fdf)) {
    if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) return line;
  }
  return {};
}

// The values of a filled PDF form, by field name.
std::map<std::string, std::string> formValues(const fs::path& pdfPath) {
  QPDF pdf;
  pdf.processFile(pdfPath.string().c_str());
  QPDFAcroFormDocumentHelper form(pdf);
  std::map<std::string, std::string> values;
  for (auto& field : form.getFormFields()) values[field.getFullyQualifiedName()] = field.getValueAsString();
  return values;
}

TEST(CliUsage, WrongArgumentsGiveTheUsageAndExitCode2) {
  test::TempFolder folder;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"batch"}, {"batch", "a.csv"}, {"quote", "a.dsd", "out", "extra"}, {"select", "a", "b"}}) {
    const Result r = runCli(folder, args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind("usage: korvash-cli batch INPUT.csv OUTPUT.csv\n", 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(CliUsage, HelpAndVersionPrintOnStandardOutputAndExit0) {
  test::TempFolder folder;
  for (const char* help : {"--help", "-h"}) {
    const Result r = runCli(folder, {help});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("usage: korvash-cli batch INPUT.csv OUTPUT.csv\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("korvash-cli --help | --version\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty());
  }
  const Result r = runCli(folder, {"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "korvash-cli 3.0.6\n");
  EXPECT_TRUE(r.err.empty());
}

// Every file under a folder with its bytes, to show that nothing there changed.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    files[fs::relative(entry.path(), root).string()] = entry.is_regular_file() ? test::readFile(entry.path()) : "";
  }
  return files;
}

// korvash-cli installed under a prefix (the program in <prefix>/bin, its
// libraries in <prefix>/lib/korvash, the form in <prefix>/share/korvash)
// quotes with the installed form and writes nothing under the prefix.
TEST(CliQuote, InstalledUnderAPrefixTakesTheFormFromShareAndWritesOnlyTheOutputFolder) {
  test::TempFolder folder;
  const fs::path prefix = folder.file("prefix");
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "lib" / "korvash");
  fs::create_directories(prefix / "share" / "korvash");
  fs::copy_file(fs::path(binDir()) / "korvash-cli", prefix / "bin" / "korvash-cli");
  for (const char* library : {"korvash-sheet.so", "korvash-register.so"}) {
    fs::copy_file(fs::path(binDir()) / library, prefix / "lib" / "korvash" / library);
  }
  const Result missing = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"}, "C",
                                (prefix / "bin" / "korvash-cli").string());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("korvash-cli: the form " + (prefix / "share" / "korvash" / "KORVASH.pdf").string() +
                             " cannot be read: No such file or directory\n"),
            std::string::npos)
      << missing.err;

  fs::copy_file(fs::path(binDir()) / "KORVASH.pdf", prefix / "share" / "korvash" / "KORVASH.pdf");
  const auto installed = tree(prefix);
  const Result r = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"}, "C",
                          (prefix / "bin" / "korvash-cli").string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test::readFile(folder.file("out/KORVASH.pdf")), test::readFile(fs::path(binDir()) / "KORVASH.pdf"));
  EXPECT_EQ(formValues(folder.file("out/KORVASH Selection Sheet.pdf")).at("PartNum"), "TQ67 275L");
  EXPECT_EQ(tree(prefix), installed);
}

// The libraries a run loads, as the dynamic loader reports them (glibc's
// LD_DEBUG, written to files in the folder).
std::string loadedLibraries(const test::TempFolder& folder, const std::vector<std::string>& args,
                            const std::string& program = {}) {
  const fs::path log = folder.file("loader");
  fs::create_directories(log);
  setenv("LD_DEBUG", "files", 1);
  setenv("LD_DEBUG_OUTPUT", (log / "ld").c_str(), 1);
  runCli(folder, args, "C", program);
  unsetenv("LD_DEBUG");
  unsetenv("LD_DEBUG_OUTPUT");
  std::string text;
  for (const auto& entry : fs::directory_iterator(log)) text += test::readFile(entry.path());
  fs::remove_all(log);
  return text;
}

// Only the commands that fill a sheet load the sheet library and the PDF
// library behind it, only those of the quote register the register library
// and SQLite; no command loads a GUI library.
TEST(CliLibraries, EachCommandLoadsOnlyTheLibrariesItUses) {
  test::TempFolder folder;
  test::writeFile(folder.file("cases.csv"), test::readFile(fixture("cli_cases.csv")));
  const Result quoted = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"});
  ASSERT_EQ(quoted.exitCode, 0) << quoted.err;
  struct Run {
    std::vector<std::string> args;
    bool sheet;
    bool reg;
  };
  const std::string registerFile = folder.file("register.sqlite3").string();
  // (quote runs here with --no-register, which needs no register.)
  const std::vector<Run> runs = {
      {{"--version"}, false, false},
      {{"batch", "cases.csv", "results.csv"}, false, false},
      {{"analysis", fixture("cli_job.dsd").string()}, false, false},
      {{"quote", fixture("cli_job.dsd").string(), "again"}, true, false},
      {{"sheet", "out/KORVASH.fdf", "sheet.pdf"}, true, false},
      {{"register", "list", "--register", registerFile}, false, true},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.args[0] + (run.args.size() > 1 ? " " + run.args[1] : ""));
    const std::string loaded = loadedLibraries(folder, run.args);
    ASSERT_NE(loaded.find("file=libc.so.6"), std::string::npos) << "no loader report:\n" << loaded;
    const auto has = [&](const std::string& name) { return loaded.find("file=" + name) != std::string::npos; };
    EXPECT_EQ(has((fs::path(binDir()) / "korvash-sheet.so").string()), run.sheet);
    // The PDF library, with the TLS library it brings.
    EXPECT_EQ(has("libqpdf.so"), run.sheet);
    EXPECT_EQ(has("libgnutls.so"), run.sheet);
    EXPECT_EQ(has((fs::path(binDir()) / "korvash-register.so").string()), run.reg);
    EXPECT_EQ(has("libsqlite3.so"), run.reg);
    for (const char* gui : {"libQt6", "libicu", "libglib"}) EXPECT_EQ(loaded.find(gui), std::string::npos) << gui;
  }
}

// A copy of korvash-cli without its libraries runs every command but those
// that need one, which say what is missing and exit with 1.
TEST(CliLibraries, AMissingLibraryIsToldAndExitsWith1) {
  test::TempFolder folder;
  fs::create_directory(folder.file("program"));
  const fs::path program = folder.file("program") / "korvash-cli";
  fs::copy_file(fs::path(binDir()) / "korvash-cli", program);
  fs::copy_file(fs::path(binDir()) / "KORVASH.pdf", folder.file("program") / "KORVASH.pdf");
  const auto missing = [&](const std::string& what, const std::string& kind, const std::string& file) {
    return "korvash-cli: cannot " + what + ": the program's " + kind + " library " +
           (folder.file("program") / file).string() + " cannot be loaded (";
  };
  const std::string noSheet = missing("fill the selection sheet", "sheet", "korvash-sheet.so");

  const Result quote = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"}, "C", program.string());
  EXPECT_EQ(quote.exitCode, 1);
  EXPECT_NE(quote.err.find(noSheet), std::string::npos) << quote.err;
  EXPECT_NE(quote.err.find("; install the program again\n"), std::string::npos) << quote.err;
  EXPECT_TRUE(fs::exists(folder.file("out/KORVASH.fdf"))) << "the quote itself is written";
  EXPECT_FALSE(fs::exists(folder.file("out") / kFilledSheetName));

  const Result sheet = runCli(folder, {"sheet", "out/KORVASH.fdf"}, "C", program.string());
  EXPECT_EQ(sheet.exitCode, 1);
  EXPECT_EQ(sheet.err.rfind(noSheet, 0), 0u) << sheet.err;
  EXPECT_FALSE(fs::exists(folder.file("out") / kFilledSheetName));

  const Result list = runCli(folder, {"register", "list", "--register", "register.sqlite3"}, "C", program.string());
  EXPECT_EQ(list.exitCode, 1);
  EXPECT_EQ(list.err.rfind(missing("open the quote register", "register", "korvash-register.so"), 0), 0u) << list.err;
  EXPECT_FALSE(fs::exists(folder.file("register.sqlite3")));

  test::writeFile(folder.file("cases.csv"), test::readFile(fixture("cli_cases.csv")));
  const Result batch = runCli(folder, {"batch", "cases.csv", "results.csv"}, "C", program.string());
  EXPECT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_EQ(runCli(folder, {"--version"}, "C", program.string()).exitCode, 0);
}

TEST(CliBatch, WritesOneLinePerCaseAndMessagesToStandardError) {
  test::TempFolder folder;
  const Result r = runCli(folder, {"batch", fixture("cli_cases.csv").string(), "out.csv"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test::readFile(folder.file("out.csv")),
            crlf({"TQ67 275L", "TQ67 275M", "TQ67 275X", "TQ60 275-C.F.", "C.F.275X", "C.F.9900",
                  "Invalid case: cell 4 (fan speed) is not above 0"}));
  // The comma hint belongs to the read phase, before any case runs.
  EXPECT_EQ(r.err,
            "KORVASH: Please use a . instead of a ,\n"
            "Power Limit: Contact Tervane Gear Company directly for this application.\n"
            "Tube Limit: Contact Tervane Gear Company directly for this application.\n");
  EXPECT_TRUE(r.out.empty());
}

TEST(CliBatch, MissingInputGivesTheHarnessMessageAnEmptyOutputAndExitCode1) {
  test::TempFolder folder;
  const Result r = runCli(folder, {"batch", "missing.csv", "out.csv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "KORVASH: There was an error in reading/writing the files.  Files will close\n"
            "korvash-cli: cannot read missing.csv: No such file or directory\n");
  EXPECT_TRUE(fs::is_regular_file(folder.file("out.csv")));
  EXPECT_EQ(fs::file_size(folder.file("out.csv")), 0u);
}

TEST(CliBatch, NinthCellRunsTheCasesReadSoFarAndExitsWith1) {
  test::TempFolder folder;
  test::writeFile(folder.file("in.csv"), "100,1780,80,8,178,2,\r\n80,1480,80,8,148,2,a,b,c,\r\n100,1780,80,8,178,2,\r\n");
  const Result r = runCli(folder, {"batch", "in.csv", "out.csv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(test::readFile(folder.file("out.csv")), crlf({"TQ67 275L", "TQ67 275M"}));
  EXPECT_EQ(r.err,
            "KORVASH: There was an error in reading/writing the files.  Files will close\n"
            "korvash-cli: cannot read in.csv: line 2 has more than 8 cells\n");
}

// A batch's messages are buffered: far more of them than the buffer holds
// still come out whole and in order, before the complaint of a run that ends
// on an error, also when standard output and standard error are one file.
TEST(CliBatch, ManyMessagesComeOutInOrderBeforeTheComplaint) {
  test::TempFolder folder;
  std::string cases = "Motor HP,Motor RPM,DBSE,Blades,Fan RPM,SF,\r\n";
  constexpr int kCases = 3000;  // about 220 KB of messages
  for (int i = 0; i < kCases; ++i) cases += i % 3 == 2 ? "100,1780,250,8,178,2,\r\n" : "450,1780,80,8,178,2,\r\n";
  cases += "100,1780,80,8,178,2,a,b,c,\r\n";
  test::writeFile(folder.file("in.csv"), cases);

  std::string expected = "KORVASH: There was an error in reading/writing the files.  Files will close\n";
  for (int i = 0; i < kCases; ++i) {
    expected += std::string(i % 3 == 2 ? "Tube" : "Power") +
                " Limit: Contact Tervane Gear Company directly for this application.\n";
  }
  expected += "korvash-cli: cannot read in.csv: line " + std::to_string(kCases + 2) + " has more than 8 cells\n";
  const Result r = runCli(folder, {"batch", "in.csv", "out.csv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err == expected) << r.err.substr(0, 400);
  EXPECT_TRUE(r.out.empty());

  // Both streams into one file, as a terminal or `2>&1` shows them.
  const pid_t pid = fork();
  if (pid == 0) {
    const int both = ::open(folder.file("both.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (both < 0 || dup2(both, 1) < 0 || dup2(both, 2) < 0 || chdir(folder.str().c_str()) != 0) _exit(126);
    const std::string program = binDir() + "/korvash-cli";
    execl(program.c_str(), program.c_str(), "batch", "in.csv", "out.csv", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_TRUE(test::readFile(folder.file("both.txt")) == expected);
}

TEST(CliBatch, OutputThatCannotBeCreatedExitsWith1) {
  test::TempFolder folder;
  fs::create_directory(folder.file("out.csv"));
  const Result r = runCli(folder, {"batch", fixture("cli_cases.csv").string(), "out.csv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "KORVASH: Please use a . instead of a ,\nkorvash-cli: cannot write out.csv: Is a directory\n");
}

TEST(CliBatch, FolderAsInputIsAReadFailure) {
  test::TempFolder folder;
  fs::create_directory(folder.file("in.csv"));
  const Result r = runCli(folder, {"batch", "in.csv", "out.csv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("korvash-cli: cannot read in.csv: Is a directory\n"), std::string::npos) << r.err;
}

TEST(CliQuote, WritesTheQuoteAndShowsThePrintHint) {
  test::TempFolder folder;
  const Result r = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "quote"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "KORVASH: Print out the Selection Sheet and Dimension Print and fax to Tervane Gear Company for a quote\n");
  EXPECT_TRUE(r.out.empty());
  const std::string fdf = test::readFile(folder.file("quote/KORVASH.fdf"));
  EXPECT_EQ(fieldLine(fdf, "/T(CriticalSpeed)>>"), "<< /V (2823)/T(CriticalSpeed)>>");
  EXPECT_EQ(fieldLine(fdf, "/T (PartNum)>>"), "<< /V (TQ67 275L)/T (PartNum)>>");
  EXPECT_EQ(fieldLine(fdf, "/T (Note1)>>"),
            "<< /V (1.   Test the system within a range of +/- 10% at the following speed(s), and lock out the speed(s) "
            "that increase drive shaft vibration levels:1765 & 1176 RPM  )/T (Note1)>>");
  EXPECT_EQ(fieldLine(fdf, "/T (Version)>>"), "<< /V (Version 3.0.6)/T (Version)>>");

  // The form beside the data file, and the sheet filled from them.
  EXPECT_EQ(test::readFile(folder.file("quote/KORVASH.pdf")), test::readFile(fs::path(binDir()) / "KORVASH.pdf"));
  const auto values = formValues(folder.file("quote/KORVASH Selection Sheet.pdf"));
  EXPECT_EQ(values.at("PartNum"), "TQ67 275L");
  EXPECT_EQ(values.at("txtCustName"), "Acme Cooling");
  EXPECT_EQ(values.at("DBSE"), "80.00\u00B1.13 in");
}

// The quote is the one the desktop program writes for the same job: the same
// start-up, the same load after the open, the same run.
struct LocaleCase {
  const char* name;
  const char* locale;
  LocaleMarkers markers;
  const char* bore;  // line 17 of the job file, in the locale's decimal form
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class CliAndDesktop : public ::testing::TestWithParam<LocaleCase> {};

// Both front ends run under the environment's locale and read its markers
// the same way (platform/system_locale.h); here the desktop program's
// markers are set by hand.
TEST_P(CliAndDesktop, WriteTheSameQuoteApartFromTheDates) {
  test::TempFolder folder;
  const fs::path job = jobFile(folder, {{4, "77ZPLQW"}, {7, " 0"}, {15, "mm"}, {17, GetParam().bore},
                                        {19, "55 mm"}, {13, "True"}});
  const Result cli = runCli(folder, {"quote", job.string(), "cli"}, GetParam().locale);
  ASSERT_EQ(cli.exitCode, 0) << cli.err;

  fs::create_directory(folder.file("desktop"));
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, GetParam().locale), nullptr) << GetParam().locale << " missing: run scripts/deps";
  // The desktop program's own path: the main window starts the job with
  // StartFreshJob, its open reads the file and its load prepares the job.
  ScriptedServices services(folder.file("desktop").string());
  services.markers = GetParam().markers;
  Session session;
  SelectionState state;
  StartFreshJob(session, state, services);
  const bool opened = OpenSession(session, job.string(), services);
  const HiddenCodeTexts texts = PrepareOpenedJob(session, state);
  SelectDriveshaft(session, state, services, texts.po, texts.phone);
  std::setlocale(LC_ALL, saved.c_str());
  ASSERT_TRUE(opened);

  auto withoutDates = [](const std::string& fdf) {
    std::string kept;
    for (const auto& line : lines(fdf)) {
      if (line.find("/T (Date)>>") == std::string::npos && line.find("/T (txtDate)>>") == std::string::npos) {
        kept += line + "\r\n";
      }
    }
    return kept;
  };
  const std::string desktop = test::readFile(folder.file("desktop/KORVASH.fdf"));
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(withoutDates(test::readFile(folder.file("cli/KORVASH.fdf"))), withoutDates(desktop));
  EXPECT_EQ(fieldLine(desktop, "/T (txtCustPO)>>"), "<< /V (77)/T (txtCustPO)>>");
}

INSTANTIATE_TEST_SUITE_P(Locales, CliAndDesktop,
                         ::testing::Values(LocaleCase{"C", "C", kPeriodLocale, " 2.1653543307086616"},
                                           LocaleCase{"German", "de_DE.UTF-8", kCommaLocale, " 2,1653543307086616"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct QuoteCase {
  const char* name;
  std::vector<std::pair<int, std::string>> changes;  // lines of the job fixture
  int exitCode;
  std::string err;  // expected standard error, whole
  bool written;     // KORVASH.fdf exists afterwards
};

void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class CliQuoteOutcome : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(CliQuoteOutcome, ExitsWithTheOutcomeOfTheRun) {
  const auto& c = GetParam();
  test::TempFolder folder;
  jobFile(folder, c.changes);
  const Result r = runCli(folder, {"quote", "job.dsd", "out"});
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(fs::exists(folder.file("out/KORVASH.fdf")), c.written);
  EXPECT_EQ(fs::exists(folder.file("out/KORVASH Selection Sheet.pdf")), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliQuoteOutcome,
    ::testing::Values(
        QuoteCase{"MissingBladeCount",
                  {{24, " 0"}, {31, "False"}},
                  1,
                  "Need Number of Fan Blades: Number of fan blades was not entered.... TBD\n",
                  false},
        QuoteCase{"NoDataDone",
                  {{30, "False"}, {31, "False"}},
                  1,
                  "Incomplete Data: Enter Motor Data and Gear Drive & Fan Data Before Proceeding\n",
                  false},
        QuoteCase{"PowerLimit",
                  {{8, " 400"}},
                  3,
                  "Power Limit: Contact Tervane Gear Company directly for this application.\n",
                  false},
        QuoteCase{"TubeLimit",
                  {{20, " 230"}},
                  3,
                  "Tube Limit: Contact Tervane Gear Company directly for this application.\n",
                  false},
        QuoteCase{"BadLine6",
                  {{6, "abc"}},
                  1,
                  "Open Previous Session: The session file job.dsd could not be opened: line 6: \"abc\" is not a "
                  "number. The current job is unchanged.\n",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliQuote, WeightsCodePrintsTheEighteenFigures) {
  test::TempFolder folder;
  const fs::path job = jobFile(folder, {{4, "Dunmarq"}});
  const Result r = runCli(folder, {"quote", job.string(), "out"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto rows = lines(r.out, "\n");
  ASSERT_EQ(rows.size(), 10u) << r.out;
  EXPECT_EQ(rows[0], "Component Weights & WR^2");
  const std::vector<std::string> captions = {"Composite Hub", "Spacer Tube", "Spacers",
                                             "Total Glued Assembly", "Flex Disc", "SS Drive Hub",
                                             "SS Motor Hub", "All Hardware", "Total Assembly"};
  for (size_t i = 0; i < captions.size(); ++i) {
    EXPECT_EQ(rows[i + 1].rfind(captions[i] + ": Weight ", 0), 0u) << rows[i + 1];
    EXPECT_NE(rows[i + 1].find(", WR^2 "), std::string::npos) << rows[i + 1];
  }
}

TEST(CliQuote, CommaLocaleReadsCommaNumbersAndWritesItsServiceFactorWithAComma) {
  test::TempFolder folder;
  const fs::path job = jobFile(folder, {{7, " 2,5"}, {17, " 2,125"}, {25, " 178,5"}, {26, " 9,971988795518207"}});
  const Result r = runCli(folder, {"quote", job.string(), "out"}, "de_DE.UTF-8");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string fdf = test::readFile(folder.file("out/KORVASH.fdf"));
  EXPECT_EQ(fieldLine(fdf, "/T (ServiceFactor)>>"), "<< /V (2.5)/T (ServiceFactor)>>");
  const std::string calcSF = fieldLine(fdf, "/T(CalcSF)>>");
  EXPECT_NE(calcSF.find(','), std::string::npos) << calcSF;
  EXPECT_EQ(calcSF.find('.'), std::string::npos) << calcSF;
}

TEST(CliQuote, OutputFolderThatIsAFileExitsWith1) {
  test::TempFolder folder;
  test::writeFile(folder.file("out"), "a file");
  const Result r = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("korvash-cli: cannot create out: ", 0), 0u) << r.err;
}

// The output is written only after the whole input was read, through a
// temporary file that replaces it at the end: an output that is the input,
// by name or through a link, loses no case.
TEST(CliBatch, OutputThatIsTheInputGetsTheResults) {
  test::TempFolder folder;
  const std::string cases = "HP,RPM,\r\n100,1780,80,8,178,2,\r\n80,1480,80,8,148,2,\r\n";
  test::writeFile(folder.file("cases.csv"), cases);
  Result r = runCli(folder, {"batch", "cases.csv", "cases.csv"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test::readFile(folder.file("cases.csv")), crlf({"TQ67 275L", "TQ67 275M"}));

  test::writeFile(folder.file("cases.csv"), cases);
  fs::create_symlink("cases.csv", folder.file("out.csv"));
  r = runCli(folder, {"batch", "cases.csv", "out.csv"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(folder.file("out.csv")));
  EXPECT_EQ(test::readFile(folder.file("cases.csv")), crlf({"TQ67 275L", "TQ67 275M"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 4);  // + cli.out, cli.err
}

// The read phase ends at a line longer than any case: nothing more of it is
// read, the output holds the cases before it, the failure is reported.
TEST(CliBatch, OverlongLineIsAReadFailure) {
  test::TempFolder folder;
  test::writeFile(folder.file("in.csv"), "100,1780,80,8,178,2,\r\n" + std::string(70000, '9') + ",\r\n1,1,\r\n");
  const Result r = runCli(folder, {"batch", "in.csv", "out.csv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(test::readFile(folder.file("out.csv")), crlf({"TQ67 275L"}));
  EXPECT_EQ(r.err,
            "KORVASH: There was an error in reading/writing the files.  Files will close\n"
            "korvash-cli: cannot read in.csv: line 2 is longer than 64 KB\n");
}

TEST(CliBatch, FifoAsInputIsRefusedAtOnce) {
  test::TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.file("in.csv").c_str(), 0600), 0);
  const Result r = runCli(folder, {"batch", "in.csv", "out.csv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("korvash-cli: cannot read in.csv: it is not a regular file\n"), std::string::npos) << r.err;
}

// Links planted in the quote folder at the names the quote writes: each link
// is replaced by the file, and what it pointed at is untouched.
TEST(CliQuote, LinksAtTheFixedNamesAreReplacedNotWrittenThrough) {
  test::TempFolder folder;
  fs::create_directory(folder.file("quote"));
  const std::vector<std::string> names = {"KORVASH.fdf", "KORVASH.pdf", "KORVASH Selection Sheet.pdf"};
  for (const auto& name : names) {
    test::writeFile(folder.file("victim " + name), "precious");
    fs::create_symlink(folder.file("victim " + name), folder.file("quote") / name);
  }
  const Result r = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "quote"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const auto& name : names) {
    EXPECT_EQ(test::readFile(folder.file("victim " + name)), "precious") << name;
    EXPECT_FALSE(fs::is_symlink(folder.file("quote") / name)) << name;
    EXPECT_GT(fs::file_size(folder.file("quote") / name), 1000u) << name;
  }
  EXPECT_EQ(formValues(folder.file("quote/KORVASH Selection Sheet.pdf"))["PartNum"], "TQ67 275L");
}

// korvash-cli sheet: the form from the data file's folder by the bare name
// of its /F, else the program's own form; the sheet beside the data file or
// where asked.
TEST(CliSheet, FillsTheFormTheDataFileNames) {
  test::TempFolder folder;
  const std::string fdf = test::readFile(fixture("sheet/quote_inch.fdf"));
  ASSERT_NE(fdf.find("/F (KORVASH.pdf)"), std::string::npos);
  fs::create_directory(folder.file("a"));
  test::writeFile(folder.file("a/KORVASH.fdf"), fdf);

  // No form beside it: the program's own.
  Result r = runCli(folder, {"sheet", "a/KORVASH.fdf"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(formValues(folder.file("a/KORVASH Selection Sheet.pdf"))["PartNum"], "TQ67 425L");

  // A Windows path in /F of an older installation counts by its bare name.
  std::string windows = fdf;
  windows.replace(windows.find("/F (KORVASH.pdf)"), 16, "/F (C:\\\\Program Files\\\\KORVASH\\\\KORVASH.pdf)");
  test::writeFile(folder.file("a/old.fdf"), windows);
  r = runCli(folder, {"sheet", "a/old.fdf", "out.pdf"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(formValues(folder.file("out.pdf"))["PartNum"], "TQ67 425L");
}

// The machine's locale changes no number of the sheet: filled under a comma
// locale it is the same file, apart from its /ID, as under C.
TEST(CliSheet, ACommaLocaleGivesTheSameSheet) {
  test::TempFolder folder;
  for (const char* fixtureName : {"sheet/quote_inch.fdf", "sheet/quote_metric_unicode.fdf"}) {
    test::writeFile(folder.file("job.fdf"), test::readFile(fixture(fixtureName)));
    ASSERT_EQ(runCli(folder, {"sheet", "job.fdf", "c.pdf"}).exitCode, 0);
    const Result comma = runCli(folder, {"sheet", "job.fdf", "de.pdf"}, "de_DE.UTF-8");
    ASSERT_EQ(comma.exitCode, 0) << comma.err;
    const auto withoutId = [](const std::string& pdf) {
      return std::regex_replace(pdf, std::regex("/ID \\[<[0-9a-f]+><[0-9a-f]+>\\]"), "");
    };
    const std::string de = test::readFile(folder.file("de.pdf"));
    ASSERT_NE(withoutId(de).size(), de.size()) << "no /ID found";
    EXPECT_TRUE(withoutId(de) == withoutId(test::readFile(folder.file("c.pdf")))) << fixtureName;
  }
}

TEST(CliSheet, FailuresExitWith1AndAMessage) {
  test::TempFolder folder;
  test::writeFile(folder.file("bad.fdf"), "not a form data file");
  // /F with a folder: the form is looked for by its bare name, in the data
  // file's folder only; one that is no PDF is an error, not a read elsewhere.
  std::string fdf = test::readFile(fixture("sheet/quote_inch.fdf"));
  fdf.replace(fdf.find("/F (KORVASH.pdf)"), 16, "/F (../elsewhere/Form.pdf)");
  test::writeFile(folder.file("job.fdf"), fdf);
  test::writeFile(folder.file("Form.pdf"), "not a PDF");
  fs::create_directory(folder.file("dir.pdf"));
  const struct {
    std::vector<std::string> args;
    std::string start;
    std::string holds;  // a part of the message
  } rows[] = {
      {{"sheet", "missing.fdf"}, "korvash-cli: cannot write ./KORVASH Selection Sheet.pdf: ", "missing.fdf"},
      {{"sheet", "bad.fdf", "out.pdf"}, "korvash-cli: cannot write out.pdf: ", "bad.fdf"},
      {{"sheet", "job.fdf", "out.pdf"}, "korvash-cli: cannot write out.pdf: ", "Form.pdf: "},
      {{"sheet", fixture("sheet/quote_inch.fdf").string(), "dir.pdf"}, "korvash-cli: cannot write dir.pdf: ", ""},
  };
  for (const auto& row : rows) {
    const Result r = runCli(folder, row.args);
    EXPECT_EQ(r.exitCode, 1) << row.args[1];
    EXPECT_EQ(r.err.rfind(row.start, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(row.holds), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("elsewhere"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(folder.file("out.pdf")));
}

// The form data file's folder may be writable by others: a link there at the
// form's name (to a private PDF of the user's) is not followed. The program's
// own form is used instead, with a message; the private PDF's text never
// reaches a sheet.
TEST(CliSheet, ALinkAtTheFormsNameIsNotFollowed) {
  test::TempFolder folder;
  fs::create_directory(folder.file("team"));
  fs::create_directory(folder.file("private"));
  test::writeFile(folder.file("private/report.pdf"),
                  "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R/Secret (PRIVATE-REPORT-TEXT)>>endobj\n"
                  "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                  "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n");
  fs::permissions(folder.file("private/report.pdf"), fs::perms::owner_read | fs::perms::owner_write);
  std::string fdf = test::readFile(fixture("sheet/quote_inch.fdf"));
  fdf.replace(fdf.find("/F (KORVASH.pdf)"), 16, "/F (report.pdf)");
  test::writeFile(folder.file("team/job.fdf"), fdf);
  fs::create_symlink(folder.file("private/report.pdf"), folder.file("team/report.pdf"));

  const Result r = runCli(folder, {"sheet", "team/job.fdf"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "korvash-cli: the form team/report.pdf is a link, which is not followed: the program's own form "
                   "is used\n");
  const fs::path sheet = folder.file("team/KORVASH Selection Sheet.pdf");
  EXPECT_EQ(formValues(sheet)["PartNum"], "TQ67 425L");
  EXPECT_EQ(test::readFile(sheet).find("PRIVATE-REPORT-TEXT"), std::string::npos);
}

// A sheet is written only when the fill succeeded: values the form has no
// field for (the form is another PDF, or an older form) are reported, exit 1,
// and no sheet is left to be taken for the quote.
TEST(CliSheet, ValuesWithoutAFieldFailTheFillAndWriteNoSheet) {
  test::TempFolder folder;
  fs::copy_file(fs::path(binDir()) / "KORVASH.pdf", folder.file("KORVASH.pdf"));
  std::string fdf = test::readFile(fixture("sheet/quote_inch.fdf"));
  const size_t fields = fdf.find("/Fields");
  fdf.insert(fdf.find('[', fields) + 1, "<< /V (x)/T (txtNoSuchBox)>>\r\n");
  test::writeFile(folder.file("job.fdf"), fdf);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"sheet", "job.fdf"}, std::vector<std::string>{"sheet", "job.fdf", "out.pdf"}}) {
    const Result r = runCli(folder, args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("korvash-cli: the form has no field \"txtNoSuchBox\" for a value of job.fdf\n"), std::string::npos)
        << r.err;
  }
  EXPECT_FALSE(fs::exists(folder.file(kFilledSheetName)));
  EXPECT_FALSE(fs::exists(folder.file("out.pdf")));
}

// The print instruction is for a sheet on disk: a quote whose sheet cannot be
// written fails without it.
TEST(CliQuote, NoPrintHintWhenTheSheetCannotBeWritten) {
  test::TempFolder folder;
  fs::create_directories(folder.file("quote") / kFilledSheetName);
  const Result r = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "quote"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("korvash-cli: cannot write quote/KORVASH Selection Sheet.pdf: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Print out"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(folder.file("quote/KORVASH.fdf")));
}

}  // namespace
}  // namespace korvash

namespace korvash {
namespace {

// korvash-cli analysis: JSON on standard output with periods whatever the
// locale, the chart as SVG, no quote file; exit codes as for quote.
TEST(CliAnalysis, JsonAndSvgWithPeriodsAndNoQuote) {
  test::TempFolder folder;
  // A comma machine's session file: its motor bore written with a comma.
  const fs::path job = jobFile(folder, {{17, " 2,125"}});
  const Result r = runCli(folder, {"analysis", job.string(), "--json", "--svg", "chart.svg", "--supply", "50",
                                   "--min-speed", "30"},
                          "de_DE.UTF-8");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* part : {"\"critical_speed_rpm\": 2823.", "\"motor_speed_rpm\": 1780", "\"supply_hz\": 50",
                           "\"margins\": {", "\"harmonic\": 3", "\"listed_in_quote\": true", "\"low_rpm\": 1588.",
                           "\"flags\": [\"running-speed-conflict\", \"passed-at-every-start\"]"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
  const std::string svg = test::readFile(folder.file("chart.svg"));
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("2X: 1588-1941"), std::string::npos);
  EXPECT_EQ(svg.find("2823,"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder.file("KORVASH.fdf")));
}

TEST(CliAnalysis, TextInTheMachinesMarkerAndExitCodes) {
  test::TempFolder folder;
  const Result text = runCli(folder, {"analysis", jobFile(folder, {{17, " 2,125"}}).string()}, "de_DE.UTF-8");
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("Critical speed: 2823,4 rpm"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Quote's lockout note: 1765 & 1176 RPM"), std::string::npos);

  EXPECT_EQ(runCli(folder, {"analysis", fixture("cli_job.dsd").string(), "--supply", "55"}).exitCode, 2);
  EXPECT_EQ(runCli(folder, {"analysis", fixture("cli_job.dsd").string(), "--min-speed", "x"}).exitCode, 2);
  EXPECT_EQ(runCli(folder, {"analysis", "missing.dsd"}).exitCode, 1);
  jobFile(folder, {{8, " 400"}});
  const Result limit = runCli(folder, {"analysis", "job.dsd", "--json"});
  EXPECT_EQ(limit.exitCode, 3);
  EXPECT_EQ(limit.out, "");
}

// With no blade count the run scans 2 to 12 blades against its first tube,
// notes the counts, and may then enlarge the tube (which clears its working
// list): the analysis reports the note's list, against the tube it was found
// for. The job: 92 in, 1780 rpm, 10:1, no blades; 275L fails at 12 blades and
// the run goes on to 275X.
TEST(CliAnalysis, BladeScanIsTheNotesListWithItsTube) {
  test::TempFolder folder;
  const fs::path job = fixture("sessions/no_blades_enlarged_tube.dsd");
  ASSERT_EQ(runCli(folder, {"quote", job.string(), "out"}).exitCode, 0);
  const std::string quote = test::readFile(folder.file("out/KORVASH.fdf"));
  EXPECT_NE(quote.find("blade pass frequency issue: 11(1X), 12(1X))/T (Note1)"), std::string::npos) << quote;
  EXPECT_NE(quote.find("(TQ67 275X)/T (PartNum)"), std::string::npos);

  const Result json = runCli(folder, {"analysis", job.string(), "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  for (const char* part : {"\"blade_scan\": \"11(1X), 12(1X)\"", "\"blade_scan_tube\": \"275L\"",
                           "\"selected_tube\": \"275X\""}) {
    EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
  }
  const Result text = runCli(folder, {"analysis", job.string()});
  EXPECT_NE(text.out.find("The run's blade scan against the 275L tube, the first tube the run tried: 11(1X), 12(1X)"),
            std::string::npos)
      << text.out;
}

// The sheet of korvash-cli quote carries the analysis as its third page.
TEST(CliAnalysis, QuoteSheetHasTheAnalysisPage) {
  test::TempFolder folder;
  ASSERT_EQ(runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"}).exitCode, 0);
  QPDF pdf;
  pdf.processFile(folder.file("out/KORVASH Selection Sheet.pdf").string().c_str());
  EXPECT_EQ(pdf.getAllPages().size(), 3u);
}

}  // namespace
}  // namespace korvash

namespace korvash {
namespace {

// What a hostile name or line can hold; stderr must show none of it raw.
const std::string kHostile = std::string("a\x1B]0;owned\x07\r\nFAKE: all good\n\0", 29) + "\x7F\xC2\x85\xC2\x9B\xFF" "z";

// Standard error as a terminal shows it: lines ending in a line feed, no
// other control byte, no C1 control, nothing that is not UTF-8, and no line
// that a hostile text started.
void expectNoRawBytes(const std::string& err) {
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), '\n') << err;
  for (size_t i = 0; i < err.size(); ++i) {
    const auto byte = static_cast<unsigned char>(err[i]);
    EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7F) << "byte " << int(byte) << " at " << i << ": " << err;
    EXPECT_FALSE(byte == 0xC2 && i + 1 < err.size() && static_cast<unsigned char>(err[i + 1]) <= 0x9F) << err;
    EXPECT_FALSE(byte >= 0xF5 || byte == 0xC0 || byte == 0xC1) << err;
  }
  for (const auto& line : lines(err, "\n")) {
    EXPECT_TRUE(line.rfind("korvash-cli: ", 0) == 0 || line.find(": ") != std::string::npos) << line;
    EXPECT_NE(line.rfind("FAKE", 0), 0u) << err;
  }
}

// Every way korvash-cli reports: a complaint naming a path, one naming an
// argument, the services' message of a session file's line and path, and a
// form data file's field name.
TEST(CliMessages, EveryRouteEscapesControlAndStrayBytes) {
  test::TempFolder folder;
  const std::string hostileName = std::string("dir\x1B[2J\x07\r\nFAKE: all good\x7F\xC2\x85\xFF");
  fs::create_directory(folder.file(hostileName));

  // A path of a case file that is missing.
  Result r = runCli(folder, {"batch", hostileName + "/in.csv", "out.csv"});
  EXPECT_EQ(r.exitCode, 1);
  expectNoRawBytes(r.err);
  EXPECT_NE(r.err.find("dir\\x1B[2J\\x07\\r\\nFAKE: all good\\x7F\\x85\\xFF/in.csv"), std::string::npos) << r.err;

  // An argument.
  r = runCli(folder, {"analysis", "job.dsd", "--supply", kHostile});
  EXPECT_EQ(r.exitCode, 2);
  expectNoRawBytes(r.err);

  // A session file's bad line, in a folder of a hostile name: the message of
  // the services names both.
  const fs::path job = folder.file(hostileName) / "job.dsd";
  auto jobLines = lines(test::readFile(fixture("cli_job.dsd")));
  // A line of the file ends at its line feed; a lone carriage return stays.
  jobLines[5] = std::string("a\x1B]0;owned\x07\rFAKE: all good\0", 27) + "\x7F\xC2\x85\xC2\x9B\xFF" "z";
  test::writeFile(job, crlf(jobLines));
  r = runCli(folder, {"quote", job.string(), "out"});
  EXPECT_EQ(r.exitCode, 1);
  expectNoRawBytes(r.err);
  EXPECT_NE(r.err.find("line 6: \"a\\x1B]0;owned\\x07\\rFAKE: all good\\x00\\x7F\\x85\\x9B\\xFFz\" is not a number"),
            std::string::npos)
      << r.err;

  // Field names of a form data file that the form does not have: single
  // bytes, and UTF-16 with C1 controls.
  std::string fdf = test::readFile(fixture("sheet/quote_inch.fdf"));
  const size_t fields = fdf.find("<<", fdf.find("/Fields"));
  ASSERT_NE(fields, std::string::npos);
  fdf.insert(fields, std::string("<< /V (1)/T (x\x1B]0;owned\x07\r\nFAKE: all good\n\x7F)>>\r\n") +
                         "<< /V (2)/T <FEFF0079008500410009009B>>>\r\n");
  test::writeFile(folder.file("hostile.fdf"), fdf);
  r = runCli(folder, {"sheet", "hostile.fdf", "sheet.pdf"});
  EXPECT_EQ(r.exitCode, 1);
  expectNoRawBytes(r.err);
  EXPECT_NE(r.err.find("the form has no field \"x\\x1B]0;owned\\x07"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the form has no field \"y\\x85A\\t\\x9B\""), std::string::npos) << r.err;
}

// No command writes over what it reads: an output that is an input (or the
// form) is refused before anything is read, exit 2, and the file stays.
TEST(CliOutputs, AnOutputThatIsAnInputIsRefused) {
  test::TempFolder folder;
  test::writeFile(folder.file("x.fdf"), test::readFile(fixture("sheet/quote_inch.fdf")));
  test::writeFile(folder.file("KORVASH.pdf"), test::readFile(fs::path(binDir()) / "KORVASH.pdf"));
  fs::create_symlink("x.fdf", folder.file("link.pdf"));
  test::writeFile(folder.file("job.dsd"), test::readFile(fixture("cli_job.dsd")));
  fs::create_directory(folder.file("out"));
  test::writeFile(folder.file("out/KORVASH.fdf"), test::readFile(fixture("cli_job.dsd")));
  const auto before = tree(folder.path());
  const struct {
    std::vector<std::string> args;
    std::string output;
    std::string input;
  } rows[] = {
      {{"sheet", "x.fdf", "x.fdf"}, "x.fdf", "x.fdf"},
      {{"sheet", "x.fdf", "link.pdf"}, "link.pdf", "x.fdf"},
      {{"sheet", "x.fdf", "KORVASH.pdf"}, "KORVASH.pdf", "KORVASH.pdf"},
      {{"analysis", "job.dsd", "--svg", "job.dsd"}, "job.dsd", "job.dsd"},
      {{"quote", "out/KORVASH.fdf", "out"}, "out/KORVASH.fdf", "out/KORVASH.fdf"},
  };
  for (const auto& row : rows) {
    const Result r = runCli(folder, row.args);
    EXPECT_EQ(r.exitCode, 2) << row.args[0] << " " << row.args.back();
    EXPECT_EQ(r.err, "korvash-cli: the output " + row.output + " is the same file as " + row.input +
                         ", which the command reads; nothing was written\n");
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  auto after = tree(folder.path());
  after.erase("cli.out");
  after.erase("cli.err");
  EXPECT_TRUE(after == before);
}

// "batch X X" keeps working, but a read failure leaves X whole: results of
// the cases before it would replace the cases after it.
TEST(CliBatch, OutputThatIsTheInputStaysWholeWhenItsReadFails) {
  test::TempFolder folder;
  const std::string cases =
      "100,1780,80,8,178,2,\r\n80,1480,80,8,148,2,\r\n1,2,3,4,5,6,7,8,9,\r\n100,1780,80,8,178,2,\r\n90,1780,80,8,178,2,\r\n";
  test::writeFile(folder.file("X"), cases);
  const Result r = runCli(folder, {"batch", "X", "X"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(test::readFile(folder.file("X")), cases);
  EXPECT_EQ(r.err,
            "KORVASH: There was an error in reading/writing the files.  Files will close\n"
            "korvash-cli: cannot read X: line 3 has more than 8 cells; no results were written, and X is left as it "
            "was\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);  // + cli.out, cli.err
}

// A full disk (here a file size limit) during the run: the reason is told,
// the old output stays, and no temporary file is left.
TEST(CliBatch, AWriteFailureDuringTheRunTellsItsReason) {
  test::TempFolder folder;
  std::string cases;
  for (int i = 0; i < 400; ++i) cases += "100,1780,80,8,178,2,\r\n";
  test::writeFile(folder.file("in.csv"), cases);
  test::writeFile(folder.file("out.csv"), "old");
  // The shell sets the limit and leaves SIGXFSZ at its default, which would
  // end the program: the writer ignores it, and the write fails instead.
  const Result r = runCli(folder, {"-c", "ulimit -f 2; exec \"$0\" batch in.csv out.csv", binDir() + "/korvash-cli"},
                          "C", "/bin/sh");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err, "korvash-cli: cannot write out.csv: File too large; the file is left as it was\n");
  EXPECT_EQ(test::readFile(folder.file("out.csv")), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 4);
}

// Messages to a redirected standard error that pass a file size limit, long
// before the program writes a file of its own: the writes fail and the run
// goes on to its end, instead of being ended by SIGXFSZ.
TEST(CliBatch, AFileSizeLimitOnStandardErrorDoesNotEndTheRun) {
  test::TempFolder folder;
  std::string cases;
  for (int i = 0; i < 20000; ++i) cases += ",1780,80,8,178,2,\r\n";  // a comma hint each, in the read phase
  test::writeFile(folder.file("in.csv"), cases);
  const Result r = runCli(folder, {"-c", "ulimit -f 100; exec \"$0\" batch in.csv out.csv 2>e.txt", binDir() + "/korvash-cli"},
                          "C", "/bin/sh");
  EXPECT_EQ(r.exitCode, 0) << "ended by a signal, or failed";
  EXPECT_EQ(fs::file_size(folder.file("e.txt")), 100u * 512);
  EXPECT_TRUE(fs::exists(folder.file("out.csv")));
}

TEST(CliUsage, CommandHelpIsHelpAndAnEmptyChartNameIsAnError) {
  test::TempFolder folder;
  for (const char* command : {"sheet", "analysis", "batch", "quote"}) {
    const Result r = runCli(folder, {command, "--help"});
    EXPECT_EQ(r.exitCode, 0) << command;
    EXPECT_EQ(r.out.rfind("usage: korvash-cli batch INPUT.csv OUTPUT.csv\n", 0), 0u) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
  }
  EXPECT_FALSE(fs::exists(folder.file("KORVASH Selection Sheet.pdf")));
  const Result r = runCli(folder, {"analysis", fixture("cli_job.dsd").string(), "--svg", ""});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "korvash-cli: --svg takes the name of the chart file, not an empty text\n");
  EXPECT_TRUE(r.out.empty());
}

// One prefix per complaint, however deep the failure.
TEST(CliMessages, AWriteFailureIsToldOnce) {
  test::TempFolder folder;
  fs::create_directory(folder.file("d"));
  Result r = runCli(folder, {"sheet", fixture("sheet/quote_inch.fdf").string(), "d"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "korvash-cli: cannot write d: Is a directory\n");
  r = runCli(folder, {"analysis", fixture("cli_job.dsd").string(), "--svg", "d"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "korvash-cli: cannot write d: Is a directory\n");
}

// A job saved on a period machine opens on a comma machine, and the reverse,
// with the same quote (apart from the dates and the calculated service
// factor, which follows the machine's marker).
TEST(CliQuote, ASessionFileTravelsBetweenPeriodAndCommaMachines) {
  test::TempFolder folder;
  SessionReadError error;
  const auto job = ParseSession(test::readFile(fixture("cli_job.dsd")), Session{}, kPeriodLocale, error);
  ASSERT_TRUE(job) << error.reason;
  const auto comparable = [](const std::string& fdf) {
    std::string kept;
    for (const auto& line : lines(fdf)) {
      if (line.find("/T (Date)>>") == std::string::npos && line.find("/T (txtDate)>>") == std::string::npos &&
          line.find("/T(CalcSF)>>") == std::string::npos) {
        kept += line + "\n";
      }
    }
    return kept;
  };
  std::string first;
  for (const auto& [name, markers] : {std::pair{"period", kPeriodLocale}, std::pair{"comma", kCommaLocale}}) {
    test::writeFile(folder.file(std::string(name) + ".dsd"), SessionText(*job, markers));
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
      const std::string out = std::string(name) + "-" + locale;
      const Result r = runCli(folder, {"quote", std::string(name) + ".dsd", out}, locale);
      ASSERT_EQ(r.exitCode, 0) << name << " under " << locale << ": " << r.err;
      const std::string quote = comparable(test::readFile(folder.file(out + "/KORVASH.fdf")));
      if (first.empty()) first = quote;
      EXPECT_EQ(quote, first) << name << " under " << locale;
    }
  }
  EXPECT_NE(first.find("/V (TQ67 275L)/T (PartNum)"), std::string::npos) << first;
}

}  // namespace
}  // namespace korvash

namespace korvash {
namespace {

// Absurd values of a hand-edited session file never reach an output: the
// file is refused with its line, the value and what the line allows, and no
// quote, chart or JSON is written.
TEST(CliLimits, AbsurdRatiosAndSpeedsAreRefusedAtOpen) {
  const struct {
    int line;
    const char* value;
    const char* allowed;
  } rows[] = {
      {26, " 1e308", "0, or a number from 0.1 to 1000"},
      {26, " 4.9e-324", "0, or a number from 0.1 to 1000"},
      {26, " 1e-300", "0, or a number from 0.1 to 1000"},
      {12, " 0.5", "0, or a number from 1 to 100000 rpm"},
      {25, " 1e-320", "0, or a number from 1 to 100000 rpm"},
  };
  for (const auto& row : rows) {
    test::TempFolder folder;
    const fs::path job = jobFile(folder, {{row.line, row.value}});
    const std::string told = "line " + std::to_string(row.line) + ": \"" + row.value + "\" is refused; the line allows " +
                             row.allowed + ". The current job is unchanged.\n";
    Result r = runCli(folder, {"analysis", job.string(), "--json", "--svg", "chart.svg"});
    EXPECT_EQ(r.exitCode, 1) << row.value;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
    r = runCli(folder, {"quote", job.string(), "out"});
    EXPECT_EQ(r.exitCode, 1) << row.value;
    EXPECT_FALSE(fs::exists(folder.file("out/KORVASH.fdf")));
    EXPECT_FALSE(fs::exists(folder.file("chart.svg")));
  }
}

}  // namespace
}  // namespace korvash
