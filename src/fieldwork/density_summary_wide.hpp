// Internal to the density summaries: their passes over the values four
// epochs at a time, for processors with AVX2 (see summary_loops_available()).
// Each routine handles a leading part of the epochs and returns where it
// stopped, the one-at-a-time loops finishing the rest with the same bits.
#pragma once

#include <cstddef>

#include "fieldwork/density_summary.hpp"

namespace arven::wide {

// True when the processor can run these routines.
bool summary_loops_available();

// The pass's state between the four-wide and the one-at-a-time loops.
struct MassAndTurns {
    double lanes[4];    // partial sums of the masses w[k] value[k], by k modulo four
    double* before;     // per eight epochs from 8q: lanes before 8q, at before[4q]
    std::size_t* turn;  // where the stretches begin
    std::size_t turns;  // how many are in turn[]
    bool rising;        // the last step's direction: value[k + 1] > value[k]
};

// For the groups of eight epochs from k = 8q with k + 8 < n, then four more
// from such a k where k + 4 < n: the lanes before k into before[4q], the
// masses of the group added to the lanes, and for each step j of the group
// (from epoch j to j + 1) whose direction differs from the step before's,
// j + 1 appended to turn[].  Returns where it stopped.
std::size_t mass_and_turns(const SummaryEpochs& epochs, const double* value, MassAndTurns& pass);

// mass_and_turns over the values multiplied by `scale`, each group's scaled
// values stored over its values.
std::size_t scaled_mass_and_turns(const SummaryEpochs& epochs, double* value, double scale, MassAndTurns& pass);

// The first k >= from with (value[k] >= level) == above, or where the
// eight-wide scan stopped (a multiple of eight from `from`, at most n).
std::size_t scan_to_change(const double* value, std::size_t from, std::size_t n, double level, bool above);

}  // namespace arven::wide
