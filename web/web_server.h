#pragma once
// The HTTP side of the web selector, event-driven (Boost.Beast over Asio): a
// fixed set of threads, each with its own event loop, runs the connections
// given to it in turn: their reads and writes as they become possible, and
// their requests once read whole. A slow, idle or non-reading client costs a
// socket and a timer, never a thread. A request is read whole (header within
// 8 KB, body within 64 KB, both within the request timeout, whatever the
// client's pace) before anything runs it, and its answer is written without
// holding a thread. A connection has one request at a time in the service;
// a thread busy with a sheet delays only the requests of its own connections
// that arrive meanwhile.
//
// The parser refuses what could smuggle a second request past a proxy (bare LF
// line ends, conflicting lengths, a length beside a transfer coding, an
// unknown transfer coding), and every refusal that leaves unread bytes behind
// closes the connection after its answer. Connections are capped in total and
// per client address (trusted proxies excepted); at the total cap the oldest
// idle connection makes room first.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "web/web_api.h"

namespace korvash::web {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;               // 0: any free port
  int threads = 8;               // threads, each running the connections and requests given to it
  int maxConnections = 1000;     // in total; beyond, the oldest idle one is closed, else 503
  int maxClientConnections = 64; // per client address, trusted proxies excepted; beyond, 503
  int idleTimeoutMs = 5000;      // a connection waiting for a request's first byte
  int requestTimeoutMs = 10000;  // a request's header and body, from its first byte; then 408
  int writeTimeoutMs = 10000;    // an answer written whole
  int stopTimeoutMs = 3000;      // on stop, answers in flight get this long to finish
  bool accessLog = true;         // one line per request; refusals are logged either way
  std::vector<std::string> allowedHosts;  // empty: any Host; else the others get 421
  // Peers whose X-Forwarded-For names the client and that no per-client cap
  // applies to: addresses or networks (ADDR/BITS).
  std::vector<std::string> trustedProxies = {"127.0.0.0/8", "::1"};
};

inline constexpr const char* kSecurityPolicy = "default-src 'self'; frame-ancestors 'none'";

// An address ("192.0.2.7", "::1") or a network ("10.0.0.0/8", "fd00::/8").
bool IsAddressOrNetwork(std::string_view text);

// Serves until StopServer(). onListening gets the port once the socket
// listens. False when the address cannot be bound (the reason on standard
// error) or an option is invalid.
bool RunServer(const WebApi& api, const ServerOptions& options, const std::function<void(int port)>& onListening);

// Asks the running server to stop (safe from another thread): it stops
// accepting, closes the connections that have not sent a whole request,
// finishes the requests it has read, and returns within the stop timeout and
// the run time of the requests on the workers.
void StopServer();

}  // namespace korvash::web
