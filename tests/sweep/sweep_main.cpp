// korvash-sweep: runs the whole-domain sweep for as many jobs as asked and
// prints its figures; exit status 1 when any job failed a check.
//
//   korvash-sweep [JOBS [SEED [FIRST]]]     defaults: 20000 jobs, seed 1, from job 0
//   korvash-sweep --golden DIR SEED INDEX...
//                                         writes what each job leaves behind
//                                         (DIR/job_INDEX.fdf, .messages) as the
//                                         golden files of the quote test

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/sweep/sweep.h"

namespace {

// Accepts only a whole base-10 text that is not negative: "12" passes, while "", "12x" and "-3"
// fail.
bool parseCount(const char* text, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text, &end, 10);
  return end != text && *end == '\0' && value >= 0;
}

// Sums every counter and merges the maps key by key, adding the counts of keys present in both.
void add(korvash::sweep::SweepFigures& total, const korvash::sweep::SweepFigures& part) {
  total.jobs += part.jobs;
  total.quotes += part.quotes;
  total.tubeLimits += part.tubeLimits;
  total.powerLimits += part.powerLimits;
  total.band1800 += part.band1800;
  total.band1500 += part.band1500;
  total.nonStandard += part.nonStandard;
  total.metricSpans += part.metricSpans;
  total.kilowatts += part.kilowatts;
  total.noBlades += part.noBlades;
  total.manualRuns += part.manualRuns;
  total.modulusOverrides += part.modulusOverrides;
  total.weightViews += part.weightViews;
  total.lockoutNotes += part.lockoutNotes;
  total.hubFlags += part.hubFlags;
  for (const auto& [code, n] : part.series) total.series[code] += n;
  for (const auto& [index, n] : part.tubes) total.tubes[index] += n;
  total.failedJobs += part.failedJobs;
  for (const auto& f : part.failures) {
    // The merged failure list stops at 50, on top of each chunk's own cap of 20.
    if (total.failures.size() < 50) total.failures.push_back(f);
  }
}

}  // namespace

int writeGolden(int argc, char** argv) {
  long long seed = 0;
  // argc < 5 means the call named no index; a bad seed or index gives exit status 2.
  if (argc < 5 || !parseCount(argv[3], seed)) {
    std::fputs("usage: korvash-sweep --golden DIR SEED INDEX...\n", stderr);
    return 2;
  }
  const std::filesystem::path dir = argv[2];
  // Jobs run in DIR/work while their outputs go to DIR itself, so the work folder can be removed
  // afterwards.
  const std::string folder = (dir / "work").string();
  std::filesystem::create_directories(folder);
  for (int i = 4; i < argc; ++i) {
    long long index = 0;
    // A bad index stops here, after the outputs of earlier indexes were already written.
    if (!parseCount(argv[i], index)) return 2;
    const auto out = korvash::sweep::RunJob(static_cast<uint64_t>(seed), static_cast<long>(index), folder);
    const auto write = [&](const std::string& name, const std::string& bytes) {
      std::FILE* f = std::fopen((dir / name).c_str(), "wb");
      if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(name.c_str());
        std::exit(1);
      }
    };
    const std::string stem = "job_" + std::to_string(index);
    // The .fdf file is written only for a run that wrote a quote, but every job gets a .messages
    // file, even an empty one.
    if (!out.quote.empty()) write(stem + ".fdf", out.quote);
    write(stem + ".messages", out.messages);
  }
  std::filesystem::remove_all(folder);
  return 0;
}

int main(int argc, char** argv) {
  // --golden must be the first argument to select the golden mode.
  if (argc > 1 && std::string(argv[1]) == "--golden") return writeGolden(argc, argv);
  long long jobs = 20000;
  long long seed = 1;
  long long first = 0;
  // Up to three positional arguments are read in order; anything unreadable or extra gives the
  // usage text and exit status 2.
  if (argc > 4 || (argc > 1 && !parseCount(argv[1], jobs)) || (argc > 2 && !parseCount(argv[2], seed)) ||
      (argc > 3 && !parseCount(argv[3], first))) {
    std::fputs("usage: korvash-sweep [JOBS [SEED [FIRST]]]\n", stderr);
    return 2;
  }

  // mkdtemp replaces the trailing XXXXXX in place, which needs the writable buffer that data()
  // gives.
  std::string folder = (std::filesystem::temp_directory_path() / "korvash-sweep-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("korvash-sweep: cannot create a work folder");
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  korvash::sweep::SweepFigures total;
  // Jobs run in chunks of 100000, each with its own RunSweep call and figures: 250000 jobs run as
  // 100000, 100000 and 50000.
  constexpr long long kChunk = 100000;
  for (long long done = 0; done < jobs; done += kChunk) {
    const long long count = std::min(kChunk, jobs - done);
    add(total, korvash::sweep::RunSweep(static_cast<uint64_t>(seed), static_cast<long>(first + done),
                                        static_cast<long>(count), folder));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Progress goes to stderr after each chunk, keeping stdout for the final figures.
    std::fprintf(stderr, "korvash-sweep: %lld of %lld jobs, %ld failed, %.0f s\n", done + count, jobs,
                 total.failedJobs, seconds);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // With 0 jobs nothing runs, and the range prints as "jobs FIRST to FIRST - 1".
  std::printf("seed: %lld, jobs %lld to %lld, %.1f s\n%s", seed, first, first + jobs - 1, seconds,
              korvash::sweep::FiguresText(total).c_str());
  return total.failedJobs == 0 ? 0 : 1;
}
