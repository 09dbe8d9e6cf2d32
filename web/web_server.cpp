// The one translation unit that includes Boost.Beast and Asio: they are
// header-only and slow to compile, so nothing else of the program sees them.
#include "web/web_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <exception>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "web/job_form.h"
#include "web/problem.h"

namespace korvash::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

// The request line and the header fields together; a longer request line is
// 414, longer fields 431.
constexpr std::size_t kHeaderLimit = 8 * 1024;
// After a refusal that closes the connection, what the client still sends is
// read and dropped for this long, so that it gets the answer rather than a
// reset that could discard it.
constexpr int kLingerMs = 2000;
// At a stop, a request in the middle of being read gets this long to finish
// from what has already arrived.
constexpr int kStopGraceMs = 200;

// --- addresses ---------------------------------------------------------------

struct Network {
  asio::ip::address base;
  unsigned bits = 0;
};

// IPv4 clients of a dual-stack socket arrive as ::ffff:a.b.c.d.
asio::ip::address plainAddress(const asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address;
}

bool parseNetwork(std::string_view text, Network& network) {
  const size_t slash = text.find('/');
  error_code ec;
  const auto base = asio::ip::make_address(std::string(text.substr(0, slash)), ec);
  if (ec) return false;
  network.base = plainAddress(base);
  const unsigned width = network.base.is_v4() ? 32 : 128;
  network.bits = width;
  if (slash != std::string_view::npos) {
    const std::string_view bits = text.substr(slash + 1);
    if (bits.empty() || bits.size() > 3 || !std::all_of(bits.begin(), bits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    network.bits = static_cast<unsigned>(std::stoi(std::string(bits)));
    if (network.bits > width) return false;
  }
  return true;
}

bool contains(const Network& network, const asio::ip::address& address) {
  if (network.base.is_v4() != address.is_v4()) return false;
  if (address.is_v4()) {
    const uint32_t mask = network.bits == 0 ? 0 : ~uint32_t{0} << (32 - network.bits);
    return (address.to_v4().to_uint() & mask) == (network.base.to_v4().to_uint() & mask);
  }
  const auto a = address.to_v6().to_bytes();
  const auto b = network.base.to_v6().to_bytes();
  for (unsigned i = 0; i < 16; ++i) {
    const unsigned bitsHere = std::min(8u, network.bits > i * 8 ? network.bits - i * 8 : 0u);
    const auto mask = static_cast<unsigned char>(bitsHere == 0 ? 0 : 0xFF << (8 - bitsHere));
    if ((a[i] & mask) != (b[i] & mask)) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The host of a Host field: without the port, letter case or a final dot.
std::string hostName(std::string_view value) {
  value = trimmed(value);
  if (!value.empty() && value.front() == '[') {
    const size_t close = value.find(']');
    return lowered(value.substr(0, close == std::string_view::npos ? value.size() : close + 1));
  }
  const size_t colon = value.find(':');
  std::string name = lowered(value.substr(0, colon));
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

// --- the log -------------------------------------------------------------------

// A text as the log shows it: printable ASCII, the rest escaped, bounded.
std::string logged(std::string_view text) {
  std::string shown;
  for (const unsigned char c : text.substr(0, 200)) {
    if (c > 32 && c < 127 && c != '%') {
      shown += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      shown += escaped;
    }
  }
  if (text.size() > 200) shown += "...";
  return shown.empty() ? "-" : shown;
}

void logLine(std::string_view client, std::string_view method, std::string_view path, int status, double ms,
             std::string_view note = {}) {
  char line[600];
  std::snprintf(line, sizeof line, "korvash-web: %s %s %s %d %.3f ms%s%s\n", logged(client).c_str(),
                logged(method).c_str(), logged(path).c_str(), status, ms, note.empty() ? "" : " ",
                std::string(note).c_str());
  std::fputs(line, stderr);
}

// Statuses an administrator may have to act on: logged with the access log off.
bool isRefusal(int status) {
  switch (status) {
    case 408: case 413: case 414: case 415: case 421: case 429: case 431: case 503: return true;
    default: return false;
  }
}

// The Date field, made once a second on each thread.
const std::string& httpDate() {
  thread_local std::time_t made = 0;
  thread_local std::string text;
  const std::time_t now = std::time(nullptr);
  if (now != made) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    text = buffer;
    made = now;
  }
  return text;
}

void addSecurityHeaders(http::fields& fields) {
  // No CORS headers: the page and the API share one origin.
  fields.set("Content-Security-Policy", kSecurityPolicy);
  fields.set("X-Content-Type-Options", "nosniff");
  fields.set("Referrer-Policy", "no-referrer");
  fields.set("Cache-Control", "no-store");
  fields.set(http::field::date, httpDate());
}

// The API's answer; a failure inside it (memory, mostly) is a 500, never the
// end of the thread.
WebResponse answerOf(const WebApi& api, const WebRequest& request) {
  try {
    return api.handle(request);
  } catch (const std::exception& error) {
    return Problem(500, "internal error", error.what());
  }
}

// --- connections ---------------------------------------------------------------

class Connection;

class Server {
 public:
  Server(const WebApi& api, const ServerOptions& options)
      : api(api), options(options), contexts_(makeContexts(std::max(1, options.threads))) {
    for (auto& context : contexts_) work_.emplace_back(context->get_executor());
  }

  bool listen(int& port);
  // Runs one thread for each context, this one among them, until the stop
  // is done.
  void run() {
    std::vector<std::thread> others;
    for (size_t i = 1; i < contexts_.size(); ++i) others.emplace_back([this, i] { contexts_[i]->run(); });
    contexts_[0]->run();
    for (auto& thread : others) thread.join();
  }
  void stop() {
    asio::post(acceptor_.get_executor(), [this] { beginStop(); });
  }
  bool isTrusted(const asio::ip::address& address) const {
    return std::any_of(trusted.begin(), trusted.end(), [&](const Network& n) { return contains(n, address); });
  }
  bool hostAllowed(std::string_view value) const {
    if (allowedHosts.empty()) return true;
    const std::string name = hostName(value);
    return std::find(allowedHosts.begin(), allowedHosts.end(), name) != allowedHosts.end();
  }

  void markIdle(Connection* connection);
  void leaveIdle(Connection* connection);
  void forget(Connection* connection);

  const WebApi& api;
  const ServerOptions& options;
  std::atomic<bool> stopping{false};
  std::vector<Network> trusted;
  std::vector<std::string> allowedHosts;

 private:
  void accept();
  void onAccepted(tcp::socket socket);
  void beginStop();
  void closeAll(bool onlyThoseWithoutRequest);
  void finishIfDone();  // with mutex_ held

  static std::vector<std::unique_ptr<asio::io_context>> makeContexts(int count) {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (int i = 0; i < count; ++i) contexts.push_back(std::make_unique<asio::io_context>(1));
    return contexts;
  }
  // One context a thread: a connection lives on one thread, its handlers in
  // order, with no hand-over between threads. The acceptor and the stop live
  // on the first; the lists below are shared under the mutex.
  std::vector<std::unique_ptr<asio::io_context>> contexts_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  size_t next_ = 0;  // the context of the next connection (the acceptor's thread only)
  tcp::acceptor acceptor_{*contexts_[0]};
  asio::steady_timer acceptPause_{*contexts_[0]};
  asio::steady_timer stopTimer_{*contexts_[0]};
  std::mutex mutex_;
  std::list<Connection*> all_;
  std::list<Connection*> idle_;  // oldest first
  std::map<asio::ip::address, int> perClient_;
  friend class Connection;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  enum class State { Idle, Reading, Working, Writing, Lingering, Closed };

  Connection(Server& server, tcp::socket socket, asio::ip::address peer, bool trusted)
      : server_(server), socket_(std::move(socket)), timer_(socket_.get_executor()), peer_(std::move(peer)),
        trusted_(trusted) {
    client_ = peer_.to_string();
  }

  void start() { waitForRequest(); }

  // At stop, on the connection's thread: what has not sent a whole request
  // goes. An idle connection goes at once unless a request waits unread; one
  // in the middle of a request gets a moment for what is already here (a
  // read may be about to complete from the bytes buffered), then goes.
  void onStop() {
    error_code ec;
    const bool waiting = socket_.available(ec) > 0 && !ec;
    if (state_ == State::Lingering || (state_ == State::Idle && !waiting)) return close();
    if (state_ == State::Reading && !waiting) arm(kStopGraceMs);
  }

  void close() {
    if (state_ == State::Closed) return;
    if (state_ == State::Idle) server_.leaveIdle(this);
    state_ = State::Closed;
    ++generation_;
    timer_.cancel();
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    server_.forget(this);
  }

  std::list<Connection*>::iterator position;      // in the server's list of all connections
  std::list<Connection*>::iterator idlePosition;  // in its list of idle ones, while idle
  bool idle = false;                              // under the server's mutex
  const asio::ip::address& peer() const { return peer_; }
  tcp::socket::executor_type executor() { return socket_.get_executor(); }
  bool trusted() const { return trusted_; }

 private:
  // A deadline for what the connection does now; when it passes, the timer
  // handler acts on the state the connection is in then.
  void arm(int ms) {
    const unsigned generation = ++generation_;
    timer_.expires_after(std::chrono::milliseconds(ms));
    timer_.async_wait([self = shared_from_this(), generation](error_code ec) {
      if (ec || generation != self->generation_) return;
      self->onDeadline();
    });
  }
  void disarm() {
    ++generation_;
    timer_.cancel();
  }
  void onDeadline() {
    switch (state_) {
      case State::Reading:
        if (server_.stopping) return close();
        // The reading handler answers 408 once the read is cancelled.
        timedOut_ = true;
        socket_.cancel();
        break;
      case State::Idle:
      case State::Writing:
      case State::Lingering:
        close();
        break;
      default:
        break;
    }
  }

  void waitForRequest() {
    parser_.reset();
    timedOut_ = false;
    refusal_ = false;
    method_.clear();
    path_.clear();
    client_ = peer_.to_string();
    if (buffer_.size() > 0) {  // a pipelined request is here already
      readHeader();
      return;
    }
    state_ = State::Idle;
    server_.markIdle(this);
    arm(server_.options.idleTimeoutMs);
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
      if (ec || self->state_ != State::Idle) return;
      self->server_.leaveIdle(self.get());
      self->readHeader();
    });
  }

  void readHeader() {
    state_ = State::Reading;
    requestStart_ = Clock::now();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kHeaderLimit));
    parser_->body_limit(kMaxBodyBytes);
    arm(server_.options.requestTimeoutMs);
    http::async_read_header(socket_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
      self->onHeader(ec);
    });
  }

  // Whether a read error means the client has gone (nobody to answer).
  static bool clientGone(const error_code& ec) {
    return ec == http::error::end_of_stream || ec == http::error::partial_message || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
           ec == asio::error::operation_aborted;
  }

  void onHeader(error_code ec) {
    if (state_ != State::Reading) return;
    // For the log: as much of the request line as was read.
    const auto& partial = parser_->get();
    method_ = std::string(partial.method_string());
    path_ = std::string(partial.target().substr(0, partial.target().find('?')));
    head_ = partial.method() == http::verb::head;  // a refusal of HEAD has no body either
    if (timedOut_) return refuse(408, "the request did not arrive within the time allowed");
    if (ec == http::error::header_limit) {
      // The parser keeps the request line once it has read it whole: without
      // one, the request line alone was over the limit.
      if (parser_->get().target().empty()) return refuse(414, "the request target is longer than 8 KB");
      return refuse(431, "the request's header is larger than 8 KB");
    }
    if (ec == http::error::body_limit) return refuse(413, "the job is larger than 64 KB");
    if (ec && clientGone(ec)) return close();
    if (ec) return refuse(400, "the request cannot be read: " + ec.message());

    const auto& request = parser_->get();

    // One Host, as HTTP/1.1 asks; when the service is named, only its names.
    const size_t hosts = request.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && request.version() >= 11)) return refuse(400, "one Host field is needed");
    if (!server_.hostAllowed(hosts ? request[http::field::host] : std::string_view())) {
      return refuse(421, "this service does not answer for that host");
    }
    // Chunked is the only transfer coding, and never beside a length: a
    // proxy that reads the body differently could pass a second request.
    if (request.count(http::field::transfer_encoding) > 0) {
      if (request.count(http::field::content_length) > 0) {
        return refuse(400, "Content-Length beside Transfer-Encoding");
      }
      if (!parser_->chunked()) return refuse(400, "the last transfer coding is not chunked");
      if (request.count(http::field::transfer_encoding) > 1 ||
          lowered(trimmed(request[http::field::transfer_encoding])) != "chunked") {
        return refuse(501, "no transfer coding but chunked is understood");
      }
    }
    // A compressed body could be inflated far beyond the bound of a job.
    if (request.count(http::field::content_encoding) > 0) {
      return refuse(415, "compressed bodies are not accepted");
    }
    switch (request.method()) {
      case http::verb::get:
      case http::verb::head:
      case http::verb::post:
      case http::verb::put:
      case http::verb::delete_:
      case http::verb::options:
        break;
      default: {
        // TRACE, CONNECT, PATCH and methods unknown: refused before the body.
        WebResponse answer = server_.api.handle({method_, path_, {}, {}, client_});
        std::string allow = "GET, HEAD, POST";
        for (const auto& [name, value] : answer.headers) {
          if (lowered(name) == "allow") allow = value;
        }
        WebResponse refused = Problem(405, "method not allowed");
        refused.headers.emplace_back("Allow", allow);
        refusal_ = true;
        return respond(std::move(refused), true);
      }
    }
    if (request.version() >= 11 && !parser_->is_done()) {
      const auto expect = request[http::field::expect];
      if (beast::iequals(expect, "100-continue")) {
        auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        http::async_write(socket_, *interim, [self = shared_from_this(), interim](error_code ec, std::size_t) {
          if (self->state_ != State::Reading) return;
          if (ec) return self->close();
          self->readBody();
        });
        return;
      }
    }
    readBody();
  }

  void readBody() {
    if (parser_->is_done()) return onBody({});
    http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
      self->onBody(ec);
    });
  }

  void onBody(error_code ec) {
    if (state_ != State::Reading) return;
    if (timedOut_) return refuse(408, "the request did not arrive within the time allowed");
    if (ec == http::error::body_limit) return refuse(413, "the job is larger than 64 KB");
    if (ec && clientGone(ec)) return close();
    if (ec) return refuse(400, "the request cannot be read: " + ec.message());
    disarm();

    auto& request = parser_->get();
    keepAlive_ = request.keep_alive();
    if (trusted_) client_ = forwardedClient(request);
    WebRequest call{method_, path_, std::string(request[http::field::content_type]), std::move(request.body()),
                    client_};
    state_ = State::Working;
    respond(answerOf(server_.api, call), false);
  }

  // The client a trusted proxy names: X-Forwarded-For read from the right,
  // past the trusted proxies; the first address that is not one of them.
  std::string forwardedClient(const http::request<http::string_body>& request) const {
    std::string list;
    const auto [first, last] = request.equal_range("X-Forwarded-For");
    for (auto field = first; field != last; ++field) {
      if (!list.empty()) list += ',';
      list += field->value();
    }
    if (list.empty()) return client_;
    std::string found = client_;
    std::string_view rest(list);
    while (!rest.empty()) {
      const size_t comma = rest.rfind(',');
      const std::string_view entry = trimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
      error_code ec;
      const auto address = plainAddress(asio::ip::make_address(std::string(entry), ec));
      if (ec) break;  // not an address: nothing further left can be trusted
      found = address.to_string();
      if (!server_.isTrusted(address)) break;
    }
    return found;
  }

  void refuse(int status, const std::string& detail) {
    refusal_ = true;
    respond(Problem(status, detail), true);
  }

  void respond(WebResponse answer, bool closeAfter) {
    if (state_ == State::Closed) return;
    closeAfter = closeAfter || !keepAlive_ || server_.stopping;
    status_ = answer.status;
    response_ = {};
    response_.version(11);
    response_.result(static_cast<unsigned>(answer.status));
    if (!answer.contentType.empty()) response_.set(http::field::content_type, answer.contentType);
    for (auto& [name, value] : answer.headers) response_.insert(name, value);
    addSecurityHeaders(response_.base());
    if (closeAfter) response_.set(http::field::connection, "close");
    response_.content_length(answer.body.size());
    // HEAD: the length of what GET would send, without the body.
    if (!head_) response_.body() = std::move(answer.body);
    state_ = State::Writing;
    arm(server_.options.writeTimeoutMs);
    http::async_write(socket_, response_, [self = shared_from_this(), closeAfter](error_code ec, std::size_t) {
      self->onWritten(ec, closeAfter);
    });
  }

  void onWritten(error_code ec, bool closeAfter) {
    if (state_ != State::Writing) return;
    disarm();
    if (server_.options.accessLog || refusal_ || isRefusal(status_)) {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - requestStart_).count();
      logLine(client_, method_, path_, status_, ms, ec ? "(not delivered)" : "");
    }
    response_ = {};
    if (ec) return close();
    if (closeAfter) return linger();
    keepAlive_ = true;
    head_ = false;
    waitForRequest();
  }

  // Half-closes and reads what the client still sends, then closes.
  void linger() {
    if (server_.stopping) return close();
    state_ = State::Lingering;
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    arm(kLingerMs);
    drain();
  }
  void drain() {
    socket_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](error_code ec, std::size_t) {
      if (self->state_ != State::Lingering) return;
      if (ec) return self->close();
      self->drain();
    });
  }

  Server& server_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  asio::ip::address peer_;
  bool trusted_;
  State state_ = State::Idle;
  unsigned generation_ = 0;
  beast::flat_buffer buffer_{kHeaderLimit + 1024};
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  std::array<char, 4096> scratch_{};
  Clock::time_point requestStart_ = Clock::now();
  std::string method_;
  std::string path_;
  std::string client_;
  int status_ = 0;
  bool timedOut_ = false;
  bool refusal_ = false;
  bool keepAlive_ = true;
  bool head_ = false;
};

void Server::markIdle(Connection* connection) {
  std::lock_guard lock(mutex_);
  connection->idlePosition = idle_.insert(idle_.end(), connection);
  connection->idle = true;
}

void Server::leaveIdle(Connection* connection) {
  std::lock_guard lock(mutex_);
  if (!connection->idle) return;  // taken off already to make room
  idle_.erase(connection->idlePosition);
  connection->idle = false;
}

void Server::forget(Connection* connection) {
  std::lock_guard lock(mutex_);
  all_.erase(connection->position);
  if (!connection->trusted()) {
    const auto found = perClient_.find(connection->peer());
    if (found != perClient_.end() && --found->second <= 0) perClient_.erase(found);
  }
  finishIfDone();
}

bool Server::listen(int& port) {
  error_code ec;
  tcp::resolver resolver(*contexts_[0]);
  const auto endpoints = resolver.resolve(options.host, std::to_string(options.port),
                                          tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || endpoints.empty()) {
    std::fprintf(stderr, "korvash-web: cannot listen on %s:%d: %s\n", options.host.c_str(), options.port,
                 ec ? ec.message().c_str() : "no such address");
    return false;
  }
  const tcp::endpoint endpoint = *endpoints.begin();
  // SO_REUSEADDR only: a port another process listens on stays refused (no
  // SO_REUSEPORT, which would let a second copy share it silently).
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    std::fprintf(stderr, "korvash-web: cannot listen on %s:%d: %s\n", options.host.c_str(), options.port,
                 ec.message().c_str());
    return false;
  }
  port = acceptor_.local_endpoint().port();
  accept();
  return true;
}

void Server::accept() {
  next_ = (next_ + 1) % contexts_.size();
  acceptor_.async_accept(*contexts_[next_], [this](error_code ec, tcp::socket socket) {
    if (stopping || ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors, mostly: wait a little rather than spin.
      std::fprintf(stderr, "korvash-web: cannot accept a connection: %s\n", ec.message().c_str());
      acceptPause_.expires_after(std::chrono::milliseconds(100));
      acceptPause_.async_wait([this](error_code waited) {
        if (!waited && !stopping) accept();
      });
      return;
    }
    onAccepted(std::move(socket));
    accept();
  });
}

// Answers 503 on a connection that is not taken, without reading it.
void refuseAtOnce(tcp::socket& socket, const std::string& client, std::string_view detail) {
  const WebResponse problem = Problem(503, "busy", detail);
  http::response<http::string_body> response{http::status::service_unavailable, 11};
  response.set(http::field::content_type, problem.contentType);
  response.set(http::field::retry_after, "1");
  addSecurityHeaders(response.base());
  response.set(http::field::connection, "close");
  response.body() = problem.body;
  response.prepare_payload();
  error_code ec;
  socket.non_blocking(true, ec);
  http::response_serializer<http::string_body> serializer(response);
  http::write(socket, serializer, ec);  // a fresh socket's buffer takes it whole, or it is dropped
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
  logLine(client, "-", "-", 503, 0, detail);
}

void Server::onAccepted(tcp::socket socket) {
  error_code ec;
  const auto remote = socket.remote_endpoint(ec);
  if (ec) return;
  const asio::ip::address peer = plainAddress(remote.address());
  const bool isTrustedPeer = isTrusted(peer);
  // The answer goes out in one write, header and body together.
  socket.set_option(tcp::no_delay(true), ec);
  std::shared_ptr<Connection> evicted;
  std::unique_lock lock(mutex_);
  if (!isTrustedPeer) {
    const auto found = perClient_.find(peer);
    if (found != perClient_.end() && found->second >= options.maxClientConnections) {
      lock.unlock();
      return refuseAtOnce(socket, peer.to_string(), "too many connections from this address");
    }
  }
  if (all_.size() >= static_cast<size_t>(std::max(1, options.maxConnections))) {
    // Idle keep-alive connections make room first, the oldest first.
    if (idle_.empty()) {
      lock.unlock();
      return refuseAtOnce(socket, peer.to_string(), "the service is at its connection limit");
    }
    Connection* oldest = idle_.front();
    idle_.pop_front();
    oldest->idle = false;
    evicted = oldest->shared_from_this();
  }
  auto connection = std::make_shared<Connection>(*this, std::move(socket), peer, isTrustedPeer);
  connection->position = all_.insert(all_.end(), connection.get());
  if (!isTrustedPeer) ++perClient_[peer];
  lock.unlock();
  if (evicted) asio::post(evicted->executor(), [evicted] { evicted->close(); });
  asio::post(connection->executor(), [connection] { connection->start(); });
}

// Each connection on its own thread: those without a whole request, or all.
void Server::closeAll(bool onlyThoseWithoutRequest) {
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(mutex_);
    for (Connection* connection : all_) open.push_back(connection->shared_from_this());
  }
  for (auto& connection : open) {
    asio::post(connection->executor(), [connection, onlyThoseWithoutRequest] {
      if (onlyThoseWithoutRequest) {
        connection->onStop();
      } else {
        connection->close();
      }
    });
  }
}

void Server::beginStop() {
  if (stopping.exchange(true)) return;
  error_code ignored;
  acceptor_.close(ignored);
  acceptPause_.cancel();
  closeAll(true);
  stopTimer_.expires_after(std::chrono::milliseconds(options.stopTimeoutMs));
  stopTimer_.async_wait([this](error_code ec) {
    if (!ec) closeAll(false);
  });
  std::lock_guard lock(mutex_);
  finishIfDone();
}

void Server::finishIfDone() {
  if (!stopping || !all_.empty()) return;
  // The stop timer may still wait: cancelled on its thread.
  asio::post(acceptor_.get_executor(), [this] { stopTimer_.cancel(); });
  for (auto& guard : work_) guard.reset();
}

std::atomic<Server*> running{nullptr};

}  // namespace

bool IsAddressOrNetwork(std::string_view text) {
  Network network;
  return parseNetwork(text, network);
}

bool RunServer(const WebApi& api, const ServerOptions& options, const std::function<void(int)>& onListening) {
  Server server(api, options);
  for (const auto& text : options.trustedProxies) {
    Network network;
    if (!parseNetwork(text, network)) {
      std::fprintf(stderr, "korvash-web: not an address or network: %s\n", text.c_str());
      return false;
    }
    server.trusted.push_back(network);
  }
  for (const auto& name : options.allowedHosts) server.allowedHosts.push_back(hostName(name));
  int port = 0;
  if (!server.listen(port)) return false;
  running = &server;
  if (onListening) onListening(port);
  server.run();
  running = nullptr;
  return true;
}

void StopServer() {
  if (Server* server = running.load()) server->stop();
}

}  // namespace korvash::web
