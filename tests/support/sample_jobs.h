#pragma once
// The jobs the tests, fuzz targets and benchmarks start from, made the way the
// program makes them (StartFreshJob), so that a change to the program's
// start-up reaches every test at once.

#include "core/job/session.h"

namespace korvash::test {

struct SampleJob {
  Session session;
  SelectionState state;
};

// The job as the program holds it after start-up: version, unit defaults,
// service factor 2, tube tables filled; nothing typed.
SampleJob FreshJob();

// A fresh job with complete motor and fan data that quotes TQ-series at
// 1780 rpm: 100 hp, span 80 in, 8 blades, ratio 10 (fan 178 rpm).
SampleJob QuotableJob();

}  // namespace korvash::test
