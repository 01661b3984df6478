// Coastlines for maps, from the GSHHG shorelines embedded at build time.
#include "formats/coastline.hpp"

namespace arven {
namespace {

constexpr int SEGMENT_END = -32768;  // ends one line of the table below
constexpr double UNIT = 0.01;        // degrees per unit of the table

constexpr int COASTLINE[] = {
#include "formats/coastline_data.inc"
};

constexpr int WORLD_COASTLINE[] = {
#include "formats/world_coastline_data.inc"
};

// The polylines of a table of pairs ended by SEGMENT_END.
std::vector<Polyline> polylines_of(const int* table, std::size_t n)
{
    std::vector<Polyline> out(1);
    for (std::size_t k = 0; k < n;) {
        if (table[k] == SEGMENT_END) {
            if (!out.back().points.empty()) out.emplace_back();
            ++k;
            continue;
        }
        out.back().points.emplace_back(table[k] * UNIT, table[k + 1] * UNIT);
        k += 2;
    }
    if (out.back().points.empty()) out.pop_back();
    return out;
}

}  // namespace

const std::vector<Polyline>& coastlines()
{
    static const std::vector<Polyline> lines = polylines_of(COASTLINE, sizeof COASTLINE / sizeof COASTLINE[0]);
    return lines;
}

const std::vector<Polyline>& world_coastlines()
{
    static const std::vector<Polyline> lines =
        polylines_of(WORLD_COASTLINE, sizeof WORLD_COASTLINE / sizeof WORLD_COASTLINE[0]);
    return lines;
}

}  // namespace arven
