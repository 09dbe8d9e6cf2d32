// A quote register is a file that travels: copied from a colleague's machine,
// restored from a backup, named on the command line. Any bytes as a register
// file, read as the read commands read it (the list, searches of short and
// long words, the count, each record shown, a setting): no crash, no hang,
// and the file stays byte for byte as it was, with nothing left beside it
// but what SQLite itself keeps while a writer is at work (never by a read).
//
// Input: the file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "register/quote_register.h"
#include "register/sqlite_register.h"

namespace korvash {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void readAll(QuoteRegister& reg) {
  int64_t total = 0;
  reg.count("", total);
  std::vector<QuoteSummary> rows;
  for (const char* search : {"", "o", "ok", "tulsa", "ok tulsa", "TQ67 1"}) {
    reg.count(search, total);
    reg.list(search, 0, 20, rows);
  }
  reg.list("", 0, -1, rows);
  std::vector<int64_t> ids;
  for (const auto& row : rows) ids.push_back(row.id);
  if (ids.size() > 8) ids.resize(8);
  ids.push_back(1);
  StoredQuote stored;
  for (const int64_t id : ids) reg.fetch(id, stored);
  std::string value;
  bool found = false;
  reg.setting(kKeepRegisterSetting, value, found);
}

}  // namespace
}  // namespace korvash

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvash;
  const std::string folder = fuzz::ScratchFolder();
  const std::string path = folder + "/register.sqlite3";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  {
    RegisterOpening opening = OpenSqliteRegister({path, true});
    if (opening.reg) {
      readAll(*opening.reg);
    } else {
      fuzz::Check(!opening.result.message.empty(), "a refusal without its reason");
    }
  }
  fuzz::Check(readBytes(path) == bytes, "reading the register changed its file");
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::error_code error;
    fuzz::Check(!std::filesystem::exists(path + suffix, error), std::string("reading left ") + path + suffix);
  }
  return 0;
}
