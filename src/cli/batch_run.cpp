#include "cli/batch_run.hpp"

#include <algorithm>
#include <functional>
#include <future>

#include "formats/dating_text.hpp"
#include "formats/magic.hpp"
#include "request/measurement.hpp"
#include "request/names.hpp"
#include "request/region.hpp"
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

namespace {

// Writes a batch's table to a sink a window at a time.
class BatchWriter {
public:
    BatchWriter(const Provenance& provenance, double level, BatchFormat format, std::vector<std::string> names,
                const BatchSink& sink)
        : provenance_(provenance),
          format_(format),
          names_(std::move(names)),
          sink_(sink),
          magic_(magic_columns(dating_magic_columns(), names_))
    {
        if (format_ == BatchFormat::Magic) {
            sink_.text(magic_.header());
            return;
        }
        std::string header;
        for (const std::string& line : provenance_header(
                 provenance_, "batch dating, " + level_text(level) + " % highest-density intervals", nullptr, "#")) {
            header += line + "\n";
        }
        header +=
            "# combined, declination, inclination: the highest-density intervals, each with its probability; "
            "mode, median: of the combined density, signed astronomical years (0 = 1 BC); chi2, p: its minimum "
            "chi-square (2 degrees of freedom) and p-value\n";
        header += batch_header(names_) + "\n";
        sink_.text(header);
    }

    // The rows of samples[first, first + count) dated as `datings`, with the
    // rows of `problems` (in line order) before the first sample after them.
    void write(const std::vector<BatchSample>& samples, std::size_t first, std::size_t count,
               const std::vector<SampleDating>& datings, const std::vector<BatchNotice>& problems,
               std::size_t& next_problem)
    {
        std::string rows;
        for (std::size_t k = 0; k < count; ++k) {
            const BatchSample& s = samples[first + k];
            const SampleDating& o = datings[k];
            while (next_problem < problems.size() && problems[next_problem].line < s.line)
                skip(problems[next_problem++]);
            if (!o.problem.empty()) {
                skip({s.line, o.problem, true});
                continue;
            }
            ++counts_.dated;
            const std::string outside = region_warning(s.lat, s.lon);
            if (!outside.empty()) sink_.notice({s.line, outside, false});
            for (std::string& w : fit_warnings(o.summary)) sink_.notice({s.line, std::move(w), false});
            if (format_ == BatchFormat::Csv) {
                rows += batch_row_in(row_buffer_, s, o.summary);
                rows += '\n';
            } else {
                magic_.add_row(magic_values(provenance_, names_, s, o.summary));
            }
        }
        sink_.text(format_ == BatchFormat::Csv ? rows : magic_.take_rows());
    }

    void skip(const BatchNotice& problem)
    {
        sink_.notice(problem);
        ++counts_.skipped;
    }

    const BatchCounts& counts() const { return counts_; }

private:
    const Provenance& provenance_;
    BatchFormat format_;
    std::vector<std::string> names_;
    const BatchSink& sink_;
    MagicSites magic_;
    std::string row_buffer_;
    BatchCounts counts_;
};

}  // namespace

BatchCounts stream_batch(const Model& model, const EpochRange& range, double level, BatchReader& reader,
                         const Provenance& provenance, BatchFormat format, const BatchSink& sink, unsigned threads,
                         std::size_t window)
{
    check_level(level);
    const PlacedEpochs table = placed_epochs(model, epochs_of(range));
    BatchWriter writer(provenance, level, format, reader.extra_columns(), sink);
    // A window of samples read, the rows the reader skipped among them, and
    // the samples' datings.
    struct Window {
        std::vector<BatchSample> samples;
        std::vector<BatchNotice> problems;
        std::vector<SampleDating> datings;
    };
    BatchRecord record;
    bool more = true;  // the reader may have rows left
    const auto read = [&](Window& w) {
        w.samples.clear();
        w.problems.clear();
        while (w.samples.size() + w.problems.size() < window && (more = reader.next(record))) {
            if (record.problem.empty()) {
                w.samples.push_back(std::move(record.sample));
            } else {
                w.problems.push_back({record.line, record.problem, true});
            }
        }
    };
    const auto date = [&](const Window& w) {
        return date_samples(table, level, w.samples, 0, w.samples.size(), threads);
    };
    const auto write = [&](const Window& w) {
        std::size_t next_problem = 0;
        writer.write(w.samples, 0, w.samples.size(), w.datings, w.problems, next_problem);
        while (next_problem < w.problems.size()) writer.skip(w.problems[next_problem++]);
    };
    if (threads == 1) {
        Window w;
        while (more) {
            read(w);
            w.datings = date(w);
            write(w);
        }
        return writer.counts();
    }
    // On several threads the windows overlap: while one window is dated on
    // a thread of its own, the one dated before is written and the next one
    // read, so that the reading and the writing, which take one thread,
    // leave none of the processors idle.  The same windows, rows and notices
    // in the same order as one window at a time.
    Window windows[2];
    std::size_t now = 0;
    read(windows[now]);
    bool written = true;  // the other window holds nothing left to write
    for (;;) {
        Window& dating = windows[now];
        Window& other = windows[1 - now];
        std::future<std::vector<SampleDating>> dated = std::async(std::launch::async, date, std::cref(dating));
        if (!written) write(other);
        const bool last = !more;
        if (!last) read(other);
        dating.datings = dated.get();
        written = false;
        if (last) break;
        now = 1 - now;
    }
    write(windows[now]);
    return writer.counts();
}

BatchOutput run_batch(const Model& model, const EpochRange& range, double level, const BatchInput& input,
                      const Provenance& provenance, BatchFormat format, unsigned threads, std::size_t window)
{
    check_level(level);
    const PlacedEpochs table = placed_epochs(model, epochs_of(range));
    BatchOutput out;
    const BatchSink sink{[&](std::string_view text) { out.text += text; },
                         [&](const BatchNotice& notice) { out.notices.push_back(notice); }};
    BatchWriter writer(provenance, level, format, input.extra_columns, sink);
    std::size_t next_problem = 0;
    for (std::size_t first = 0; first < input.samples.size(); first += window) {
        const std::size_t count = std::min(window, input.samples.size() - first);
        writer.write(input.samples, first, count, date_samples(table, level, input.samples, first, count, threads),
                     input.problems, next_problem);
    }
    while (next_problem < input.problems.size()) writer.skip(input.problems[next_problem++]);
    out.dated = writer.counts().dated;
    out.skipped = writer.counts().skipped;
    return out;
}

}  // namespace arven
