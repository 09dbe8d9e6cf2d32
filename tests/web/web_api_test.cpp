// The web selector as a client sees it: the program started on a free port,
// every route and status, the same quote and sheet as the command line for
// generated jobs. The server's own behaviour (many connections, slow clients,
// refusals) is tested in web_server_test.cpp.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "core/entry/entry_lists.h"
#include "core/files/session_file.h"
#include "core/job/session.h"
#include "core/text/numbers.h"
#include "sheet/fdf_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/sweep/sweep.h"

extern char** environ;

namespace korvash {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

const std::string kBin = KORVASH_BIN_DIR;

#ifndef KORVASH_WEB_JOBS
#define KORVASH_WEB_JOBS 200
#endif
#ifndef KORVASH_WEB_REQUESTS
#define KORVASH_WEB_REQUESTS 200
#endif
constexpr const char* kSessionType = "application/x-korvash-session";

int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

pid_t spawn(const std::vector<std::string>& args, const std::string& errPath, const std::vector<std::string>& env) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envText = env;
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// korvash-web on a free port, under a German locale, so that nothing of the
// server's locale may reach an answer.
class Service {
 public:
  explicit Service(std::vector<std::string> extra = {}, int threads = 4) : port_(freePort()) {
    std::vector<std::string> args = {kBin + "/korvash-web", "--listen", "127.0.0.1:" + std::to_string(port_),
                                     "--threads", std::to_string(threads)};
    args.insert(args.end(), extra.begin(), extra.end());
    logPath_ = (folder_.path() / "stderr.log").string();
    pid_ = spawn(args, logPath_, {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8", "TZ=UTC"});
    httplib::Client client("127.0.0.1", port_);
    for (int i = 0; i < 200; ++i) {
      if (auto res = client.Get("/healthz"); res && res->status == 200) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ADD_FAILURE() << "korvash-web did not start";
  }
  ~Service() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    EXPECT_EQ(waitExit(pid_), 0) << "korvash-web did not end cleanly";
    // A report of the sanitizers (in the sanitizer build) fails the test.
    const std::string text = log();
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
      EXPECT_EQ(text.find(report), std::string::npos) << text;
    }
  }
  int port() const { return port_; }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    c.set_tcp_nodelay(true);
    return c;
  }
  std::string log() const {
    std::ifstream in(logPath_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  test::TempFolder folder_;
  int port_;
  std::string logPath_;
  pid_t pid_ = -1;
};

const json kGoodJob = {{"CustName", "Acme Secret Cooling"}, {"MotorHP", "100"}, {"MotorSpeed", "1780"},
                       {"DBSE", "80"}, {"FanBlades", "8"}, {"Ratio", "10"}};

TEST(WebApi, EveryRouteAnswersWithItsStatusAndTheSecurityHeaders) {
  const Service service;
  auto client = service.client();
  const std::string big(64 * 1024 + 1, ' ');
  struct Case {
    std::string method, path, type, body;
    int status;
    std::string contentType;
  };
  const std::vector<Case> cases = {
      {"GET", "/", "", "", 200, "text/html"},
      {"GET", "/app.js", "", "", 200, "text/javascript"},
      {"GET", "/style.css", "", "", 200, "text/css"},
      {"GET", "/api/job-schema", "", "", 200, "application/json"},
      {"GET", "/healthz", "", "", 200, "application/json"},
      {"POST", "/api/select", "application/json", kGoodJob.dump(), 200, "application/json"},
      {"POST", "/api/sheet", "application/json", kGoodJob.dump(), 200, "application/pdf"},
      {"POST", "/api/chart", "application/json", kGoodJob.dump(), 200, "image/svg+xml"},
      {"GET", "/nothing", "", "", 404, "application/problem+json"},
      {"GET", "/../etc/passwd", "", "", 404, "application/problem+json"},
      {"GET", "/api/select", "", "", 405, "application/problem+json"},
      {"DELETE", "/healthz", "", "", 405, "application/problem+json"},
      {"POST", "/", "application/json", "{}", 405, "application/problem+json"},
      {"POST", "/api/select", "application/json", "{\"MotorHP\": ", 400, "application/problem+json"},
      {"POST", "/api/select", "application/json", "[1]", 400, "application/problem+json"},
      {"POST", "/api/select", "application/json", "{\"Nonsense\": 1}", 400, "application/problem+json"},
      {"POST", "/api/select", "application/json", "{\"RFQ\": \"yes\"}", 400, "application/problem+json"},
      {"POST", "/api/select", "application/json", "{\"CustName\": [[[[[[1]]]]]]}", 400, "application/problem+json"},
      {"POST", "/api/select", kSessionType, "not a session file", 400, "application/problem+json"},
      {"POST", "/api/select", "application/json", big, 413, "application/problem+json"},
      {"POST", "/api/select", "application/json", "{}", 422, "application/json"},
      {"POST", "/api/select", "application/json", "{\"FanBlades\": \"60\"}", 422, "application/json"},
      {"POST", "/api/sheet", "application/json", "{}", 422, "application/json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " " + c.body.substr(0, 40));
    httplib::Result res = c.method == "GET"      ? client.Get(c.path.c_str())
                          : c.method == "DELETE" ? client.Delete(c.path.c_str())
                                                 : client.Post(c.path.c_str(), c.body, c.type.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("Content-Type").rfind(c.contentType, 0), 0u) << res->get_header_value("Content-Type");
    EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "default-src 'self'; frame-ancestors 'none'");
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(res->get_header_value("Referrer-Policy"), "no-referrer");
    for (const auto& [name, value] : res->headers) {
      EXPECT_NE(name.rfind("Access-Control-", 0), 0u) << name;
      EXPECT_NE(name, "Set-Cookie");
    }
    if (c.status == 405) {
      EXPECT_FALSE(res->get_header_value("Allow").empty());
    }
  }

  // The page loads its script and style from its own origin only.
  const auto page = client.Get("/");
  EXPECT_EQ(page->body.find("<script>"), std::string::npos);
  EXPECT_NE(page->body.find("<script src=\"/app.js\""), std::string::npos);
  EXPECT_EQ(page->body.find("http"), std::string::npos);
  // The sheet comes as the file the desktop program writes.
  const auto sheet = client.Post("/api/sheet", kGoodJob.dump(), "application/json");
  EXPECT_EQ(sheet->get_header_value("Content-Disposition"), "attachment; filename=\"KORVASH Selection Sheet.pdf\"");
  EXPECT_EQ(sheet->body.rfind("%PDF-", 0), 0u);
  const auto health = json::parse(client.Get("/healthz")->body);
  EXPECT_EQ(health["version"], "3.0.6");

  // One line per request, without the job's texts.
  const std::string log = service.log();
  EXPECT_NE(log.find("POST /api/select 422 "), std::string::npos) << log;
  EXPECT_NE(log.find("GET /nothing 404 "), std::string::npos);
  EXPECT_EQ(log.find("Acme Secret"), std::string::npos);
}

TEST(WebApi, SchemaComesFromTheTableOfLimitsAndTheEntryLists) {
  const Service service;
  const auto schema = json::parse(service.client().Get("/api/job-schema")->body);
  std::map<std::string, json> fields;
  for (const auto& section : schema["sections"]) {
    for (const auto& field : section["fields"]) fields[field["name"]] = field;
  }
  EXPECT_EQ(schema["sections"].size(), 3u);
  EXPECT_EQ(fields["FanBlades"]["limit"]["highest"], 49);
  EXPECT_EQ(fields["FanBlades"]["limit"]["allowed"], "a whole number from 0 to 49");
  EXPECT_EQ(fields["MotorBore"]["limit"]["unit"], "in");
  EXPECT_EQ(fields["MotorBore"]["units_field"], "MotorBoreUnits");
  EXPECT_EQ(fields["DriveShaftText"]["values"].size(), kShaftList.size());
  EXPECT_EQ(fields["MotorKW"]["values"].back(), "TBD / RFQ");
  EXPECT_EQ(fields["ServiceFactor"]["values"][0], "1.5");
  EXPECT_EQ(fields["ServiceFactor"]["default"], "2.0");
  EXPECT_EQ(fields["SpeedType"]["values"], json({"Single", "Two Speed", "Variable"}));
  EXPECT_DOUBLE_EQ(fields["DBSEUnits"]["units"][1]["factor"].get<double>(), 1 / 25.4);
}

TEST(WebApi, AValueTheWindowsRefuseIsRefusedNamingFieldValueAndWhatIsAllowed) {
  const Service service;
  auto client = service.client();
  struct Case {
    json job;
    std::string field;
    std::string message;  // part of the window's message
  };
  const std::vector<Case> cases = {
      {{{"FanBlades", "60"}}, "FanBlades", "Please reduce the number of fan blades"},
      {{{"MotorHP", "1.5"}}, "MotorHP", "Decimal values are not allowed here"},
      {{{"MotorHP", "-5"}}, "MotorHP", ""},
      {{{"MotorHP", "5e3"}}, "MotorHP", ""},
      {{{"DBSE", "300"}}, "DBSE", "Please lower the DBSE value"},
      {{{"DBSEUnits", "mm"}, {"DBSE", "6400"}}, "DBSE", "Please lower the DBSE value"},
      {{{"MotorSpeed", "1780"}, {"FanSpeed", "1200"}}, "FanSpeed", "Please lower the fan speed"},
      {{{"Ratio", "51"}}, "Ratio", "Please reduce the ratio"},
      {{{"DBSE", "1,5"}}, "DBSE", ""},
      {{{"CustomMotorShaft", true}, {"MotorBore", "50"}}, "MotorBore", "Please enter a smaller motor bore"},
      {{{"MotorBore", "2"}}, "MotorBore", ""},
      {{{"SpeedRangeLow", "900"}}, "SpeedRangeLow", ""},
      {{{"SpeedType", "Fast"}}, "SpeedType", ""},
      {{{"DriveKW", "abc"}}, "DriveKW", ""},
      {{{"CustName", std::string(1001, 'x')}}, "CustName", ""},
      {{{"ServiceFactor", "500"}}, "ServiceFactor", ""},
      {{{"supply_hz", 55}}, "supply_hz", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job.dump().substr(0, 80));
    const auto res = client.Post("/api/select", c.job.dump(), "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 422) << res->body;
    const auto answer = json::parse(res->body);
    EXPECT_EQ(answer["error"], "refused");
    EXPECT_EQ(answer["field"], c.field);
    EXPECT_FALSE(answer["allowed"].get<std::string>().empty());
    const json& value = c.job[c.field];
    EXPECT_EQ(answer["value"], value.is_string() ? value.get<std::string>() : value.dump());
    EXPECT_NE(answer["message"].get<std::string>().find(c.message), std::string::npos) << answer["message"];
  }
}

TEST(WebApi, JsonEntryFollowsTheWindowsRules) {
  const Service service;
  auto client = service.client();
  // Millimetres and kilowatts are converted as the windows convert them, a
  // ratio gives the fan speed, ten starts force the service factor.
  json job = kGoodJob;
  job["DBSEUnits"] = "mm";
  job["DBSE"] = "2032";
  job["MotorPowerUnits"] = "kW";
  job["MotorHP"] = "75";
  job["NoStarts"] = "12";
  job["CustomDriveShaft"] = true;
  job["DriveBoreUnits"] = "mm";
  job["DriveBore"] = "60";
  const auto res = client.Post("/api/select", job.dump(), "application/json");
  ASSERT_EQ(res->status, 200) << res->body;
  const auto fields = json::parse(res->body)["quote_fields"];
  EXPECT_EQ(fields["DBSEUnits"], "mm");
  EXPECT_EQ(fields["PowerUnits"], "kW");
  EXPECT_EQ(fields["MotorHP"], "75");
  EXPECT_EQ(fields["ServiceFactor"], "2.5");
  EXPECT_EQ(fields["FanSpeed"], "178");
  EXPECT_NE(fields["GearShaftDiameter"].get<std::string>().find("60"), std::string::npos) << fields.dump();
}

TEST(WebApi, HiddenCodesWorkOnlyWithFactoryCodes) {
  const Service plain;
  const Service factory({"--factory-codes"});
  json job = kGoodJob;
  job["CustPO"] = "PO 7 ZPLQW";  // the manual mode's code at the end of the PO
  const auto plainAnswer = json::parse(plain.client().Post("/api/select", job.dump(), "application/json")->body);
  const auto factoryAnswer = json::parse(factory.client().Post("/api/select", job.dump(), "application/json")->body);
  EXPECT_EQ(plainAnswer["quote_fields"]["txtCustPO"], "PO 7 ZPLQW");
  // In manual mode the code is taken off the PO.
  EXPECT_EQ(factoryAnswer["quote_fields"]["txtCustPO"], "PO 7 ");
}

// What `korvash-cli quote` makes of a session file under the C locale.
struct CliQuote {
  int exitCode = -1;
  std::map<std::string, std::string> fields;
  std::vector<std::string> messages;
  fs::path folder;
};

CliQuote runCli(const fs::path& job, const fs::path& out) {
  CliQuote quote;
  quote.folder = out;
  const std::string err = (out.parent_path() / (out.filename().string() + ".err")).string();
  const pid_t pid = spawn({kBin + "/korvash-cli", "quote", job.string(), out.string()}, err, {"LC_ALL=C", "TZ=UTC"});
  quote.exitCode = waitExit(pid);
  std::ifstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("korvash-cli: ", 0) != 0) quote.messages.push_back(line);
  }
  FdfDocument document;
  std::string error;
  if (ReadFdfFile((out / "KORVASH.fdf").string(), document, error)) {
    for (const auto& field : document.fields) quote.fields[field.name] = field.value;
  }
  return quote;
}

// The console's form of a message: one line.
std::string consoleLine(const json& message) {
  std::string text = message["text"];
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line += ' ';
    } else {
      line += text[i];
    }
  }
  return message["title"].get<std::string>() + ": " + line;
}

// typed: the job was entered field by field, so the answer may begin with
// what the windows said on the way (the starts rule's notice).
void expectSameQuote(const json& answer, int status, const CliQuote& cli, bool typed = false) {
  if (!cli.messages.empty() && cli.messages[0].rfind("Open Previous Session: ", 0) == 0) {
    // The session file is refused (its message names the file): a value
    // beyond the table of limits.
    EXPECT_EQ(status, 422);
    EXPECT_EQ(answer["error"], "refused");
    return;
  }
  std::vector<std::string> messages;
  for (const auto& m : answer["messages"]) messages.push_back(consoleLine(m));
  if (typed && messages.size() > cli.messages.size()) {
    messages.erase(messages.begin(), messages.end() - static_cast<long>(cli.messages.size()));
  }
  EXPECT_EQ(messages, cli.messages);
  if (cli.exitCode != 0) {
    EXPECT_EQ(status, 422);
    return;
  }
  ASSERT_EQ(status, 200);
  std::map<std::string, std::string> fields;
  for (const auto& [name, value] : answer["quote_fields"].items()) fields[name] = value;
  EXPECT_EQ(fields, cli.fields);
  EXPECT_EQ(answer["model"], cli.fields.at("PartNum"));
}

// The job as a user types it, when the record can be typed exactly: whole
// powers and speeds (those boxes take no decimal marker) in horsepower and
// inches, where the typed text is the stored number.
std::optional<json> typedJob(const sweep::GeneratedJob& generated) {
  const Session& s = generated.session;
  const auto whole = [](double v) { return v == static_cast<double>(static_cast<long long>(v)); };
  if (s.MotorPowerUnits != "HP" || s.DBSEUnits != "in" || !whole(s.MotorHP) || !whole(s.MotorSpeed) ||
      !whole(s.SpeedRangeLow) || s.MotorHP <= 0 || s.FanBlades == 0 || s.NoStarts >= 10) {
    // Powers and speeds with decimals cannot be typed; without a blade count
    // the main window does not run the job (a session file may); a session
    // file does not keep that the starts rule forced the service factor, so
    // its quote lacks the note a typed job gets.
    return std::nullopt;
  }
  const auto text = [](double v) { return RoundTripText(v, kPeriodLocale); };
  json job = {{"CustName", s.CustName}, {"Location", s.Location}, {"PhoneNo", generated.phoneText},
              {"CustPO", generated.poText}, {"RFQ", s.RFQ}, {"MotorHP", text(s.MotorHP)},
              {"SpeedType", s.SpeedType}, {"MotorSpeed", text(s.MotorSpeed)}, {"Reversing", s.Reversing},
              {"NoStarts", text(s.NoStarts)}, {"DBSE", text(s.DBSE)}, {"FanBlades", text(s.FanBlades)},
              {"Ratio", text(s.Ratio)}, {"MotorKW", s.MotorKW}, {"DriveKW", s.DriveKW}};
  if (s.Quantity > 0) job["Quantity"] = text(s.Quantity);
  if (s.ServiceFactor > 0 && !s.SFForced) job["ServiceFactor"] = text(s.ServiceFactor);
  if (s.SpeedType != "Single" && s.SpeedRangeLow > 0) job["SpeedRangeLow"] = text(s.SpeedRangeLow);
  const auto shaft = [&](const char* custom, const char* list, const char* bore, const char* units, bool isCustom,
                         const std::string& shaftText, const std::string& boreUnits) {
    if (!isCustom) {
      job[list] = shaftText;
      return;
    }
    job[custom] = true;
    job[units] = boreUnits;
    if (shaftText != " ") job[bore] = shaftText.substr(0, shaftText.size() - 3);
  };
  shaft("CustomMotorShaft", "MotorShaftText", "MotorBore", "MotorBoreUnits", s.CustomMotorShaft, s.MotorShaftText,
        s.MotorBoreUnits);
  shaft("CustomDriveShaft", "DriveShaftText", "DriveBore", "DriveBoreUnits", s.CustomDriveShaft, s.DriveShaftText,
        s.DriveBoreUnits);
  return job;
}

TEST(WebApi, GeneratedJobsQuoteAsTheCommandLineDoes) {
  const Service service({"--factory-codes"});
  const test::TempFolder folder;
  constexpr long kJobs = KORVASH_WEB_JOBS;
  std::vector<fs::path> jobs;
  std::vector<std::optional<json>> typed;
  for (long i = 0; i < kJobs; ++i) {
    const auto generated = sweep::MakeGeneratedJob(21, i);
    const fs::path path = folder.path() / ("job" + std::to_string(i) + ".dsd");
    std::ofstream(path, std::ios::binary) << SessionText(generated.session, kPeriodLocale);
    jobs.push_back(path);
    typed.push_back(typedJob(generated));
  }
  // The command line, a few processes at a time.
  std::vector<CliQuote> cli(kJobs);
  std::atomic<long> next{0};
  std::vector<std::thread> runners;
  for (int t = 0; t < 4; ++t) {
    runners.emplace_back([&] {
      for (long i; (i = next++) < kJobs;) cli[i] = runCli(jobs[i], folder.path() / ("out" + std::to_string(i)));
    });
  }
  for (auto& runner : runners) runner.join();

  auto client = service.client();
  long typedCompared = 0;
  long quoted = 0;
  for (long i = 0; i < kJobs; ++i) {
    SCOPED_TRACE("job " + std::to_string(i));
    std::ifstream in(jobs[i], std::ios::binary);
    const std::string body{std::istreambuf_iterator<char>(in), {}};
    const auto res = client.Post("/api/select", body, kSessionType);
    ASSERT_TRUE(res);
    ASSERT_TRUE(res->status == 200 || res->status == 422) << res->status << " " << res->body;
    expectSameQuote(json::parse(res->body), res->status, cli[i]);
    if (cli[i].exitCode == 0) ++quoted;
    if (typed[i]) {
      const auto typedRes = client.Post("/api/select", typed[i]->dump(), "application/json");
      ASSERT_TRUE(typedRes);
      SCOPED_TRACE(typed[i]->dump());
      expectSameQuote(json::parse(typedRes->body), typedRes->status, cli[i], true);
      ++typedCompared;
    }
  }
  // The mix covers both kinds of body and both outcomes.
  EXPECT_GT(typedCompared, kJobs / 20);
  EXPECT_GT(quoted, kJobs / 5);
  EXPECT_LT(quoted, kJobs);
}

// Every field's value and the page count of a filled sheet.
struct SheetFacts {
  size_t pages = 0;
  std::map<std::string, std::string> fields;
};

SheetFacts sheetFacts(const std::string& bytes) {
  SheetFacts facts;
  QPDF pdf;
  pdf.processMemoryFile("sheet", bytes.data(), bytes.size());
  facts.pages = QPDFPageDocumentHelper(pdf).getAllPages().size();
  QPDFAcroFormDocumentHelper form(pdf);
  for (auto& field : form.getFormFields()) facts.fields[field.getFullyQualifiedName()] = field.getValueAsString();
  return facts;
}

TEST(WebApi, SheetHasTheCommandLinesPagesAndValues) {
  const Service service({"--factory-codes"});
  const test::TempFolder folder;
  auto client = service.client();
  int compared = 0;
  for (long i = 0; i < 40 && compared < 4; ++i) {
    const auto generated = sweep::MakeGeneratedJob(7, i);
    const fs::path path = folder.path() / "job.dsd";
    const std::string text = SessionText(generated.session, kPeriodLocale);
    std::ofstream(path, std::ios::binary) << text;
    const CliQuote cli = runCli(path, folder.path() / ("out" + std::to_string(i)));
    if (cli.exitCode != 0) continue;
    SCOPED_TRACE("job " + std::to_string(i));
    const auto res = client.Post("/api/sheet", text, kSessionType);
    ASSERT_EQ(res->status, 200);
    std::ifstream in(cli.folder / "KORVASH Selection Sheet.pdf", std::ios::binary);
    const SheetFacts expected = sheetFacts({std::istreambuf_iterator<char>(in), {}});
    const SheetFacts actual = sheetFacts(res->body);
    EXPECT_EQ(actual.pages, 3u);
    EXPECT_EQ(actual.pages, expected.pages);
    EXPECT_EQ(actual.fields, expected.fields);
    ++compared;
  }
  EXPECT_EQ(compared, 4);
}

}  // namespace
}  // namespace korvash
