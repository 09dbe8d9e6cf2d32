// Load on the web selector: keep-alive connections send one request over and
// over, for a few seconds each: GET /healthz with 8 connections (the floor of
// any request), POST /api/select with 8 and 64, POST /api/sheet with 8; the
// requests per second and the latency percentiles of each. The generator runs
// on the same machine as the service, sharing its cores, as a small
// deployment would.
//
//   build/bin/web_bench [--seconds N] [--threads N] [--rounds N] [PROGRAM...]
//
// PROGRAM defaults to the korvash-web beside the benchmark. Given several
// (a build before and after a change), each is started on a free port, its
// log sent to /dev/null, and the rows are measured on each in turn, round by
// round, so that they share the machine's load alike.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

// The benchmark's own environment, handed to each spawned service.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Binding to port 0 on loopback lets the kernel choose a port, which getsockname then reads back.
// The socket is closed so that the service can bind the same number.
int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

// The one job body posted to both /api/select and /api/sheet, with its numbers given as strings.
const char* kJob =
    R"({"CustName":"Acme Cooling","Location":"Tulsa, OK","MotorHP":"100","MotorSpeed":"1780","DBSE":"80",)"
    R"("FanBlades":"8","Ratio":"10","MotorShaftText":"2.125 in","DriveShaftText":"1.625 in"})";

// requests is the count of latencies taken, so failed requests are counted in it and in the
// percentiles.
struct Figures {
  long requests = 0;
  long failures = 0;
  double seconds = 0;
  std::vector<double> latenciesMs;
};

// Runs one thread per connection, each with its own keep-alive client. A thread appends only to
// its own latency list, so no lock is needed; only the failure count is shared, as an atomic. The
// route /healthz is fetched with GET and any other path is posted kJob.
Figures load(int port, const char* path, int seconds, int connections) {
  const bool get = std::string(path) == "/healthz";
  std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
  std::atomic<long> failures{0};
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(30, 0);
      // A request started just before the deadline still finishes. This is why the elapsed time is
      // measured after the join, not taken as the given seconds.
      while (Clock::now() < end) {
        const auto sent = Clock::now();
        const auto res = get ? client.Get(path) : client.Post(path, kJob, "application/json");
        const auto got = Clock::now();
        if (!res || res->status != 200) ++failures;
        latencies[static_cast<size_t>(c)].push_back(std::chrono::duration<double, std::milli>(got - sent).count());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  Figures figures;
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& list : latencies) figures.latenciesMs.insert(figures.latenciesMs.end(), list.begin(), list.end());
  figures.requests = static_cast<long>(figures.latenciesMs.size());
  figures.failures = failures;
  // Sorted once here, so that percentile can index directly.
  std::sort(figures.latenciesMs.begin(), figures.latenciesMs.end());
  return figures;
}

// Picks the nearest rank. With 1000 latencies, p = 90 gives 0.9 × 999 + 0.5 = 899.6, truncated to
// index 899. An empty list gives 0.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<size_t>(p / 100 * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

struct Service {
  std::string program;
  int port = 0;
  // Stays -1 until posix_spawn fills it in.
  pid_t pid = -1;
};

// Spawns the program on a fresh loopback port with the given worker count and its stderr sent to
// /dev/null. It then polls /healthz up to 400 times, 25 ms apart, giving the service about ten
// seconds or more to answer.
bool start(Service& service, const std::string& threads) {
  service.port = freePort();
  const std::string listen = "127.0.0.1:" + std::to_string(service.port);
  std::vector<char*> args = {const_cast<char*>(service.program.c_str()), const_cast<char*>("--listen"),
                             const_cast<char*>(listen.c_str()), const_cast<char*>("--threads"),
                             const_cast<char*>(threads.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int failed = posix_spawn(&service.pid, service.program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number, not -1, when it fails.
  if (failed) return false;
  httplib::Client probe("127.0.0.1", service.port);
  for (int i = 0; i < 400; ++i) {
    const auto res = probe.Get("/healthz");
    if (res && res->status == 200) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 5;
  int rounds = 1;
  std::string threads = "4";
  std::vector<Service> services;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // atoi turns text that is not a number into 0, and max then raises it to 1.
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--threads" && i + 1 < argc) {
      threads = argv[++i];
    } else if (!arg.empty() && arg[0] != '-') {
      services.push_back({arg});
    } else {
      std::fprintf(stderr, "usage: web_bench [--seconds N] [--threads N] [--rounds N] [PROGRAM...]\n");
      return 2;
    }
  }
  if (services.empty()) {
    // When no program is given, korvash-web is taken from the folder holding this executable,
    // found through /proc/self/exe.
    services.push_back({(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "korvash-web").string()});
  }
  // Every program is started before any row is measured. If one does not answer, nothing is
  // measured, but the ones started are still stopped below.
  bool up = true;
  for (auto& service : services) {
    if (!start(service, threads)) {
      std::fprintf(stderr, "web_bench: %s does not answer\n", service.program.c_str());
      up = false;
    }
  }
  struct Row {
    const char* path;
    int connections;
  };
  constexpr Row kRows[] = {{"/healthz", 8}, {"/api/select", 8}, {"/api/select", 64}, {"/api/sheet", 8}};
  if (up) {
    std::printf("korvash-web with %s workers, %d s per row\n", threads.c_str(), seconds);
    std::printf("%-5s %-12s %5s %-24s %9s %9s %9s %9s %9s %7s\n", "round", "route", "conns", "program", "requests",
                "req/s", "p50 ms", "p90 ms", "p99 ms", "failed");
    // The loops go round, then row, then program. This interleaves the programs within each row,
    // so that each meets the same machine load.
    for (int round = 1; round <= rounds; ++round) {
      for (const Row& row : kRows) {
        for (const auto& service : services) {
          // One second of the same load, discarded, before the measured run.
          load(service.port, row.path, 1, row.connections);  // warm-up
          const Figures f = load(service.port, row.path, seconds, row.connections);
          std::string shown = service.program;
          // Long program paths keep their last 21 characters behind "...", filling the 24-wide
          // column.
          if (shown.size() > 24) shown = "..." + shown.substr(shown.size() - 21);
          std::printf("%-5d %-12s %5d %-24s %9ld %9.0f %9.2f %9.2f %9.2f %7ld\n", round, row.path, row.connections,
                      shown.c_str(), f.requests, static_cast<double>(f.requests) / f.seconds,
                      percentile(f.latenciesMs, 50), percentile(f.latenciesMs, 90), percentile(f.latenciesMs, 99),
                      f.failures);
          // Flushing lets each row show as soon as it is measured, even when the output is piped.
          std::fflush(stdout);
        }
      }
    }
  }
  for (auto& service : services) {
    // A program whose spawn failed may have no pid. Each one that was spawned gets SIGTERM and is
    // waited for, so that none outlives the benchmark.
    if (service.pid <= 0) continue;
    ::kill(service.pid, SIGTERM);
    int status = 0;
    ::waitpid(service.pid, &status, 0);
  }
  // The exit code is 1 when any program did not answer.
  return up ? 0 : 1;
}
