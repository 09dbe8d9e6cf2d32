#pragma once
// A PostgreSQL 15 server of the tests' own: made with initdb in a temporary
// folder, listening on a Unix socket in that folder only (no TCP port),
// stopped and removed at the end. Run as the unprivileged user postgres when
// the tests run as root (as CI does), else as the user running them. Its
// databases are UTF8. Every role logs in without a password over the socket
// ("trust"): the socket's folder is open to the server's user alone (and
// root), and the server lives as long as the tests.
//
// The roles of the register (register/pg_roles.sql) are made once, with two
// sales users, "anna" and "bert", and the web service's "web".

#include <string>
#include <vector>

namespace korvash::test {

class PgTestServer {
 public:
  static constexpr const char* kBinaries = "/usr/lib/postgresql/15/bin";
  static constexpr const char* kAdmin = "korvash_admin";  // the superuser initdb makes

  // Whether the server's programs are installed; why not in reason.
  static bool Available(std::string& reason);

  struct Options {
    // Commits wait for the disk, as on a real server (benchmarks); the tests
    // run without waiting.
    bool durable = false;
    // A folder kept between runs (made and filled once; the server is
    // started on it again); empty: a new temporary folder, removed at the end.
    std::string keptFolder;
  };
  // Starts the server; throws std::runtime_error with the server's log.
  explicit PgTestServer(const Options& options);
  PgTestServer() : PgTestServer(Options{}) {}
  ~PgTestServer();
  PgTestServer(const PgTestServer&) = delete;
  PgTestServer& operator=(const PgTestServer&) = delete;

  // A connection string for user to database.
  std::string connection(const std::string& user, const std::string& database = "postgres") const;
  // Runs SQL as the superuser on database; throws std::runtime_error.
  void admin(const std::string& sql, const std::string& database = "postgres") const;
  // A new UTF8 database owned by the register's owner, with a name of its own.
  std::string newDatabase();

  // Stops and starts the server (a server that went away and came back).
  void stop();
  void start();
  const std::string& folder() const { return folder_; }

 private:
  void setUp(bool durable, bool fresh);
  // Runs a server program (as the server's user), its output into log:
  // its exit status, or run's exception when it is not 0.
  int spawn(const std::vector<std::string>& arguments, const std::string& log) const;
  void run(const std::vector<std::string>& arguments, const std::string& log) const;
  std::string folder_;
  bool kept_ = false;
  bool running_ = false;
  int databases_ = 0;
};

// The server the tests of one program share: started at its first use,
// stopped when the program ends.
PgTestServer& SharedPgServer();

}  // namespace korvash::test
