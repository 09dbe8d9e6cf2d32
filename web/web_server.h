#pragma once
// The HTTP side of the web selector (cpp-httplib): a fixed pool of workers
// behind a bounded queue, so that slow or idle clients cannot hold every
// worker; every request must arrive whole within the read timeout and be
// answered within the request time limit, or its connection is closed;
// keep-alive connections serve a bounded number of requests. Every response
// carries the security headers; one line per request goes to standard error.

#include <functional>
#include <string>

#include "web/web_api.h"

namespace korvash::web {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;           // 0: any free port
  int threads = 8;           // workers
  int queued = 64;           // accepted connections waiting for a worker; further ones wait in the kernel
  int readTimeoutMs = 5000;  // a whole request, from its first byte being due
  int writeTimeoutMs = 5000;
  int keepAliveTimeoutMs = 5000;
  int keepAliveRequests = 100;
  int requestLimitMs = 10000;  // from the request's start to its answer written
  bool log = true;
};

inline constexpr const char* kSecurityPolicy = "default-src 'self'; frame-ancestors 'none'";

// Serves until stop() or a signal handler calls StopServer(). onListening
// gets the port once the socket listens. False when the address cannot be
// bound (the reason on standard error).
bool RunServer(const WebApi& api, const ServerOptions& options, const std::function<void(int port)>& onListening);

// Asks the running server to stop (safe from another thread).
void StopServer();

}  // namespace korvash::web
