// korvash-cli's register: `quote` recording into a scratch register, and every
// `register` command's output and exit code, run as processes.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/files/session_file.h"
#include "register/sqlite_register.h"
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
  return dir ? dir : KORVASH_BIN_DIR;
}

fs::path fixture(const std::string& name) { return fs::path(KORVASH_SOURCE_DIR) / "tests" / "fixtures" / name; }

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
  std::vector<char*> argv{program.data()};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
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

// The job fixture with its first line (the customer) replaced.
fs::path jobFor(const test::TempFolder& folder, const std::string& customer, const std::string& name = "job.dsd") {
  std::string job = test::readFile(fixture("cli_job.dsd"));
  job = customer + job.substr(job.find("\r\n"));
  test::writeFile(folder.file(name), job);
  return folder.file(name);
}

std::map<std::string, std::string> formValues(const fs::path& pdfPath) {
  QPDF pdf;
  pdf.processFile(pdfPath.string().c_str());
  QPDFAcroFormDocumentHelper form(pdf);
  std::map<std::string, std::string> values;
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
  for (size_t at = err.find("quote register"); at != std::string::npos; at = err.find("quote register", at + 1)) ++n;
  return n;
}

class RegisterCli : public ::testing::Test {
 protected:
  Result quote(const fs::path& job, const std::string& out, const std::string& locale = "C") {
    return runCli(folder, {"quote", "--register", reg.string(), job.string(), out}, locale);
  }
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
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The form data file, byte for byte.
  RegisterOpening opening = OpenSqliteRegister({reg.string(), true});
  ASSERT_TRUE(opening.reg);
  StoredQuote stored;
  ASSERT_TRUE(opening.reg->fetch(1, stored).ok());
  EXPECT_EQ(stored.fdf, test::readFile(folder.file("out/KORVASH.fdf")));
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
  for (const auto& [locale, markers] : {std::pair{std::string("C"), kPeriodLocale},
                                        std::pair{std::string("de_DE.UTF-8"), kCommaLocale}}) {
    const Result session = command({"session", "1", "back.dsd"}, locale);
    ASSERT_EQ(session.exitCode, 0) << session.err;
    const std::string text = test::readFile(folder.file("back.dsd"));
    const auto back = ParseSession(text, base, markers, error);
    ASSERT_TRUE(back) << locale << " line " << error.line;
    EXPECT_EQ(SessionText(*back, kPeriodLocale), SessionText(*original, kPeriodLocale)) << locale;
    EXPECT_EQ(text, SessionText(*original, markers)) << locale;
  }
}

TEST_F(RegisterCli, ListShowExportDeleteBackup) {
  ASSERT_EQ(quote(jobFor(folder, "Acme Cooling"), "a").exitCode, 0);
  ASSERT_EQ(quote(jobFor(folder, "Łódź Chłodnie"), "b").exitCode, 0);
  ASSERT_EQ(quote(jobFor(folder, "=HYPERLINK(\"http://x\")"), "c").exitCode, 0);

  const Result list = command({"list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const std::regex row(R"(^(\d+)\t(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)\t([^\t]*)\tTulsa, OK\tPO 4411\tTQ67 275L$)");
  std::vector<std::string> rows;
  for (size_t at = 0; at < list.out.size();) {
    const size_t end = list.out.find('\n', at);
    rows.push_back(list.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(rows.size(), 4u) << list.out;
  EXPECT_EQ(rows[0], "id\ttime\tcustomer\tlocation\tpo\tmodel");
  const char* newestFirst[] = {"=HYPERLINK(\"http://x\")", "Łódź Chłodnie", "Acme Cooling"};
  for (int i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(rows[static_cast<size_t>(i + 1)], m, row)) << rows[static_cast<size_t>(i + 1)];
    EXPECT_EQ(m[1], std::to_string(3 - i));
    EXPECT_EQ(m[3], newestFirst[i]);
  }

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
  EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"http://x\"\")\",\"Tulsa, OK\","), std::string::npos) << csv;
  EXPECT_NE(csv.find(",Łódź Chłodnie,"), std::string::npos);

  ASSERT_EQ(command({"backup", "copy.sqlite3"}).exitCode, 0);
  ASSERT_EQ(command({"delete", "2"}).exitCode, 0);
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
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1].substr(0, 20) : "") << ": "
                                      << r.err;
    if (c.exitCode != 0) {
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
  for (const std::string& bad : {folder.file("plain").string() + "/r.sqlite3", std::string("/dev/full"),
                                 folder.file("a folder").string()}) {
    SCOPED_TRACE(bad);
    fs::remove_all(folder.file("out"));
    const Result r = runCli(folder, {"quote", "--register", bad, fixture("cli_job.dsd").string(), "out"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(registerMessages(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("has not been recorded"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(folder.file("out/KORVASH Selection Sheet.pdf")));
  }
  EXPECT_TRUE(fs::is_directory(folder.file("a folder")));

  test::writeFile(reg, std::string(4096, '\x7f'));
  const Result r = quote(fixture("cli_job.dsd"), "out");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(registerMessages(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("moved aside as " + reg.string() + ".damaged-"), std::string::npos) << r.err;
  EXPECT_EQ(nlohmann::json::parse(command({"list", "--json"}).out).size(), 1u);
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

  Result r = runCli(folder, {"quote", "--no-register", fixture("cli_job.dsd").string(), "out"}, "C", program);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(own));
  r = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"}, "C", program);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(fs::exists(own));
  {
    RegisterOpening opening = OpenSqliteRegister(ProgramRegisterPlace(copy.string()));
    ASSERT_TRUE(opening.reg);
    ASSERT_TRUE(opening.reg->setSetting(kKeepRegisterSetting, "0").ok());
  }
  r = runCli(folder, {"quote", fixture("cli_job.dsd").string(), "out"}, "C", program);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(registerMessages(r.err), 0);
  r = runCli(folder, {"register", "list", "--json"}, "C", program);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out).size(), 1u);
}

}  // namespace
}  // namespace korvash
