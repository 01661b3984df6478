#include "cli/batch_run.hpp"

#include "formats/dating_text.hpp"
#include "formats/magic.hpp"
#include "request/measurement.hpp"
#include "request/names.hpp"
#include "request/region.hpp"
#include "decimal/fixed_text.hpp"
#include "formats/curve_files.hpp"
#include "formats/map_csv.hpp"
#include "request/epoch_range.hpp"

namespace arven {
namespace {

// The MagIC values of one dated sample: what the input says of the site
// comes before the tool's "Not Specified"; the other columns carried follow
// the computed ones.
MagicValues magic_values(const Provenance& provenance, const std::vector<std::string>& names, const BatchSample& s,
                         const DatingSummary& summary)
{
    MagicValues values;
    for (std::size_t c = 0; c < s.extra.size(); ++c) {
        if (site_description_column(names[c]) && !s.extra[c].empty())
            values.emplace_back(lower_case(names[c]), s.extra[c]);
    }
    for (auto& v : dating_magic_values(provenance, s.id, s.lat, s.lon, s.measurement, summary)) {
        values.push_back(std::move(v));
    }
    for (std::size_t c = 0; c < s.extra.size(); ++c) values.emplace_back(names[c], s.extra[c]);
    return values;
}

}  // namespace

BatchOutput run_batch(const Model& model, const EpochRange& range, double level, const BatchInput& input,
                      const Provenance& provenance, BatchFormat format, unsigned threads)
{
    check_level(level);
    const PlacedEpochs table = placed_epochs(model, epochs_of(range));
    const std::vector<SampleDating> datings =
        date_samples(table, level, input.samples, 0, input.samples.size(), threads);
    const std::vector<std::string>& names = input.extra_columns;

    BatchOutput out;
    MagicSites magic(magic_columns(dating_magic_columns(), names));
    if (format == BatchFormat::Csv) {
        for (const std::string& line : provenance_header(
                 provenance, "batch dating, " + level_text(level) + " % highest-density intervals", nullptr, "#")) {
            out.text += line + "\n";
        }
        out.text +=
            "# combined, declination, inclination: the highest-density intervals, each with its probability; "
            "mode, median: of the combined density, signed astronomical years (0 = 1 BC); chi2, p: its minimum "
            "chi-square (2 degrees of freedom) and p-value\n";
        out.text += batch_header(names) + "\n";
    }
    std::string row_buffer;
    auto problem = input.problems.begin();
    for (std::size_t index = 0; index < input.samples.size(); ++index) {
        const BatchSample& s = input.samples[index];
        const SampleDating& o = datings[index];
        while (problem != input.problems.end() && problem->line < s.line) {
            out.notices.push_back(*problem++);
            ++out.skipped;
        }
        if (!o.problem.empty()) {
            out.notices.push_back({s.line, o.problem, true});
            ++out.skipped;
            continue;
        }
        ++out.dated;
        const std::string outside = region_warning(s.lat, s.lon);
        if (!outside.empty()) out.notices.push_back({s.line, outside, false});
        for (std::string& w : fit_warnings(o.summary)) out.notices.push_back({s.line, std::move(w), false});
        if (format == BatchFormat::Csv) {
            out.text += batch_row_in(row_buffer, s, o.summary);
            out.text += '\n';
        } else {
            magic.add_row(magic_values(provenance, names, s, o.summary));
        }
    }
    for (; problem != input.problems.end(); ++problem) {
        out.notices.push_back(*problem);
        ++out.skipped;
    }
    if (format == BatchFormat::Magic) out.text = magic.text();
    return out;
}

}  // namespace arven
