/*
 * Writes a field map as CSV text. The text starts with the provenance header lines, each marked by
 * "#", then a column line, then one line per grid node: rows follow latitude order, and longitudes
 * follow in order within each row. Each longitude's text is formatted once and reused by every
 * row. Rows are handed to worker threads through an atomic counter, and each thread writes only
 * into its own entry of `rows`. The finished rows are joined in row order, so the text is the same
 * for any thread count.
 */
#include "formats/map_csv.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "decimal/fixed_text.hpp"
#include "fieldwork/parallel.hpp"
#include "memory/huge_pages.hpp"

namespace arven {

std::string map_csv(const Provenance& provenance, const FieldMap& map, unsigned threads)
{
    std::string text;
    for (const std::string& line :
         provenance_header(provenance, "field over the grid at epoch " + fixed(map.epoch, 2) + " AD", nullptr, "#")) {
        text += line + "\n";
    }
    text += "lat,lon,dec,inc,edec,einc\n";
    // The longitude of each column and the latitude of each row are written
    // once; every node's line is put together in one buffer and appended at
    // once.  Rows formatted on the threads, each into its own text, then
    // joined in order.
    std::vector<std::string> lon_texts(map.lons.size());
    std::size_t longest_lon = 0;
    for (std::size_t j = 0; j < map.lons.size(); ++j) {
        lon_texts[j] = fixed(map.lons[j], 2) + ',';
        longest_lon = std::max(longest_lon, lon_texts[j].size());
    }
    std::vector<std::string> rows(map.lats.size());
    std::atomic<std::size_t> next_row{0};
    const auto worker = [&] {
        std::vector<char> line;
        for (std::size_t i; (i = next_row.fetch_add(1, std::memory_order_relaxed)) < map.lats.size();) {
            const std::string lat_text = fixed(map.lats[i], 2) + ',';
            // The buffer has room for one line: the latitude, the longest longitude, and four
            // numbers of FIXED_ROOM characters each, plus their commas. The latitude stays in
            // place and only the part after it is rewritten for each node.
            line.resize(lat_text.size() + longest_lon + 4 * (FIXED_ROOM + 1));
            std::memcpy(line.data(), lat_text.data(), lat_text.size());
            char* const after_lat = line.data() + lat_text.size();
            std::string& row = rows[i];
            row.reserve(map.lons.size() * 40);
            for (std::size_t j = 0; j < map.lons.size(); ++j) {
                // Nodes are stored row by row: node (i, j) sits at i * number of longitudes + j.
                const Direction& d = map.nodes[i * map.lons.size() + j];
                std::memcpy(after_lat, lon_texts[j].data(), lon_texts[j].size());
                char* end = after_lat + lon_texts[j].size();
                for (const double value : {d.dec, d.inc, d.edec, d.einc}) {
                    end = write_fixed(end, value, 2);
                    *end++ = ',';
                }
                // The last comma becomes the line end.
                end[-1] = '\n';
                row.append(line.data(), end);
            }
        }
    };
    // Only after every worker has finished are the rows read and joined below.
    run_workers(worker, threads, rows.size());
    std::size_t size = text.size();
    for (const std::string& row : rows) size += row.size();
    text.reserve(size);
    memory::advise_huge_pages(text.data(), size);
    for (const std::string& row : rows) text += row;
    return text;
}

}  // namespace arven
