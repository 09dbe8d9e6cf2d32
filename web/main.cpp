// korvash-web: the selection in a browser. A small HTTP service and its page;
// it writes no file and keeps nothing between requests.

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "core/files/fdf_writer.h"
#include "core/files/locations.h"
#include "core/files/whole_file.h"
#include "core/front/program_arguments.h"
#include "web/web_api.h"
#include "web/web_server.h"

namespace {

constexpr const char* kUsage =
    "usage: korvash-web [--listen ADDR:PORT] [--threads N] [--factory-codes] [--access-log on|off]\n"
    "                   [--allowed-host NAME]... [--trusted-proxy ADDR[/BITS]]...\n"
    "                   [--max-connections N] [--max-client-connections N]\n"
    "                   [--request-timeout SECONDS] [--idle-timeout SECONDS]\n"
    "       korvash-web --help | --version\n"
    "\n"
    "Serves the selection page and its API over HTTP, by default on 127.0.0.1:8080.\n"
    "--listen ADDR:PORT           the address and port to listen on (port 0: any free port)\n"
    "--threads N                  threads that run the connections and requests (1 to 256, default 8)\n"
    "--factory-codes              let the hidden PO and phone codes take effect\n"
    "--access-log on|off          one line per request on standard error (default on);\n"
    "                             refusals are logged either way\n"
    "--allowed-host NAME          answer only requests for this host (repeatable; others get 421)\n"
    "--trusted-proxy ADDR[/BITS]  a proxy whose X-Forwarded-For names the client and that no\n"
    "                             per-client cap applies to (repeatable; default loopback)\n"
    "--max-connections N          connections in all (default 1000)\n"
    "--max-client-connections N   connections from one address (default 64)\n"
    "--request-timeout SECONDS    a request's header and body, whatever its pace (default 10)\n"
    "--idle-timeout SECONDS       a connection without a request (default 5)\n";

bool parseWhole(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc{} && result.ptr == end && value >= low && value <= high;
}

bool parseListen(const std::string& text, korvash::web::ServerOptions& options) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  // [::1]:8080 names an IPv6 address.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int port = 0;
  if (!parseWhole(text.substr(colon + 1), 0, 65535, port)) return false;
  options.host = host;
  options.port = port;
  return true;
}

// The form beside the program in a build tree, else the web package's copy
// (<prefix>/share/korvash-web), else the desktop package's.
std::string FormPath() {
  namespace fs = std::filesystem;
  const std::string executableFolder = korvash::RunningExecutableFolder();
  const korvash::PlaceFacts facts = korvash::GatherPlaceFacts(executableFolder);
  const fs::path own = fs::path(executableFolder) / ".." / "share" / "korvash-web" / korvash::kFormFileName;
  std::error_code error;
  if (!facts.formBesideExecutable && fs::is_regular_file(own, error)) return own.lexically_normal().string();
  return korvash::FormSourceFolder(facts) + "/" + korvash::kFormFileName;
}

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Numbers, dates and messages of every answer take the C locale's form,
  // whatever the server's locale: the process keeps the C locale.
  std::setlocale(LC_ALL, "C");
  // Each worker's arena keeps what a request freed for the next request: by
  // default a worker handed a filled sheet's memory back to the system after
  // every request (a madvise, and a flush of the other core's address
  // translations) and faulted it in again for the next, a sixth of the
  // service's time. Blocks of a few megabytes stay in the arenas too.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  korvash::web::ServerOptions options;
  korvash::web::WebApiOptions apiOptions;
  bool proxiesGiven = false;
  int seconds = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts(korvash::VersionLine("korvash-web").c_str());
      return 0;
    }
    if (arg == "--listen" && hasValue) {
      if (!parseListen(argv[++i], options)) return usage();
    } else if (arg == "--threads" && hasValue) {
      if (!parseWhole(argv[++i], 1, 256, options.threads)) return usage();
    } else if (arg == "--factory-codes") {
      apiOptions.factoryCodes = true;
    } else if (arg == "--access-log" && hasValue) {
      const std::string value = argv[++i];
      if (value != "on" && value != "off") return usage();
      options.accessLog = value == "on";
    } else if (arg == "--allowed-host" && hasValue) {
      const std::string name = argv[++i];
      if (name.empty() || name.find_first_of(" /\t") != std::string::npos) return usage();
      options.allowedHosts.push_back(name);
    } else if (arg == "--trusted-proxy" && hasValue) {
      // Given ones replace the default (loopback).
      if (!proxiesGiven) options.trustedProxies.clear();
      proxiesGiven = true;
      if (!korvash::web::IsAddressOrNetwork(argv[++i])) return usage();
      options.trustedProxies.emplace_back(argv[i]);
    } else if (arg == "--max-connections" && hasValue) {
      if (!parseWhole(argv[++i], 1, 1000000, options.maxConnections)) return usage();
    } else if (arg == "--max-client-connections" && hasValue) {
      if (!parseWhole(argv[++i], 1, 1000000, options.maxClientConnections)) return usage();
    } else if (arg == "--request-timeout" && hasValue) {
      if (!parseWhole(argv[++i], 1, 3600, seconds)) return usage();
      options.requestTimeoutMs = seconds * 1000;
    } else if (arg == "--idle-timeout" && hasValue) {
      if (!parseWhole(argv[++i], 1, 3600, seconds)) return usage();
      options.idleTimeoutMs = seconds * 1000;
    } else {
      return usage();
    }
  }

  // Each connection is a descriptor: take what the hard limit allows, since
  // the usual soft limit of 1024 is about the default connection cap.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // The form is read once; every sheet is filled from this copy in memory.
  const std::string formPath = FormPath();
  std::string reason;
  if (!korvash::ReadWholeFile(formPath, korvash::kFormFileLimit, korvash::PathKind::UserChosen, apiOptions.formBytes,
                              reason)) {
    std::fprintf(stderr, "korvash-web: cannot read the form %s: %s\n", formPath.c_str(), reason.c_str());
    return 1;
  }

  // SIGINT and SIGTERM end the service cleanly: one thread waits for them, the
  // others never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  std::thread([stopSignals] {
    int received = 0;
    sigwait(&stopSignals, &received);
    korvash::web::StopServer();
  }).detach();

  const korvash::web::WebApi api(std::move(apiOptions));
  const bool served = korvash::web::RunServer(api, options, [&](int port) {
    std::fprintf(stderr, "korvash-web: listening on %s:%d\n", options.host.c_str(), port);
  });
  return served ? 0 : 1;
}
