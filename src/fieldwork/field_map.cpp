// The field over the grid and its contour lines (marching squares).
#include "fieldwork/field_map.hpp"

#include "fieldwork/parallel.hpp"
#include "memory/huge_pages.hpp"
#include "request/region.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <utility>

namespace arven {
namespace {

// Edges of the grid's cells: horizontal edge (i, j)-(i, j+1) and vertical
// edge (i, j)-(i+1, j), each numbered uniquely.
struct EdgeIds {
    long columns;
    // Horizontal ids are even and vertical ids odd, so the two kinds never share a number. With
    // columns = 4, edge (1, 2) gets 12 as a horizontal edge and 13 as a vertical one.
    long horizontal(long i, long j) const { return 2 * (i * columns + j); }
    long vertical(long i, long j) const { return 2 * (i * columns + j) + 1; }
};

}  // namespace

// Checks the epoch against the fixed range, builds the lattice, then fills one Direction per node
// from the coefficients at that epoch, handing whole rows to the threads.
FieldMap field_map(const Model& model, double epoch, double spacing, unsigned threads)
{
    check_map_epoch(epoch, FIRST_EPOCH, LAST_EPOCH);
    MapLattice lattice = map_lattice(MODEL_REGION, spacing);
    FieldMap map;
    map.epoch = epoch;
    map.spacing = spacing;
    map.lats = std::move(lattice.lats);
    map.lons = std::move(lattice.lons);
    // Looked up once for the epoch; every worker only reads it.
    const auto coefficients = model.history().at(epoch);
    const std::size_t count = map.lats.size() * map.lons.size();
    map.nodes.reserve(count);
    // The buffer is reserved first so the advice covers memory that already has its final
    // capacity. The resize that follows stays within that capacity, so it does not reallocate and
    // the advised range remains the one in use.
    memory::advise_huge_pages(map.nodes.data(), count * sizeof(Direction));
    map.nodes.resize(count);
    // Rows of nodes shared among the threads; each node is written once.  A
    // row's sites share what depends on their latitude.
    std::atomic<std::size_t> next_row{0};
    const auto worker = [&] {
        // Each thread claims the next unclaimed row. Relaxed ordering is enough because the
        // counter only hands out distinct row indices and no node data passes through it.
        for (std::size_t i; (i = next_row.fetch_add(1, std::memory_order_relaxed)) < map.lats.size();) {
            // Built once per row from its latitude and reused for every longitude in that row.
            const model::BasisCircle circle(map.lats[i]);
            for (std::size_t j = 0; j < map.lons.size(); ++j) {
                // Uses the same row-major index as FieldMap::nodes, so node (i, j) holds latitude
                // lats[i] and longitude lons[j].
                map.nodes[i * map.lons.size() + j] = direction_at(circle.at(map.lons[j]), coefficients, epoch);
            }
        }
    };
    run_workers(worker, threads, map.lats.size());
    return map;
}

std::vector<Polyline> contour_lines(const std::vector<double>& lats, const std::vector<double>& lons,
                                    const std::vector<double>& v, double level)
{
    const long rows = static_cast<long>(lats.size());
    const long columns = static_cast<long>(lons.size());
    const EdgeIds ids{columns};
    // v must hold rows * columns values in the same row-major order as the map's nodes.
    const auto value = [&](long i, long j) { return v[static_cast<std::size_t>(i * columns + j)]; };
    const auto above = [&](long i, long j) { return value(i, j) >= level; };

    // Where the level crosses each crossed edge, by linear interpolation.
    std::map<long, std::pair<double, double>> crossing;
    const auto cross = [&](long id, long i0, long j0, long i1, long j1) {
        const double a = value(i0, j0);
        const double b = value(i1, j1);
        // The two corners lie on opposite sides of the level (one >= level, the other below), so b
        // != a and t falls in [0, 1]. For a = 2, b = 6 and level 3, t = 0.25, a quarter of the way
        // from corner 0.
        const double t = (level - a) / (b - a);
        // Stored as (longitude, latitude). An edge shared by two cells is computed again with the
        // same value.
        crossing[id] = {lons[j0] + t * (lons[j1] - lons[j0]), lats[i0] + t * (lats[i1] - lats[i0])};
    };
    // The segments of every cell, as pairs of edge ids, and the segments at each edge.
    std::vector<std::pair<long, long>> segments;
    std::map<long, std::vector<std::size_t>> at_edge;
    // The segment is recorded under both of its edges, so the walk below can reach it from either
    // end.
    const auto add = [&](long e0, long e1) {
        at_edge[e0].push_back(segments.size());
        at_edge[e1].push_back(segments.size());
        segments.emplace_back(e0, e1);
    };
    for (long i = 0; i + 1 < rows; ++i) {
        for (long j = 0; j + 1 < columns; ++j) {
            // Corners counter-clockwise from south-west; edges south, east, north, west.
            const bool sw = above(i, j), se = above(i, j + 1), ne = above(i + 1, j + 1), nw = above(i + 1, j);
            const long south = ids.horizontal(i, j), north = ids.horizontal(i + 1, j);
            const long west = ids.vertical(i, j), east = ids.vertical(i, j + 1);
            if (sw != se) cross(south, i, j, i, j + 1);
            if (nw != ne) cross(north, i + 1, j, i + 1, j + 1);
            if (sw != nw) cross(west, i, j, i + 1, j);
            if (se != ne) cross(east, i, j + 1, i + 1, j + 1);
            // Only which corners differ matters, so a code c and 15 - c cut the same edges. For
            // example, code 1 (only sw above) and code 14 (all but sw) both give west-south.
            const int code = (sw ? 1 : 0) | (se ? 2 : 0) | (ne ? 4 : 0) | (nw ? 8 : 0);
            switch (code) {
                case 0:
                case 15:
                    break;
                case 1:
                case 14:
                    add(west, south);
                    break;
                case 2:
                case 13:
                    add(south, east);
                    break;
                case 3:
                case 12:
                    add(west, east);
                    break;
                case 4:
                case 11:
                    add(east, north);
                    break;
                case 6:
                case 9:
                    add(south, north);
                    break;
                case 7:
                case 8:
                    add(west, north);
                    break;
                case 5:
                case 10: {
                    // Saddle: the cell's mean decides which corners are joined.
                    const double mean = 0.25 * (value(i, j) + value(i, j + 1) + value(i + 1, j + 1) + value(i + 1, j));
                    // Code 5 has sw and ne above. The corners on the mean's side are joined across
                    // the cell, and the two segments cut off the other two corners. For code 5
                    // with mean >= level, west-north and south-east cut off nw and se.
                    if ((mean >= level) == (code == 5)) {
                        add(west, north);
                        add(south, east);
                    } else {
                        add(west, south);
                        add(east, north);
                    }
                    break;
                }
            }
        }
    }
    // Join the segments into polylines through their shared edges.
    std::vector<bool> used(segments.size(), false);
    std::vector<Polyline> lines;
    // Returns the first unused segment at the edge, or -1. An edge borders at most two cells, and
    // each cell adds at most one segment per edge.
    const auto next_segment = [&](long edge) -> long {
        for (std::size_t s : at_edge[edge]) {
            if (!used[s]) return static_cast<long>(s);
        }
        return -1;
    };
    for (std::size_t s = 0; s < segments.size(); ++s) {
        if (used[s]) continue;
        used[s] = true;
        std::vector<long> chain = {segments[s].first, segments[s].second};
        // The chain first grows from its back end. The reverse then turns it so the other end is
        // grown, and the second reverse restores the start's order. A closed ring runs back to its
        // first edge, repeating that point, and then stops because the starting segment is already
        // used.
        for (int direction = 0; direction < 2; ++direction) {
            while (true) {
                const long edge = chain.back();
                const long t = next_segment(edge);
                if (t < 0) break;
                used[static_cast<std::size_t>(t)] = true;
                const auto& seg = segments[static_cast<std::size_t>(t)];
                chain.push_back(seg.first == edge ? seg.second : seg.first);
            }
            std::reverse(chain.begin(), chain.end());
        }
        Polyline line;
        // Every edge in a chain was crossed, so crossing holds its point.
        for (long edge : chain) line.points.push_back(crossing[edge]);
        lines.push_back(std::move(line));
    }
    return lines;
}

double round_step(double span, double count)
{
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) return m * power;
    }
    return 10.0 * power;
}

namespace {

// The member pointer selects dec or inc, so one routine contours either component.
ComponentContours contours_of(const FieldMap& map, double Direction::*component)
{
    std::vector<double> v;
    v.reserve(map.nodes.size());
    for (const Direction& d : map.nodes) v.push_back(d.*component);
    ComponentContours c;
    c.smallest = *std::min_element(v.begin(), v.end());
    c.largest = *std::max_element(v.begin(), v.end());
    // Keeps the span positive for a constant field, so round_step's log10 is defined.
    c.step = round_step(std::max(c.largest - c.smallest, 1e-6), 8);
    // Starts at the first multiple of step at or above the smallest value. With smallest -13 and
    // step 5, ceil(-2.6) = -2 gives -10, then -5, 0 and so on up to the largest.
    for (double level = std::ceil(c.smallest / c.step) * c.step; level <= c.largest; level += c.step) {
        c.levels.push_back({level, contour_lines(map.lats, map.lons, v, level)});
    }
    return c;
}

}  // namespace

MapContours map_contours(const FieldMap& map)
{
    // Declination's contours come first, then inclination's.
    return {contours_of(map, &Direction::dec), contours_of(map, &Direction::inc)};
}

}  // namespace arven
