#include "formats/map_csv.hpp"

#include <atomic>
#include <vector>

#include "decimal/fixed_text.hpp"
#include "fieldwork/parallel.hpp"

namespace arven {

std::string map_csv(const Provenance& provenance, const FieldMap& map, unsigned threads)
{
    std::string text;
    for (const std::string& line :
         provenance_header(provenance, "field over the grid at epoch " + fixed(map.epoch, 2) + " AD", nullptr, "#")) {
        text += line + "\n";
    }
    text += "lat,lon,dec,inc,edec,einc\n";
    // Rows formatted on the threads, each into its own text, then joined in
    // order.
    std::vector<std::string> rows(map.lats.size());
    std::atomic<std::size_t> next_row{0};
    const auto worker = [&] {
        for (std::size_t i; (i = next_row.fetch_add(1, std::memory_order_relaxed)) < map.lats.size();) {
            std::string& row = rows[i];
            row.reserve(map.lons.size() * 40);
            for (std::size_t j = 0; j < map.lons.size(); ++j) {
                const Direction& d = map.nodes[i * map.lons.size() + j];
                for (const double value : {map.lats[i], map.lons[j], d.dec, d.inc, d.edec, d.einc}) {
                    append_fixed(row, value, 2);
                    row += ',';
                }
                row.back() = '\n';
            }
        }
    };
    run_workers(worker, threads, rows.size());
    std::size_t size = text.size();
    for (const std::string& row : rows) size += row.size();
    text.reserve(size);
    for (const std::string& row : rows) text += row;
    return text;
}

}  // namespace arven
