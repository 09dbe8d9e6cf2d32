#include "desktop/desktop_open.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "core/files/whole_file.h"
#include "core/job/services.h"
#include "desktop/qt_text.h"
#include "sheet/fdf_reader.h"
#include "sheet/sheet_filler.h"

extern char** environ;

namespace korvash {
namespace fs = std::filesystem;

namespace {

constexpr const char* kFormDataType = "application/vnd.fdf";
constexpr const char* kPdfType = "application/pdf";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<std::string> Split(const std::string& list, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(separator, start), list.size());
    if (end > start) out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The folders that hold desktop entries, most personal first.
std::vector<fs::path> ApplicationFolders() {
  std::vector<fs::path> out;
  std::string home = Env("XDG_DATA_HOME");
  if (home.empty() && !Env("HOME").empty()) home = Env("HOME") + "/.local/share";
  if (!home.empty()) out.push_back(fs::path(home) / "applications");
  std::string dirs = Env("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  for (const auto& dir : Split(dirs, ':')) out.push_back(fs::path(dir) / "applications");
  return out;
}

// An entry id "vendor-app.desktop" may also live as "vendor/app.desktop".
std::optional<fs::path> FindDesktopEntry(const std::string& id) {
  for (const auto& folder : ApplicationFolders()) {
    std::vector<std::string> candidates{id};
    for (size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
      std::string nested = id;
      nested[dash] = '/';
      candidates.push_back(nested);
    }
    for (const auto& candidate : candidates) {
      std::error_code ec;
      if (fs::is_regular_file(folder / candidate, ec)) return folder / candidate;
    }
  }
  return std::nullopt;
}

std::string ExecLine(const fs::path& entry) {
  // A desktop entry is a small text file; anything else is no entry.
  std::string text;
  std::string reason;
  if (!ReadWholeFile(entry.string(), kSessionFileLimit, PathKind::UserChosen, text, reason)) return {};
  std::istringstream in(text);
  std::string line;
  bool inMainGroup = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (inMainGroup && line.rfind("Exec", 0) == 0) {
      const auto eq = line.find('=');
      if (eq != std::string::npos && Trim(line.substr(4, eq - 4)).empty()) return Trim(line.substr(eq + 1));
    }
  }
  return {};
}

// Resolves the string escapes of a desktop entry value (\s \n \t \r \\).
std::string UnescapeValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[i + 1];
      const char* from = "sntr\\";
      const char* to = " \n\t\r\\";
      if (const char* hit = std::strchr(from, next); hit && next != '\0') {
        out.push_back(to[hit - from]);
        ++i;
        continue;
      }
    }
    out.push_back(value[i]);
  }
  return out;
}

std::string FindProgram(const std::string& name) {
  auto runnable = [](const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
  std::string path = Env("PATH");
  if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
  for (const auto& dir : Split(path, ':'))
    if (runnable(fs::path(dir) / name)) return (fs::path(dir) / name).string();
  return {};
}

std::vector<char*> ArgumentPointers(std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (auto& a : argv) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

// Runs a program to its end and returns what it wrote on standard output;
// nothing when it could not be run or failed.
std::optional<std::string> RunAndRead(std::vector<std::string> argv) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  auto pointers = ArgumentPointers(argv);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(out[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

int Start(DesktopSystem& system, const std::string& desktopEntry, const std::string& file) {
  // No argument vector: the file could not be handed over safely.
  const auto argv = LaunchArguments(desktopEntry, file);
  return !argv.empty() && system.startDetached(argv) ? kOpenStarted : kOpenLaunchFailed;
}

std::string MimeTypeOf(const fs::path& path) {
  const std::string extension = Lower(path.extension().string());
  if (extension == ".fdf") return kFormDataType;
  if (extension == ".pdf") return kPdfType;
  return {};
}

int FillFailureCode(FillStatus status) {
  switch (status) {
    case FillStatus::DataFileMissing:
    case FillStatus::FormMissing: return kOpenFileNotFound;
    case FillStatus::WriteFailed: return kOpenAccessDenied;
    case FillStatus::DataFileUnreadable:
    case FillStatus::FormUnreadable:
    case FillStatus::FieldsUnknown:
    case FillStatus::Filled: break;
  }
  return kOpenBadFormat;
}

}  // namespace

namespace {

// ASCII letters and digits and the few marks no shell acts on anywhere in a
// word; the locale plays no part.
bool PlainNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-' || c == '+';
}

// A shell's option that makes its next argument a command line: -c, alone or
// among other letters (-lc, -ec).
bool CommandOption(const std::string& word) {
  if (word.size() < 2 || word[0] != '-' || word.find('c') == std::string::npos) return false;
  for (size_t i = 1; i < word.size(); ++i)
    if (!((word[i] >= 'a' && word[i] <= 'z') || (word[i] >= 'A' && word[i] <= 'Z'))) return false;
  return true;
}

}  // namespace

bool ShellSafePath(const std::string& path) {
  if (path.empty()) return false;
  for (const char c : path)
    if (c != '/' && !PlainNameChar(c)) return false;
  return true;
}

namespace {

// The program's own folder of links, made at the first need and removed with
// everything in it when the program ends. mkdtemp makes it 0700, so no other
// user can put or change a link in it.
class PrivateLinkFolder {
 public:
  ~PrivateLinkFolder() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);  // the links, never what they lead to
  }

  std::string linkTo(const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder_.empty() && !create()) return {};
    std::error_code ec;
    const fs::path target = fs::absolute(file, ec);
    if (ec) return {};
    // The file's own name where it is safe, each other character as "_":
    // the viewer shows the name in its title.
    std::string name = target.filename().string();
    for (char& c : name)
      if (!PlainNameChar(c)) c = '_';
    if (name.empty() || name.front() == '.') name = "document" + name;
    const fs::path link = folder_ / name;
    const fs::path fresh = folder_ / (".new-" + name);
    // The link is made aside and renamed over an older one of the same name.
    fs::remove(fresh, ec);
    if (symlink(target.c_str(), fresh.c_str()) != 0) return {};
    if (std::rename(fresh.c_str(), link.c_str()) != 0) {
      fs::remove(fresh, ec);
      return {};
    }
    return link.string();
  }

 private:
  bool create() {
    // The folder's own path must be as plain as the links in it.
    std::string base = Env("TMPDIR");
    std::error_code ec;
    if (base.empty() || base.front() != '/' || !ShellSafePath(base) || !fs::is_directory(base, ec)) base = "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string pattern = base + "/korvash-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    folder_ = pattern;
    return true;
  }

  std::mutex mutex_;
  fs::path folder_;
};

}  // namespace

std::string PrivateShellSafeLink(const std::string& file) {
  static PrivateLinkFolder folder;
  return folder.linkTo(file);
}

std::vector<std::string> ExecArguments(const std::string& exec, const std::string& file, const SafePathMaker& safePath) {
  const std::string line = UnescapeValue(exec);
  // Words as the desktop entry's quoting groups them; a quoted word may be
  // empty and still an argument.
  struct Word {
    std::string text;
    bool quoted = false;
  };
  std::vector<Word> words;
  bool inWord = false, inQuotes = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (!inQuotes && (c == ' ' || c == '\t' || c == '\n')) {
      inWord = false;
      continue;
    }
    if (!inWord) {
      words.emplace_back();
      inWord = true;
    }
    Word& word = words.back();
    if (c == '"') {
      inQuotes = !inQuotes;
      word.quoted = true;
      continue;
    }
    if (inQuotes && c == '\\' && i + 1 < line.size() && std::strchr("\"`$\\", line[i + 1]) && line[i + 1] != '\0') {
      word.text.push_back(line[++i]);
      continue;
    }
    word.text.push_back(c);
  }

  auto isFileCode = [](const std::string& text, size_t i) {
    return text[i] == '%' && i + 1 < text.size() && std::strchr("fFuU", text[i + 1]) && text[i + 1] != '\0';
  };
  // A field code that is a whole argument hands the viewer the file as one
  // argument, which no shell reads. One that stands inside a longer argument
  // (sh -c "viewer \"%f\"", sh -c "viewer '%f'", sh -c "viewer "%f) or right
  // after -c (-lc, -ec) lands in text that the entry may hand to a shell, and no quoting
  // of ours is right inside every quoting of the entry's own. There the file
  // goes in by a path that holds no character a shell acts on: the file
  // itself when its path is such, else a link to it.
  bool embedded = false;
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string& text = words[w].text;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
        ++i;
        continue;
      }
      if (!isFileCode(text, i)) continue;
      const bool whole = text.size() == 2 && !(w > 0 && CommandOption(words[w - 1].text));
      if (!whole) embedded = true;
    }
  }
  std::string shellFile = file;
  if (embedded && !ShellSafePath(file)) {
    shellFile = safePath ? safePath(file) : std::string();
    // No plain path to hand over: nothing is started rather than a shell
    // command built around the name.
    if (!ShellSafePath(shellFile)) return {};
  }

  std::vector<std::string> argv;
  bool fileGiven = false;
  for (size_t w = 0; w < words.size(); ++w) {
    const Word& word = words[w];
    const bool whole = word.text.size() == 2 && isFileCode(word.text, 0) && !(w > 0 && CommandOption(words[w - 1].text));
    std::string arg;
    bool onlyCodes = true;
    for (size_t i = 0; i < word.text.size(); ++i) {
      if (word.text[i] != '%' || i + 1 >= word.text.size()) {
        arg.push_back(word.text[i]);
        onlyCodes = false;
        continue;
      }
      const char code = word.text[++i];
      if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
        arg += whole ? file : shellFile;
        fileGiven = true;
        onlyCodes = false;
      } else if (code == '%') {
        arg.push_back('%');
        onlyCodes = false;
      }
      // Icon, name, entry location and the deprecated codes are dropped.
    }
    if (!arg.empty() || word.quoted || !onlyCodes) argv.push_back(arg);
  }
  if (!argv.empty() && !fileGiven) argv.push_back(file);
  return argv;
}

std::vector<std::string> LaunchArguments(const std::string& desktopEntry, const std::string& file,
                                         const SafePathMaker& safePath) {
  // An entry id never holds a folder; anything else is not looked up.
  if (desktopEntry.find('/') == std::string::npos && !desktopEntry.empty()) {
    if (const auto entry = FindDesktopEntry(desktopEntry)) {
      const std::string exec = ExecLine(*entry);
      if (!exec.empty()) return ExecArguments(exec, file, safePath);
    }
  }
  // xdg-open (like gio open) puts the file into the Exec line of the entry it
  // finds as shell text of its own, so it gets a plain path too.
  if (ShellSafePath(file)) return {"xdg-open", file};
  const std::string plain = safePath ? safePath(file) : std::string();
  if (!ShellSafePath(plain)) return {};
  return {"xdg-open", plain};
}

std::string XdgDesktopSystem::defaultApplication(const std::string& mimeType) {
  const auto answer = RunAndRead({"xdg-mime", "query", "default", mimeType});
  return answer ? Trim(*answer) : std::string();
}

bool XdgDesktopSystem::startDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  const std::string program = FindProgram(argv[0]);
  if (program.empty()) return false;
  // Qt starts the viewer in a session of its own, never waited for, and
  // reports whether it could be run at all.
  QStringList arguments;
  for (size_t i = 1; i < argv.size(); ++i) arguments.push_back(toQt(argv[i]));
  QProcess process;
  process.setProgram(toQt(program));
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  return process.startDetached();
}

int OpenDocumentOnDesktop(const std::string& path, const SheetPageAdder& addPages, const std::string& formData) {
  XdgDesktopSystem system;
  return OpenDocumentOnDesktop(path, system, addPages, formData);
}

int OpenDocumentOnDesktop(const std::string& givenPath, DesktopSystem& system, const SheetPageAdder& addPages,
                          const std::string& formData) {
  // An absolute path: a folder whose name starts with a dash never reaches
  // the viewer as an option.
  std::error_code absoluteError;
  const fs::path absolute = fs::absolute(givenPath, absoluteError);
  const std::string path = absoluteError ? givenPath : absolute.lexically_normal().string();
  const fs::path document(path);
  const fs::path folder = document.has_parent_path() ? document.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return kOpenPathNotFound;
  if (!fs::is_regular_file(document, ec)) return kOpenFileNotFound;

  fs::path target = document;
  const std::string type = MimeTypeOf(document);
  if (type == kFormDataType) {
    // A viewer that imports form data files fills the form itself.
    const std::string formDataViewer = system.defaultApplication(kFormDataType);
    if (!formDataViewer.empty()) return Start(system, formDataViewer, path);
    target = folder / kFilledSheetName;
    std::string error;
    FillStatus status = FillStatus::DataFileUnreadable;
    if (formData.empty()) {
      status = FillSheet(path, target.string(), error, nullptr, PathKind::ProgramName, PathKind::ProgramName, {},
                         addPages);
    } else {
      FdfDocument data;
      if (ReadFdfBytes(formData, path, data, error)) {
        const std::string form = FormBesideData(path, data);
        status = form.empty() ? FillStatus::DataFileUnreadable
                              : FillSheetFromData(data, form, target.string(), error, nullptr,
                                                  PathKind::ProgramName, {}, addPages);
      }
    }
    if (status != FillStatus::Filled) return FillFailureCode(status);
  }
  const std::string targetType = MimeTypeOf(target);
  const std::string viewer = targetType.empty() ? std::string() : system.defaultApplication(targetType);
  if (viewer.empty()) return kOpenNoAssociation;
  return Start(system, viewer, target.string());
}

}  // namespace korvash
