#pragma once
// A register of generated quotes for the register benchmarks and for looking
// at the window with many records: varied customers, places, models and
// motors, with the bytes of a real quote file and analysis in every record.

#include <string>

namespace korvash::bench {

// Makes (or reuses, when it already holds count records) the register at
// path. false with the reason on failure.
bool MakeRegister(const std::string& path, long count, std::string& problem);

}  // namespace korvash::bench
