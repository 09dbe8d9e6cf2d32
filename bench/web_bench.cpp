// Load on the web selector: 8 connections send one job over and over to
// /api/select, then to /api/sheet, for a few seconds each; the requests per
// second and the latency percentiles of each. The generator runs on the same
// machine as the service, sharing its cores, as a small deployment would.
//
//   build/bin/web_bench [SECONDS] [CONNECTIONS] [SERVICE_THREADS]   (defaults 5, 8, 4)
//
// It starts build/bin/korvash-web (beside itself) on a free port, its log
// sent to /dev/null, and stops it at the end.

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

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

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

const char* kJob =
    R"({"CustName":"Acme Cooling","Location":"Tulsa, OK","MotorHP":"100","MotorSpeed":"1780","DBSE":"80",)"
    R"("FanBlades":"8","Ratio":"10","MotorShaftText":"2.125 in","DriveShaftText":"1.625 in"})";

struct Figures {
  long requests = 0;
  long failures = 0;
  double seconds = 0;
  std::vector<double> latenciesMs;
};

Figures load(int port, const char* path, int seconds, int connections) {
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
      while (Clock::now() < end) {
        const auto sent = Clock::now();
        const auto res = client.Post(path, kJob, "application/json");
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
  std::sort(figures.latenciesMs.begin(), figures.latenciesMs.end());
  return figures;
}

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<size_t>(p / 100 * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int connections = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
  const std::string threads = argc > 3 ? argv[3] : "4";
  const std::string program =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "korvash-web").string();
  const int port = freePort();
  const std::string listen = "127.0.0.1:" + std::to_string(port);
  std::vector<char*> args = {const_cast<char*>(program.c_str()), const_cast<char*>("--listen"),
                             const_cast<char*>(listen.c_str()), const_cast<char*>("--threads"),
                             const_cast<char*>(threads.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "web_bench: cannot start %s\n", program.c_str());
    return 1;
  }
  httplib::Client probe("127.0.0.1", port);
  bool up = false;
  for (int i = 0; i < 200 && !up; ++i) {
    const auto res = probe.Get("/healthz");
    up = res && res->status == 200;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (up) {
    std::printf("korvash-web with %s workers, %d connections, %d s per route\n", threads.c_str(), connections,
                seconds);
    std::printf("%-12s %10s %10s %9s %9s %9s %9s\n", "route", "requests", "req/s", "p50 ms", "p90 ms", "p99 ms",
                "failed");
    for (const char* path : {"/api/select", "/api/sheet"}) {
      load(port, path, 1, connections);  // warm-up
      const Figures f = load(port, path, seconds, connections);
      std::printf("%-12s %10ld %10.0f %9.2f %9.2f %9.2f %9ld\n", path, f.requests,
                  static_cast<double>(f.requests) / f.seconds, percentile(f.latenciesMs, 50),
                  percentile(f.latenciesMs, 90), percentile(f.latenciesMs, 99), f.failures);
    }
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return up ? 0 : 1;
}
