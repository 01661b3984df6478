/*
 * Groups the chosen samples by exact coordinates, then lets worker threads claim whole groups
 * through a shared atomic counter. Each group's site curve is computed once, into workspaces owned
 * by one worker, and reused for every sample of that group. Problems with the epochs are caught
 * once up front, problems with a site once per group, and problems with a measurement or its
 * dating once per sample; each is stored as that sample's text instead of being thrown. Outcomes
 * are written at each sample's own index, so their order does not depend on which thread finishes
 * first.
 */
#include "fieldwork/batch_dating.hpp"

#include <algorithm>
#include <atomic>
#include <numeric>

#include "fieldwork/parallel.hpp"
#include "fieldwork/site_curve.hpp"
#include "request/measurement.hpp"

namespace arven {
namespace {

// The samples at one site (exact coordinates), by index into the input, in
// input order.
struct SiteGroup {
    std::vector<std::size_t> members;
};

// The samples first..first+count-1 grouped by site, the groups in order of their coordinates.
std::vector<SiteGroup> site_groups(const std::vector<BatchSample>& samples, std::size_t first, std::size_t count)
{
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), first);
    // The stable sort keeps samples of one site in input order: indices 3 and 7, both at (10, 20),
    // stay 3 then 7.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (samples[a].lat != samples[b].lat) return samples[a].lat < samples[b].lat;
        return samples[a].lon < samples[b].lon;
    });
    std::vector<SiteGroup> groups;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const BatchSample& s = samples[order[k]];
        // A new group starts wherever either coordinate differs from the previous sorted sample;
        // the comparison is exact, so 10.0 and 10.0000001 are separate sites.
        if (k == 0 || s.lat != samples[order[k - 1]].lat || s.lon != samples[order[k - 1]].lon) groups.emplace_back();
        groups.back().members.push_back(order[k]);
    }
    return groups;
}

}  // namespace

std::vector<SampleDating> date_samples(const PlacedEpochs& table, double level, const std::vector<BatchSample>& samples,
                                       std::size_t first, std::size_t count, unsigned threads)
{
    check_level(level);
    // What every dating shares, or why no sample can be dated over the range.
    DatingEpochs epochs;
    std::string epochs_problem;
    try {
        // Caught here instead of thrown, so that a bad measurement or a bad site can still be
        // reported ahead of this problem.
        epochs = dating_epochs(table.epochs);
    } catch (const Error& e) {
        epochs_problem = e.what();
    }
    const std::vector<SiteGroup> groups = site_groups(samples, first, count);
    // One outcome per sample, each written by exactly one worker.
    std::vector<SampleDating> outcomes(count);
    std::atomic<std::size_t> next_group{0};
    const auto worker = [&] {
        // These workspaces are made once per worker and reused across all the groups it claims.
        CurveWorkspace work;
        SiteCurve curve;
        DatingWorkspace dating_work;
        DatingResult result;
        // Each worker takes the next unclaimed group until none are left; the counter only has to
        // hand each index out once.
        for (std::size_t g; (g = next_group.fetch_add(1, std::memory_order_relaxed)) < groups.size();) {
            const SiteGroup& group = groups[g];
            std::string site_problem;
            try {
                const BatchSample& at = samples[group.members.front()];
                // The first member's coordinates serve for the whole group, since all its members
                // share them exactly.
                curve_columns(make_site(at.lat, at.lon), table, work, curve, CurveForm::dating);
            } catch (const Error& e) {
                site_problem = e.what();
            }
            for (std::size_t index : group.members) {
                const BatchSample& s = samples[index];
                // The outcomes hold count entries starting at sample first, hence the offset.
                SampleDating& o = outcomes[index - first];
                try {
                    // A bad measurement is reported before a bad site.
                    check_measurement(s.measurement);
                    if (!site_problem.empty()) {
                        o.problem = site_problem;
                        continue;
                    }
                    if (!epochs_problem.empty()) throw Error(epochs_problem);
                    date_curve(epochs, curve, s.measurement, level, dating_work, result);
                    o.summary.level = result.level;
                    o.summary.epoch_decimals = result.epoch_decimals;
                    o.summary.dec = result.dec;
                    o.summary.inc = result.inc;
                    o.summary.combined = result.combined;
                } catch (const Error& e) {
                    o.problem = e.what();
                }
            }
        }
    };
    run_workers(worker, threads, groups.size());
    return outcomes;
}

}  // namespace arven
