// Internal to the density summaries: their passes over the values four
// epochs at a time, for processors with AVX2 (see summary_loops_available()).
// Each routine handles a leading part of the epochs and returns where it
// stopped, the one-at-a-time loops finishing the rest with the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arven/density_summary.hpp"

namespace arven::wide {

// True when the processor can run these routines.
bool summary_loops_available();

// For the epochs k with k + 4 < n: work.bin[k] (the value's band below the
// peak's key; the last band for four values all below `floor`), the mass
// w[k] value[k] added to the partial sum work.band_mass[bin][k % 4] unless
// value[k] < floor, the area of the four steps from k = 4q in work.block[q]
// as (s[k] + s[k + 1]) + (s[k + 2] + s[k + 3]) with the step areas
// s[k] = half_step[k] (value[k] + value[k + 1]), and the partial sums of the
// masses in mass[k % 4] and of the step areas in piece[k % 4].
std::size_t summary_pass(const SummaryEpochs& epochs, const double* value, std::uint64_t peak_key, double floor,
                         SummaryWorkspace& work, double* mass, double* piece);

// The first k >= from with (value[k] >= level) == above, or where the
// eight-wide scan stopped (a multiple of eight from `from`, at most n).
std::size_t scan_to_change(const double* value, std::size_t from, std::size_t n, double level, bool above);

// Appends to work.idx the epochs k < n (from 0, in order) whose band is
// `band`, as far as whole groups of 32 go; returns where it stopped.
std::size_t collect_band(std::size_t n, std::uint8_t band, SummaryWorkspace& work);

}  // namespace arven::wide
