// Batch dating: reading sample rows, dating them with shared epoch tables,
// and the summary rows.
#include "arven/batch.hpp"

#include "arven/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <system_error>

namespace arven {
namespace {

constexpr std::size_t FIELDS = 6;

// Strips only spaces and tabs from both ends. A field that is all blanks becomes empty, and a row
// of blanks is then skipped by parse_batch.
std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

// The whole of `text` as a number; false if any part of it is not.
bool parse_number(const std::string& text, double& value) {
    // std::from_chars reads without regard to the locale and rejects a leading '+', so one '+' is
    // stepped over first. A lone "+" then leaves nothing to parse and fails. The end check rejects
    // trailing text such as "12.5x", and isfinite rejects "inf" and "nan".
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && std::isfinite(value);
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// CSV quoting: each quote inside the text is doubled, so a"b is written as "a""b".
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The samples at one site (exact coordinates), by index into the input, in
// input order.
struct SiteGroup {
    std::vector<std::size_t> members;
};

// The samples grouped by site, the groups in order of their coordinates.
std::vector<SiteGroup> site_groups(const std::vector<BatchSample>& samples) {
    // The stable sort orders the indices by latitude, then longitude, and keeps equal coordinates
    // in input order. That is why each group's members come out in input order. Coordinates are
    // compared exactly, so 45.0 and 45.00001 form two sites.
    std::vector<std::size_t> order(samples.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (samples[a].lat != samples[b].lat) return samples[a].lat < samples[b].lat;
        return samples[a].lon < samples[b].lon;
    });
    std::vector<SiteGroup> groups;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const BatchSample& s = samples[order[k]];
        // A new group starts wherever the coordinates differ from those of the previous sorted
        // sample.
        if (k == 0 || s.lat != samples[order[k - 1]].lat || s.lon != samples[order[k - 1]].lon) groups.emplace_back();
        groups.back().members.push_back(order[k]);
    }
    return groups;
}

// The curve in the row form the dating takes.
void directions_of(const EpochTable& table, const SiteCurve& c, std::vector<Direction>& out) {
    out.resize(c.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Each curve row is paired with the table epoch of the same index.
        out[i] = Direction{table.epochs[i], c.dec[i], c.inc[i], c.edec[i], c.einc[i], c.north[i], c.east[i], c.down[i]};
    }
}

}  // namespace

BatchInput parse_batch(const std::string& text) {
    static const char* const NAMES[FIELDS] = {"id", "lat", "lon", "dec", "inc", "a95"};
    BatchInput input;
    std::size_t line_number = 0;
    bool first_row = true;
    std::size_t start = 0;
    // line_number counts every physical line, blank and comment lines included, so reported
    // numbers match the file. When the text ends in '\n', start moves past the end and no empty
    // last line is read.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++line_number;
        // Removes the '\r' of CRLF endings; the file is read in binary mode, so the '\r' is still
        // there.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#') continue;

        std::vector<std::string> fields;
        std::size_t from = 0;
        // When no comma is left, substr takes the rest of the line. Empty fields are kept, so
        // "a,,b" gives three fields.
        while (true) {
            const std::size_t comma = content.find(',', from);
            fields.push_back(trimmed(std::string_view(content).substr(from, comma - from)));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        // Only the first data row can be a header, matched case-insensitively ("ID" counts). A
        // later "id" row is read as data and fails on its numbers.
        const bool header = first_row && lower(fields[0]) == "id";
        first_row = false;
        if (header) continue;
        if (fields.size() != FIELDS) {
            input.problems.push_back({line_number, "expected 6 fields (id,lat,lon,dec,inc,a95), found " +
                                                       std::to_string(fields.size())});
            continue;
        }
        BatchSample sample;
        sample.line = line_number;
        sample.id = fields[0];
        // Slot 0 is the id, a string, so the loop below starts at 1.
        double* targets[FIELDS] = {nullptr, &sample.lat, &sample.lon, &sample.measurement.dec,
                                   &sample.measurement.inc, &sample.measurement.a95};
        std::string problem;
        if (sample.id.empty()) problem = "the id is empty";
        // Stops at the first bad field, so each row reports one problem.
        for (std::size_t f = 1; f < FIELDS && problem.empty(); ++f) {
            if (!parse_number(fields[f], *targets[f])) {
                problem = std::string(NAMES[f]) + " '" + fields[f] + "' is not a number";
            }
        }
        if (!problem.empty()) {
            input.problems.push_back({line_number, problem});
            continue;
        }
        input.samples.push_back(sample);
    }
    return input;
}

std::string batch_header() { return "id,lat,lon,dec,inc,a95,combined,declination,inclination"; }

std::string batch_row(const BatchSample& sample, const DatingResult& result) {
    return quoted(sample.id) + "," + fixed(sample.lat, 4) + "," + fixed(sample.lon, 4) + "," +
           fixed(sample.measurement.dec, 2) + "," + fixed(sample.measurement.inc, 2) + "," +
           fixed(sample.measurement.a95, 2) + "," + quoted(intervals_text(result.combined)) + "," +
           quoted(intervals_text(result.dec)) + "," + quoted(intervals_text(result.inc));
}

BatchOutput run_batch(const Model& model, const EpochRange& range, const BatchInput& input,
                      const Provenance& provenance, unsigned threads) {
    // The epochs are placed among the records once here and shared read-only by every worker.
    const EpochTable table = epoch_table(model, epochs_of(range));
    const std::vector<SiteGroup> groups = site_groups(input.samples);
    // One outcome per sample, each written by exactly one worker.
    std::vector<std::string> rows(input.samples.size());
    std::vector<std::string> errors(input.samples.size());
    std::vector<char> failed(input.samples.size(), 0);
    std::atomic<std::size_t> next_group{0};
    const auto worker = [&] {
        // Scratch buffers are per worker and reused across that worker's groups.
        CurveWorkspace work;
        SiteCurve curve;
        std::vector<Direction> directions;
        for (std::size_t g; (g = next_group.fetch_add(1, std::memory_order_relaxed)) < groups.size();) {
            const SiteGroup& group = groups[g];
            std::string site_problem;
            Site site;
            try {
                // All members share the exact coordinates, so the first member's site stands for
                // the group.
                site = make_site(input.samples[group.members.front()].lat, input.samples[group.members.front()].lon);
                curve_columns(site, table, work, curve);
                directions_of(table, curve, directions);
            } catch (const Error& e) {
                site_problem = e.what();
            }
            for (std::size_t index : group.members) {
                const BatchSample& sample = input.samples[index];
                try {
                    // A bad measurement is reported before a bad site.
                    check_measurement(sample.measurement);
                    if (site_problem.empty()) {
                        rows[index] = batch_row(sample, date_measurement(directions, sample.measurement));
                        continue;
                    }
                    errors[index] = site_problem;
                } catch (const Error& e) {
                    errors[index] = e.what();
                }
                // Reached on both failure paths: a site problem, or an error thrown for the
                // sample.
                failed[index] = 1;
            }
        }
    };
    run_workers(worker, threads, groups.size());

    BatchOutput out;
    for (const std::string& line : provenance_header(provenance, "batch dating, 95 % highest-density intervals",
                                                     nullptr, "#")) {
        out.text += line + "\n";
    }
    out.text += batch_header() + "\n";
    auto problem = input.problems.begin();
    for (std::size_t index = 0; index < input.samples.size(); ++index) {
        const BatchSample& sample = input.samples[index];
        while (problem != input.problems.end() && problem->line < sample.line) out.problems.push_back(*problem++);
        if (failed[index]) {
            out.problems.push_back({sample.line, errors[index]});
        } else {
            out.text += rows[index];
            out.text += '\n';
        }
    }
    while (problem != input.problems.end()) out.problems.push_back(*problem++);
    return out;
}

std::string read_text_file(const std::string& path) {
    std::error_code ec;
    // The error_code overload does not throw; any status error is reported as a missing file.
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) throw Error("file '" + path + "' does not exist");
    if (!std::filesystem::is_regular_file(status)) throw Error("'" + path + "' is not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot open '" + path + "'");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() marks a read error; reaching the end of the file is not one.
    if (in.bad()) throw Error("cannot read '" + path + "'");
    return text;
}

}  // namespace arven
