// The field map of the regional model as CSV.
#pragma once

#include <string>

#include "fieldwork/field_map.hpp"
#include "formats/provenance.hpp"

namespace arven {

// The map as CSV (provenance header; lat, lon, dec, inc, edec, einc),
// formatted on `threads` threads (0: one per processor; the text is the same
// for any number).
std::string map_csv(const Provenance& provenance, const FieldMap& map, unsigned threads = 0);

}  // namespace arven
