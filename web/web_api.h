#pragma once
// The requests of the web selector, without sockets: a request in, a response
// out. The HTTP server (web_server.h) hands every request here, and the tests
// call it directly as well. Nothing is kept between requests: every job runs
// on fresh records, and the filled sheet is made in memory from the form read
// once at start.

#include <string>
#include <utility>
#include <vector>

namespace korvash::web {

inline constexpr const char* kSessionContentType = "application/x-korvash-session";

struct WebRequest {
  std::string method;  // GET, POST, HEAD, ...
  std::string path;    // without the query
  std::string contentType;  // as sent; empty when none was
  std::string body;
  // The client's address: the peer's, or the one X-Forwarded-For names when
  // the peer is a trusted proxy.
  std::string client;
};

struct WebResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // besides the content type
};

struct WebApiOptions {
  std::string formBytes;       // the selection sheet form "KORVASH.pdf"
  bool factoryCodes = false;   // the hidden PO and phone codes take effect
};

class WebApi {
 public:
  explicit WebApi(WebApiOptions options);
  WebResponse handle(const WebRequest& request) const;

 private:
  enum class Answer { Select, Sheet, Chart, Session, Job };
  WebResponse post(const WebRequest& request, Answer answer) const;
  WebApiOptions options_;
  std::string schema_;
};

}  // namespace korvash::web
