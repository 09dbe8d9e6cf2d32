#pragma once
// The composite tube catalogue: tube indexes 1..11 (99 = no tube), their
// designations, diameters, materials, properties and the span each may cover.

#include <cstdint>
#include <string>

#include "core/job/session.h"

namespace korvash {

inline constexpr int16_t kNoTube = 99;
inline constexpr int16_t kNoSeries = 99;
inline constexpr int16_t kSmallestTube = 1;
inline constexpr int16_t kLargestTube = 11;
// The material code of an index outside the catalogue.
inline constexpr int16_t kNoMaterial = 99;

// Material codes of SetTubeMtl.
inline constexpr int16_t kHybrid = 0;
inline constexpr int16_t kCarbonFiber = 1;

enum class SpeedBand { Rpm1800, Rpm1500, NonStandard };

// The band of a motor speed; both bounds of each band are exclusive.
SpeedBand SpeedBandOf(double motorSpeed);

// Largest shaft-end distance (in) a tube may span in a standard band; 0 for a
// non-standard band or an index outside 1..11.
double SpanTable(SpeedBand band, int16_t tubeIndex);

// Fills TubeModulus, TubeWeight and TubeInertia (entries 1..11) with the
// catalogue values; undoes a modulus override.
void FillTubeTables(SelectionState& state);

// "275M" ... "1150X"; "" for any other index.
std::string TubeDesignation(int16_t tubeIndex);

// Outside diameter in inches; 99 for an index outside 1..11.
double SetTubeOD(int16_t CurrentShaftType);

// kCarbonFiber, kHybrid, or 99 for an index outside 1..11.
int16_t SetTubeMtl(int16_t CurrentShaftType);

}  // namespace korvash
