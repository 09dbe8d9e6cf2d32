// The machine's markers and date as the C library's locales give them, for
// locales generated into a folder of the test's own (LOCPATH), so that the
// table holds on any machine whatever locales it has generated.

#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_locale.h"

// With LOCPATH set, glibc's newlocale builds the list of folders to search
// (LOCPATH's, then /usr/lib/locale) with argz_create_sep and argz_add_sep at
// every call for a locale other than C and POSIX, and never frees it: one
// block of LOCPATH's length and 17 bytes per call, which the leak checker of
// the sanitizer build reports. Only this test sets LOCPATH. The report names
// the function that allocated the block by what the symbolizer finds:
// __argz_add_sep where glibc's debug symbols are installed (libc6-dbg, which
// valgrind brings), otherwise argz_add_sep, the only name libc.so.6 exports
// for it. Both names, and nothing else, are suppressed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:^__argz_add_sep$\n"
         "leak:^argz_add_sep$\n";
}

namespace korvash {
namespace {

namespace fs = std::filesystem;

// Runs a program with arguments, its output thrown away; its exit status.
int run(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string localedef() {
  for (const char* path : {"/usr/bin/localedef", "/usr/sbin/localedef", "/bin/localedef"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return {};
}

// The locales of the table, generated once for the build tree: CTest runs
// each case as a process of its own, and generating takes seconds. Each is
// generated beside the cache and renamed into it, so that runs in parallel
// never see half a locale.
std::optional<fs::path> generatedLocales() {
  const std::string program = localedef();
  if (program.empty()) return std::nullopt;
  const fs::path cache = fs::path(KORVASH_BIN_DIR).parent_path() / "tests" /
                         (std::string("locales-glibc-") + gnu_get_libc_version());
  fs::create_directories(cache);
  struct Wanted {
    const char* source;
    const char* charmap;
    const char* name;
  };
  for (const Wanted& w : {Wanted{"en_US", "UTF-8", "en_US.UTF-8"}, Wanted{"de_DE", "UTF-8", "de_DE.UTF-8"},
                          Wanted{"de_CH", "UTF-8", "de_CH.UTF-8"}, Wanted{"fr_FR", "UTF-8", "fr_FR.UTF-8"},
                          Wanted{"fr_FR", "ISO-8859-1", "fr_FR.ISO-8859-1"}}) {
    const fs::path target = cache / w.name;
    if (fs::exists(target / "LC_TIME")) continue;
    const fs::path scratch = cache / (std::string(w.name) + ".making-" + std::to_string(getpid()));
    // -c: a locale source with warnings (Latin-1 lacks characters of
    // fr_FR's sources) is still written.
    run({program, "-c", "-i", w.source, "-f", w.charmap, scratch.string()});
    std::error_code error;
    if (fs::exists(scratch / "LC_TIME")) fs::rename(scratch, target, error);
    fs::remove_all(scratch, error);
    if (!fs::exists(target / "LC_TIME")) {
      ADD_FAILURE() << "localedef could not generate " << w.name;
      return std::nullopt;
    }
  }
  return cache;
}

// The locale variables this test sets, as they were before it.
class LocaleEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      if (value != nullptr) saved_[name] = value;
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const char* name : kVariables) {
      const auto it = saved_.find(name);
      if (it == saved_.end()) {
        unsetenv(name);
      } else {
        setenv(name, it->second.c_str(), 1);
      }
    }
  }
  // Points the C library at the generated locales, and at no others: a
  // locale left out of the folder is one this machine did not generate.
  void useGeneratedLocales() {
    const std::optional<fs::path> folder = generatedLocales();
    if (!folder) GTEST_SKIP() << "localedef is not installed (package locales)";
    setenv("LOCPATH", folder->c_str(), 1);
  }

 private:
  static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG", "LOCPATH"};
  std::map<std::string, std::string> saved_;
};

std::tm day(int year, int month, int dayOfMonth) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = dayOfMonth;
  t.tm_hour = 12;
  return t;
}

struct Row {
  const char* locale;
  const char* decimal;
  const char* group;
  const char* december13;  // 13 December 2026
  const char* march5;      // 5 March 2026: day and month both fit either place
};

// What each locale gives: decimal marker, group separator, the date. The
// C library's own date forms are kept, the year made a full one; C and a
// locale this machine lacks give the day with the month's name.
const std::vector<Row> kTable = {
    {"C", ".", "", "13 Dec 2026", "5 Mar 2026"},
    {"POSIX", ".", "", "13 Dec 2026", "5 Mar 2026"},
    {"C.UTF-8", ".", "", "13 Dec 2026", "5 Mar 2026"},
    {"en_US.UTF-8", ".", ",", "12/13/2026", "03/05/2026"},
    {"de_DE.UTF-8", ",", ".", "13.12.2026", "05.03.2026"},
    {"de_DE.utf8", ",", ".", "13.12.2026", "05.03.2026"},
    {"de_CH.UTF-8", ".", "\u2019", "13.12.2026", "05.03.2026"},
    {"fr_FR.UTF-8", ",", "\u202F", "13/12/2026", "05/03/2026"},
    // A Latin-1 locale's separator (the byte A0) arrives as UTF-8.
    {"fr_FR.ISO-8859-1", ",", "\u00A0", "13/12/2026", "05/03/2026"},
    // Named without a codeset, or with one this machine did not generate:
    // the same locale in a codeset it has.
    {"de_CH", ".", "\u2019", "13.12.2026", "05.03.2026"},
    {"en_US.ISO-8859-15", ".", ",", "12/13/2026", "03/05/2026"},
    {"de_DE@euro", ",", ".", "13.12.2026", "05.03.2026"},
    // A locale this machine lacks altogether counts as C, as it does for
    // every program of the machine.
    {"it_IT.UTF-8", ".", "", "13 Dec 2026", "5 Mar 2026"},
    {"", ".", "", "13 Dec 2026", "5 Mar 2026"},
};

TEST_F(LocaleEnvironment, EachLocaleGivesItsMarkersAndDate) {
  useGeneratedLocales();
  if (IsSkipped()) return;
  for (const Row& row : kTable) {
    SCOPED_TRACE(row.locale);
    const LocaleMarkers markers = LocaleMarkersOf(row.locale);
    EXPECT_EQ(markers.decimal, row.decimal);
    EXPECT_EQ(markers.group, row.group);
    EXPECT_EQ(ShortDateOf(row.locale, day(2026, 12, 13)), row.december13);
    EXPECT_EQ(ShortDateOf(row.locale, day(2026, 3, 5)), row.march5);
  }
}

TEST_F(LocaleEnvironment, EachCategoryFollowsItsOwnVariable) {
  useGeneratedLocales();
  if (IsSkipped()) return;
  EXPECT_EQ(EnvironmentLocaleName("LC_NUMERIC"), "C");

  setenv("LANG", "fr_FR.UTF-8", 1);
  setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  setenv("LC_TIME", "en_US.UTF-8", 1);
  EXPECT_EQ(EnvironmentLocaleName("LC_NUMERIC"), "de_DE.UTF-8");
  EXPECT_EQ(EnvironmentLocaleName("LC_TIME"), "en_US.UTF-8");
  EXPECT_EQ(SystemLocaleMarkers().decimal, ",");
  const std::string today = SystemShortDate();
  EXPECT_EQ(today.size(), 10u) << today;
  EXPECT_EQ(today[2], '/') << today;

  // LANG stands in for a category that has no variable of its own.
  unsetenv("LC_NUMERIC");
  EXPECT_EQ(SystemLocaleMarkers().group, "\u202F");
  // An empty variable counts as unset.
  setenv("LC_TIME", "", 1);
  EXPECT_EQ(EnvironmentLocaleName("LC_TIME"), "fr_FR.UTF-8");

  // LC_ALL overrides every category.
  setenv("LC_ALL", "de_CH.UTF-8", 1);
  setenv("LC_NUMERIC", "fr_FR.UTF-8", 1);
  EXPECT_EQ(SystemLocaleMarkers().group, "\u2019");
  EXPECT_EQ(SystemShortDate()[2], '.');
}

// The program's own numbers never follow the locale: reading the markers
// leaves the process in the C locale, where printf writes a period.
TEST_F(LocaleEnvironment, ReadingTheMarkersLeavesTheProcessLocaleAlone) {
  useGeneratedLocales();
  if (IsSkipped()) return;
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  const std::string before = std::setlocale(LC_ALL, nullptr);
  EXPECT_EQ(SystemLocaleMarkers().decimal, ",");
  SystemShortDate();
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 1.5);
  EXPECT_STREQ(printed, "1.5");
}

}  // namespace
}  // namespace korvash
