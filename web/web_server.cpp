#include "web/web_server.h"

#include "web/job_form.h"
#include "web/problem.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace korvash::web {
namespace {

using Clock = std::chrono::steady_clock;

// A fixed set of workers behind a bounded queue: when every worker is busy and
// the queue is full, the accepting thread waits, and further connections wait
// in the kernel's backlog instead of in memory.
class BoundedPool : public httplib::TaskQueue {
 public:
  BoundedPool(size_t workers, size_t queued) : limit_(queued) {
    for (size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  }
  void enqueue(std::function<void()> job) override {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return jobs_.size() < limit_ || stopping_; });
    jobs_.push_back(std::move(job));
    waiting_ = jobs_.size();
    ready_.notify_one();
  }
  // Connections accepted and waiting for a worker.
  size_t waiting() const { return waiting_; }
  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        waiting_ = jobs_.size();
        room_.notify_one();
      }
      job();
    }
  }
  size_t limit_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::atomic<size_t> waiting_{0};
  bool stopping_ = false;
};

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

bool waitFor(int socket, short events, int timeoutMs) {
  if (timeoutMs <= 0) return false;
  pollfd fd{socket, events, 0};
  for (;;) {
    const int ready = ::poll(&fd, 1, timeoutMs);
    if (ready > 0) return (fd.revents & (events | POLLHUP | POLLERR)) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// When the request on this worker started, for its log line.
thread_local Clock::time_point requestStart;

// A connection whose reads and writes keep to the request's deadlines: the
// library's own socket stream waits up to the read timeout for each read, so
// a client that sends one byte now and then could hold a worker for ever.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int socket, const ServerOptions& options) : socket_(socket), options_(options) {}

  // A new request is due: it must arrive whole within the read timeout and be
  // answered within the request time limit.
  void startRequest() {
    requestStart = Clock::now();
    readDeadline_ = requestStart + std::chrono::milliseconds(options_.readTimeoutMs);
    answerDeadline_ = requestStart + std::chrono::milliseconds(options_.requestLimitMs);
  }
  bool hasBuffered() const { return begin_ < end_; }

  bool is_readable() const override { return hasBuffered() || waitFor(socket_, POLLIN, remainingMs(readDeadline_)); }
  bool is_writable() const override {
    return waitFor(socket_, POLLOUT, std::min(options_.writeTimeoutMs, remainingMs(answerDeadline_)));
  }
  ssize_t read(char* data, size_t size) override {
    if (!hasBuffered()) {
      if (!waitFor(socket_, POLLIN, remainingMs(readDeadline_))) return -1;
      ssize_t got = 0;
      do {
        got = ::recv(socket_, buffer_, sizeof buffer_, 0);
      } while (got < 0 && errno == EINTR);
      if (got <= 0) return got;
      begin_ = 0;
      end_ = static_cast<size_t>(got);
    }
    const size_t n = std::min(size, end_ - begin_);
    std::memcpy(data, buffer_ + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* data, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t sent = 0;
    do {
      sent = ::send(socket_, data, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressOf(address, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressOf(address, ip, port);
  }
  socket_t socket() const override { return socket_; }

 private:
  int socket_;
  const ServerOptions& options_;
  Clock::time_point readDeadline_;
  Clock::time_point answerDeadline_;
  char buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
};

class SelectorServer : public httplib::Server {
 public:
  // The library listens with a backlog of 5: connections beyond it would be
  // dropped by the kernel while the workers are busy.
  void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

  explicit SelectorServer(const ServerOptions& options) : options_(options) {
    const auto workers = static_cast<size_t>(std::max(1, options.threads));
    const auto queued = static_cast<size_t>(std::max(1, options.queued));
    new_task_queue = [this, workers, queued] {
      pool_ = new BoundedPool(workers, queued);
      return pool_;
    };
  }

 private:
  // Each connection: wait for a request up to the keep-alive timeout, then
  // serve it within its deadlines, up to the keep-alive request count. While
  // other connections wait for a worker, a connection is closed after its
  // request, so that keep-alive clients cannot keep the workers to themselves.
  bool process_and_close_socket(socket_t socket) override {
    // Headers and body go out as separate writes: without this each answer
    // would wait for the client's delayed acknowledgement.
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    DeadlineStream stream(socket, options_);
    for (int left = options_.keepAliveRequests; left > 0 && is_running(); --left) {
      if (!stream.hasBuffered() && !waitFor(socket, POLLIN, options_.keepAliveTimeoutMs)) break;
      stream.startRequest();
      bool closed = false;
      const bool last = left == 1 || (pool_ && pool_->waiting() > 0);
      if (!process_request(stream, last, closed, [](httplib::Request&) {}) || closed || last) break;
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return true;
  }
  const ServerOptions& options_;
  BoundedPool* pool_ = nullptr;  // owned by the server
};

std::atomic<SelectorServer*> running{nullptr};

// The path as the log shows it: printable ASCII, the rest escaped, bounded.
std::string loggedPath(const std::string& path) {
  std::string shown;
  for (const unsigned char c : path.substr(0, 200)) {
    if (c > 32 && c < 127 && c != '%') {
      shown += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      shown += escaped;
    }
  }
  if (path.size() > 200) shown += "...";
  return shown;
}

std::string headerValue(const httplib::Request& request, const char* name) {
  return request.has_header(name) ? request.get_header_value(name) : std::string();
}

}  // namespace

bool RunServer(const WebApi& api, const ServerOptions& options, const std::function<void(int)>& onListening) {
  SelectorServer server(options);
  server.set_payload_max_length(kMaxBodyBytes);
  server.set_read_timeout(std::chrono::milliseconds(options.readTimeoutMs));
  server.set_write_timeout(std::chrono::milliseconds(options.writeTimeoutMs));
  server.set_keep_alive_max_count(static_cast<size_t>(options.keepAliveRequests));
  server.set_keep_alive_timeout(std::max(1, options.keepAliveTimeoutMs / 1000));
  // No CORS headers: the page and the API share one origin.
  server.set_default_headers({{"Content-Security-Policy", kSecurityPolicy},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Referrer-Policy", "no-referrer"},
                              {"Cache-Control", "no-store"}});

  const auto answer = [&api](const httplib::Request& request, httplib::Response& response) {
    const WebResponse result =
        api.handle({request.method, request.path, headerValue(request, "Content-Type"), request.body});
    response.status = result.status;
    for (const auto& [name, value] : result.headers) response.set_header(name, value);
    response.set_content(result.body, result.contentType);
  };
  server.Get(".*", answer);
  server.Post(".*", answer);
  server.Put(".*", answer);
  server.Delete(".*", answer);
  server.Options(".*", answer);
  server.Patch(".*", answer);
  // The library's own refusals (a body over the limit, a request it cannot
  // parse, a method it has no handler list for) get a JSON body too.
  server.set_error_handler([&api](const httplib::Request& request, httplib::Response& response) {
    if (!response.body.empty()) return;  // an answer of the API's own
    if (response.status == 404 && !request.path.empty()) {
      // A method without a handler list (TRACE): the route decides.
      const WebResponse result = api.handle({request.method, request.path, {}, {}});
      response.status = result.status;
      for (const auto& [name, value] : result.headers) response.set_header(name, value);
      response.set_content(result.body, result.contentType);
      return;
    }
    const WebResponse result =
        Problem(response.status, response.status == 413 ? "the job is larger than 64 KB" : "bad request");
    response.set_content(result.body, result.contentType);
  });
  if (options.log) {
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
      const auto micros =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - requestStart).count();
      char line[400];
      std::snprintf(line, sizeof line, "korvash-web: %s %s %d %.3f ms\n", loggedPath(request.method).c_str(),
                    loggedPath(request.path).c_str(), response.status, static_cast<double>(micros) / 1000);
      std::fputs(line, stderr);
    });
  }

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
    if (port < 0) port = 0;
  } else if (!server.bind_to_port(options.host, port)) {
    port = 0;
  }
  if (port == 0) {
    std::fprintf(stderr, "korvash-web: cannot listen on %s:%d\n", options.host.c_str(), options.port);
    return false;
  }
  server.widenBacklog();
  running = &server;
  if (onListening) onListening(port);
  const bool served = server.listen_after_bind();
  running = nullptr;
  return served;
}

void StopServer() {
  if (SelectorServer* server = running.load()) server->stop();
}

}  // namespace korvash::web
