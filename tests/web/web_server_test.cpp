// The web selector's HTTP server as an attacker and an administrator meet it:
// the program started on a free port and spoken to over real sockets on
// loopback, byte for byte where a client library would tidy the request.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/support/temp_folder.h"

namespace korvash {
namespace {

using Clock = std::chrono::steady_clock;
// Folder holding the built korvash-web program, from a macro that must expand to a string literal;
// every Service, and the second copy in the port test, is started from here.
const std::string kBin = KORVASH_BIN_DIR;

#ifndef KORVASH_WEB_REQUESTS
// How many requests each of the fifty connections sends in the concurrency test; a definition
// given at build time replaces 200.
#define KORVASH_WEB_REQUESTS 200
#endif

// Steady-clock elapsed time in fractional seconds, which every deadline and timing bound below is
// measured with.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Binds a loopback socket to port 0 so the kernel picks an unused port, reads the chosen port back
// and closes the socket so the service can bind it.
int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  // The port only comes back in host order after ntohs; the service is handed it as decimal text.
  return ntohs(address.sin_port);
}

// Starts the program at args[0], with no PATH search, and an environment holding only LC_ALL set
// to a German locale, whose decimal separator is a comma. The child's standard error goes to
// errPath, truncated, and standard output is inherited. Returns -1 when the spawn fails.
pid_t spawn(const std::vector<std::string>& args, const std::string& errPath) {
  std::vector<char*> argv;
  // posix_spawn wants char* const pointers; the strings stay alive because `args` is held by the
  // caller for the whole call.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  char lang[] = "LC_ALL=de_DE.UTF-8";
  char* envp[] = {lang, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 in the child is opened onto the log file, created with owner-only permissions.
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  // posix_spawn returns an error number rather than -1, so any non-zero value counts as failure.
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// The exit status, or -1 when the process did not end within the time given
// (it is killed then).
int waitExit(pid_t pid, double seconds) {
  const auto start = Clock::now();
  int status = 0;
  // waitpid with WNOHANG returns 0 while the child still runs, so the loop checks every 10 ms
  // until it ends or the time runs out.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (secondsSince(start) > seconds) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // The blocking waitpid after SIGKILL reaps the child so no zombie is left behind.
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A process ended by a signal also gives -1, the same as a timeout.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// korvash-web on a free port with the options given.
class Service {
 public:
  // The port is chosen before spawning because it has to go into the --listen argument. The extra
  // options are appended after the listen and thread options. The constructor returns only once
  // /healthz gets any answer at all, or it records a failure after about ten seconds of retries.
  explicit Service(std::vector<std::string> extra = {}, int threads = 4) : port_(freePort()) {
    std::vector<std::string> args = {kBin + "/korvash-web", "--listen", "127.0.0.1:" + std::to_string(port_),
                                     "--threads", std::to_string(threads)};
    args.insert(args.end(), extra.begin(), extra.end());
    // folder_ is declared first, so it is constructed before this body runs and its path is valid
    // here.
    logPath_ = (folder_.path() / "stderr.log").string();
    pid_ = spawn(args, logPath_);
    httplib::Client client("127.0.0.1", port_);
    // 400 tries 25 ms apart give the program roughly ten seconds to start listening.
    for (int i = 0; i < 400; ++i) {
      if (client.Get("/healthz")) return;  // any answer: it listens
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // ADD_FAILURE does not abort, so the test goes on and its own checks then fail against the
    // dead port, with the log shown here.
    ADD_FAILURE() << "korvash-web did not start: " << log();
  }
  // stop sets pid_ to -1, so a test that already stopped the service is not stopped a second time
  // here.
  ~Service() {
    if (pid_ > 0) stop(10);
  }
  // SIGTERM; the exit status (-1: not within the time given).
  int stop(double seconds) {
    ::kill(pid_, SIGTERM);
    // Besides the exit status, the log is scanned for sanitizer and undefined-behaviour reports,
    // so every test that stops a Service also fails on those reports.
    const int status = waitExit(pid_, seconds);
    pid_ = -1;
    const std::string text = log();
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
      EXPECT_EQ(text.find(report), std::string::npos) << text;
    }
    return status;
  }
  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  // Each call returns a new client with a 30 s read timeout and Nagle's algorithm off, so small
  // requests go out at once.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    c.set_tcp_nodelay(true);
    return c;
  }
  // Reads the whole log file again on each call, so it shows whatever the service has written up
  // to now.
  std::string log() const {
    std::ifstream in(logPath_);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A field of /proc/PID/status in kB (VmRSS, VmHWM).
  long memoryKb(const char* field) const {
    // Linux's /proc status lines look like "VmHWM:   12345 kB"; stol skips the spaces after the
    // colon and stops at " kB", giving 12345. VmHWM is the peak resident size and VmRSS the
    // current one. The result is -1 when the field or the process is gone.
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);) {
      // rfind at position 0 is a prefix test; the appended colon keeps a field from matching a
      // longer name that starts the same way.
      if (line.rfind(std::string(field) + ":", 0) == 0) return std::stol(line.substr(std::strlen(field) + 1));
    }
    return -1;
  }

 private:
  test::TempFolder folder_;
  int port_;
  std::string logPath_;
  pid_t pid_ = -1;
};

// A socket spoken to byte for byte.
class Raw {
 public:
  // receiveBuffer: a small window, set before connecting (0: the system's).
  explicit Raw(int port, int receiveBuffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    // The receive buffer is set before connect so that it already bounds the window offered in the
    // handshake; a small one lets the server's writes block sooner.
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect is only recorded; later sends on the socket then fail and return false.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~Raw() { ::close(fd_); }
  // Copying is deleted so that the descriptor closed in the destructor is owned by one object
  // only.
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  bool connected() const { return connected_; }
  bool send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE, which
      // would end the whole test process.
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      // A return of 0 is treated as failure too, so the loop cannot spin without making progress.
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  // Everything the server sends until it closes (closed = true) or the time
  // is up.
  std::string readAll(double seconds, bool& closed) {
    std::string got;
    closed = false;
    const auto start = Clock::now();
    for (;;) {
      // The milliseconds left are recomputed on every pass, so the total wait stays within
      // `seconds` however the data arrives.
      const int left = static_cast<int>((seconds - secondsSince(start)) * 1000);
      if (left <= 0) return got;
      pollfd p{fd_, POLLIN, 0};
      // A poll timeout or error returns what arrived so far with closed still false, which the
      // tests read as the connection being kept open.
      if (::poll(&p, 1, left) <= 0) return got;
      char buffer[65536];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      // recv gives 0 for an orderly close and a negative value for a reset; both mean the server
      // is done with the connection.
      if (n <= 0) {
        closed = true;  // end of stream, or a reset
        return got;
      }
      got.append(buffer, static_cast<size_t>(n));
    }
  }
  // Reads until `until` has arrived (or the time is up).
  std::string readUntil(const std::string& until, double seconds) {
    std::string got;
    const auto start = Clock::now();
    // The whole buffer is searched on each pass, so a marker split across two reads is still
    // found; bytes after the marker may be included.
    while (got.find(until) == std::string::npos) {
      const int left = static_cast<int>((seconds - secondsSince(start)) * 1000);
      pollfd p{fd_, POLLIN, 0};
      // Unlike readAll, this reports neither timeout nor close; callers check the text they get
      // back.
      if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
      char buffer[65536];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  // The descriptor is exposed so that a test can shut the socket down while another thread is
  // blocked sending on it.
  int fd() const { return fd_; }

 private:
  int fd_;
  bool connected_ = false;
};

// The next search starts one past the last match, so overlapping matches are counted; "HTTP/1.1 "
// also counts in bodies, not only in status lines.
int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Only the first status line is read: "HTTP/1.1 415 ..." gives 415, an interim "HTTP/1.1 100
// Continue" gives 100, and an empty or non-HTTP answer gives 0.
int statusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// The same good job that the other web tests use, with every value given as a string.
const std::string kJob = R"({"MotorHP":"100","MotorSpeed":"1780","DBSE":"80","FanBlades":"8","Ratio":"10"})";

// Builds a raw request whose Content-Length is the byte size of `body`; each header in `extra`
// must end in CRLF. The content type is JSON whatever the path.
std::string post(const std::string& path, const std::string& body, const std::string& extra = {}) {
  return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A gzip body that inflates to `size` bytes of spaces.
std::string gzipBomb(size_t size) {
  // Value-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
  // allocator.
  z_stream z{};
  // Window bits 15 + 16 make zlib write a gzip wrapper instead of a zlib one; level 9 compresses
  // the runs of spaces hardest.
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  // One mebibyte of spaces is fed again and again, so 62 MiB takes 62 passes and memory stays at
  // one chunk.
  const std::string chunk(1 << 20, ' ');
  std::string out;
  char buffer[65536];
  for (size_t done = 0; done < size;) {
    const size_t n = std::min(chunk.size(), size - done);
    done += n;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    z.avail_in = static_cast<uInt>(n);
    // Z_FINISH is passed only with the last slice; finishing earlier would end the stream after
    // the first mebibyte.
    const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
    // Output is drained while deflate fills the whole buffer, since a full buffer may mean more is
    // still pending.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

TEST(WebServer, ACompressedBodyIsRefusedWithoutBeingInflated) {
  const Service service;
  // Within the 64 KB a job may take, inflating to 62 MB.
  const std::string bomb = gzipBomb(62u << 20);
  // The compressed body fits within the 64 KB limit, so the size limit alone does not refuse it;
  // the 415 must come from the Content-Encoding header.
  ASSERT_LT(bomb.size(), 64u * 1024);
  // VmHWM is the peak, so inflating the body at any moment during the test would raise it, even if
  // the memory were freed later.
  const long before = service.memoryKb("VmHWM");
  std::vector<std::thread> senders;
  std::atomic<int> refused{0};
  // Eight senders at once, so that bodies inflated together would add up in the peak.
  for (int i = 0; i < 8; ++i) {
    senders.emplace_back([&] {
      Raw raw(service.port());
      raw.send(post("/api/select", bomb, "Content-Encoding: gzip\r\n"));
      bool closed = false;
      const std::string answer = raw.readAll(10, closed);
      // A request only counts as refused when the answer is 415 and the server closed the
      // connection within 10 s.
      if (statusOf(answer) == 415 && closed) ++refused;
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(refused.load(), 8);
  const long after = service.memoryKb("VmHWM");
  // Eight bombs inflated whole would be 500 MB.
  EXPECT_LT(after - before, 10 * 1024) << before << " kB before, " << after << " kB after";
#ifndef KORVASH_WEB_SANITIZED
  // The absolute 40 MB bound is left out of sanitized builds.
  EXPECT_LT(after, 40 * 1024);
#endif
  // The refusal must also show in the access log as the method, path and status.
  EXPECT_NE(service.log().find("POST /api/select 415"), std::string::npos) << service.log();
}

// Each case on a connection of its own: the answer, then the connection
// closed, and the request after it in the same bytes never run.
TEST(WebServer, ARequestThatCouldSmuggleAnotherIsRefusedAndItsConnectionClosed) {
  const Service service;
  // Appended after each refused request; if the server framed the bytes differently and went on
  // reading them, this request would run and show in the log.
  const std::string inner = "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
  // 9000 bytes is more than the 8 KB (8192) allowed for a header line or a request target.
  const std::string big(9000, 'a');
  struct Case {
    std::string name;
    std::string bytes;
    int status;
  };
  const std::vector<Case> cases = {
      {"unknown method with a body", "FOO /api/select HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                         std::to_string(inner.size()) + "\r\n\r\n" + inner, 405},
      {"TRACE", "TRACE / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(inner.size()) + "\r\n\r\n" + inner,
       405},
      {"CONNECT", "CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\n\r\n" + inner, 405},
      {"PATCH", "PATCH /api/select HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(inner.size()) +
                    "\r\n\r\n" + inner, 405},
      {"header line over 8 KB", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Long: " + big + "\r\n\r\n" + inner, 431},
      {"target over 8 KB", "GET /" + big + " HTTP/1.1\r\nHost: x\r\n\r\n" + inner, 414},
      {"bare LF line ends", "POST /api/select HTTP/1.1\nHost: x\nContent-Length: 2\n\n{}" + inner, 400},
      {"two different lengths", "POST /api/select HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: " +
                                    std::to_string(2 + inner.size()) + "\r\n\r\n{}" + inner, 400},
      {"length beside chunked", "POST /api/select HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + inner, 400},
      {"chunked beside length", "POST /api/select HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                                "Content-Length: 5\r\n\r\n0\r\n\r\n" + inner, 400},
      {"negative length", "POST /api/select HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n" + inner, 400},
      {"coding other than chunked", "POST /api/select HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n" + inner,
       400},
      {"compressed body", "POST /api/select HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\n"
                          "{}" + inner, 415},
      {"body over 64 KB announced", "POST /api/select HTTP/1.1\r\nHost: x\r\nContent-Length: 70000\r\n\r\n" + inner, 413},
      {"no Host", "GET /healthz HTTP/1.1\r\n\r\n" + inner, 400},
      {"body over 64 KB in chunks", "POST /api/select HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                        [] {
                                          // "1388" is hexadecimal for 5000: fourteen chunks of
                                          // 5000 bytes make 70000, over 65536, even though no
                                          // length is announced.
                                          std::string chunks;
                                          for (int i = 0; i < 14; ++i) chunks += "1388\r\n" + std::string(5000, ' ') + "\r\n";
                                          return chunks;
                                        }() + "0\r\n\r\n" + inner, 413},
  };
  // Each case gets a fresh connection so that one refusal cannot change how the next case is read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Raw raw(service.port());
    ASSERT_TRUE(raw.connected());
    raw.send(c.bytes);
    bool closed = false;
    const std::string answer = raw.readAll(8, closed);
    EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 200);
    // Exactly one status line shows that the appended request got no answer on this connection.
    EXPECT_EQ(countOf(answer, "HTTP/1.1 "), 1) << answer;
    EXPECT_TRUE(closed) << "the connection is still open";
    EXPECT_NE(answer.find("application/problem+json"), std::string::npos) << answer.substr(0, 400);
    EXPECT_NE(answer.find("X-Content-Type-Options: nosniff"), std::string::npos);
    // A 405 has to list the allowed methods in an Allow header.
    if (c.status == 405) {
      EXPECT_NE(answer.find("\r\nAllow: "), std::string::npos) << answer;
    }
  }
  // The same detection sees a second request when one is sent openly.
  Raw control(service.port());
  // The same appended request, sent after a normal one, is answered openly; this shows that
  // countOf and the log check can see a second request when it really runs.
  control.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n" + inner);
  const std::string both = control.readUntil("/smuggled", 8);
  EXPECT_EQ(countOf(both, "HTTP/1.1 "), 2) << both;
  bool closed = false;
  // The short wait lets the service write its log line for the control connection before the log
  // is read.
  control.readAll(0.3, closed);
  const std::string log = service.log();
  // Only the control connection's request may appear in the log, so none of the refused cases ran
  // the request hidden behind them.
  EXPECT_EQ(countOf(log, "/smuggled"), 1) << log;
}

TEST(WebServer, RequestsThatNeedNoRefusalAreAnsweredAsHttpAsks) {
  const Service service;
  struct Case {
    std::string name;
    std::string bytes;
    int status;
    std::string has;      // in the answer
    std::string hasNot;   // not in the answer
    bool keepsOpen;
  };
  // The chunk size line is the body length in hexadecimal, as chunked coding requires.
  const std::string chunkedJob = "POST /api/select HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                 "Transfer-Encoding: chunked\r\n\r\n" +
                                 [] {
                                   char size[16];
                                   std::snprintf(size, sizeof size, "%zx", kJob.size());
                                   return std::string(size);
                                 }() + "\r\n" + kJob + "\r\n0\r\n\r\n";
  // A job padded to near the 64 KB bound, whole and in chunks.
  const std::string padded = kJob.substr(0, kJob.size() - 1) + std::string(60000, ' ') + "}";
  std::string chunks;
  // Slices of 5000 bytes, with a shorter last one; each size line is written in hexadecimal.
  for (size_t at = 0; at < padded.size(); at += 5000) {
    const std::string part = padded.substr(at, 5000);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", part.size());
    chunks += std::string(size) + "\r\n" + part + "\r\n";
  }
  const std::vector<Case> cases = {
      {"a job near the bound", post("/api/select", padded), 200, "\"model\"", "", true},
      {"a job near the bound in chunks",
       "POST /api/select HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
           chunks + "0\r\n\r\n",
       200, "\"model\"", "", true},
      // A POST to a route of GET is 405 even without a body.
      {"empty POST to a GET route", "POST /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 405, "\r\nAllow: GET", "", true},
      {"POST without body, length 0", "POST /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405,
       "\r\nAllow: GET", "", true},
      // Range is ignored on every answer.
      {"Range on a page", "GET /app.js HTTP/1.1\r\nHost: x\r\nRange: bytes=0-9\r\n\r\n", 200, "", "Content-Range",
       true},
      {"Range on a selection", post("/api/select", kJob, "Range: bytes=0-9\r\n"), 200, "\"model\"", "Content-Range",
       true},
      {"Range on a refusal", post("/api/select", "{}", "Range: bytes=0-9\r\n"), 422, "", "Content-Range", true},
      {"HEAD", "HEAD /healthz HTTP/1.1\r\nHost: x\r\n\r\n", 200, "Content-Length: 33\r\n", "\"status\"", true},
      {"a chunked job", chunkedJob, 200, "\"model\"", "", true},
      {"Expect: 100-continue", post("/api/select", kJob, "Expect: 100-continue\r\n"), 100, "\"model\"", "", true},
      {"HTTP/1.0 closes", "GET /healthz HTTP/1.0\r\n\r\n", 200, "\"ok\"", "", false},
      {"Connection: close", "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "\"ok\"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Raw raw(service.port());
    raw.send(c.bytes);
    bool closed = false;
    // Cases that keep the connection open never see a close, so they stop waiting after 1 s;
    // closing cases get 5 s to close.
    const std::string answer = raw.readAll(c.keepsOpen ? 1.0 : 5.0, closed);
    // For the Expect case the first status line is the interim 100; the selection's answer follows
    // it in the same bytes and is found by `has`.
    EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 300);
    if (!c.has.empty()) {
      EXPECT_NE(answer.find(c.has), std::string::npos) << answer.substr(0, 600);
    }
    if (!c.hasNot.empty()) {
      EXPECT_EQ(answer.find(c.hasNot), std::string::npos) << answer.substr(0, 600);
    }
    // Keep-alive cases must not be closed, and the HTTP/1.0 and Connection: close cases must be.
    EXPECT_EQ(closed, !c.keepsOpen);
    // Every answer, whatever its status, must carry the same Content-Security-Policy header.
    EXPECT_NE(answer.find("Content-Security-Policy: default-src 'self'; frame-ancestors 'none'"), std::string::npos);
  }
}

// 200 clients sending a request a byte a second and 8 idle keep-alive ones
// hold no worker: selections are answered at once meanwhile.
TEST(WebServer, SlowAndIdleClientsDelayNoSelection) {
  const Service service;
  constexpr int kSlow = 200;
  std::vector<std::unique_ptr<Raw>> slow;
  // All 200 connections are opened before any bytes are sent, so each one holds a connection
  // through the whole test.
  for (int i = 0; i < kSlow; ++i) slow.push_back(std::make_unique<Raw>(service.port()));
  std::vector<httplib::Client> idle;
  // Each idle client finishes one request and then keeps its connection open without sending more.
  for (int i = 0; i < 8; ++i) {
    idle.push_back(service.client());
    idle.back().set_keep_alive(true);
    ASSERT_TRUE(idle.back().Get("/healthz"));
  }
  const std::string request = post("/api/select", kJob);
  std::atomic<bool> done{false};
  // One byte goes to every slow connection about once a second (20 × 50 ms); `done` is checked
  // every 50 ms so the thread stops soon after the measurement ends.
  std::thread dribble([&] {
    for (size_t at = 0; at < request.size() && !done; ++at) {
      for (auto& raw : slow) raw->send(request.substr(at, 1));
      for (int i = 0; i < 20 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  // 1.5 s gives the slow connections time to start sending before the timings begin.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  auto client = service.client();
  client.set_keep_alive(true);
  double slowest = 0;
  int answered = 0;
  // A hundred selections on one kept connection; the slowest one is what is checked.
  for (int i = 0; i < 100; ++i) {
    const auto start = Clock::now();
    const auto res = client.Post("/api/select", kJob, "application/json");
    slowest = std::max(slowest, secondsSince(start));
    if (res && res->status == 200) ++answered;
  }
  // `done` must be set before the join, or the dribble thread would go on through the whole
  // request.
  done = true;
  dribble.join();
  EXPECT_EQ(answered, 100);
  // Each answered within a bound a loaded machine keeps; held behind the slow
  // clients, a selection waits seconds.
  EXPECT_LT(slowest, 1.0);
  std::printf("slowest of 100 selections beside 200 slow and 8 idle clients: %.1f ms\n", slowest * 1000);
}

// Clients that send many requests and never read the answers hold at most
// one request each: the others' selections are answered meanwhile.
TEST(WebServer, ClientsThatDoNotReadTheirAnswersHoldNoWorker) {
  // Only two workers, so two clients that each held one worker would block every other request.
  const Service service({}, 2);
  std::string burst;
  // A hundred sheet requests sent back to back on one connection, whose answers pile up unread.
  for (int i = 0; i < 100; ++i) burst += post("/api/sheet", kJob);
  // The 4096-byte receive buffers fill after a few answers, which blocks the server's writes to
  // these two sockets.
  Raw first(service.port(), 4096);
  Raw second(service.port(), 4096);
  // The sends run on their own threads because send blocks once the server stops reading these
  // sockets.
  std::thread a([&] { first.send(burst); });
  std::thread b([&] { second.send(burst); });
  // Long enough for the answers to fill the sockets' buffers, so that the
  // service's writes to them wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  auto client = service.client();
  double slowest = 0;
  for (int i = 0; i < 10; ++i) {
    const auto start = Clock::now();
    const auto res = client.Post("/api/select", kJob, "application/json");
    slowest = std::max(slowest, secondsSince(start));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
  EXPECT_LT(slowest, 1.0);
  ::shutdown(first.fd(), SHUT_RDWR);
  ::shutdown(second.fd(), SHUT_RDWR);
  a.join();
  b.join();
}

// A request sent a byte a second is cut off after the request timeout,
// whatever its pace, with 408; the only worker serves others meanwhile.
TEST(WebServer, ASlowRequestIsCutOffAfterTheRequestTimeout) {
  // A 2 s request timeout and a single worker, so any worker held by the slow request would show
  // as a delayed selection.
  const Service service({"--request-timeout", "2"}, 1);
  Raw slow(service.port());
  const std::string request = post("/api/select", kJob);
  const auto start = Clock::now();
  std::atomic<bool> done{false};
  std::thread dribble([&] {
    for (size_t at = 0; at < request.size() && !done; ++at) {
      if (!slow.send(request.substr(at, 1))) break;
      // One byte every half second (10 × 50 ms); the loop ends early when the server closes and
      // send fails.
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto client = service.client();
  const auto res = client.Post("/api/select", kJob, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The only worker answered the other client within 1.5 s of the slow request's start, so it was
  // not held by it.
  EXPECT_LT(secondsSince(start), 1.5);
  bool closed = false;
  const std::string answer = slow.readAll(8, closed);
  const double cutOff = secondsSince(start);
  done = true;
  dribble.join();
  EXPECT_EQ(statusOf(answer), 408) << answer;
  EXPECT_TRUE(closed);
  // The cut-off comes after the 2 s timeout, counted from the start of the request, even though
  // bytes keep arriving every half second; 1.8 s leaves some slack for clock jitter.
  EXPECT_GT(cutOff, 1.8);
  EXPECT_LT(cutOff, 5.0);
}

TEST(WebServer, APortInUseIsRefused) {
  const Service first;
  const test::TempFolder folder;
  const std::string err = (folder.path() / "second.log").string();
  // A second copy on the port the first one holds, with its standard error kept in a log of its
  // own.
  const pid_t second =
      spawn({kBin + "/korvash-web", "--listen", "127.0.0.1:" + std::to_string(first.port())}, err);
  // It must exit with status 1 within 10 s instead of running on or waiting for the port.
  EXPECT_EQ(waitExit(second, 10), 1);
  std::ifstream in(err);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  // "ddress" matches the message whether it begins with a capital letter or not.
  EXPECT_NE(text.find("ddress already in use"), std::string::npos) << text;
  // The first copy still answers every request.
  auto client = first.client();
  for (int i = 0; i < 20; ++i) {
    const auto res = client.Get("/healthz");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
}

// On SIGTERM the service ends within seconds whatever the clients do, after
// answering the requests it had read.
TEST(WebServer, StopEndsWithinSecondsAndFinishesTheRequestsRead) {
  // One worker, so the requests read whole queue behind each other.
  Service service({}, 1);
  std::vector<std::unique_ptr<Raw>> halfSent;
  for (int i = 0; i < 80; ++i) {
    halfSent.push_back(std::make_unique<Raw>(service.port()));
    // Each of the 80 connections announces 100 bytes but sends only a few, so its request is never
    // complete.
    halfSent.back()->send("POST /api/select HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"Mo");
  }
  // Requests read whole and queued behind the one worker: all of them within
  // the stop's 3 s for answers, however slow the build.
#ifdef KORVASH_WEB_SANITIZED
  constexpr int kInFlight = 3;
#else
  // Fewer queued sheets in sanitized builds, so that all of them still fit in the stop's time for
  // answers.
  constexpr int kInFlight = 6;
#endif
  std::vector<std::unique_ptr<Raw>> whole;
  for (int i = 0; i < kInFlight; ++i) {
    whole.push_back(std::make_unique<Raw>(service.port()));
    whole.back()->send(post("/api/sheet", kJob, "Connection: close\r\n"));
  }
  // 300 ms for the service to read the whole requests before SIGTERM arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = Clock::now();
  const int status = service.stop(10);
  const double took = secondsSince(start);
  EXPECT_EQ(status, 0);
  // The half-sent connections must not hold up the stop: it ends in under 5 s with exit status 0.
  EXPECT_LT(took, 5.0);
  int answered = 0;
  for (auto& raw : whole) {
    bool closed = false;
    const std::string answer = raw->readAll(2, closed);
    // A complete answer is a 200 whose body reaches the marker that ends a sheet.
    if (statusOf(answer) == 200 && answer.find("%%EOF") != std::string::npos) ++answered;
  }
  EXPECT_EQ(answered, kInFlight);
  int cut = 0;
  for (auto& raw : halfSent) {
    bool closed = false;
    raw->readAll(1, closed);
    cut += closed ? 1 : 0;
  }
  // All 80 incomplete requests must be closed rather than left waiting.
  EXPECT_EQ(cut, 80);
}

TEST(WebServer, ConnectionsAreCappedPerClientAndInTotal) {
  {
    // Loopback is no trusted proxy here, so its connections count.
    const Service service({"--trusted-proxy", "192.0.2.1", "--max-client-connections", "3"});
    // The 100 ms wait lets the start-up probe's connection close, so it does not take one of the
    // three places.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the start-up probe's connection is gone
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<Raw>(service.port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The fourth connection sends nothing; the 503 and the close come from connecting alone.
    Raw fourth(service.port());
    bool closed = false;
    const std::string refused = fourth.readAll(3, closed);
    EXPECT_EQ(statusOf(refused), 503) << refused;
    EXPECT_TRUE(closed);
    // The connections taken still serve.
    held[0]->send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    // An existing connection still gets a normal answer after the refusal.
    EXPECT_EQ(statusOf(held[0]->readUntil("\"ok\"", 3)), 200);
    EXPECT_NE(service.log().find("503"), std::string::npos);
  }
  {
    // A total cap of 4 connections, with loopback trusted by default.
    const Service service({"--max-connections", "4"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 4; ++i) {
      idle.push_back(std::make_unique<Raw>(service.port()));
      // Connecting 20 ms apart fixes the order of age, so idle[0] is the oldest.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // At the cap the oldest idle connection makes room.
    Raw fifth(service.port());
    fifth.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    // The fifth connection is served because the oldest idle connection was closed to make room
    // for it.
    EXPECT_EQ(statusOf(fifth.readUntil("\"ok\"", 3)), 200);
    bool closed = false;
    idle[0]->readAll(1, closed);
    EXPECT_TRUE(closed) << "the oldest idle connection is still open";
    // Connections in the middle of a request are not idle: with every place
    // taken by them, a new one is refused.
    for (size_t i = 1; i < idle.size(); ++i) idle[i]->send("GET /healthz HTTP/1.1\r\n");
    // The fifth connection also starts a request without finishing it, so all four places are held
    // by connections in mid-request.
    fifth.send("GET /healthz HTTP/1.1\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Raw sixth(service.port());
    // With no idle connection left to close, the sixth is refused with 503 and closed.
    EXPECT_EQ(statusOf(sixth.readAll(3, closed)), 503);
    EXPECT_TRUE(closed);
  }
}

TEST(WebServer, OnlyTheAllowedHostsAreAnswered) {
  const Service service({"--allowed-host", "selector.example.com", "--allowed-host", "other.example.org"});
  struct Case {
    std::string host;
    int status;
  };
  // Host matching ignores letter case and the port; a name that merely begins with an allowed host
  // and a bare IP address are both refused.
  for (const Case& c : {Case{"selector.example.com", 200}, Case{"SELECTOR.Example.com:443", 200},
                        Case{"other.example.org", 200}, Case{"evil.example.net", 421},
                        Case{"selector.example.com.evil.net", 421}, Case{"127.0.0.1", 421}}) {
    SCOPED_TRACE(c.host);
    Raw raw(service.port());
    raw.send("POST /api/select HTTP/1.1\r\nHost: " + c.host + "\r\nContent-Type: application/json\r\n"
             "Content-Length: " + std::to_string(kJob.size()) + "\r\n\r\n" + kJob);
    bool closed = false;
    // A refusal with 421 closes the connection; an accepted request keeps it open, so only 1 s is
    // waited for those.
    const std::string answer = raw.readAll(c.status == 200 ? 1.0 : 3.0, closed);
    EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 300);
    EXPECT_EQ(closed, c.status != 200);
  }
}

TEST(WebServer, TheClientIsTheForwardedAddressOnlyBehindATrustedProxy) {
  const std::string forwarded = "X-Forwarded-For: 203.0.113.9, 198.51.100.4\r\n";
  {
    // With loopback trusted by default, the client is the right-most address in X-Forwarded-For,
    // the one the trusted proxy received from.
    const Service service;  // loopback is trusted
    Raw raw(service.port());
    raw.send("GET /healthz HTTP/1.1\r\nHost: x\r\n" + forwarded + "Connection: close\r\n\r\n");
    bool closed = false;
    raw.readAll(3, closed);
    const std::string log = service.log();
    EXPECT_NE(log.find("korvash-web: 198.51.100.4 GET /healthz 200"), std::string::npos) << log;
  }
  {
    // Behind two proxies, both trusted: the address before them.
    const Service service({"--trusted-proxy", "127.0.0.1", "--trusted-proxy", "198.51.100.0/24"});
    // With both loopback and the right-most address's range trusted, both are skipped and the next
    // address to the left is logged as the client.
    Raw raw(service.port());
    raw.send("GET /healthz HTTP/1.1\r\nHost: x\r\n" + forwarded + "Connection: close\r\n\r\n");
    bool closed = false;
    raw.readAll(3, closed);
    EXPECT_NE(service.log().find("korvash-web: 203.0.113.9 GET /healthz 200"), std::string::npos) << service.log();
  }
  {
    // When loopback is not trusted, X-Forwarded-For is ignored and the socket's peer address is
    // logged.
    const Service service({"--trusted-proxy", "192.0.2.1"});
    Raw raw(service.port());
    raw.send("GET /healthz HTTP/1.1\r\nHost: x\r\n" + forwarded + "Connection: close\r\n\r\n");
    bool closed = false;
    raw.readAll(3, closed);
    EXPECT_NE(service.log().find("korvash-web: 127.0.0.1 GET /healthz 200"), std::string::npos) << service.log();
  }
}

TEST(WebServer, WithTheAccessLogOffOnlyRefusalsAreLogged) {
  const Service service({"--access-log", "off"});
  auto client = service.client();
  ASSERT_EQ(client.Get("/healthz")->status, 200);
  ASSERT_EQ(client.Post("/api/select", kJob, "application/json")->status, 200);
  // A 70 KB body is over the 64 KB limit and is refused with 413.
  ASSERT_EQ(client.Post("/api/select", std::string(70 * 1024, ' '), "application/json")->status, 413);
  Raw raw(service.port());
  // A header line over 8 KB is refused with 431 and still logged.
  raw.send("GET /healthz HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n");
  bool closed = false;
  raw.readAll(3, closed);
  Raw control(service.port());  // its line comes after the refusals'
  // A path holding a control byte and an encoded line feed, which is checked after the two
  // refusals.
  control.send("GET /\x01%0a HTTP/1.1\r\nHost: x\r\n\r\n");
  control.readAll(3, closed);
  const std::string log = service.log();
  // Successful requests leave no lines when the access log is off.
  EXPECT_EQ(log.find("GET /healthz 200"), std::string::npos) << log;
  EXPECT_EQ(log.find("POST /api/select 200"), std::string::npos) << log;
  EXPECT_NE(log.find("POST /api/select 413"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /healthz 431"), std::string::npos) << log;
  // A path that is no text is escaped in the line.
  EXPECT_EQ(log.find('\x01'), std::string::npos);
}

TEST(WebServer, FiftyConnectionsAtOnceAllGetTheirOwnAnswer) {
  const Service service({}, 8);
  // Jobs that differ in span, each with the model the service gives alone.
  std::vector<std::pair<std::string, std::string>> jobs;
  // Five jobs that differ only in span, each answered alone first so that its model is known
  // before the load begins.
  for (const char* span : {"60", "80", "100", "120", "140"}) {
    nlohmann::json job = nlohmann::json::parse(kJob);
    job["DBSE"] = span;
    const auto res = service.client().Post("/api/select", job.dump(), "application/json");
    ASSERT_EQ(res->status, 200);
    // The model is kept as a string for matching in the answers later.
    jobs.emplace_back(job.dump(), nlohmann::json::parse(res->body)["model"]);
  }
  constexpr int kConnections = 50;
  constexpr int kRequests = KORVASH_WEB_REQUESTS;
  std::atomic<int> wrong{0};
  std::atomic<int> right{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kConnections; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", service.port());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(30, 0);
      for (int r = 0; r < kRequests; ++r) {
        // (c + r) % 5 rotates the jobs, so neighbouring connections send different jobs at once
        // and an answer delivered to the wrong connection shows up as a wrong model.
        const auto& [body, model] = jobs[static_cast<size_t>(c + r) % jobs.size()];
        const auto res = client.Post("/api/select", body, "application/json");
        if (res && res->status == 200 && res->body.find("\"model\":\"" + model + "\"") != std::string::npos) {
          ++right;
        } else if (wrong++ == 0) {
          ADD_FAILURE() << "first wrong answer: "
                        << (res ? std::to_string(res->status) + " " + res->body : httplib::to_string(res.error()));
        }
      }
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(wrong.load(), 0);
  // With the default count that is 50 × 200 = 10000 right answers.
  EXPECT_EQ(right.load(), kConnections * kRequests);
}

}  // namespace
}  // namespace korvash
