#pragma once
// Shared by the fuzz targets: a scratch folder of the process for the files a
// target must write, and a check that stops the run with a readable report.

#include <string>

namespace korvash::fuzz {

// A folder of this process, created on first use and removed at exit, so that
// parallel fuzzing jobs never share a file.
const std::string& ScratchFolder();

// Prints what failed and aborts, which libFuzzer records as a crash with the
// input that caused it.
[[noreturn]] void Fail(const std::string& what);

inline void Check(bool condition, const std::string& what) {
  if (!condition) Fail(what);
}

// Bytes with control characters shown as \xNN, for a failure report.
std::string Printable(const std::string& bytes);

}  // namespace korvash::fuzz
