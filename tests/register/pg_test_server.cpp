/*
 * Runs a private PostgreSQL server for tests. The constructor picks or creates a folder. setUp
 * runs initdb and appends socket-only settings when the folder is fresh, then starts the server
 * through pg_ctl and, again only when fresh, loads the register's roles plus three login roles.
 * Every server program goes through spawn, which prefixes runuser as user postgres when the
 * process is root and appends output to a log; run turns a nonzero status into an exception
 * carrying that log and server.log. running_ makes start and stop skip repeated calls, kept_
 * decides whether the folder is deleted, and SharedPgServer builds one instance lazily and
 * remembers a first failure.
 */
#include "tests/register/pg_test_server.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace korvash::test {
namespace {

namespace fs = std::filesystem;

// Returns the file's bytes unchanged; a file that cannot be opened gives an empty string, which
// setUp treats as a read failure and run simply appends to its message.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The effective uid decides both the runuser wrapping in spawn and the chown of the folder to
// postgres.
bool asRoot() { return ::geteuid() == 0; }

// A text in single quotes for postgresql.conf and SQL.
std::string singleQuoted(const std::string& text) {
  std::string out = "'";
  // Each single quote is doubled, so it's becomes 'it''s'; any other character is copied as it is.
  for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// Checks the three programs in order for execute permission; the first one missing stops the
// check, and its full path goes into reason.
bool PgTestServer::Available(std::string& reason) {
  for (const char* program : {"initdb", "pg_ctl", "postgres"}) {
    const std::string path = std::string(kBinaries) + "/" + program;
    if (::access(path.c_str(), X_OK) != 0) {
      reason = "the PostgreSQL 15 server is not installed (" + path +
               " is missing): scripts/deps installs it (postgresql-15)";
      return false;
    }
  }
  return true;
}

// The command is joined with spaces only for the message; the server log is added so that a failed
// pg_ctl start shows the server's own complaint.
void PgTestServer::run(const std::vector<std::string>& arguments, const std::string& log) const {
  if (spawn(arguments, log) != 0) {
    std::string command;
    for (const auto& a : arguments) command += (command.empty() ? "" : " ") + a;
    throw std::runtime_error(command + " failed:\n" + readAll(log) + "\n" + readAll(fs::path(folder_) / "server.log"));
  }
}

// Runs one program and waits for it; launching failures throw, while any exit status, zero or not,
// is returned for the caller to judge.
int PgTestServer::spawn(const std::vector<std::string>& arguments, const std::string& log) const {
  std::vector<std::string> argv;
  if (asRoot()) argv = {"runuser", "-u", "postgres", "--"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  // The pointers point into argv's strings, so argv must outlive the posix_spawnp call below.
  for (auto& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Append mode lets successive pg_ctl calls collect in one pg_ctl.log instead of each one erasing
  // the last.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // This comes after the open of descriptor 1, so stderr lands in the same log file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Standard input from /dev/null means a child program never waits on the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // The p variant searches PATH, which runuser needs; the server programs are already given with
  // full paths.
  const int error = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  // waitpid is retried only while it is interrupted by a signal.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal reports 128, so callers still see a nonzero status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

PgTestServer::PgTestServer(const Options& options) {
  std::string reason;
  // Checked first so a missing installation fails with the install hint rather than an initdb
  // error.
  if (!Available(reason)) throw std::runtime_error(reason);
  // The postgres account is looked up only as root; otherwise postgres stays null and no chown
  // happens.
  struct passwd* postgres = asRoot() ? ::getpwnam("postgres") : nullptr;
  if (asRoot() && !postgres) throw std::runtime_error("the tests run as root and there is no user postgres to run the server");
  // Under /tmp whatever TMPDIR says: the socket's path must stay short, and
  // the server's user must reach it.
  bool fresh = true;
  if (options.keptFolder.empty()) {
    std::string pattern = "/tmp/korvash-pg-XXXXXX";
    // mkdtemp rewrites the XXXXXX in pattern's buffer in place, so pattern then holds the created
    // folder's name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the server");
    folder_ = pattern;
  } else {
    folder_ = options.keptFolder;
    kept_ = true;
    // A kept folder counts as set up only when data/PG_VERSION exists; otherwise its contents are
    // wiped and it is rebuilt from scratch.
    fresh = !fs::exists(fs::path(folder_) / "data" / "PG_VERSION");
    if (fresh) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
      fs::create_directories(folder_);
    }
  }
  ::chmod(folder_.c_str(), 0700);
  // The server's user must own the folder to run initdb there and to create the socket in it.
  if (postgres && ::chown(folder_.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
    throw std::runtime_error("cannot give the server's folder to the user postgres");
  }
  // If any step of setUp throws, a started server is stopped and a temporary folder is removed
  // before the original exception is rethrown.
  try {
    setUp(options.durable, fresh);
  } catch (...) {
    // Nothing left behind: a server that started is stopped, a folder of
    // this run removed.
    try {
      // stop returns at once when nothing was started, and its own failure is swallowed so that
      // the setUp error is the one reported.
      stop();
    } catch (...) {
    }
    // A kept folder survives even a failed setup, so its logs can be read afterwards.
    if (!kept_) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
    }
    throw;
  }
}

void PgTestServer::setUp(bool durable, bool fresh) {
  const std::string data = folder_ + "/data";
  // initdb with trust authentication and kAdmin as the superuser; -N skips initdb's syncing of the
  // new files.
  if (fresh) {
    run({std::string(kBinaries) + "/initdb", "-D", data, "-E", "UTF8", "--locale=C.UTF-8", "-A", "trust", "-U", kAdmin,
         "-N"},
        folder_ + "/initdb.log");
    // Appended lines come after the defaults, and in postgresql.conf the last setting of a name
    // wins.
    std::ofstream conf(data + "/postgresql.conf", std::ios::app);
    // An empty listen_addresses leaves no TCP socket, so clients reach the server only through the
    // socket in folder_.
    conf << "listen_addresses = ''\n"
         << "unix_socket_directories = " << singleQuoted(folder_) << "\n"
         << "unix_socket_permissions = 0700\n"
         << "max_connections = 60\n";
    // Without durability, commits and writes do not wait for the disk.
    if (!durable) conf << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
  }
  start();
  // Roles are created only in a fresh cluster; a kept one already has them, and CREATE ROLE fails
  // when the role already exists.
  if (fresh) {
    const fs::path roles = fs::path(KORVASH_SOURCE_DIR) / "register" / "pg_roles.sql";
    const std::string sql = readAll(roles);
    // An empty result stands for a file that could not be read.
    if (sql.empty()) throw std::runtime_error("cannot read " + roles.string());
    admin(sql);
    admin("CREATE ROLE anna LOGIN IN ROLE korvash_sales; CREATE ROLE bert LOGIN IN ROLE korvash_sales; "
          "CREATE ROLE web LOGIN IN ROLE korvash_web;");
  }
}

PgTestServer::~PgTestServer() {
  try {
    // A destructor must not throw, so a failed stop is ignored; the folder is still removed unless
    // it is kept.
    stop();
  } catch (...) {
  }
  if (!kept_) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

void PgTestServer::start() {
  if (running_) return;
  // A kept folder's server may still run after a program that was stopped
  // before it could stop the server: it is taken as it is.
  if (kept_ && spawn({std::string(kBinaries) + "/pg_ctl", "-D", folder_ + "/data", "status"},
                     folder_ + "/pg_ctl.log") == 0) {
    running_ = true;
    return;
  }
  // -w waits up to 60 seconds until the server accepts connections; -l sends the server's own
  // output to server.log.
  run({std::string(kBinaries) + "/pg_ctl", "-D", folder_ + "/data", "-l", folder_ + "/server.log", "-w", "-t", "60",
       "start"},
      folder_ + "/pg_ctl.log");
  // Set only after run returns, so a failed start leaves running_ false and later stop calls do
  // nothing.
  running_ = true;
}

void PgTestServer::stop() {
  if (!running_) return;
  // Cleared before the stop is attempted, so a throwing stop is not repeated by the destructor.
  running_ = false;
  run({std::string(kBinaries) + "/pg_ctl", "-D", folder_ + "/data", "-m", "fast", "-w", "-t", "60", "stop"},
      folder_ + "/pg_ctl.log");
}

std::string PgTestServer::connection(const std::string& user, const std::string& database) const {
  // A host that is a directory makes libpq connect through the Unix socket there; for folder
  // /tmp/korvash-pg-ab12CD, user anna and database register_1 the result is
  // host='/tmp/korvash-pg-ab12CD' dbname='register_1' user='anna'.
  return "host=" + singleQuoted(folder_) + " dbname=" + singleQuoted(database) + " user=" + singleQuoted(user);
}

void PgTestServer::admin(const std::string& sql, const std::string& database) const {
  // A new connection is made for every call, and PQfinish closes it on every exit path, throws
  // included.
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(connection(kAdmin, database).c_str()), PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.c_str()), PQclear);
  const ExecStatusType status = PQresultStatus(result.get());
  // Both plain commands and queries that return rows count as success; the message carries at most
  // the first 200 characters of the SQL.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error(sql.substr(0, 200) + ": " + PQresultErrorMessage(result.get()));
  }
}

std::string PgTestServer::newDatabase() {
  // The counter belongs to this instance, so its databases are named register_1, register_2 and so
  // on.
  const std::string name = "register_" + std::to_string(++databases_);
  // Copying template0 means nothing added to template1 carries over into the new database.
  admin("CREATE DATABASE " + name + " OWNER korvash_owner ENCODING 'UTF8' TEMPLATE template0");
  return name;
}

PgTestServer& SharedPgServer() {
  // A server that failed to start is not tried again by every test.
  static std::string failure;
  // Function-local statics: the server is built on the first call and destroyed, and so stopped,
  // when the program ends.
  static std::unique_ptr<PgTestServer> server;
  // After one failed start, every later call throws the same message without trying again.
  if (!failure.empty()) throw std::runtime_error(failure);
  if (!server) {
    try {
      server = std::make_unique<PgTestServer>();
    } catch (const std::exception& e) {
      failure = e.what();
      throw;
    }
  }
  return *server;
}

}  // namespace korvash::test
