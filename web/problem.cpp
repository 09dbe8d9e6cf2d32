/*
 * Problem builds the body as an ordered JSON object: type, title, status, then detail and error
 * when they are given. StatusTitle supplies the title when none is passed, and it falls back on
 * "Error" for a status it does not list. A route's extension text is parsed last and merged into
 * the object.
 */
#include "web/problem.h"

#include <nlohmann/json.hpp>

namespace korvash::web {

std::string_view StatusTitle(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

WebResponse Problem(int status, std::string_view error, std::string_view detail, std::string_view title,
                    std::string_view extensions) {
  nlohmann::ordered_json body;
  // about:blank: the status says what went wrong, the title is its phrase.
  body["type"] = "about:blank";
  body["title"] = std::string(title.empty() ? StatusTitle(status) : title);
  body["status"] = status;
  if (!detail.empty()) body["detail"] = std::string(detail);
  if (!error.empty()) body["error"] = std::string(error);
  if (!extensions.empty()) {
    // Parsed without exceptions: malformed text gives a value that is not an object, so its
    // members are dropped and the answer still goes out.
    const auto more = nlohmann::ordered_json::parse(extensions, nullptr, false);
    if (more.is_object()) {
      // For example, extensions {"status":999,"field":"x"} leave status as the argument gave it
      // and add field.
      for (const auto& [key, value] : more.items()) {
        // The standard members stay what the status says.
        if (!body.contains(key)) body[key] = value;
      }
    }
  }
  // Invalid UTF-8 from outside is replaced, never thrown on.
  return {status, kProblemContentType, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), {}};
}

}  // namespace korvash::web
