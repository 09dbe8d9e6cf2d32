#include "web/web_api.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/analysis/analysis_json.h"
#include "core/analysis/chart_svg.h"
#include "core/analysis/speed_chart.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/quote.h"
#include "core/engine/selection_run.h"
#include "core/files/fdf_writer.h"
#include "core/files/quote_launch.h"
#include "core/front/front_rules.h"
#include "sheet/analysis_page.h"
#include "sheet/fdf_reader.h"
#include "sheet/sheet_filler.h"
#include "web/job_form.h"
#include "web/page_assets.h"
#include "web/problem.h"

namespace korvash::web {
namespace {

using json = nlohmann::ordered_json;

WebResponse jsonResponse(int status, const json& body) {
  return {status, "application/json", body.dump(), {}};
}

WebResponse problem(int status, const std::string& error, const std::string& detail = {}) {
  return Problem(status, error, detail);
}

json messagesJson(const WebServices& services) {
  json list = json::array();
  for (const auto& message : services.messages()) list.push_back({{"title", message.title}, {"text", message.text}});
  return list;
}

// What "Select Driveshaft" makes of a job, kept in memory.
struct Selection {
  bool quoted = false;
  std::string model;
  std::string quote;  // the form data file's bytes
  SpeedAnalysis analysis;
};

// The run as the "Select Driveshaft" click makes it, with the quote kept in
// memory instead of being written: the same steps as IssueQuote, without the
// file and without a viewer to start.
Selection runJob(Session& session, SelectionState& state, WebServices& services, const HiddenCodeTexts& texts,
                 const AnalysisSettings& settings) {
  Selection selection;
  const bool runs = session.MotorDataDone && session.DSDataDone && RunInputsUsable(session);
  if (!runs) {
    // Reports what is missing and runs nothing.
    SelectDriveshaft(session, state, services, texts.po, texts.phone);
    return selection;
  }
  state.SkipOutput = true;
  RunSelection(session, state, services, texts.po, texts.phone);
  if (session.TubeIndex == kNoTube || session.SeriesCode == kNoSeries) return selection;
  CompleteQuote(session, state);
  selection.quote = FDFText(session, state, services);
  if (!state.PrintHintShown) {
    services.showMessage(kPrintHint, Buttons::Ok, Icon::None);
    state.PrintHintShown = true;
  }
  selection.quoted = true;
  selection.model = state.ModelPrefix + TubeDesignation(session.TubeIndex);
  selection.analysis = AnalyseSpeeds(session, state, settings);
  return selection;
}

bool isSessionBody(const std::string& contentType) {
  const std::string_view type(contentType);
  const std::string_view bare = type.substr(0, type.find(';'));
  return bare == kSessionContentType;
}

}  // namespace

WebApi::WebApi(WebApiOptions options) : options_(std::move(options)), schema_(JobSchemaJson()) {}

WebResponse WebApi::handle(const WebRequest& request) const {
  struct Route {
    std::string_view path;
    std::string_view method;
  };
  static constexpr Route kRoutes[] = {
      {"/", "GET"},          {"/index.html", "GET"},  {"/style.css", "GET"}, {"/app.js", "GET"},
      {"/api/job-schema", "GET"}, {"/healthz", "GET"}, {"/api/select", "POST"}, {"/api/sheet", "POST"},
      {"/api/chart", "POST"},
  };
  const Route* route = nullptr;
  for (const auto& candidate : kRoutes) {
    if (candidate.path == request.path) route = &candidate;
  }
  if (!route) return problem(404, "not found");
  // HEAD is answered as GET (the server leaves the body out).
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  if (method != route->method) {
    WebResponse response = problem(405, "method not allowed");
    response.headers.emplace_back("Allow", std::string(route->method));
    return response;
  }
  if (route->path == "/" || route->path == "/index.html") return {200, "text/html; charset=utf-8", PageHtml(), {}};
  if (route->path == "/style.css") return {200, "text/css; charset=utf-8", PageCss(), {}};
  if (route->path == "/app.js") return {200, "text/javascript; charset=utf-8", PageJs(), {}};
  if (route->path == "/api/job-schema") return {200, "application/json", schema_, {}};
  if (route->path == "/healthz") {
    WebServices services;
    return jsonResponse(200, {{"status", "ok"}, {"version", BuildVersionText(services.programVersion())}});
  }
  return select(request, route->path == "/api/sheet", route->path == "/api/chart");
}

WebResponse WebApi::select(const WebRequest& request, bool sheet, bool chart) const {
  if (request.body.size() > kMaxBodyBytes) return problem(413, "the job is larger than 64 KB");
  WebServices services;
  Session session;
  SelectionState state;
  StartFreshJob(session, state, services);

  JobReading reading;
  if (isSessionBody(request.contentType)) {
    reading = EnterSessionJob(request.body, session, state, services);
  } else {
    // Any other body is read as a JSON job: one that is not JSON is malformed.
    reading = EnterJsonJob(request.body, session, services);
  }
  if (reading.outcome == JobReading::Outcome::Malformed) return problem(400, "malformed job", reading.error);
  if (reading.outcome == JobReading::Outcome::Refused) {
    return jsonResponse(422, {{"error", "refused"},
                              {"field", reading.refusal.field},
                              {"value", reading.refusal.value},
                              {"allowed", reading.refusal.allowed},
                              {"message", reading.refusal.message},
                              {"messages", messagesJson(services)}});
  }
  // Without the factory's permission the hidden codes are plain texts.
  if (!options_.factoryCodes) reading.texts = {};

  const Selection selection = runJob(session, state, services, reading.texts, reading.settings);
  if (!selection.quoted) {
    const bool limit = session.TubeIndex == kNoTube || session.SeriesCode == kNoSeries;
    return jsonResponse(422, {{"error", limit ? "limit" : "incomplete"}, {"messages", messagesJson(services)}});
  }
  if (chart) {
    return {200, "image/svg+xml", ChartSvg(DescribeChart(selection.analysis)), {}};
  }

  FdfDocument quote;
  std::string error;
  if (!ReadFdfBytes(selection.quote, kQuoteFileName, quote, error)) return problem(500, "quote unreadable", error);
  if (sheet) {
    std::string pdf;
    const SheetPageAdder addAnalysis = [&](QPDF& document, std::string& reason) {
      return AddAnalysisPage(document, selection.analysis, kPeriodLocale, reason);
    };
    if (FillForm(quote, options_.formBytes, kFormFileName, pdf, error, nullptr, addAnalysis) != FillStatus::Filled) {
      return problem(500, "the sheet could not be filled", error);
    }
    WebResponse response{200, "application/pdf", std::move(pdf), {}};
    response.headers.emplace_back("Content-Disposition",
                                  std::string("attachment; filename=\"") + kFilledSheetName + "\"");
    return response;
  }

  json fields = json::object();
  for (const auto& field : quote.fields) fields[field.name] = field.value;
  json body = {{"model", selection.model},
               {"messages", messagesJson(services)},
               {"quote_fields", fields},
               {"analysis", json::parse(AnalysisJson(selection.analysis))}};
  return jsonResponse(200, body);
}

}  // namespace korvash::web
