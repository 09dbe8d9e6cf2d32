// The web selector keeps the table of limits as the windows, the session
// files and the batch do: a power or span too small to be real is refused
// (in the unit it was typed in), a blade count is rounded before it is
// checked, and a factory modulus code beyond any tube is a plain phone text.
// The requests go to the request handling directly, without sockets.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/files/session_file.h"
#include "core/job/session.h"
#include "core/text/numbers.h"
#include "web/web_api.h"

namespace korvash {
namespace {

using json = nlohmann::json;

const json kGoodJob = {{"MotorHP", "100"}, {"MotorSpeed", "1780"}, {"DBSE", "80"}, {"FanBlades", "8"}, {"Ratio", "10"}};

web::WebResponse post(const web::WebApi& api, const std::string& type, const std::string& body) {
  return api.handle({"POST", "/api/select", type, body});
}

// The good job as a session file, with one line replaced.
std::string sessionWith(int line, const std::string& text) {
  Session s;
  s.MotorHP = 100;
  s.MotorPowerUnits = "HP";
  s.MotorSpeed = 1780;
  s.SpeedType = "Single";
  s.ServiceFactor = 2;
  s.DBSE = 80;
  s.DBSEUnits = "in";
  s.MotorBoreUnits = "in";
  s.DriveBoreUnits = "in";
  s.FanBlades = 8;
  s.Ratio = 10;
  s.FanSpeed = 178;
  s.MotorDataDone = true;
  s.DSDataDone = true;
  std::string body = SessionText(s, kPeriodLocale);
  if (line == 0) return body;
  size_t start = 0;
  for (int i = 1; i < line; ++i) start = body.find("\r\n", start) + 2;
  return body.replace(start, body.find("\r\n", start) - start, text);
}

struct WebLimitCase {
  const char* name;
  std::string type;  // the body's content type
  std::string body;
  // Refused: the field, and parts of what is allowed and of the message
  // (empty: not checked). No field: the job is not refused.
  std::string field = {};
  std::string allowed = {};
  std::string message = {};
};

void PrintTo(const WebLimitCase& c, std::ostream* os) { *os << c.name; }

json jobWith(std::initializer_list<std::pair<const char*, json>> changes) {
  json job = kGoodJob;
  for (const auto& [key, value] : changes) job[key] = value;
  return job;
}

const std::string kJson = "application/json";
const std::string kSession = web::kSessionContentType;
const std::string kPower = "0, or a number from 0.1 to 100000 hp";
const std::string kSpan = "0, or a number from 1 to 10000 in";
// A typed span is held by the window's own ceiling as well as the table's floor.
const std::string kTypedSpan = "0, or a number from 1 to 250 in";

class WebLimits : public ::testing::TestWithParam<WebLimitCase> {};

TEST_P(WebLimits, TheTableOfLimitsHoldsForTheWebJob) {
  const auto& c = GetParam();
  const web::WebApi api({});
  const web::WebResponse response = post(api, c.type, c.body);
  const json answer = json::parse(response.body, nullptr, false);
  ASSERT_FALSE(answer.is_discarded()) << response.body;
  if (c.field.empty()) {
    EXPECT_NE(answer.value("error", ""), "refused") << response.body;
    EXPECT_EQ(response.status, 200) << response.body;
    return;
  }
  ASSERT_EQ(response.status, 422) << response.body;
  EXPECT_EQ(answer["error"], "refused");
  EXPECT_EQ(answer["field"], c.field);
  EXPECT_NE(answer["allowed"].get<std::string>().find(c.allowed), std::string::npos) << answer["allowed"];
  EXPECT_NE(answer["message"].get<std::string>().find(c.message), std::string::npos) << answer["message"];
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, WebLimits,
    ::testing::Values(
        WebLimitCase{"GoodJob", kJson, kGoodJob.dump()},
        WebLimitCase{"SpanBelowItsFloor", kJson, jobWith({{"DBSE", "0.5"}}).dump(), "DBSE", kTypedSpan,
                     "Please enter " + kSpan + "."},
        WebLimitCase{"SpanTinyAsANumber", kJson, jobWith({{"DBSE", 1e-300}}).dump(), "DBSE", kTypedSpan, ""},
        WebLimitCase{"SpanAtItsFloor", kJson, jobWith({{"DBSE", "1"}}).dump()},
        WebLimitCase{"SpanInMmBelowItsFloor", kJson, jobWith({{"DBSEUnits", "mm"}, {"DBSE", "25.3"}}).dump(), "DBSE",
                     "", "Please enter 0, or a number from 25.4 to 254000 mm."},
        WebLimitCase{"SpanInMmAtItsFloor", kJson, jobWith({{"DBSEUnits", "mm"}, {"DBSE", "25.4"}}).dump()},
        WebLimitCase{"GoodSession", kSession, sessionWith(0, "")},
        WebLimitCase{"SessionPowerTiny", kSession, sessionWith(8, " 1e-300"), "MotorHP", kPower, ""},
        WebLimitCase{"SessionPowerBelowItsFloor", kSession, sessionWith(8, " 0.09"), "MotorHP", kPower, ""},
        WebLimitCase{"SessionPowerAtItsFloor", kSession, sessionWith(8, " 0.1")},
        WebLimitCase{"SessionSpanTiny", kSession, sessionWith(20, " 1e-300"), "DBSE", kSpan, ""},
        WebLimitCase{"SessionSpanAtItsFloor", kSession, sessionWith(20, " 1")},
        WebLimitCase{"SessionBladesRoundedDown", kSession, sessionWith(24, " 49.4")},
        WebLimitCase{"SessionBladesRoundedToFifty", kSession, sessionWith(24, " 49.5"), "FanBlades",
                     "a whole number from 0 to 49", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A blade count rounded on the way in is the count the job runs with.
TEST(WebLimits, ARoundedBladeCountIsTheCountAnalysed) {
  const web::WebApi api({});
  const web::WebResponse response = post(api, kSession, sessionWith(24, " 49.4"));
  ASSERT_EQ(response.status, 200) << response.body;
  EXPECT_EQ(json::parse(response.body)["analysis"]["fan_blades"], 49);
}

// With the factory's codes on, the modulus code sets every tube's modulus
// only up to 100,000,000 psi; beyond it the phone text is a phone text, kept
// as typed.
TEST(WebLimits, AModulusCodeBeyondAnyTubeIsNoCode) {
  web::WebApiOptions options;
  options.factoryCodes = true;
  const web::WebApi api(options);
  auto critical = [&](const std::string& phone) {
    json job = kGoodJob;
    job["PhoneNo"] = phone;
    const web::WebResponse response = post(api, kJson, job.dump());
    EXPECT_EQ(response.status, 200) << response.body;
    const json answer = json::parse(response.body);
    EXPECT_EQ(answer["quote_fields"]["CustPhone"], phone);
    return answer["analysis"]["critical_speed_rpm"].get<double>();
  };
  const double plain = critical("555 0100");
  EXPECT_GT(plain, 0);
  EXPECT_NE(critical("BolvarK10200000"), plain);  // the code works
  EXPECT_NE(critical("BolvarK100000000"), plain);
  EXPECT_EQ(critical("BolvarK100000001"), plain);
  EXPECT_EQ(critical("BolvarK1e300"), plain);
}

}  // namespace
}  // namespace korvash
