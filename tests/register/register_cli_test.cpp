// korvash-cli's register: `quote` recording into a scratch register, and every
// `register` command's output and exit code, run as processes.

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/analysis/speed_analysis.h"
#include "core/engine/selection_run.h"
#include "core/files/session_file.h"
#include "register/quote_recording.h"
#include "register/sqlite_register.h"
#include "tests/support/sample_jobs.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_folder.h"

// The parent's environment, which runCli copies for each child after filtering it.
extern char** environ;

namespace korvash {
namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the child could not be waited for; a child killed by a signal gets 128
// plus the signal number.
struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The KORVASH_BIN_DIR environment variable, when set, overrides the build directory compiled in.
std::string binDir() {
  const char* dir = std::getenv("KORVASH_BIN_DIR");
  return dir ? dir : KORVASH_BIN_DIR;
}

fs::path fixture(const std::string& name) { return fs::path(KORVASH_SOURCE_DIR) / "tests" / "fixtures" / name; }

// How a run differs from a plain one.
struct RunOptions {
  // An entry NAME= with nothing after the equals sign removes NAME from the child's environment
  // without adding it back.
  std::vector<std::string> env;  // NAME=VALUE entries set (or, as NAME=, removed)
  // As a user who may write only what the file modes allow: when the tests
  // run as root, the child drops the capabilities that pass over them.
  bool plainUser = false;
};

// Runs the program in the test folder with stdout and stderr captured into cli.out and cli.err,
// which are overwritten by each call, and returns its exit code and both texts.
Result runCli(const test::TempFolder& folder, const std::vector<std::string>& args, const std::string& locale = "C",
              std::string program = {}, const RunOptions& options = {}) {
  if (program.empty()) program = binDir() + "/korvash-cli";
  const std::string outPath = folder.file("cli.out").string();
  const std::string errPath = folder.file("cli.err").string();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Every locale variable is dropped, so the LC_ALL added below alone decides the child's
    // locale.
    if (entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0) continue;
    bool replaced = false;
    // A parent entry is dropped when it starts with some override's NAME= prefix; with overrides
    // HOME=/h and XDG_DATA_HOME=, both parent variables go, and only HOME=/h is added back below.
    for (const auto& set : options.env) replaced = replaced || entry.rfind(set.substr(0, set.find('=') + 1), 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& set : options.env) {
    if (set.back() != '=') env.push_back(set);
  }
  env.push_back("LC_ALL=" + locale);
  // program is a copy taken by value, so its buffer may be handed out as a mutable char pointer.
  std::vector<char*> argv{program.data()};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Every string and vector is built before the fork, so the child only opens, duplicates, changes
  // directory, drops capabilities and executes.
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit codes 126, 125 and 127 tell the redirection or chdir step, the capability drop and the
    // exec apart when a child fails before the program runs.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.str().c_str()) != 0) _exit(126);
    if (options.plainUser && ::geteuid() == 0) {
      // Gone from the bounding set, they are not given back by exec.
      for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // Without these three capabilities root is held to file modes like any user: it can no
        // longer bypass read, write and search permissions or act as the owner of other users'
        // files.
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) _exit(125);
      }
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  Result result;
  int status = 0;
  // If fork failed, pid is negative and no wait happens, so exitCode keeps -1.
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
  }
  result.out = test::readFile(outPath);
  result.err = test::readFile(errPath);
  return result;
}

// The job fixture with its first line (the customer) replaced.
fs::path jobFor(const test::TempFolder& folder, const std::string& customer, const std::string& name = "job.dsd") {
  std::string job = test::readFile(fixture("cli_job.dsd"));
  // Everything from the first CRLF onward is kept, so only the first line changes; the fixture
  // must contain a CRLF, or substr throws.
  job = customer + job.substr(job.find("\r\n"));
  test::writeFile(folder.file(name), job);
  return folder.file(name);
}

std::map<std::string, std::string> formValues(const fs::path& pdfPath) {
  QPDF pdf;
  pdf.processFile(pdfPath.string().c_str());
  QPDFAcroFormDocumentHelper form(pdf);
  std::map<std::string, std::string> values;
  // Keyed by fully qualified field name, so two maps are equal only when every field has the same
  // value.
  for (auto& field : form.getFormFields()) values[field.getFullyQualifiedName()] = field.getValueAsString();
  return values;
}

int pageCount(const fs::path& pdfPath) {
  QPDF pdf;
  pdf.processFile(pdfPath.string().c_str());
  return static_cast<int>(pdf.getAllPages().size());
}

// Lines of standard error that speak of the register.
int registerMessages(const std::string& err) {
  int n = 0;
  for (size_t at = 0; at < err.size();) {
    // For a last line without a newline, find returns npos and min clamps it to the size; at then
    // becomes size plus one and the loop ends. For the text a, newline, quote register x, the
    // count is 1.
    const size_t end = std::min(err.find('\n', at), err.size());
    if (err.substr(at, end - at).find("quote register") != std::string::npos) ++n;
    at = end + 1;
  }
  return n;
}

// Every file name in the folder, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  // Sorted so that comparisons do not depend on the order the directory lists its entries in.
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // The mask keeps the permission bits together with setuid, setgid and sticky; after a failed
  // stat, the zeroed st yields 0.
  return static_cast<int>(st.st_mode & 07777);
}

// The customers `register list --json` shows, newest first.
std::vector<std::string> customers(const Result& list) {
  std::vector<std::string> names;
  // Checked without aborting; output that is not a JSON array gives an empty list, since parsing
  // with exceptions off yields a value that is not an array.
  EXPECT_EQ(list.exitCode, 0) << list.err;
  const auto array = nlohmann::json::parse(list.out, nullptr, false);
  if (!array.is_array()) return names;
  for (const auto& row : array) names.push_back(row["customer"].get<std::string>());
  return names;
}

// PRAGMA integrity_check's lines, by plain SQLite; its failure's words
// when it cannot run.
std::string integrityOf(const fs::path& path) {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  std::string result;
  // Opened read-only, so checking the file cannot create or change it.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
    result = sqlite3_errmsg(db);
  }
  // Starts at SQLITE_ROW so that, when no statement was prepared, the check after the loop is
  // skipped by its stmt condition.
  int rc = SQLITE_ROW;
  while (stmt && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    result += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + "\n";
  }
  if (rc != SQLITE_DONE && stmt) result += sqlite3_errmsg(db);
  // Both calls accept null, so this cleanup also holds when opening or preparing failed.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return result;
}

// Each test gets its own temporary folder; folder is declared before reg, so it exists when reg's
// path is built from it.
class RegisterCli : public ::testing::Test {
 protected:
  Result quote(const fs::path& job, const std::string& out, const std::string& locale = "C") {
    return runCli(folder, {"quote", "--register", reg.string(), job.string(), out}, locale);
  }
  // Turns the arguments into register, then the subcommand and its arguments, then --register and
  // the scratch path.
  Result command(std::vector<std::string> args, const std::string& locale = "C") {
    args.insert(args.begin(), "register");
    args.push_back("--register");
    args.push_back(reg.string());
    return runCli(folder, args, locale);
  }

  test::TempFolder folder;
  fs::path reg = folder.file("scratch.sqlite3");
};

TEST_F(RegisterCli, QuoteIsRecordedAndComesBackByteForByte) {
  const Result q = quote(fixture("cli_job.dsd"), "out");
  ASSERT_EQ(q.exitCode, 0) << q.err;
  EXPECT_EQ(registerMessages(q.err), 0) << q.err;
  struct stat st {};
  ASSERT_EQ(::stat(reg.c_str(), &st), 0);
  // A new register is readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The form data file, byte for byte.
  RegisterOpening opening = OpenSqliteRegister({reg.string(), true});
  ASSERT_TRUE(opening.reg);
  StoredQuote stored;
  // Record 1 is the quote just made, since the register was empty before it.
  ASSERT_TRUE(opening.reg->fetch(1, stored).ok());
  EXPECT_EQ(stored.fdf, test::readFile(folder.file("out/KORVASH.fdf")));
  // The handle is closed before the CLI processes open the same file.
  opening.reg.reset();

  // The sheet filled from the record: the quote's values, page 3 included.
  const Result sheet = command({"sheet", "1", "again.pdf"});
  ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
  EXPECT_EQ(formValues(folder.file("again.pdf")), formValues(folder.file("out/KORVASH Selection Sheet.pdf")));
  EXPECT_EQ(pageCount(folder.file("again.pdf")), 3);

  // The session: the same job, in the machine's own decimal marker.
  const Session base;
  SessionReadError error;
  const auto original = ParseSession(test::readFile(fixture("cli_job.dsd")), base, kPeriodLocale, error);
  ASSERT_TRUE(original);
  // The C locale writes decimals with a period and de_DE with a comma; both session files must
  // hold the same job.
  for (const auto& [locale, markers] : {std::pair{std::string("C"), kPeriodLocale},
                                        std::pair{std::string("de_DE.UTF-8"), kCommaLocale}}) {
    const Result session = command({"session", "1", "back.dsd"}, locale);
    ASSERT_EQ(session.exitCode, 0) << session.err;
    const std::string text = test::readFile(folder.file("back.dsd"));
    const auto back = ParseSession(text, base, markers, error);
    ASSERT_TRUE(back) << locale << " line " << error.line;
    // Compared after rendering both with periods, so only the numbers' values have to match.
    EXPECT_EQ(SessionText(*back, kPeriodLocale), SessionText(*original, kPeriodLocale)) << locale;
    // The text itself must be exactly the original job written with that locale's markers.
    EXPECT_EQ(text, SessionText(*original, markers)) << locale;
  }
}

TEST_F(RegisterCli, ListShowExportDeleteBackup) {
  ASSERT_EQ(quote(jobFor(folder, "Acme Cooling"), "a").exitCode, 0);
  ASSERT_EQ(quote(jobFor(folder, "Łódź Chłodnie"), "b").exitCode, 0);
  // A customer that looks like a spreadsheet formula, for the CSV check further on.
  ASSERT_EQ(quote(jobFor(folder, "=HYPERLINK(\"http://x\")"), "c").exitCode, 0);

  const Result list = command({"list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // Tab-separated id, UTC time, and customer; the location, PO and model come from the fixture
  // unchanged.
  const std::regex row(R"(^(\d+)\t(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)\t([^\t]*)\tTulsa, OK\tPO 4411\tTQ67 275L$)");
  std::vector<std::string> rows;
  for (size_t at = 0; at < list.out.size();) {
    const size_t end = list.out.find('\n', at);
    rows.push_back(list.out.substr(at, end - at));
    at = end + 1;
  }
  // A header and three rows; the output is expected to end with a newline.
  ASSERT_EQ(rows.size(), 4u) << list.out;
  EXPECT_EQ(rows[0], "id\ttime\tcustomer\tlocation\tpo\tmodel");
  const char* newestFirst[] = {"=HYPERLINK(\"http://x\")", "Łódź Chłodnie", "Acme Cooling"};
  for (int i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(rows[static_cast<size_t>(i + 1)], m, row)) << rows[static_cast<size_t>(i + 1)];
    // The newest record comes first, so row i holds id 3 minus i.
    EXPECT_EQ(m[1], std::to_string(3 - i));
    EXPECT_EQ(m[3], newestFirst[i]);
  }

  // The search text differs in case from the stored name, including its non-ASCII letters, and
  // still finds that one record.
  const Result json = command({"list", "--search", "łÓDŹ", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const auto array = nlohmann::json::parse(json.out);
  ASSERT_TRUE(array.is_array());
  ASSERT_EQ(array.size(), 1u);
  EXPECT_EQ(array[0]["id"], 2);
  EXPECT_EQ(array[0]["customer"], "Łódź Chłodnie");
  EXPECT_EQ(array[0]["location"], "Tulsa, OK");
  EXPECT_EQ(array[0]["po"], "PO 4411");
  EXPECT_EQ(array[0]["model"], "TQ67 275L");
  EXPECT_TRUE(std::regex_match(array[0]["time"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  EXPECT_EQ(nlohmann::json::parse(command({"list", "--limit", "2", "--json"}).out).size(), 2u);

  const Result show = command({"show", "1"});
  ASSERT_EQ(show.exitCode, 0);
  EXPECT_NE(show.out.find("customer: Acme Cooling\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("model: TQ67 275L\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("motor: 100 HP, 1780 rpm, Single\n"), std::string::npos) << show.out;
  const auto shown = nlohmann::json::parse(command({"show", "1", "--json"}).out);
  EXPECT_EQ(shown["customer"], "Acme Cooling");
  EXPECT_EQ(shown["session"].get<std::string>().rfind("Acme Cooling\r\n", 0), 0u);
  EXPECT_TRUE(shown["analysis"].is_object());
  EXPECT_GT(shown["analysis"]["critical_speed_rpm"].get<double>(), 0);

  ASSERT_EQ(command({"export", "all.csv"}).exitCode, 0);
  const std::string csv = test::readFile(folder.file("all.csv"));
  EXPECT_EQ(csv.rfind("id,time,customer,", 0), 0u);
  EXPECT_NE(csv.find("\r\n3,"), std::string::npos);
  // In the CSV the formula-like value starts with an added apostrophe and is quoted, with its own
  // quotes doubled.
  EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"http://x\"\")\",\"Tulsa, OK\","), std::string::npos) << csv;
  EXPECT_NE(csv.find(",Łódź Chłodnie,"), std::string::npos);

  ASSERT_EQ(command({"backup", "copy.sqlite3"}).exitCode, 0);
  ASSERT_EQ(command({"delete", "2"}).exitCode, 0);
  // A deleted id behaves like one that never existed: exit code 4.
  EXPECT_EQ(command({"show", "2"}).exitCode, 4);
  EXPECT_EQ(nlohmann::json::parse(command({"list", "--json"}).out).size(), 2u);
  // The backup still holds all three.
  const Result fromBackup = runCli(folder, {"register", "list", "--json", "--register", "copy.sqlite3"});
  ASSERT_EQ(fromBackup.exitCode, 0) << fromBackup.err;
  EXPECT_EQ(nlohmann::json::parse(fromBackup.out).size(), 3u);
}

TEST_F(RegisterCli, ExitCodes) {
  ASSERT_EQ(quote(fixture("cli_job.dsd"), "out").exitCode, 0);
  test::writeFile(folder.file("plain"), "x");
  // Exit codes: 0 success, 2 bad usage or arguments, 4 no such record, 1 a file that cannot be
  // written or read. The search text may be 1000 characters but not 1001.
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"list"}, 0},
      {{"list", "--search", std::string(1000, 'a')}, 0},
      {{"list", "--search", std::string(1001, 'a')}, 2},
      {{"list", "--limit", "x"}, 2},
      {{"list", "--frobnicate"}, 2},
      {{"show"}, 2},
      {{"show", "abc"}, 2},
      {{"show", "1", "2"}, 2},
      {{"show", "99"}, 4},
      {{"sheet", "99", "x.pdf"}, 4},
      {{"session", "99", "x.dsd"}, 4},
      {{"session", "1"}, 2},
      {{"delete", "99"}, 4},
      {{"export"}, 2},
      {{"backup"}, 2},
      {{"fly"}, 2},
      {{"export", "plain/x.csv"}, 1},
      {{"session", "1", "plain/x.dsd"}, 1},
      {{"backup", "plain/x.sqlite3"}, 1},
  };
  for (const auto& c : cases) {
    const Result r = command(c.args);
    // The second argument is cut to 20 characters so that the long search texts do not flood the
    // message.
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1].substr(0, 20) : "") << ": "
                                      << r.err;
    if (c.exitCode != 0) {
      // Every failing command must say why on stderr.
      EXPECT_FALSE(r.err.empty());
    }
  }
  // A register that cannot be opened.
  for (const std::string& bad : {folder.file("plain").string() + "/r.sqlite3", folder.str()}) {
    const Result r = runCli(folder, {"register", "list", "--register", bad});
    EXPECT_EQ(r.exitCode, 1) << bad;
    EXPECT_EQ(registerMessages(r.err), 1) << r.err;
  }
  EXPECT_EQ(runCli(folder, {"register"}).exitCode, 2);
  EXPECT_EQ(runCli(folder, {"quote", "--register"}).exitCode, 2);
}

// A register that cannot be written, or a damaged one, never stops the quote:
// one message, exit code 0, and the quote is written.
TEST_F(RegisterCli, UnwritableOrDamagedRegisterLeavesTheQuote) {
  test::writeFile(folder.file("plain"), "x");
  fs::create_directory(folder.file("a folder"));
  // Three targets that cannot hold a register: a path under a file, a device where writes fail,
  // and an existing folder.
  for (const std::string& bad : {folder.file("plain").string() + "/r.sqlite3", std::string("/dev/full"),
                                 folder.file("a folder").string()}) {
    SCOPED_TRACE(bad);
    // Removed each time so that the check below reflects this iteration's quote alone.
    fs::remove_all(folder.file("out"));
    const Result r = runCli(folder, {"quote", "--register", bad, fixture("cli_job.dsd").string(), "out"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(registerMessages(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("has not been recorded"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(folder.file("out/KORVASH Selection Sheet.pdf")));
  }
  // The folder given as a register is not replaced.
  EXPECT_TRUE(fs::is_directory(folder.file("a folder")));

  // A file named as the register that is not one is left as it is; the
  // quote goes on.
  test::writeFile(reg, std::string(4096, '\x7f'));
  const Result r = quote(fixture("cli_job.dsd"), "out");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(registerMessages(r.err), 1) << r.err;
  EXPECT_NE(r.err.find(reg.string() + " is not a quote register of this program"), std::string::npos) << r.err;
  EXPECT_EQ(test::readFile(reg), std::string(4096, '\x7f'));

  // The program's own register, damaged, is moved aside and a new one begun.
  const fs::path copy = folder.file("portable");
  fs::create_directory(copy);
  // A copy run from its own folder keeps its register there, under kRegisterFileName.
  for (const char* file : {"korvash-cli", "korvash-sheet.so", "korvash-register.so", "KORVASH.pdf"}) {
    fs::copy_file(fs::path(binDir()) / file, copy / file);
  }
  const fs::path own = copy / kRegisterFileName;
  test::writeFile(own, std::string(4096, '\x7f'));
  const std::string program = (copy / "korvash-cli").string();
  const Result listed = runCli(folder, {"register", "list"}, "C", program);
  // A read command reports the damage but leaves the file where it is.
  EXPECT_EQ(listed.exitCode, 1);  // reading reports it and moves nothing
  EXPECT_EQ(test::readFile(own), std::string(4096, '\x7f'));
  const Result moved = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"}, "C", program);
  EXPECT_EQ(moved.exitCode, 0) << moved.err;
  EXPECT_EQ(registerMessages(moved.err), 1) << moved.err;
  // A quote moves the damaged file aside under a name with the suffix .damaged- and starts a new
  // register.
  EXPECT_NE(moved.err.find("moved aside as " + own.string() + ".damaged-"), std::string::npos) << moved.err;
  // The new register holds only the quote just made.
  EXPECT_EQ(customers(runCli(folder, {"register", "list", "--json"}, "C", program)).size(), 1u);
}

// A portable copy keeps its register beside itself; --no-register and the
// setting "Keep a register of quotes" leave it alone.
TEST_F(RegisterCli, PortableCopyKeepsItsRegisterAndObeysTheSetting) {
  const fs::path copy = folder.file("portable");
  fs::create_directory(copy);
  fs::copy_file(fs::path(binDir()) / "korvash-cli", copy / "korvash-cli");
  for (const char* library : {"korvash-sheet.so", "korvash-register.so"}) fs::copy_file(fs::path(binDir()) / library, copy / library);
  fs::copy_file(fs::path(binDir()) / "KORVASH.pdf", copy / "KORVASH.pdf");
  const std::string program = (copy / "korvash-cli").string();
  const fs::path own = copy / kRegisterFileName;

  // With --no-register no register file is made at all.
  Result r = runCli(folder, {"quote", "--no-register", fixture("cli_job.dsd").string(), "out"}, "C", program);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(own));
  r = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"}, "C", program);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(fs::exists(own));
  {
    // The copy's own register is opened directly to turn the setting off; the block closes it
    // before the next run.
    RegisterOpening opening = OpenSqliteRegister(ProgramRegisterPlace(copy.string()));
    ASSERT_TRUE(opening.reg);
    ASSERT_TRUE(opening.reg->setSetting(kKeepRegisterSetting, "0").ok());
  }
  r = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"}, "C", program);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Turned off by the setting, the quote says nothing about the register.
  EXPECT_EQ(registerMessages(r.err), 0);
  r = runCli(folder, {"register", "list", "--json"}, "C", program);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Only the quote from before the setting was turned off is there.
  EXPECT_EQ(nlohmann::json::parse(r.out).size(), 1u);
}


// No command writes over the register, over a file SQLite keeps beside it
// (by name, there or not) or over the form: exit code 2, nothing written.
TEST_F(RegisterCli, AnOutputThatIsTheRegisterOrTheFormIsRefused) {
  ASSERT_EQ(quote(jobFor(folder, "Acme Cooling"), "a").exitCode, 0);
  const std::string bytes = test::readFile(reg);
  // A symbolic link and a hard link: each names the register under another name.
  fs::create_symlink(reg, folder.file("link.sqlite3"));
  fs::create_hard_link(reg, folder.file("hard.sqlite3"));
  fs::create_directory(folder.file("sub"));
  // sub/up leads back to the test folder, so sub/up/scratch.sqlite3 is the register reached
  // through a linked folder.
  fs::create_symlink(folder.path(), folder.file("sub") / "up");  // a folder reached through a link
  const std::string r = reg.string();
  const std::vector<std::vector<std::string>> cases = {
      {"export", r},
      {"export", "scratch.sqlite3"},
      {"session", "1", r},
      {"sheet", "1", r},
      {"backup", r},
      {"export", "link.sqlite3"},
      {"backup", "hard.sqlite3"},
      {"sheet", "1", "sub/up/scratch.sqlite3"},
      {"backup", r + "-wal"},
      {"backup", r + "-shm"},
      {"export", r + "-journal"},
      {"session", "1", "sub/up/scratch.sqlite3-wal"},
  };
  // A snapshot of the folder; every refused command must leave exactly these names.
  const std::vector<std::string> names = namesIn(folder.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0] + " " + c.back());
    const Result x = command(c);
    EXPECT_EQ(x.exitCode, 2) << x.err;
    EXPECT_NE(x.err.find("nothing was written"), std::string::npos) << x.err;
    EXPECT_EQ(test::readFile(reg), bytes);
    EXPECT_EQ(namesIn(folder.path()), names);
  }
  EXPECT_EQ(customers(command({"list", "--json"})), std::vector<std::string>{"Acme Cooling"});

  // A quote whose files would land on the register.
  fs::create_directory(folder.file("b"));
  // Recording into b/KORVASH.fdf while the quote's files go to c is allowed.
  const Result q = runCli(folder, {"quote", "--register", "b/KORVASH.fdf", fixture("cli_job.dsd").string(), "c"});
  ASSERT_EQ(q.exitCode, 0) << q.err;
  // With output into b, the quote's KORVASH.fdf would overwrite the register itself, so the quote
  // is refused with 2.
  const Result over = runCli(folder, {"quote", "--register", "b/KORVASH.fdf", fixture("cli_job.dsd").string(), "b"});
  EXPECT_EQ(over.exitCode, 2) << over.err;
  EXPECT_EQ(customers(runCli(folder, {"register", "list", "--json", "--register", "b/KORVASH.fdf"})).size(), 1u);

  // The form beside a portable copy of the program.
  const fs::path copy = folder.file("portable");
  fs::create_directory(copy);
  for (const char* file : {"korvash-cli", "korvash-sheet.so", "korvash-register.so", "KORVASH.pdf"}) {
    fs::copy_file(fs::path(binDir()) / file, copy / file);
  }
  const std::string form = test::readFile(copy / "KORVASH.pdf");
  // Outputs naming the form that the portable copy uses are refused before anything is written.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"register", "export", "portable/KORVASH.pdf", "--register", r},
        std::vector<std::string>{"register", "sheet", "1", "portable/KORVASH.pdf", "--register", r},
        std::vector<std::string>{"register", "backup", "portable/KORVASH.pdf", "--register", r}}) {
    const Result x = runCli(folder, args, "C", (copy / "korvash-cli").string());
    EXPECT_EQ(x.exitCode, 2) << args[1] << ": " << x.err;
    EXPECT_NE(x.err.find("selection sheet form"), std::string::npos) << x.err;
  }
  EXPECT_EQ(test::readFile(copy / "KORVASH.pdf"), form);
}

// A copy of the register is taken only into a file: a FIFO, or a link to
// one, is refused like every other output, and stays what it was.
TEST_F(RegisterCli, ABackupGoesOnlyIntoAFile) {
  ASSERT_EQ(quote(fixture("cli_job.dsd"), "out").exitCode, 0);
  // A FIFO is not a regular file, and opening one for writing can block while no reader opens it.
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
  fs::create_symlink(folder.file("pipe"), folder.file("to-pipe"));
  for (const char* target : {"pipe", "to-pipe"}) {
    const Result x = command({"backup", target});
    EXPECT_EQ(x.exitCode, 1) << target;
    EXPECT_NE(x.err.find("it is not a regular file"), std::string::npos) << x.err;
    struct stat st {};
    ASSERT_EQ(::stat(folder.file("pipe").c_str(), &st), 0);
    // The FIFO is still a FIFO, so nothing replaced it.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
  EXPECT_TRUE(fs::is_symlink(folder.file("to-pipe")));
}

// The register at rest is one file: copying a backup over it (what users do
// with files) gives back the backup's records, whole. `register restore`
// does the same through SQLite and keeps the register it replaces. The
// quotes are recorded as `quote` records them, each in a process of its own
// (without filling a sheet, the part of a quote that costs time here).
TEST_F(RegisterCli, ACopyOfTheFileIsTheWholeRegister) {
  test::SampleJob job = test::QuotableJob();
  ScriptedServices services(folder.str());
  RunSelection(job.session, job.state, services, "", "");
  const SpeedAnalysis analysis = AnalyseSpeeds(job.session, job.state, {});
  // Each quote is recorded in a forked child, like separate runs of the program; a child's change
  // to CustName does not reach the parent.
  const auto quoteNumbered = [&](int from, int to) {
    for (int n = from; n <= to; ++n) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        job.session.CustName = "Customer " + std::to_string(n);
        const RecordingOutcome outcome = RecordIssuedQuote({reg.string(), true}, job.session, job.state, "fdf", analysis);
        // The child's status is 0 only when the quote was recorded without any message.
        _exit(outcome.recorded && outcome.message.empty() ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << n;
    }
  };
  quoteNumbered(1, 3);
  ASSERT_EQ(command({"backup", "backup.sqlite3"}).exitCode, 0);
  quoteNumbered(4, 8);
  ASSERT_EQ(customers(command({"list", "--json"})).size(), 8u);
  quoteNumbered(9, 10);
  // Only these names: at rest no -wal, -shm or -journal file remains beside the register, so the
  // single file holds it all.
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"KORVASH.fdf", "backup.sqlite3", "cli.err", "cli.out",
                                                              "scratch.sqlite3"}));
  // Copying the backup over the register, as a user would.
  fs::copy_file(folder.file("backup.sqlite3"), reg, fs::copy_options::overwrite_existing);
  const std::vector<std::string> three{"Customer 3", "Customer 2", "Customer 1"};
  // The copy's records: the three customers from before the backup, newest first.
  EXPECT_EQ(customers(command({"list", "--json"})), three);
  EXPECT_EQ(integrityOf(reg), "ok\n");
  // A lowercase search matches Customer in every name.
  EXPECT_EQ(customers(command({"list", "--search", "customer", "--json"})), three);
  EXPECT_EQ(command({"delete", "1"}).exitCode, 0);
  const Result later = quote(jobFor(folder, "Customer 11"), "out");
  EXPECT_EQ(later.exitCode, 0) << later.err;
  EXPECT_EQ(registerMessages(later.err), 0) << later.err;
  // A new quote goes on top; Customer 1 is gone because it was deleted.
  EXPECT_EQ(customers(command({"list", "--json"})), (std::vector<std::string>{"Customer 11", "Customer 3", "Customer 2"}));

  // Restored through the program.
  const Result restored = command({"restore", "backup.sqlite3"});
  ASSERT_EQ(restored.exitCode, 0) << restored.err;
  const std::smatch kept = [&] {
    std::smatch m;
    // Captures the path of the kept register, whose name ends in .before-restore- followed by a
    // compact UTC time.
    std::regex_search(restored.err, m, std::regex(R"(kept as (\S+scratch\.sqlite3\.before-restore-\d{8}T\d{6}Z)\.)"));
    return m;
  }();
  ASSERT_FALSE(kept.empty()) << restored.err;
  EXPECT_NE(restored.err.find("restored from " + folder.file("backup.sqlite3").string()), std::string::npos) << restored.err;
  // The kept register is the user's alone.
  EXPECT_EQ(modeOf(kept[1].str()), 0600);
  EXPECT_EQ(customers(command({"list", "--json"})), three);
  // The kept file holds exactly the records the register had just before the restore.
  EXPECT_EQ(customers(runCli(folder, {"register", "list", "--json", "--register", kept[1].str()})),
            (std::vector<std::string>{"Customer 11", "Customer 3", "Customer 2"}));
  EXPECT_EQ(integrityOf(reg), "ok\n");
  // Refused: the register itself, a file that is not a register.
  EXPECT_EQ(command({"restore", reg.string()}).exitCode, 2);
  // job.dsd was written by jobFor above; it is readable but not a register, so the restore fails
  // with 1.
  const Result notOne = command({"restore", "job.dsd"});
  EXPECT_EQ(notOne.exitCode, 1);
  EXPECT_NE(notOne.err.find("not a quote register"), std::string::npos) << notOne.err;
  EXPECT_EQ(customers(command({"list", "--json"})), three);
}

// A file named as the register that is not one is refused and left as it
// is, by read commands and by a quote; a read command makes no register.
TEST_F(RegisterCli, AFileThatIsNotARegisterIsLeftAsItIs) {
  test::writeFile(folder.file("notes.dsd"), "my notes\r\n");
  // A read command on a text file refuses it and leaves it as it is.
  const Result list = runCli(folder, {"register", "list", "--register", "notes.dsd"});
  EXPECT_EQ(list.exitCode, 1);
  EXPECT_NE(list.err.find(folder.file("notes.dsd").string() + " is not a quote register"), std::string::npos) << list.err;
  EXPECT_EQ(test::readFile(folder.file("notes.dsd")), "my notes\r\n");

  const fs::path job = jobFor(folder, "Acme Cooling");
  const std::string jobBytes = test::readFile(job);
  // The job file is also named as the register: the quote still reads it and is written, and the
  // register step alone fails.
  const Result q = runCli(folder, {"quote", "--register", job.string(), job.string(), "out"});
  EXPECT_EQ(q.exitCode, 0) << q.err;
  EXPECT_EQ(registerMessages(q.err), 1) << q.err;
  EXPECT_NE(q.err.find("not a quote register"), std::string::npos) << q.err;
  EXPECT_EQ(test::readFile(job), jobBytes);
  // No journal or other file was created beside the job.
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"cli.err", "cli.out", "job.dsd", "notes.dsd", "out"}));

  // A register named that is not there is reported, and not made.
  const Result missing = runCli(folder, {"register", "list", "--register", "missing.sqlite3"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(folder.file("missing.sqlite3")));
  // The program's own register, never recorded in, lists empty and is not made.
  const fs::path copy = folder.file("portable");
  fs::create_directory(copy);
  for (const char* file : {"korvash-cli", "korvash-sheet.so", "korvash-register.so", "KORVASH.pdf"}) {
    fs::copy_file(fs::path(binDir()) / file, copy / file);
  }
  // The copy's own register, never made, lists only the header.
  const Result own = runCli(folder, {"register", "list"}, "C", (copy / "korvash-cli").string());
  EXPECT_EQ(own.exitCode, 0) << own.err;
  EXPECT_EQ(own.out, "id\ttime\tcustomer\tlocation\tpo\tmodel\n");
  EXPECT_EQ(runCli(folder, {"register", "show", "1"}, "C", (copy / "korvash-cli").string()).exitCode, 4);
  // Neither list nor show created the file.
  EXPECT_FALSE(fs::exists(copy / kRegisterFileName));
}

// A register in a folder this user may read but not write: every read
// command works; only writing says why it cannot.
TEST_F(RegisterCli, ReadCommandsWorkWhereTheRegisterCannotBeWritten) {
  fs::create_directory(folder.file("shelf"));
  const std::string shelved = folder.file("shelf/r.sqlite3").string();
  ASSERT_EQ(runCli(folder, {"quote", "--register", shelved, jobFor(folder, "Acme Cooling").string(), "out"}).exitCode, 0);
  // Readable and searchable, but no longer writable by anyone bound by file modes.
  ASSERT_EQ(::chmod(folder.file("shelf").c_str(), 0555), 0);
  RunOptions plain;
  // Without this a root run would ignore the folder's mode and be able to write anyway.
  plain.plainUser = true;
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "register");
    args.push_back("--register");
    args.push_back(shelved);
    return runCli(folder, args, "C", {}, plain);
  };
  Result r = run({"list", "--json"});
  EXPECT_EQ(customers(r), std::vector<std::string>{"Acme Cooling"}) << r.err;
  // A read command reads without warning about the missing write access.
  EXPECT_TRUE(r.err.empty()) << r.err;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"show", "1"},
                                               std::vector<std::string>{"export", "all.csv"},
                                               std::vector<std::string>{"backup", "copy.sqlite3"},
                                               std::vector<std::string>{"session", "1", "back.dsd"},
                                               std::vector<std::string>{"sheet", "1", "again.pdf"}}) {
    r = run(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    EXPECT_TRUE(r.err.empty()) << args[0] << ": " << r.err;
  }
  EXPECT_EQ(customers(runCli(folder, {"register", "list", "--json", "--register", "copy.sqlite3"})),
            std::vector<std::string>{"Acme Cooling"});
  r = run({"delete", "1"});
  // Deleting needs to write, so it fails with exit 1 and says why.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
  r = runCli(folder, {"quote", "--register", shelved, fixture("cli_job.dsd").string(), "out"}, "C", {}, plain);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(registerMessages(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("has not been recorded"), std::string::npos) << r.err;
  // Nothing, a journal file included, was created in the read-only folder.
  EXPECT_EQ(namesIn(folder.file("shelf")), std::vector<std::string>{"r.sqlite3"});
  ::chmod(folder.file("shelf").c_str(), 0755);
  // With write access given back, the register still holds its one record.
  EXPECT_EQ(customers(run({"list", "--json"})), std::vector<std::string>{"Acme Cooling"});
}

// Stored texts reach a terminal escaped as the program's messages are; JSON
// carries them exactly, and a session file written from the record holds
// them as they were typed.
TEST_F(RegisterCli, StoredTextsReachTheTerminalEscaped) {
  // The name contains ESC, BEL, backspace and tab control bytes.
  const std::string name = "Evil\x1b]0;owned\x07\x08\tCo";
  ASSERT_EQ(quote(jobFor(folder, name), "out").exitCode, 0);
  // Each control byte is shown as a backslash escape: hex for ESC, BEL and backspace, and \t for
  // the tab.
  const std::string shown = "Evil\\x1B]0;owned\\x07\\x08\\tCo";
  const Result list = command({"list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("\t" + shown + "\tTulsa, OK\t"), std::string::npos) << list.out;
  const Result show = command({"show", "1"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_NE(show.out.find("customer: " + shown + "\n"), std::string::npos) << show.out;
  for (const std::string& out : {list.out, show.out}) {
    // None of the raw bytes reach the text output.
    for (const char raw : {'\x1b', '\x07', '\x08'}) EXPECT_EQ(out.find(raw), std::string::npos);
  }
  EXPECT_EQ(customers(command({"list", "--json"})), std::vector<std::string>{name});
  EXPECT_EQ(nlohmann::json::parse(command({"show", "1", "--json"}).out)["customer"], name);
  ASSERT_EQ(command({"session", "1", "back.dsd"}).exitCode, 0);
  // The session file starts with the name exactly as typed.
  EXPECT_EQ(test::readFile(folder.file("back.dsd")).rfind(name + "\r\n", 0), 0u);
}

// Installed, a first quote makes the data folder and every folder above it
// that was missing readable by the user alone; an export of the register is
// the user's alone too.
TEST_F(RegisterCli, TheDataFolderAndTheExportAreTheUsersAlone) {
  const fs::path prefix = folder.file("usr");
  // An installed layout with bin, lib/korvash and share/korvash under one prefix, as opposed to a
  // portable copy.
  for (const char* sub : {"bin", "lib/korvash", "share/korvash"}) fs::create_directories(prefix / sub);
  fs::copy_file(fs::path(binDir()) / "korvash-cli", prefix / "bin/korvash-cli");
  for (const char* library : {"korvash-sheet.so", "korvash-register.so"}) {
    fs::copy_file(fs::path(binDir()) / library, prefix / "lib/korvash" / library);
  }
  fs::copy_file(fs::path(binDir()) / "KORVASH.pdf", prefix / "share/korvash/KORVASH.pdf");
  fs::create_directory(folder.file("home"));
  RunOptions installed;
  // HOME points into the test folder and XDG_DATA_HOME is removed, so the data folder lands in
  // HOME/.local/share/korvash.
  installed.env = {"HOME=" + folder.file("home").string(), "XDG_DATA_HOME="};
  const std::string program = (prefix / "bin/korvash-cli").string();
  // A permissive umask, so the 0700 and 0600 modes checked below come from the program itself; the
  // old umask is restored at the end.
  const mode_t umask = ::umask(022);
  Result r = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"}, "C", program, installed);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(registerMessages(r.err), 0) << r.err;
  const fs::path data = folder.file("home") / ".local/share/korvash";
  // The folders created on the way, not only the last one, are the user's alone.
  for (const fs::path& made : {folder.file("home") / ".local", folder.file("home") / ".local/share", data}) {
    EXPECT_EQ(modeOf(made), 0700) << made;
  }
  EXPECT_EQ(modeOf(data / kRegisterFileName), 0600);
  // An existing export target with mode 0644 must also end up at 0600.
  test::writeFile(folder.file("old.csv"), "old");
  ::chmod(folder.file("old.csv").c_str(), 0644);
  for (const char* csv : {"all.csv", "old.csv"}) {
    r = runCli(folder, {"register", "export", csv}, "C", program, installed);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(modeOf(folder.file(csv)), 0600) << csv;
    EXPECT_EQ(test::readFile(folder.file(csv)).rfind("id,time,customer,", 0), 0u);
  }
  ::umask(umask);
}

}  // namespace
}  // namespace korvash
