// The web selector as a client sees it: the program started on a free port,
// every route and status, the same quote and sheet as the command line for
// generated jobs. Every answer a test receives is checked against the API's
// OpenAPI description (web/openapi.json) when the test ends. The server's own
// behaviour (many connections, slow clients, refusals) is tested in
// web_server_test.cpp.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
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
const std::string kSource = KORVASH_SOURCE_DIR;

#ifndef KORVASH_WEB_JOBS
#define KORVASH_WEB_JOBS 300
#endif
constexpr const char* kSessionType = "application/x-korvash-session";
constexpr const char* kJsonType = "application/json";
constexpr const char* kProblemType = "application/problem+json";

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

pid_t spawn(const std::vector<std::string>& args, const std::string& errPath, const std::vector<std::string>& env,
            const std::string& outPath = {}) {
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
  if (!outPath.empty()) posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

// The answers a test received, each once, for the check against the API's
// description. Clients on several threads note into it.
class AnswerLog {
 public:
  void note(const std::string& method, const std::string& path, const httplib::Result& res) {
    if (!res) return;
    json line = {{"method", method}, {"path", path}, {"status", res->status},
                 {"content_type", res->get_header_value("Content-Type")}};
    if (res->has_header("Allow")) line["allow"] = res->get_header_value("Allow");
    const std::string type = res->get_header_value("Content-Type");
    if (type.rfind(kJsonType, 0) == 0 || type.rfind(kProblemType, 0) == 0) line["body"] = res->body;
    const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (seen_.insert(std::hash<std::string>{}(text)).second) lines_ += text + "\n";
  }
  const std::string& lines() const { return lines_; }

 private:
  std::mutex mutex_;
  std::set<size_t> seen_;
  std::string lines_;
};

AnswerLog* gAnswers = nullptr;

void note(const std::string& method, const std::string& path, const httplib::Result& res) {
  if (gAnswers) gAnswers->note(method, path, res);
}

httplib::Result get(httplib::Client& client, const std::string& path) {
  auto res = client.Get(path);
  note("GET", path, res);
  return res;
}

httplib::Result post(httplib::Client& client, const std::string& path, const std::string& body,
                     const std::string& type) {
  auto res = client.Post(path, body, type);
  note("POST", path, res);
  return res;
}

// Any method, with exactly the headers given (no content type unless one is).
httplib::Result send(httplib::Client& client, const std::string& method, const std::string& path,
                     const std::string& body = {}, const std::optional<std::string>& type = {}) {
  httplib::Request request;
  request.method = method;
  request.path = path;
  request.body = body;
  if (type) request.set_header("Content-Type", *type);
  if (method == "POST" || method == "PUT") request.set_header("Content-Length", std::to_string(body.size()));
  auto res = client.send(request);
  note(method, path, res);
  return res;
}

// Each test's answers are checked against the description when it ends:
// path, method, status, media type and every JSON body against its schema.
class WebApi : public ::testing::Test {
 protected:
  void SetUp() override { gAnswers = &answers_; }
  void TearDown() override {
    gAnswers = nullptr;
    const test::TempFolder folder;
    const fs::path record = folder.file("answers.jsonl");
    test::writeFile(record, answers_.lines());
    std::vector<std::string> args = {"/usr/bin/python3", kSource + "/tests/web/openapi_check.py"};
    if (!coverEverything_) args.push_back("--partial");
    args.insert(args.end(), {kSource + "/web/openapi.json", record.string()});
    const std::string out = folder.file("check.out").string();
    const pid_t pid = spawn(args, out, {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"}, out);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitExit(pid), 0) << "answers not as described:\n" << test::readFile(out);
  }
  // The test must show every operation and every error status.
  bool coverEverything_ = false;

 private:
  AnswerLog answers_;
};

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
// 1780 rpm inside the 3X lockout band of the shaft selected for it.
const json kBandJob = {{"MotorHP", "50"}, {"MotorSpeed", "1780"}, {"DBSE", "60"}, {"FanBlades", "6"}, {"Ratio", "6"}};
// A span no tube bridges at this speed: the run ends at "Tube Limit".
const json kTubeLimitJob = {{"MotorHP", "50"}, {"MotorSpeed", "1480"}, {"DBSE", "220"}, {"FanBlades", "8"},
                            {"Ratio", "6"}};

json answerOf(const httplib::Result& res) { return json::parse(res->body); }

TEST_F(WebApi, EveryRouteAnswersWithItsStatusAndTheSecurityHeaders) {
  coverEverything_ = true;
  const Service service;
  auto client = service.client();
  const std::string big(64 * 1024 + 1, ' ');
  const std::string session = post(client, "/api/session", kGoodJob.dump(), kJsonType)->body;
  struct Case {
    std::string method, path;
    std::optional<std::string> type;
    std::string body;
    int status;
    std::string contentType;
  };
  const std::vector<Case> cases = {
      {"GET", "/", {}, "", 200, "text/html"},
      {"GET", "/index.html", {}, "", 200, "text/html"},
      {"GET", "/app.js", {}, "", 200, "text/javascript"},
      {"GET", "/style.css", {}, "", 200, "text/css"},
      {"GET", "/api/job-schema", {}, "", 200, kJsonType},
      {"GET", "/api/openapi.json", {}, "", 200, kJsonType},
      {"GET", "/healthz", {}, "", 200, kJsonType},
      {"POST", "/api/select", kJsonType, kGoodJob.dump(), 200, kJsonType},
      {"POST", "/api/select", kSessionType, session, 200, kJsonType},
      {"POST", "/api/sheet", kJsonType, kGoodJob.dump(), 200, "application/pdf"},
      {"POST", "/api/chart", kJsonType, kGoodJob.dump(), 200, "image/svg+xml"},
      {"POST", "/api/session", kJsonType, kGoodJob.dump(), 200, kSessionType},
      {"POST", "/api/job", kSessionType, session, 200, kJsonType},
      {"GET", "/nothing", {}, "", 404, kProblemType},
      {"GET", "/../etc/passwd", {}, "", 404, kProblemType},
      {"GET", "/api/select", {}, "", 405, kProblemType},
      {"DELETE", "/healthz", {}, "", 405, kProblemType},
      {"POST", "/", kJsonType, "{}", 405, kProblemType},
      // A POST to a route that takes GET is the wrong method, body or none.
      {"POST", "/healthz", {}, "", 405, kProblemType},
      {"POST", "/api/job-schema", kJsonType, "", 405, kProblemType},
      {"POST", "/api/select", kJsonType, "{\"MotorHP\": ", 400, kProblemType},
      {"POST", "/api/select", kJsonType, "[1]", 400, kProblemType},
      {"POST", "/api/select", kJsonType, "{\"Nonsense\": 1}", 400, kProblemType},
      {"POST", "/api/select", kJsonType, "{\"RFQ\": \"yes\"}", 400, kProblemType},
      {"POST", "/api/select", kJsonType, "{\"NoLockout\": \"yes\"}", 400, kProblemType},
      {"POST", "/api/select", kJsonType, "{\"CustName\": [[[[[[1]]]]]]}", 400, kProblemType},
      {"POST", "/api/select", kSessionType, "not a session file", 400, kProblemType},
      {"POST", "/api/job", kSessionType, "not a session file", 400, kProblemType},
      {"POST", "/api/select", kJsonType, big, 413, kProblemType},
      {"POST", "/api/select", "text/plain", "{}", 415, kProblemType},
      {"POST", "/api/select", {}, kGoodJob.dump(), 415, kProblemType},
      {"POST", "/api/sheet", "application/x-www-form-urlencoded", "MotorHP=100", 415, kProblemType},
      {"POST", "/api/select", kJsonType, "{}", 422, kProblemType},
      {"POST", "/api/select", kJsonType, "{\"FanBlades\": \"60\"}", 422, kProblemType},
      {"POST", "/api/sheet", kJsonType, "{}", 422, kProblemType},
      {"POST", "/api/session", kJsonType, "{\"FanBlades\": \"60\"}", 422, kProblemType},
      {"POST", "/api/job", kJsonType, "{\"FanBlades\": \"60\"}", 422, kProblemType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " " + c.body.substr(0, 40));
    httplib::Result res = c.method == "GET" ? get(client, c.path) : send(client, c.method, c.path, c.body, c.type);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << res->body;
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
    if (c.contentType == kProblemType) {
      // One shape for every error: the status in the body too.
      const auto problem = answerOf(res);
      EXPECT_EQ(problem["status"], c.status);
      EXPECT_EQ(problem["type"], "about:blank");
      EXPECT_FALSE(problem["title"].get<std::string>().empty());
    }
  }

  // The page loads its script and style from its own origin only.
  const auto page = get(client, "/");
  EXPECT_EQ(page->body.find("<script>"), std::string::npos);
  EXPECT_NE(page->body.find("<script src=\"/app.js\""), std::string::npos);
  EXPECT_EQ(page->body.find("http"), std::string::npos);
  // The sheet comes as the file the desktop program writes, the job as the
  // session file it opens.
  const auto sheet = post(client, "/api/sheet", kGoodJob.dump(), kJsonType);
  EXPECT_EQ(sheet->get_header_value("Content-Disposition"), "attachment; filename=\"KORVASH Selection Sheet.pdf\"");
  EXPECT_EQ(sheet->body.rfind("%PDF-", 0), 0u);
  const auto saved = post(client, "/api/session", kGoodJob.dump(), kJsonType);
  EXPECT_EQ(saved->get_header_value("Content-Disposition"), "attachment; filename=\"KORVASH Job.dsd\"");
  EXPECT_EQ(saved->body.rfind("Acme Secret Cooling\r\n", 0), 0u);
  const auto health = answerOf(get(client, "/healthz"));
  EXPECT_EQ(health["version"], "3.0.6");
  // The description served is the one kept in the repository.
  EXPECT_EQ(answerOf(get(client, "/api/openapi.json")), json::parse(test::readFile(kSource + "/web/openapi.json")));

  // One line per request, without the job's texts.
  const std::string log = service.log();
  EXPECT_NE(log.find("POST /api/select 422 "), std::string::npos) << log;
  EXPECT_NE(log.find("GET /nothing 404 "), std::string::npos);
  EXPECT_EQ(log.find("Acme Secret"), std::string::npos);
}

// Only JSON (UTF-8) and session files are jobs: a form or a text that a page
// of another site may send without asking is not read at all.
TEST_F(WebApi, AJobIsJsonOrASessionFileAndNothingElse) {
  const Service service;
  auto client = service.client();
  struct Case {
    std::optional<std::string> type;
    int status;
    std::string body = kGoodJob.dump();
  };
  const std::vector<Case> cases = {
      {"application/json", 200},
      {"application/json; charset=utf-8", 200},
      {"Application/JSON;Charset=\"UTF-8\"", 200},
      {"application/json; charset=iso-8859-1", 415},
      {"application/json; boundary=x", 415},
      {"application/jsonx", 415},
      {"text/plain", 415},
      {"text/plain; charset=utf-8", 415},
      {"application/x-www-form-urlencoded", 415},
      {"multipart/form-data; boundary=abc", 415, "--abc\r\nContent-Disposition: form-data; name=\"MotorHP\"\r\n\r\n100\r\n--abc--\r\n"},
      {"", 415},
      {std::nullopt, 415},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type.value_or("(none)"));
    const auto res = send(client, "POST", "/api/select", c.body, c.type);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << res->body;
    if (c.status == 415) {
      EXPECT_EQ(answerOf(res)["error"], "unsupported media type");
    }
  }
  // A session file is read whatever charset its label names.
  const std::string session = post(client, "/api/session", kGoodJob.dump(), kJsonType)->body;
  for (const std::string type : {"application/x-korvash-session", "application/x-korvash-session; charset=windows-1252"}) {
    EXPECT_EQ(send(client, "POST", "/api/select", session, type)->status, 200) << type;
  }
}

TEST_F(WebApi, AKeyGivenTwiceMakesTheJobAmbiguous) {
  const Service service;
  auto client = service.client();
  for (const std::string body : {R"({"MotorHP": "75", "MotorHP": "300"})", R"({"MotorHP": "75", "MotorHP": "75"})",
                                 R"({"CustName": "A", "MotorHP": "75", "CustName": "B"})",
                                 R"({"NoLockout": true, "NoLockout": false})"}) {
    SCOPED_TRACE(body);
    const auto res = post(client, "/api/select", body, kJsonType);
    ASSERT_EQ(res->status, 400) << res->body;
    const auto problem = answerOf(res);
    EXPECT_EQ(problem["error"], "malformed job");
    EXPECT_NE(problem["detail"].get<std::string>().find("given twice"), std::string::npos) << problem;
  }
  // The same keys once each are a job.
  EXPECT_EQ(post(client, "/api/select", R"({"MotorHP": "75", "CustName": "A"})", kJsonType)->status, 422);
}

TEST_F(WebApi, SchemaComesFromTheTableOfLimitsTheWindowsRulesAndTheEntryLists) {
  const Service service;
  auto client = service.client();
  const auto schema = answerOf(get(client, "/api/job-schema"));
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
  // The windows' own ceilings, in the unit chosen: 375 in either power
  // unit, 250 in of span (6350 mm), a fan of 1000 rpm, 4 in or 100 mm of bore.
  EXPECT_EQ(fields["MotorHP"]["limits"]["HP"]["highest"], 375);
  EXPECT_EQ(fields["MotorHP"]["limits"]["kW"]["highest"], 375);
  EXPECT_EQ(fields["MotorHP"]["limits"]["kW"]["unit"], "kW");
  EXPECT_EQ(fields["DBSE"]["limits"]["in"]["highest"], 250);
  EXPECT_DOUBLE_EQ(fields["DBSE"]["limits"]["mm"]["highest"].get<double>(), 6350);
  EXPECT_EQ(fields["FanSpeed"]["limit"]["allowed"], "0, or a number from 1 to 1000 rpm");
  EXPECT_EQ(fields["MotorBore"]["limits"]["mm"]["highest"], 100);
  EXPECT_EQ(fields["MotorSpeed"]["limit"]["highest"], 2000);
  // Help where customers ask, and the fields a selection needs.
  for (const char* name : {"DBSE", "ServiceFactor", "MotorKW", "DriveKW", "RFQ", "Ratio"}) {
    EXPECT_GT(fields[name]["help"].get<std::string>().size(), 40u) << name;
  }
  std::set<std::string> required;
  for (const auto& [name, field] : fields) {
    if (field.value("required", false)) required.insert(name);
  }
  EXPECT_EQ(required, (std::set<std::string>{"MotorHP", "MotorSpeed", "DBSE", "FanBlades", "FanSpeed", "Ratio"}));
  EXPECT_EQ(fields["FanSpeed"]["required_unless"], "Ratio");
  EXPECT_EQ(schema["options"][0]["name"], "NoLockout");
  EXPECT_EQ(schema["analysis_options"][0]["name"], "supply_hz");
  EXPECT_EQ(schema["analysis_options"][1]["name"], "min_speed_pct");
}

// A job that sets the unit, and what a field depends on, before the field.
json contextFor(const std::string& field, const std::string& unit) {
  if (field == "MotorHP") return {{"MotorPowerUnits", unit}};
  if (field == "DBSE") return {{"DBSEUnits", unit}};
  if (field == "MotorBore") return {{"CustomMotorShaft", true}, {"MotorBoreUnits", unit}};
  if (field == "DriveBore") return {{"CustomDriveShaft", true}, {"DriveBoreUnits", unit}};
  if (field == "SpeedRangeLow") return {{"SpeedType", "Two Speed"}, {"MotorSpeed", "2000"}};
  return json::object();
}

std::string numberText(double value) { return RoundTripText(value, kPeriodLocale); }

// The limits the page shows beside a field are the ones that refuse a value:
// the highest shown is taken, the next value up is refused with the same
// words, and below a floor other than 0 is refused.
TEST_F(WebApi, TheLimitsShownAreTheLimitsThatRefuse) {
  const Service service;
  auto client = service.client();
  const auto schema = answerOf(get(client, "/api/job-schema"));
  int checked = 0;
  for (const auto& section : schema["sections"]) {
    for (const auto& field : section["fields"]) {
      const std::string name = field["name"];
      const std::string kind = field["kind"];
      if (kind != "whole" && kind != "decimal") continue;
      std::vector<std::pair<std::string, json>> limits;
      if (field.contains("limits")) {
        for (const auto& [unit, limit] : field["limits"].items()) limits.emplace_back(unit, limit);
      } else {
        limits.emplace_back("", field["limit"]);
      }
      for (const auto& [unit, limit] : limits) {
        SCOPED_TRACE(name + " " + unit);
        const auto refusedField = [&](const std::string& value) -> std::optional<json> {
          json job = contextFor(name, unit);
          job[name] = value;
          const auto res = post(client, "/api/select", job.dump(), kJsonType);
          if (res->status != 422) return std::nullopt;
          const auto answer = answerOf(res);
          if (answer["error"] != "refused" || answer["field"] != name) return std::nullopt;
          return answer;
        };
        const double highest = limit["highest"];
        EXPECT_FALSE(refusedField(numberText(highest))) << "the highest shown is refused";
        EXPECT_FALSE(refusedField("0")) << "0 is refused";
        const auto above = refusedField(numberText(highest + 1));
        ASSERT_TRUE(above) << "the next value up is taken";
        EXPECT_EQ((*above)["allowed"], limit["allowed"]);
        EXPECT_EQ((*above)["detail"].get<std::string>().rfind(field["label"].get<std::string>() + ": please enter " +
                                                                 limit["allowed"].get<std::string>() + ".", 0),
                  0u)
            << (*above)["detail"];
        if (limit.contains("floor") && kind == "decimal") {
          EXPECT_TRUE(refusedField(numberText(limit["floor"].get<double>() / 2))) << "below the floor is taken";
        }
        ++checked;
      }
    }
  }
  // Every number field, in each of its units.
  EXPECT_EQ(checked, 16);
}

// What a refusal says it takes is what the rule that refused the value
// takes, in the unit the customer chose, with the field's caption.
TEST_F(WebApi, ARefusalNamesTheRuleThatRefused) {
  const Service service;
  auto client = service.client();
  struct Case {
    json job;
    std::string field;
    std::string allowed;  // the end of it (the table's floors are not the windows' business)
    std::string detail;   // the start of it
  };
  const std::vector<Case> cases = {
      // The fan's own rule refused 1500 rpm; from a 1780 rpm motor the ratio
      // must stay within its limits too.
      {{{"FanSpeed", "1500"}}, "FanSpeed", "0, or a number from 1 to 1000 rpm", "Fan Speed: please enter 0, or"},
      {{{"MotorSpeed", "1780"}, {"FanSpeed", "1500"}}, "FanSpeed", "a number from 1.78 to 1000 rpm", "Fan Speed:"},
      {{{"MotorSpeed", "1780"}, {"FanSpeed", "0"}}, "FanSpeed", "a number from 1.78 to 1000 rpm", "Fan Speed:"},
      {{{"MotorSpeed", "1780"}, {"Ratio", "60"}}, "Ratio", "a number from 0.1 to 50", "Drive Ratio:"},
      {{{"DBSEUnits", "mm"}, {"DBSE", "300000"}}, "DBSE", " to 6350 mm", "Distance Between Shaft Ends: please enter"},
      {{{"DBSE", "300"}}, "DBSE", " to 250 in", "Distance Between Shaft Ends: please enter"},
      {{{"MotorPowerUnits", "kW"}, {"MotorHP", "55.5"}}, "MotorHP", " to 375 kW", "Motor Power: please enter"},
      {{{"MotorPowerUnits", "kW"}, {"MotorHP", "400"}}, "MotorHP", " to 375 kW", "Motor Power: please enter"},
      {{{"DBSE", "120,5"}}, "DBSE", " to 250 in",
       "Distance Between Shaft Ends: use a period as the decimal marker, without digit grouping"},
      {{{"SpeedType", "Two Speed"}, {"MotorSpeed", "1780"}, {"SpeedRangeLow", "1900"}}, "SpeedRangeLow",
       " to 1780 rpm (not above the motor speed)", "Low Speed:"},
      {{{"SpeedRangeLow", "900"}}, "SpeedRangeLow", "no value for a single-speed motor", "Low Speed:"},
      {{{"MotorBore", "2"}}, "MotorBore", "no value unless CustomMotorShaft is true", "Custom Motor Shaft Diameter:"},
      {{{"CustomMotorShaft", true}, {"MotorBoreUnits", "mm"}, {"MotorBore", "120"}}, "MotorBore", " to 100 mm",
       "Custom Motor Shaft Diameter:"},
      {{{"NoStarts", "20000"}}, "NoStarts", "a whole number from 0 to 9999", "Number of Starts per Day:"},
      {{{"supply_hz", 55}}, "supply_hz", "50 or 60, or nothing to work it out from the motor speed",
       "Supply Frequency:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job.dump());
    const auto res = post(client, "/api/select", c.job.dump(), kJsonType);
    ASSERT_EQ(res->status, 422) << res->body;
    const auto answer = answerOf(res);
    EXPECT_EQ(answer["error"], "refused");
    EXPECT_EQ(answer["field"], c.field);
    const std::string allowed = answer["allowed"];
    EXPECT_TRUE(allowed.size() >= c.allowed.size() && allowed.substr(allowed.size() - c.allowed.size()) == c.allowed)
        << allowed;
    EXPECT_EQ(answer["detail"].get<std::string>().rfind(c.detail, 0), 0u) << answer["detail"];
  }
}

TEST_F(WebApi, AValueTheWindowsRefuseIsRefusedNamingFieldValueAndWhatIsAllowed) {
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
      {{{"min_speed_pct", "120"}}, "min_speed_pct", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job.dump().substr(0, 80));
    const auto res = post(client, "/api/select", c.job.dump(), kJsonType);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 422) << res->body;
    const auto answer = answerOf(res);
    EXPECT_EQ(answer["error"], "refused");
    EXPECT_EQ(answer["field"], c.field);
    EXPECT_FALSE(answer["allowed"].get<std::string>().empty());
    EXPECT_FALSE(answer["label"].get<std::string>().empty());
    const json& value = c.job[c.field];
    EXPECT_EQ(answer["value"], value.is_string() ? value.get<std::string>() : value.dump());
    EXPECT_NE(answer["message"].get<std::string>().find(c.message), std::string::npos) << answer["message"];
  }
}

TEST_F(WebApi, JsonEntryFollowsTheWindowsRules) {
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
  const auto res = post(client, "/api/select", job.dump(), kJsonType);
  ASSERT_EQ(res->status, 200) << res->body;
  const auto fields = answerOf(res)["quote_fields"];
  EXPECT_EQ(fields["DBSEUnits"], "mm");
  EXPECT_EQ(fields["PowerUnits"], "kW");
  EXPECT_EQ(fields["MotorHP"], "75");
  EXPECT_EQ(fields["ServiceFactor"], "2.5");
  EXPECT_EQ(fields["FanSpeed"], "178");
  EXPECT_NE(fields["GearShaftDiameter"].get<std::string>().find("60"), std::string::npos) << fields.dump();

  // Spaces around a typed number are no part of it.
  json spaced = kGoodJob;
  spaced["MotorHP"] = "100 ";
  spaced["DBSE"] = " 80\t";
  const auto plain = post(client, "/api/select", kGoodJob.dump(), kJsonType);
  const auto withSpaces = post(client, "/api/select", spaced.dump(), kJsonType);
  ASSERT_EQ(withSpaces->status, 200) << withSpaces->body;
  EXPECT_EQ(answerOf(withSpaces)["quote_fields"], answerOf(plain)["quote_fields"]);
}

TEST_F(WebApi, HiddenCodesWorkOnlyWithFactoryCodes) {
  const Service plain;
  const Service factory({"--factory-codes"});
  json job = kGoodJob;
  job["CustPO"] = "PO 7 ZPLQW";  // the manual mode's code at the end of the PO
  auto plainClient = plain.client();
  auto factoryClient = factory.client();
  const auto plainAnswer = answerOf(post(plainClient, "/api/select", job.dump(), kJsonType));
  const auto factoryAnswer = answerOf(post(factoryClient, "/api/select", job.dump(), kJsonType));
  EXPECT_EQ(plainAnswer["quote_fields"]["txtCustPO"], "PO 7 ZPLQW");
  // In manual mode the code is taken off the PO.
  EXPECT_EQ(factoryAnswer["quote_fields"]["txtCustPO"], "PO 7 ");
}

// "Select shaft with no lockout speed": the tube is enlarged until no
// lockout speed lies below the running speed.
TEST_F(WebApi, NoLockoutSelectsAShaftWithoutALockoutSpeed) {
  const Service service;
  auto client = service.client();
  const auto usual = answerOf(post(client, "/api/select", kBandJob.dump(), kJsonType));
  json asked = kBandJob;
  asked["NoLockout"] = true;
  const auto res = post(client, "/api/select", asked.dump(), kJsonType);
  ASSERT_EQ(res->status, 200) << res->body;
  const auto noLockout = answerOf(res);
  EXPECT_FALSE(usual["analysis"]["quote_lockout_note"].is_null());
  EXPECT_TRUE(noLockout["analysis"]["quote_lockout_note"].is_null()) << noLockout["analysis"];
  EXPECT_NE(noLockout["model"], usual["model"]);
  asked["NoLockout"] = false;
  EXPECT_EQ(answerOf(post(client, "/api/select", asked.dump(), kJsonType))["model"], usual["model"]);
}

// The answer carries the analysis in words: the warnings first (a running
// speed inside a lockout band), the summary, the margins, the band table
// with its flags as words and its Hz columns for the supply set.
TEST_F(WebApi, TheAnalysisComesInWordsAsWell) {
  const Service service;
  auto client = service.client();
  const auto band = answerOf(post(client, "/api/select", kBandJob.dump(), kJsonType));
  const auto& text = band["analysis_text"];
  ASSERT_EQ(text["warnings"].size(), 1u) << text;
  EXPECT_EQ(text["warnings"][0].get<std::string>().rfind("Runs inside the 3X lockout band: ", 0), 0u) << text;
  EXPECT_NE(text["warnings"][0].get<std::string>().find("holds the running speed of 1780 rpm"), std::string::npos);
  EXPECT_EQ(text["margins"].size(), band["analysis"]["margins"].size());
  EXPECT_NE(text["margins"][0].get<std::string>().find(" against "), std::string::npos);
  const auto& table = text["band_table"];
  ASSERT_EQ(table["rows"].size(), band["analysis"]["bands"].size());
  EXPECT_EQ(table["headers"].back(), "Flags");
  EXPECT_NE(table["rows"][2].back().get<std::string>().find("holds the running speed"), std::string::npos);
  // A job clear of every band warns of nothing: a shorter span, a stiffer
  // tube.
  json clear = kGoodJob;
  clear["DBSE"] = "60";
  EXPECT_TRUE(answerOf(post(client, "/api/select", clear.dump(), kJsonType))["analysis_text"]["warnings"].empty());

  // The supply moves the Hz columns.
  std::map<int, json> rows;
  for (const int hz : {50, 60}) {
    json job = kBandJob;
    job["supply_hz"] = hz;
    const auto answer = answerOf(post(client, "/api/select", job.dump(), kJsonType));
    EXPECT_EQ(answer["analysis"]["supply_hz"], hz);
    const auto& headers = answer["analysis_text"]["band_table"]["headers"];
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Low (Hz)"), headers.end());
    rows[hz] = answer["analysis_text"]["band_table"]["rows"][0];
  }
  EXPECT_NE(rows[50], rows[60]);
  // The print instruction is marked, so that a page can offer its own step.
  int hints = 0;
  for (const auto& message : band["messages"]) hints += message.value("kind", "") == "print-hint";
  EXPECT_EQ(hints, 1);
}

// A job goes out as a session file and comes back as the JSON fields a page
// shows: both select exactly what the JSON job selects.
TEST_F(WebApi, AJobSavedAsASessionFileAndOpenedAgainSelectsTheSame) {
  const Service service;
  auto client = service.client();
  json metric = kGoodJob;
  metric.update({{"DBSEUnits", "mm"}, {"DBSE", "2032.5"}, {"MotorPowerUnits", "kW"}, {"MotorHP", "75"},
                 {"CustomMotorShaft", true}, {"MotorBoreUnits", "mm"}, {"MotorBore", "48.5"}, {"MotorKW", "14 x 3.8 mm"},
                 {"Location", "Łódź"}, {"Quantity", "3"}, {"ServiceFactor", "2.2"}});
  json twoSpeed = kBandJob;
  twoSpeed.update({{"SpeedType", "Two Speed"}, {"SpeedRangeLow", "1185"}, {"Reversing", true}, {"NoStarts", "4"},
                   {"DriveShaftText", "2.125 in"}, {"RFQ", true}});
  json fanSpeed = kGoodJob;
  fanSpeed.erase("Ratio");
  fanSpeed["FanSpeed"] = "173.3";
  for (const json& job : {kGoodJob, metric, twoSpeed, fanSpeed}) {
    SCOPED_TRACE(job.dump());
    const auto direct = post(client, "/api/select", job.dump(), kJsonType);
    ASSERT_EQ(direct->status, 200) << direct->body;
    const json expected = answerOf(direct)["quote_fields"];
    const auto session = post(client, "/api/session", job.dump(), kJsonType);
    ASSERT_EQ(session->status, 200) << session->body;
    const auto fromSession = post(client, "/api/select", session->body, kSessionType);
    ASSERT_EQ(fromSession->status, 200) << fromSession->body;
    EXPECT_EQ(answerOf(fromSession)["quote_fields"], expected);
    const auto fields = post(client, "/api/job", session->body, kSessionType);
    ASSERT_EQ(fields->status, 200) << fields->body;
    const json back = answerOf(fields);
    // What was typed comes back as typed.
    for (const char* name : {"MotorHP", "DBSE", "MotorBore", "Location", "MotorKW", "SpeedRangeLow"}) {
      if (job.contains(name)) {
        EXPECT_EQ(back[name], job[name]) << name;
      }
    }
    const auto again = post(client, "/api/select", back.dump(), kJsonType);
    ASSERT_EQ(again->status, 200) << again->body;
    EXPECT_EQ(answerOf(again)["quote_fields"], expected);
  }
  // An incomplete job is saved as it is: the desktop saves one too.
  const auto partial = post(client, "/api/session", R"({"CustName": "Half done", "MotorHP": "40"})", kJsonType);
  ASSERT_EQ(partial->status, 200);
  EXPECT_EQ(answerOf(post(client, "/api/job", partial->body, kSessionType))["MotorHP"], "40");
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
  const pid_t pid = spawn({kBin + "/korvash-cli", "quote", "--no-register", job.string(), out.string()}, err,
                          {"LC_ALL=C", "TZ=UTC"});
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
  // The model is what the sheet says is selected.
  EXPECT_EQ(answer["model"], cli.fields.at("PartNum"));
  EXPECT_EQ(answer["contact_factory"], cli.fields.at("PartNum") == "Contact Factory");
}

// The job as a user types it, when the record can be typed exactly: whole
// powers and speeds (those boxes take no decimal marker) in horsepower and
// inches, where the typed text is the stored number.
std::optional<json> typedJob(const Session& s, const std::string& phoneText, const std::string& poText) {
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
  json job = {{"CustName", s.CustName}, {"Location", s.Location}, {"PhoneNo", phoneText},
              {"CustPO", poText}, {"RFQ", s.RFQ}, {"MotorHP", text(s.MotorHP)},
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

// A job of the factory's modulus code in the phone text: a session file as
// the desktop saves one.
Session modulusCodeJob(const std::string& phone, double hp, const std::string& speedType, double speed, double low,
                       double span, int blades, double ratio, double serviceFactor) {
  Session s;
  s.CustName = "Modulus Code Cooling";
  s.Location = "Test";
  s.PhoneNo = phone;
  s.CustPO = "PO 1";
  s.Quantity = 1;
  s.ServiceFactor = serviceFactor;
  s.MotorHP = hp;
  s.MotorPowerUnits = "HP";
  s.SpeedType = speedType;
  s.TwoSpeed = speedType == "Two Speed";
  s.MotorSpeed = speed;
  s.SpeedRangeLow = low;
  s.MotorBoreUnits = "in";
  s.MotorShaftText = " ";
  s.DBSE = span;
  s.DBSEUnits = "in";
  s.DriveBoreUnits = "in";
  s.DriveShaftText = " ";
  s.FanBlades = static_cast<int16_t>(blades);
  s.Ratio = ratio;
  s.FanSpeed = speed / ratio;
  s.MotorDataDone = true;
  s.DSDataDone = true;
  return s;
}

TEST_F(WebApi, GeneratedJobsQuoteAsTheCommandLineDoes) {
  const Service service({"--factory-codes"});
  const test::TempFolder folder;
  constexpr long kJobs = KORVASH_WEB_JOBS;
  struct Job {
    Session session;
    std::string phone, po;
  };
  std::vector<Job> generated;
  for (long i = 0; i < kJobs; ++i) {
    auto g = sweep::MakeGeneratedJob(21, i);
    generated.push_back({g.session, g.phoneText, g.poText});
  }
  // A modulus code of 0 (no critical speed: "Contact Factory"), and one the
  // C locale does not read with digit grouping.
  const size_t zeroModulus = generated.size();
  generated.push_back({modulusCodeJob("BolvarK0", 10, "Two Speed", 1770, 1216, 149, 4, 15.07, 2.2), "BolvarK0", "PO 1"});
  const size_t groupedModulus = generated.size();
  generated.push_back({modulusCodeJob("BolvarK12,000,000", 350.4, "Single", 1850, 0, 100, 10, 10.56, 2),
                       "BolvarK12,000,000", "PO 1"});
  std::vector<fs::path> jobs;
  std::vector<std::optional<json>> typed;
  for (size_t i = 0; i < generated.size(); ++i) {
    const fs::path path = folder.path() / ("job" + std::to_string(i) + ".dsd");
    std::ofstream(path, std::ios::binary) << SessionText(generated[i].session, kPeriodLocale);
    jobs.push_back(path);
    typed.push_back(typedJob(generated[i].session, generated[i].phone, generated[i].po));
  }
  // The command line, a few processes at a time.
  std::vector<CliQuote> cli(jobs.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> runners;
  for (int t = 0; t < 4; ++t) {
    runners.emplace_back([&] {
      for (size_t i; (i = next++) < jobs.size();) cli[i] = runCli(jobs[i], folder.path() / ("out" + std::to_string(i)));
    });
  }
  for (auto& runner : runners) runner.join();

  auto client = service.client();
  long typedCompared = 0;
  long quoted = 0;
  std::vector<json> answers(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE("job " + std::to_string(i));
    const std::string body = test::readFile(jobs[i]);
    const auto res = post(client, "/api/select", body, kSessionType);
    ASSERT_TRUE(res);
    ASSERT_TRUE(res->status == 200 || res->status == 422) << res->status << " " << res->body;
    answers[i] = answerOf(res);
    expectSameQuote(answers[i], res->status, cli[i]);
    if (cli[i].exitCode == 0) ++quoted;
    if (typed[i]) {
      const auto typedRes = post(client, "/api/select", typed[i]->dump(), kJsonType);
      ASSERT_TRUE(typedRes);
      SCOPED_TRACE(typed[i]->dump());
      expectSameQuote(answerOf(typedRes), typedRes->status, cli[i], true);
      ++typedCompared;
    }
  }
  // The mix covers both kinds of body and both outcomes.
  EXPECT_GT(typedCompared, kJobs / 20);
  EXPECT_GT(quoted, kJobs / 5);
  EXPECT_LT(quoted, kJobs);
  // The two cases: the model is the sheet's "Contact Factory"; 12,000,000 is
  // no number in the C locale, so no modulus code applies.
  EXPECT_EQ(answers[zeroModulus]["model"], "Contact Factory");
  EXPECT_EQ(answers[zeroModulus]["contact_factory"], true);
  EXPECT_TRUE(typed[zeroModulus]);
  ASSERT_EQ(cli[groupedModulus].exitCode, 0);
  const Session plainPhone = [&] {
    Session s = generated[groupedModulus].session;
    s.PhoneNo = "555 0100";
    return s;
  }();
  const auto withoutCode = post(client, "/api/select", SessionText(plainPhone, kPeriodLocale), kSessionType);
  EXPECT_EQ(answers[groupedModulus]["quote_fields"]["CriticalSpeed"],
            answerOf(withoutCode)["quote_fields"]["CriticalSpeed"]);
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

TEST_F(WebApi, SheetHasTheCommandLinesPagesAndValues) {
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
    const auto res = post(client, "/api/sheet", text, kSessionType);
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
  // The sheet names the model the answer names, "Contact Factory" included.
  const Session zero = modulusCodeJob("BolvarK0", 10, "Two Speed", 1770, 1216, 149, 4, 15.07, 2.2);
  const std::string text = SessionText(zero, kPeriodLocale);
  const auto answer = answerOf(post(client, "/api/select", text, kSessionType));
  const auto sheet = post(client, "/api/sheet", text, kSessionType);
  ASSERT_EQ(sheet->status, 200);
  EXPECT_EQ(sheetFacts(sheet->body).fields.at("PartNum"), answer["model"]);
}

}  // namespace
}  // namespace korvash
