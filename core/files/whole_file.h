#pragma once
// Every file the program writes is written whole and every file it reads is
// read as one bounded snapshot.
//
// Writing: the bytes go into a temporary file of a unique name, created
// exclusively in the target's folder, are flushed to disk and renamed over the
// target. Another program (or a second copy of this one) reading the target
// sees the old file or the new one, never a part; a failure leaves the old file
// whole and no temporary file behind.
//
// Reading: the file is opened once without blocking (a FIFO cannot hang the
// open), must be a regular file (a FIFO, device, socket or folder is refused at
// once) and is read up to a limit that fits what the program itself writes;
// beyond it nothing more is read and the caller gets a reason.

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

namespace korvash {

// How the last part of a path is treated.
enum class PathKind {
  // A name the program chooses in its own folders ("KORVASH.fdf", the form
  // copy, the filled sheet, the probe, "Userdata.usr", harness output). A link
  // standing there is never followed: the writer replaces the link itself, the
  // reader refuses it.
  ProgramName,
  // A path the user picked in a dialog or on the command line. The path is
  // resolved once, a user's own link included, and that final file is read or
  // replaced, so a linked session file keeps working.
  UserChosen,
};

inline constexpr size_t kSessionFileLimit = size_t{1} << 20;  // session, user data, form data file
inline constexpr size_t kFormFileLimit = size_t{50} << 20;     // the PDF form
inline constexpr size_t kTextLineLimit = size_t{64} << 10;     // one line of any text file

// The UTF-8 byte-order mark some editors put at the start of a text file;
// the readers of session and case files skip it there.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Temporary files. Where the file system supports it (O_TMPFILE), the bytes
// go into a file without a name, which commit() links in under a hidden
// unique name and at once renames over the target: only a kill between those
// two calls can leave a file behind. Elsewhere the temporary is a hidden
// named file beside the target, removed on failure, on discard and when
// SIGINT or SIGTERM ends the program (the writer installs those handlers at
// its first use, unless the program ignores the signal). SIGXFSZ is ignored
// from the first use on, so that a file size limit fails the write with its
// reason instead of ending the program.
//
// false: always named temporaries (the tests of that path).
void UseAnonymousTemporaries(bool allowed);

// Whether a write waits until its bytes and its rename are on the disk.
enum class Durability {
  // Every file that a later run, another program or the user relies on.
  Flushed,
  // A file the program reads back at once and needs no more afterwards (the
  // decimal-marker probe): written, linked in and renamed exactly as a
  // flushed one, so a reader still sees the old file or the new one whole,
  // but the two flushes (the file, then its folder), each of which can hold
  // the program for milliseconds to tens of them, are left out.
  Scratch,
};

// Replaces the file at path by bytes. An existing target keeps its permission
// bits; a new one gets 0666 less the umask. false and the reason (the
// system's words, or what was refused) on failure.
bool WriteWholeFile(const std::string& path, std::string_view bytes, PathKind kind, std::string& reason,
                    Durability durability = Durability::Flushed);

// The same writer for output too long to hold in memory (the batch
// harness's): open() resolves the target and creates the temporary file,
// the stream writes into it, commit() flushes it to disk and renames it over
// the target. Destroyed or discarded without commit, it removes the temporary
// file and leaves the target as it was.
class WholeFileWriter : public std::streambuf {
 public:
  WholeFileWriter() = default;
  ~WholeFileWriter() override;
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  bool open(const std::string& path, PathKind kind, std::string& reason,
            Durability durability = Durability::Flushed);
  bool commit(std::string& reason);
  void discard();
  // The file that commit() replaces, its user link resolved.
  const std::string& target() const { return target_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize count) override;
  int sync() override;

 private:
  bool flushBuffer();

  int fd_ = -1;
  int error_ = 0;  // the first write failure
  std::string target_;
  std::string temporary_;  // empty while the file has no name
  int cleanupSlot_ = -1;   // the temporary's entry in the signal cleanup table
  Durability durability_ = Durability::Flushed;
  char buffer_[65536];
};

// Reads the whole file at path into bytes, at most limit bytes. false and the
// reason on failure; bytes is then empty.
bool ReadWholeFile(const std::string& path, size_t limit, PathKind kind, std::string& bytes, std::string& reason);

// A read-only stream buffer over a file opened as ReadWholeFile opens it: for
// input that may be as long as it likes (the batch case file), read in pieces.
class FileReadBuffer : public std::streambuf {
 public:
  FileReadBuffer() = default;
  ~FileReadBuffer() override;
  FileReadBuffer(const FileReadBuffer&) = delete;
  FileReadBuffer& operator=(const FileReadBuffer&) = delete;

  // false and the reason when the path cannot be opened or is not a regular
  // file.
  bool open(const std::string& path, PathKind kind, std::string& reason);
  // The file's device and inode once open, to tell whether another path names
  // the same file.
  bool sameFileAs(const std::string& path) const;
  void close();

 protected:
  int_type underflow() override;
  // Rewinding (the batch harness reads its input twice) moves the file
  // offset; positions count from the start of the file.
  pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  int fd_ = -1;
  unsigned long device_ = 0;
  unsigned long inode_ = 0;
  char buffer_[65536];
};

// True when both paths name one existing file: the same device and inode,
// every link followed. A command checks its outputs against its inputs with
// it before it reads anything.
bool SameFile(const std::string& first, const std::string& second);

// Reads the lines of a stream, each of at most limit bytes, in blocks: the
// reader owns a buffer of the limit and one block, scans it for line feeds
// and hands out each line as a view into it, so that a long input is read
// with one copy of each byte and in constant memory. It takes the stream
// from where it stands to its end: nothing else reads the stream while the
// reader is in use.
class BoundedLineReader {
 public:
  BoundedLineReader(std::istream& in, size_t limit);

  // The next line (without its line feed; a carriage return before it is
  // dropped), valid until the next call. False at the end of the input, and
  // when the input cannot be read (the stream's badbit is then set). A line
  // longer than the limit sets tooLong, and nothing more of it is read.
  bool next(std::string_view& line, bool& tooLong);

 private:
  bool fill();

  std::istream& in_;
  size_t limit_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  size_t begin_ = 0;    // the unread bytes: [begin_, end_)
  size_t end_ = 0;
  bool ended_ = false;  // the stream gave its last byte
};

// A limit in words: "1 MB", "64 KB", "50 MB", or bytes.
std::string LimitText(size_t limit);

// Every text from outside the program that a message shows (a line of a
// file, a field name, a value, an argument, a path) goes through these, so
// that no byte of it can move the cursor, retitle a terminal, forge a line of
// its own or garble the rest of the message.
//
// Escaped: C0 controls as \r, \n, \t or \xNN, DEL as \x7F, the C1 controls
// (U+0080 to U+009F) as \xNN of their code, and every byte that is not part of
// a well-formed UTF-8 character as \xNN of the byte. Everything else is kept.

// The text escaped, at most maxCharacters characters of it (then "...").
std::string EscapeText(std::string_view text, size_t maxCharacters = 80);

// A bad line for a message: EscapeText in double quotes.
std::string QuoteLine(std::string_view line, size_t maxCharacters = 80);

// A path for a message, escaped. A path longer than maxCharacters loses the
// middle of its folder part ("/home/ana/.../jobs/pump 3.dsd"); its file name
// is always shown whole.
inline constexpr size_t kShownPathLength = 160;
std::string ShowPath(std::string_view path, size_t maxCharacters = kShownPathLength);

// A whole message as a front end shows it: the message's own line breaks
// (CR, LF) kept, every other byte escaped as EscapeText does, nothing cut. A
// safety net under the quoting above: an outside text that reached a message
// unquoted still shows no raw control byte.
std::string SafeMessage(std::string_view text);

}  // namespace korvash
