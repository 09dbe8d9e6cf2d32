#include "core/files/whole_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <iterator>
#include <mutex>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <istream>
#include <system_error>

namespace korvash {
namespace {

std::string systemReason(int error) { return std::generic_category().message(error != 0 ? error : EIO); }

constexpr const char* kLinkRefused = "it is a link, and the program does not follow links at its own file names";
constexpr const char* kNotRegular = "it is not a regular file";

std::string tooLarge(size_t limit) { return "it is larger than " + LimitText(limit); }

// The folder part and the name part of a path; "." for a bare name.
std::pair<std::string, std::string> splitPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The file a path the user picked finally names: a link of the user's is
// followed once, here; a file not yet there lies in its folder's real place.
bool resolveUserPath(const std::string& path, std::string& target, std::string& reason) {
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
    return true;
  }
  if (errno != ENOENT) {
    reason = systemReason(errno);
    return false;
  }
  const auto [folder, name] = splitPath(path);
  char* realFolder = ::realpath(folder.c_str(), nullptr);
  if (!realFolder) {
    reason = systemReason(errno);
    return false;
  }
  target = joinPath(realFolder, name);
  std::free(realFolder);
  return true;
}

bool writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A hidden name beside the target, ".name.XXXXXXXX", with a random suffix.
std::string hiddenName(const std::string& folder, const std::string& name) {
  unsigned char random[8];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
  }
  std::string suffix;
  for (const unsigned char r : random) suffix += kLetters[r % (sizeof kLetters - 1)];
  // Room for the suffix within the longest name a folder takes.
  return joinPath(folder, "." + name.substr(0, 200) + "." + suffix);
}

std::atomic<bool> gAnonymousTemporaries{true};

// Named temporary files that a SIGINT or SIGTERM removes before the program
// ends: a fixed table, so the handler needs no allocation and no lock. A slot
// is free (0), being filled (1) or holds a path to remove (2).
struct CleanupSlot {
  std::atomic<int> state{0};
  char path[PATH_MAX]{};
};
// Every member initialised: the table is constant-initialised (zero pages
// the program never touches), not filled by a constructor at start-up.
constinit CleanupSlot gCleanup[32];
struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};

void removeTemporariesAndEnd(int signal) {
  const int savedErrno = errno;
  for (CleanupSlot& slot : gCleanup) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
  // What was there before decides what the signal does now (usually: end
  // the program); it is delivered once this handler returns.
  ::sigaction(signal, signal == SIGINT ? &gPreviousInt : &gPreviousTerm, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

void installOnce() {
  // A file size limit makes write() fail with EFBIG, whose reason the caller
  // shows, instead of ending the program with a half-written file. Checked at
  // every writer's start: a child process may have been given the default.
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);
  static std::once_flag once;
  std::call_once(once, [] {
    // Ctrl-C and SIGTERM remove the named temporary files first. A signal
    // the program ignores stays ignored.
    for (const int signal : {SIGINT, SIGTERM}) {
      struct sigaction previous {};
      if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
      (signal == SIGINT ? gPreviousInt : gPreviousTerm) = previous;
      struct sigaction handler {};
      handler.sa_handler = removeTemporariesAndEnd;
      sigemptyset(&handler.sa_mask);
      handler.sa_flags = SA_RESTART;
      ::sigaction(signal, &handler, nullptr);
    }
  });
}

int claimCleanup(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(std::size(gCleanup)); ++i) {
    int expected = 0;
    if (!gCleanup[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(gCleanup[i].path, path.c_str(), path.size() + 1);
    gCleanup[i].state.store(2);
    return i;
  }
  return -1;
}

void releaseCleanup(int& slot) {
  if (slot >= 0) gCleanup[slot].state.store(0);
  slot = -1;
}

// A hidden name beside the target that no other writer has: created with
// O_EXCL, so neither a file nor a link planted under a guessed name is used.
int createTemporary(const std::string& folder, const std::string& name, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = hiddenName(folder, name);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int openForReading(const std::string& path, PathKind kind, std::string& reason) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (kind == PathKind::ProgramName ? O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    reason = errno == ELOOP && kind == PathKind::ProgramName ? kLinkRefused : systemReason(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    reason = systemReason(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = S_ISDIR(info.st_mode) ? systemReason(EISDIR) : kNotRegular;
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void UseAnonymousTemporaries(bool allowed) { gAnonymousTemporaries.store(allowed); }

WholeFileWriter::~WholeFileWriter() { discard(); }

bool WholeFileWriter::open(const std::string& path, PathKind kind, std::string& reason, Durability durability) {
  discard();
  target_ = path;
  durability_ = durability;
  if (kind == PathKind::UserChosen && !resolveUserPath(path, target_, reason)) return false;
  const std::string folder = splitPath(target_).first;
  const std::string name = splitPath(target_).second;

  struct stat existing {};
  const bool exists = ::lstat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    reason = systemReason(EISDIR);
    return false;
  }
  // A resolved user path that is a device or a FIFO is not a file to replace.
  if (exists && kind == PathKind::UserChosen && !S_ISREG(existing.st_mode)) {
    reason = kNotRegular;
    return false;
  }
  installOnce();
  // Where the file system has them, the bytes go into a file without a name
  // that is linked in only when complete: a program killed in any way leaves
  // nothing behind. Elsewhere a hidden named file, which SIGINT and SIGTERM
  // remove.
  fd_ = gAnonymousTemporaries.load() ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
  if (fd_ < 0) {
    fd_ = createTemporary(folder, name, temporary_);
    if (fd_ < 0) {
      reason = systemReason(errno);
      return false;
    }
    cleanupSlot_ = claimCleanup(temporary_);
  }
  error_ = 0;
  setp(buffer_, buffer_ + sizeof buffer_);
  if (exists && S_ISREG(existing.st_mode)) {
    if (::fchmod(fd_, existing.st_mode & 07777) != 0) {
      reason = systemReason(errno);
      discard();
      return false;
    }
    // The owner of a file replaced by someone else (root) stays its owner;
    // where that is not allowed the file simply becomes the writer's.
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd_, existing.st_uid, existing.st_gid);
    }
  }
  return true;
}

bool WholeFileWriter::flushBuffer() {
  if (fd_ < 0 || error_ != 0) return false;
  if (!writeAll(fd_, std::string_view(pbase(), static_cast<size_t>(pptr() - pbase())))) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return true;
}

WholeFileWriter::int_type WholeFileWriter::overflow(int_type c) {
  if (!flushBuffer()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize WholeFileWriter::xsputn(const char* data, std::streamsize count) {
  if (fd_ < 0 || error_ != 0) return 0;
  if (count <= epptr() - pptr()) {
    std::copy(data, data + count, pptr());
    pbump(static_cast<int>(count));
    return count;
  }
  if (!flushBuffer()) return 0;
  if (!writeAll(fd_, std::string_view(data, static_cast<size_t>(count)))) {
    error_ = errno != 0 ? errno : EIO;
    return 0;
  }
  return count;
}

int WholeFileWriter::sync() { return flushBuffer() ? 0 : -1; }

bool WholeFileWriter::commit(std::string& reason) {
  if (fd_ < 0) {
    reason = systemReason(EBADF);
    return false;
  }
  // Each step runs only while the ones before it succeeded; the first
  // failure's reason is the one reported.
  bool ok = flushBuffer();
  int error = error_;
  const bool flushed = durability_ == Durability::Flushed;
  if (ok && flushed && ::fsync(fd_) != 0) {
    ok = false;
    error = errno;
  }
  // A file without a name gets one now, a hidden one beside the target (a
  // link cannot replace a file), and is renamed over the target at once.
  if (ok && temporary_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const std::string folder = splitPath(target_).first;
    const std::string name = splitPath(target_).second;
    ok = false;
    error = EEXIST;
    for (int attempt = 0; attempt < 100 && !ok && error == EEXIST; ++attempt) {
      temporary_ = hiddenName(folder, name);
      cleanupSlot_ = claimCleanup(temporary_);
      ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0;
      if (!ok) {
        error = errno;
        releaseCleanup(cleanupSlot_);
        temporary_.clear();
      }
    }
  }
  if (::close(fd_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  fd_ = -1;
  if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    releaseCleanup(cleanupSlot_);
    reason = systemReason(error);
    return false;
  }
  temporary_.clear();
  releaseCleanup(cleanupSlot_);
  if (flushed) syncFolder(splitPath(target_).first);
  return true;
}

void WholeFileWriter::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  releaseCleanup(cleanupSlot_);
  setp(nullptr, nullptr);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, PathKind kind, std::string& reason,
                    Durability durability) {
  WholeFileWriter writer;
  if (!writer.open(path, kind, reason, durability)) return false;
  writer.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return writer.commit(reason);
}

bool ReadWholeFile(const std::string& path, size_t limit, PathKind kind, std::string& bytes, std::string& reason) {
  bytes.clear();
  const int fd = openForReading(path, kind, reason);
  if (fd < 0) return false;
  struct stat info {};
  ::fstat(fd, &info);
  if (info.st_size > 0 && static_cast<unsigned long long>(info.st_size) > limit) {
    ::close(fd);
    reason = tooLarge(limit);
    return false;
  }
  // One byte past the limit tells a file that grew while it was read.
  bytes.resize(limit + 1 < 65536 ? limit + 1 : 65536);
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (done > limit) break;
      bytes.resize(std::min(limit + 1, bytes.size() * 2));
    }
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = systemReason(errno);
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done > limit) {
    bytes.clear();
    reason = tooLarge(limit);
    return false;
  }
  bytes.resize(done);
  return true;
}

FileReadBuffer::~FileReadBuffer() { close(); }

bool FileReadBuffer::open(const std::string& path, PathKind kind, std::string& reason) {
  close();
  fd_ = openForReading(path, kind, reason);
  if (fd_ < 0) return false;
  struct stat info {};
  ::fstat(fd_, &info);
  device_ = info.st_dev;
  inode_ = info.st_ino;
  return true;
}

bool FileReadBuffer::sameFileAs(const std::string& path) const {
  struct stat info {};
  return fd_ >= 0 && ::stat(path.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

void FileReadBuffer::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  setg(nullptr, nullptr, nullptr);
}

FileReadBuffer::int_type FileReadBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd_ < 0) return traits_type::eof();
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category());
    if (n == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(*gptr());
  }
}

FileReadBuffer::pos_type FileReadBuffer::seekoff(off_type offset, std::ios_base::seekdir way,
                                                std::ios_base::openmode) {
  if (fd_ < 0) return pos_type(off_type(-1));
  if (way == std::ios_base::cur) {
    // The file offset is past what is still buffered.
    offset -= egptr() - gptr();
  }
  const int whence = way == std::ios_base::beg ? SEEK_SET : way == std::ios_base::cur ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(fd_, offset, whence);
  if (at < 0) return pos_type(off_type(-1));
  setg(buffer_, buffer_, buffer_);
  return pos_type(at);
}

FileReadBuffer::pos_type FileReadBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

namespace {

// What the line reader asks of the stream at a time.
constexpr size_t kLineBlock = size_t{64} << 10;

}  // namespace

BoundedLineReader::BoundedLineReader(std::istream& in, size_t limit)
    : in_(in), limit_(limit), buffer_(new char[limit + 2 + kLineBlock]), capacity_(limit + 2 + kLineBlock) {}

// Moves the line begun to the front and reads what room is left behind it.
bool BoundedLineReader::fill() {
  char* const buffer = buffer_.get();
  if (begin_ > 0) {
    std::memmove(buffer, buffer + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  std::streambuf* source = in_.rdbuf();
  std::streamsize got = 0;
  try {
    if (source) got = source->sgetn(buffer + end_, static_cast<std::streamsize>(capacity_ - end_));
  } catch (...) {
    in_.setstate(std::ios::badbit);
    return false;
  }
  if (got <= 0) {
    ended_ = true;
    in_.setstate(std::ios::eofbit);
    return true;
  }
  end_ += static_cast<size_t>(got);
  return true;
}

bool BoundedLineReader::next(std::string_view& line, bool& tooLong) {
  line = {};
  tooLong = false;
  if (in_.bad() || (in_.fail() && begin_ == end_)) return false;
  const char* const buffer = buffer_.get();
  size_t scanned = begin_;  // no line feed before this
  for (;;) {
    if (const void* feed = std::memchr(buffer + scanned, '\n', end_ - scanned)) {
      const size_t at = static_cast<size_t>(static_cast<const char*>(feed) - buffer);
      line = std::string_view(buffer + begin_, at - begin_);
      begin_ = at + 1;
      break;
    }
    scanned = end_;
    // A carriage return may follow the limit's last byte; beyond that, the
    // line is too long whatever follows.
    if (end_ - begin_ > limit_ + 1) {
      line = std::string_view(buffer + begin_, limit_ + 1);
      tooLong = true;
      return true;
    }
    if (ended_) {
      if (begin_ == end_) {
        in_.setstate(std::ios::failbit);
        return false;
      }
      line = std::string_view(buffer + begin_, end_ - begin_);
      begin_ = end_;
      break;
    }
    const size_t moved = begin_;
    if (!fill()) return false;
    scanned -= moved;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > limit_) tooLong = true;
  return true;
}

std::string LimitText(size_t limit) {
  if (limit >= (size_t{1} << 20) && limit % (size_t{1} << 20) == 0) return std::to_string(limit >> 20) + " MB";
  if (limit >= 1024 && limit % 1024 == 0) return std::to_string(limit >> 10) + " KB";
  return std::to_string(limit) + " bytes";
}

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendHex(std::string& out, unsigned value) {
  out += "\\x";
  out += kHex[(value >> 4) & 0xF];
  out += kHex[value & 0xF];
}

// Length of the well-formed UTF-8 character at text[i] (overlong forms,
// surrogates and code points past U+10FFFF are not well formed); 0 when the
// byte there starts none.
size_t utf8Length(std::string_view text, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = at(i);
  if (b < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return length;
}

// Appends the character at text[i] escaped as needed; returns its length in
// bytes. keepBreaks: CR and LF pass unchanged (a message's own line breaks).
size_t appendEscaped(std::string& out, std::string_view text, size_t i, bool keepBreaks) {
  const auto byte = static_cast<unsigned char>(text[i]);
  const size_t length = utf8Length(text, i);
  if (length == 0) {
    appendHex(out, byte);
    return 1;
  }
  if (length == 1) {
    if (keepBreaks && (byte == '\r' || byte == '\n')) {
      out += static_cast<char>(byte);
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      appendHex(out, byte);
    } else {
      out += static_cast<char>(byte);
    }
    return 1;
  }
  // U+0080..U+009F: C2 80..C2 9F.
  if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
    appendHex(out, static_cast<unsigned char>(text[i + 1]));
    return 2;
  }
  out.append(text.substr(i, length));
  return length;
}

// Characters as a message shows them: one per well-formed character, one per
// stray byte.
size_t shownCharacters(std::string_view text) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++characters) {
    const size_t length = utf8Length(text, i);
    i += length == 0 ? 1 : length;
  }
  return characters;
}

// The first `characters` characters of text, as bytes.
size_t bytesOfFirst(std::string_view text, size_t characters) {
  size_t i = 0;
  for (size_t n = 0; n < characters && i < text.size(); ++n) {
    const size_t length = utf8Length(text, i);
    i += length == 0 ? 1 : length;
  }
  return i;
}

std::string escapeAll(std::string_view text, bool keepBreaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) i += appendEscaped(out, text, i, keepBreaks);
  return out;
}

}  // namespace

std::string EscapeText(std::string_view text, size_t maxCharacters) {
  const size_t characters = shownCharacters(text);
  if (characters <= maxCharacters) return escapeAll(text, false);
  return escapeAll(text.substr(0, bytesOfFirst(text, maxCharacters)), false) + "...";
}

std::string QuoteLine(std::string_view line, size_t maxCharacters) {
  return "\"" + EscapeText(line, maxCharacters) + "\"";
}

std::string ShowPath(std::string_view path, size_t maxCharacters) {
  const size_t total = shownCharacters(path);
  if (total <= maxCharacters) return escapeAll(path, false);
  const size_t slash = path.find_last_of('/');
  // A bare name is a file name: whole.
  if (slash == std::string_view::npos) return escapeAll(path, false);
  const std::string_view folder = path.substr(0, slash + 1);
  const std::string_view name = path.substr(slash + 1);
  const size_t nameCharacters = shownCharacters(name);
  const size_t folderCharacters = shownCharacters(folder);
  // The folder gets what the name leaves, at least its first and last few
  // characters, split around "...".
  const size_t room = maxCharacters > nameCharacters + 3 ? maxCharacters - nameCharacters - 3 : 8;
  const size_t head = std::max<size_t>(room / 2, 4);
  const size_t tail = std::max<size_t>(room - room / 2, 4);
  if (head + tail >= folderCharacters) return escapeAll(path, false);
  const std::string_view first = folder.substr(0, bytesOfFirst(folder, head));
  const std::string_view last = folder.substr(bytesOfFirst(folder, folderCharacters - tail));
  return escapeAll(first, false) + "..." + escapeAll(last, false) + escapeAll(name, false);
}

std::string SafeMessage(std::string_view text) { return escapeAll(text, true); }

}  // namespace korvash
