#include "web/web_api.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/analysis/analysis_json.h"
#include "core/analysis/analysis_text.h"
#include "core/analysis/chart_svg.h"
#include "core/analysis/speed_chart.h"
#include "core/catalogue/tube_catalogue.h"
#include "core/engine/quote.h"
#include "core/engine/selection_run.h"
#include "core/files/fdf_writer.h"
#include "core/files/quote_launch.h"
#include "core/files/session_file.h"
#include "core/front/front_rules.h"
#include "sheet/analysis_page.h"
#include "sheet/fdf_reader.h"
#include "sheet/sheet_filler.h"
#include "web/job_form.h"
#include "web/page_assets.h"
#include "web/problem.h"
#include "web/quote_fields.h"

namespace korvash::web {
namespace {

using json = nlohmann::ordered_json;

// Texts from outside (a session file's bytes) may not be UTF-8: replaced,
// never thrown on.
std::string dumped(const json& body) { return body.dump(-1, ' ', false, json::error_handler_t::replace); }

WebResponse jsonResponse(int status, const json& body) { return {status, "application/json", dumped(body), {}}; }

// What a job's download is called: the session file the desktop opens.
constexpr const char* kJobFileName = "KORVASH Job.dsd";

// The part number field names the model the sheet shows.
constexpr const char* kModelField = "PartNum";

json messagesJson(const WebServices& services) {
  json list = json::array();
  for (const auto& message : services.messages()) {
    json item = {{"title", message.title}, {"text", message.text}};
    // The instruction to print and fax the sheet: a page offers its own next
    // step in its place.
    if (message.text == kPrintHint) item["kind"] = "print-hint";
    list.push_back(std::move(item));
  }
  return list;
}

// What "Select Driveshaft" makes of a job, kept in memory.
struct Selection {
  bool quoted = false;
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
  selection.analysis = AnalyseSpeeds(session, state, settings);
  return selection;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trimmedView(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

enum class BodyType { Json, Session, Unsupported };

// A job comes as JSON (UTF-8, as JSON always is) or as a session file, and
// as nothing else: a form or a text a page of another site can send without
// asking is not a job.
BodyType bodyTypeOf(std::string_view contentType) {
  const size_t semicolon = contentType.find(';');
  const std::string type = lowered(trimmedView(contentType.substr(0, semicolon)));
  BodyType body = BodyType::Unsupported;
  if (type == "application/json") body = BodyType::Json;
  if (type == kSessionContentType) body = BodyType::Session;
  if (body == BodyType::Unsupported || semicolon == std::string_view::npos) return body;
  std::string_view rest = contentType.substr(semicolon + 1);
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    const std::string_view parameter = trimmedView(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (parameter.empty()) continue;
    const size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) return BodyType::Unsupported;
    if (lowered(trimmedView(parameter.substr(0, equals))) != "charset") return BodyType::Unsupported;
    std::string_view value = trimmedView(parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // A session file's bytes are read as the desktop reads them, whatever
    // the label; JSON is UTF-8.
    if (body == BodyType::Json && lowered(value) != "utf-8") return BodyType::Unsupported;
  }
  return body;
}

WebResponse refusedProblem(const JobRefusal& refusal, const WebServices& services) {
  const json members = {{"field", refusal.field},     {"label", refusal.label},     {"value", refusal.value},
                        {"allowed", refusal.allowed}, {"message", refusal.message}, {"messages", messagesJson(services)}};
  return Problem(422, "refused", refusal.detail, {}, dumped(members));
}

// A job the run did not quote: the run's messages say why, in the words and
// order the command line prints them.
WebResponse unquotedProblem(bool limit, const WebServices& services) {
  std::string detail;
  for (const auto& message : services.messages()) {
    if (message.text == kPrintHint) continue;
    detail += (detail.empty() ? "" : " ") + message.title + ": " + message.text;
  }
  const json members = {{"messages", messagesJson(services)}};
  return Problem(422, limit ? "limit" : "incomplete", detail, {}, dumped(members));
}

// The analysis as people read it, in the words of the sheet's analysis page
// and the desktop's window.
json analysisText(const SpeedAnalysis& analysis) {
  const AnalysisTable table = BandTable(analysis, kCLocaleMarkers);
  return {{"warnings", WarningLines(analysis)},
          {"summary", SummaryLines(analysis, kCLocaleMarkers)},
          {"margins", MarginLines(analysis, kCLocaleMarkers)},
          {"band_table", {{"headers", table.headers}, {"rows", table.rows}}}};
}

}  // namespace

WebApi::WebApi(WebApiOptions options) : options_(std::move(options)), schema_(JobSchemaJson()) {}

WebResponse WebApi::handle(const WebRequest& request) const {
  struct Route {
    std::string_view path;
    std::string_view method;
  };
  static constexpr Route kRoutes[] = {
      {"/", "GET"},
      {"/index.html", "GET"},
      {"/style.css", "GET"},
      {"/app.js", "GET"},
      {"/api/job-schema", "GET"},
      {"/api/openapi.json", "GET"},
      {"/healthz", "GET"},
      {"/api/select", "POST"},
      {"/api/sheet", "POST"},
      {"/api/chart", "POST"},
      {"/api/session", "POST"},
      {"/api/job", "POST"},
  };
  const Route* route = nullptr;
  for (const auto& candidate : kRoutes) {
    if (candidate.path == request.path) route = &candidate;
  }
  if (!route) return Problem(404, "not found", "No such resource.");
  // HEAD is answered as GET (the server leaves the body out).
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  if (method != route->method) {
    WebResponse response = Problem(405, "method not allowed", std::string(route->path) + " takes " +
                                                                  std::string(route->method) + " only.");
    response.headers.emplace_back("Allow", route->method == "GET" ? "GET, HEAD" : std::string(route->method));
    return response;
  }
  const std::string_view path = route->path;
  if (path == "/" || path == "/index.html") return {200, "text/html; charset=utf-8", PageHtml(), {}};
  if (path == "/style.css") return {200, "text/css; charset=utf-8", PageCss(), {}};
  if (path == "/app.js") return {200, "text/javascript; charset=utf-8", PageJs(), {}};
  if (path == "/api/job-schema") return {200, "application/json", schema_, {}};
  if (path == "/api/openapi.json") return {200, "application/json", OpenApiJson(), {}};
  if (path == "/healthz") {
    WebServices services;
    return jsonResponse(200, {{"status", "ok"}, {"version", BuildVersionText(services.programVersion())}});
  }
  if (path == "/api/sheet") return post(request, Answer::Sheet);
  if (path == "/api/chart") return post(request, Answer::Chart);
  if (path == "/api/session") return post(request, Answer::Session);
  if (path == "/api/job") return post(request, Answer::Job);
  return post(request, Answer::Select);
}

WebResponse WebApi::post(const WebRequest& request, Answer answer) const {
  const BodyType type = bodyTypeOf(request.contentType);
  if (type == BodyType::Unsupported) {
    return Problem(415, "unsupported media type",
                   "A job is sent as application/json (UTF-8) or as a session file, application/x-korvash-session.");
  }
  if (request.body.size() > kMaxBodyBytes) return Problem(413, "too large", "The job is larger than 64 KB.");
  WebServices services;
  Session session;
  SelectionState state;
  StartFreshJob(session, state, services);

  JobReading reading = type == BodyType::Session ? EnterSessionJob(request.body, session, state, services)
                                                 : EnterJsonJob(request.body, session, services);
  if (reading.outcome == JobReading::Outcome::Malformed) return Problem(400, "malformed job", reading.error);
  if (reading.outcome == JobReading::Outcome::Refused) return refusedProblem(reading.refusal, services);

  if (answer == Answer::Job) return {200, "application/json", JobFieldsJson(session), {}};
  if (answer == Answer::Session) {
    WebResponse response{200, kSessionContentType, SessionText(session, kCLocaleMarkers), {}};
    response.headers.emplace_back("Content-Disposition", std::string("attachment; filename=\"") + kJobFileName + "\"");
    return response;
  }

  // Without the factory's permission the hidden codes are plain texts.
  if (!options_.factoryCodes) reading.texts = {};
  state.NoLockout = reading.noLockout;

  const Selection selection = runJob(session, state, services, reading.texts, reading.settings);
  if (!selection.quoted) return unquotedProblem(session.TubeIndex == kNoTube || session.SeriesCode == kNoSeries, services);
  if (answer == Answer::Chart) return {200, "image/svg+xml", ChartSvg(DescribeChart(selection.analysis)), {}};

  FdfDocument quote;
  quote.form = kFormFileName;
  std::string error;
  if (!ReadWrittenFields(selection.quote, quote.fields) &&
      !ReadFdfBytes(selection.quote, kQuoteFileName, quote, error)) {
    return Problem(500, "quote unreadable", "The quote could not be read back.");
  }
  if (answer == Answer::Sheet) {
    std::string pdf;
    const SheetPageAdder addAnalysis = [&](QPDF& document, std::string& reason) {
      return AddAnalysisPage(document, selection.analysis, kCLocaleMarkers, reason);
    };
    if (FillForm(quote, options_.formBytes, kFormFileName, pdf, error, nullptr, addAnalysis) != FillStatus::Filled) {
      return Problem(500, "the sheet could not be filled", "The selection sheet could not be filled.");
    }
    WebResponse response{200, "application/pdf", std::move(pdf), {}};
    response.headers.emplace_back("Content-Disposition",
                                  std::string("attachment; filename=\"") + kFilledSheetName + "\"");
    return response;
  }

  json fields = json::object();
  std::string model;
  for (const auto& field : quote.fields) {
    fields[field.name] = field.value;
    if (field.name == kModelField) model = field.value;
  }
  // The analysis as the command line writes it, without its layout; the
  // rest written in order around it.
  std::string body = "{\"model\":" + dumped(json(model)) + ",\"contact_factory\":" +
                     (selection.analysis.contactFactory ? "true" : "false") +
                     ",\"messages\":" + dumped(messagesJson(services)) + ",\"quote_fields\":" + dumped(fields) +
                     ",\"analysis\":" + CompactJson(AnalysisJson(selection.analysis)) +
                     ",\"analysis_text\":" + dumped(analysisText(selection.analysis)) + "}";
  return {200, "application/json", std::move(body), {}};
}

}  // namespace korvash::web
