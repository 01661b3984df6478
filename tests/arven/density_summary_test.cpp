// Density summaries against a plain reference: the epochs ordered by value
// from the highest, taken until they hold the level's share of the area (the
// level is the value of the last one taken), the intervals the runs of
// epochs at or above it, the mode the first epoch of the highest value and
// the median walked step by step.  Smooth densities with several peaks,
// densities of noise (a stretch of one or two epochs each), plateaus (ties),
// a spike, all-zero tails and uneven steps; the four-wide and the
// one-at-a-time loops alike, and the values scaled on the summaries' pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>

#include "fieldwork/dating.hpp"
#include "formats/dating_text.hpp"
#include "request/epoch_range.hpp"

namespace {

// Epochs with their weights; one-year steps take the passes' loops for
// weights of one, as the dating's epochs mark them.
struct Epochs {
    std::vector<double> t, w, half;
    bool unit_weights = false;
    arven::SummaryEpochs view() const { return {t.data(), w.data(), half.data(), t.size(), unit_weights}; }
};

Epochs epochs_of(std::vector<double> t)
{
    Epochs e{std::move(t), {}, {}};
    e.w.assign(e.t.size(), 0.0);
    e.half.assign(e.t.size(), 0.0);
    for (std::size_t i = 0; i + 1 < e.t.size(); ++i) {
        e.half[i] = 0.5 * (e.t[i + 1] - e.t[i]);
        e.w[i] += e.half[i];
        e.w[i + 1] += e.half[i];
    }
    e.unit_weights = arven::dating_epochs(e.t).unit_weights;
    return e;
}

Epochs even_epochs(double from, double step, std::size_t n)
{
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i) t[i] = from + step * static_cast<double>(i);
    return epochs_of(std::move(t));
}

struct Reference {
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // first and last epoch of each
    std::size_t mode;
    std::vector<double> masses;  // each run's share of the area
    double median;
};

Reference reference(const Epochs& e, const std::vector<double>& p, double level)
{
    const std::size_t n = p.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] > p[b]; });
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) total += e.w[i] * p[i];
    double held = 0.0, h = 0.0;
    for (const std::size_t i : order) {
        held += e.w[i] * p[i];
        h = p[i];
        if (held >= level * total) break;
    }
    Reference r{{}, order.front(), {}, e.t.back()};
    for (std::size_t i = 0; i < n;) {
        if (p[i] < h) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < n && p[j + 1] >= h) ++j;
        r.runs.emplace_back(i, j);
        double mass = 0.0;
        for (std::size_t k = i; k <= j; ++k) mass += e.w[k] * p[k];
        r.masses.push_back(total > 0.0 ? mass / total : 0.0);
        i = j + 1;
    }
    double below = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double piece = e.half[i] * (p[i] + p[i + 1]);
        if (below + piece >= 0.5 * total && piece > 0.0) {
            r.median = e.t[i] + (e.t[i + 1] - e.t[i]) * (0.5 * total - below) / piece;
            break;
        }
        below += piece;
    }
    return r;
}

void expect_summaries(const Epochs& e, const std::vector<double>& p, const Reference& want, const arven::Density& d)
{
    ASSERT_EQ(d.hpd.size(), want.runs.size()) << arven::intervals_text(d.hpd, 2);
    for (std::size_t i = 0; i < d.hpd.size(); ++i) {
        const auto [first, last] = want.runs[i];
        // A single epoch stands for the step around it.
        const bool single = first == last;
        EXPECT_EQ(d.hpd[i].from, e.t[first] - (single && first > 0 ? e.half[first - 1] : 0.0));
        EXPECT_EQ(d.hpd[i].to, e.t[last] + (single ? e.half[last] : 0.0));
        EXPECT_NEAR(d.hpd[i].mass, want.masses[i], 1e-9);
        EXPECT_EQ(d.hpd[i].cut_at_start, want.runs[i].first == 0);
        EXPECT_EQ(d.hpd[i].cut_at_end, want.runs[i].second + 1 == p.size());
    }
    EXPECT_EQ(d.mode, e.t[want.mode]);
    EXPECT_NEAR(d.median, want.median, 1e-9 * (1.0 + std::fabs(want.median)));
}

// The summaries of p, and those of p multiplied by `scale` on the pass (the
// values stored scaled, the same bits as multiplied one by one).
void expect_reference(const Epochs& e, const std::vector<double>& p, double level, double scale = 1.0 / 3.0)
{
    const Reference want = reference(e, p, level);
    std::vector<double> scaled(p.size());
    for (std::size_t k = 0; k < p.size(); ++k) scaled[k] = p[k] * scale;
    const Reference want_scaled = reference(e, scaled, level);
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "four-wide" : "one at a time");
        arven::SummaryWorkspace work;
        work.wide_loops = wide;
        arven::Density d;
        arven::summarise_density_values(e.view(), p.data(), level, work, d);
        expect_summaries(e, p, want, d);
        SCOPED_TRACE("scaled on the pass");
        std::vector<double> values = p;
        arven::summarise_scaled_density(e.view(), values.data(), scale, level, work, d);
        EXPECT_EQ(values, scaled);
        expect_summaries(e, scaled, want_scaled, d);
    }
}

std::vector<double> bumps(const Epochs& e, std::mt19937_64& random, int count)
{
    std::uniform_real_distribution<double> where(e.t.front(), e.t.back()), width(2.0, 200.0), height(0.05, 1.0);
    std::vector<double> p(e.t.size(), 0.0);
    for (int b = 0; b < count; ++b) {
        const double c = where(random), s = width(random), a = height(random);
        for (std::size_t i = 0; i < p.size(); ++i) p[i] += a * std::exp(-0.5 * std::pow((e.t[i] - c) / s, 2));
    }
    return p;
}

TEST(DensitySummary, SmoothDensitiesWithSeveralPeaksMatchTheReference)
{
    std::mt19937_64 random(14);
    const Epochs grids[] = {even_epochs(0, 1, 1901), even_epochs(3.3, 2.5, 758), even_epochs(500, 7, 37),
                            even_epochs(0, 0.5, 1203)};
    for (const Epochs& e : grids) {
        for (int count = 1; count <= 4; ++count) {
            for (int draw = 0; draw < 6; ++draw) {
                const std::vector<double> p = bumps(e, random, count);
                for (const double level : {0.5, 0.68, 0.95, 0.999}) {
                    SCOPED_TRACE(testing::Message() << e.t.size() << " epochs, " << count << " peaks, draw " << draw
                                                    << ", level " << level);
                    expect_reference(e, p, level);
                }
            }
        }
    }
}

// Noise turns at almost every epoch, plateaus tie many values, a spike
// holds the level alone, a spike over a sloping tail holds about the level's
// share, tails of zeros hold nothing, and a density of zeros has every epoch
// in its interval; epochs unevenly spaced too.
TEST(DensitySummary, NoisePlateausSpikesAndZeroTailsMatchTheReference)
{
    std::mt19937_64 random(1900);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> uneven(600);
    double t = -40.0;
    for (double& x : uneven) x = (t += 0.25 + 3.0 * uniform(random));
    for (const Epochs& e : {even_epochs(0, 1, 1901), epochs_of(uneven), even_epochs(0, 1, 2), even_epochs(0, 1, 9)}) {
        const std::size_t n = e.t.size();
        std::vector<std::pair<const char*, std::vector<double>>> cases;
        std::vector<double> noise(n), plateaus(n), spike(n, 1e-3), tails(n, 0.0), flat(n, 0.25), zeros(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            noise[i] = uniform(random);
            plateaus[i] = std::floor(4.0 * std::sin(static_cast<double>(i) / 40.0) + 4.0);
            if (i >= n / 3 && i < n / 2) tails[i] = 1.0 + std::sin(static_cast<double>(i));
        }
        spike[n / 2] = 1e6;
        // A spike of ten epochs over a sloping tail, holding a little under,
        // at and a little over the level's share of the area.
        for (const double share : {0.95 - 1e-3, 0.95, 0.95 + 1e-3, 0.5 - 1e-3, 0.5 + 1e-3}) {
            std::vector<double> p(n);
            for (std::size_t i = 0; i < n; ++i)
                p[i] = (1.0 - share) * (0.5 + static_cast<double>(i) / static_cast<double>(n)) / static_cast<double>(n);
            for (std::size_t i = n / 3; i < std::min(n, n / 3 + 10); ++i) p[i] += share / 10.0;
            cases.emplace_back("spike over a sloping tail", p);
        }
        cases.insert(cases.end(), {{"noise", noise},
                                   {"plateaus", plateaus},
                                   {"spike", spike},
                                   {"tails", tails},
                                   {"flat", flat},
                                   {"zeros", zeros}});
        for (const auto& [name, p] : cases) {
            for (const double level : {0.5, 0.95}) {
                SCOPED_TRACE(testing::Message() << name << ", " << n << " epochs, level " << level);
                expect_reference(e, p, level);
            }
        }
    }
}

// The four-wide pass against the one-at-a-time one, bit for bit (the
// scaled values stored, the intervals, the mode and the median, which is
// formed from the pass's partial sums): epochs a year apart (weights of one
// inside, added without multiplying), half a year and seven years apart, for
// lengths of every remainder modulo sixteen, over densities that turn at
// every epoch, at a few and nowhere.
TEST(DensitySummary, FourWideAndOneAtATimePassesGiveTheSameBits)
{
    EXPECT_TRUE(arven::dating_epochs({0, 1, 2, 3}).unit_weights);
    EXPECT_TRUE(arven::dating_epochs({-5, -4}).unit_weights);
    EXPECT_FALSE(arven::dating_epochs({0, 0.5, 1, 1.5}).unit_weights);
    EXPECT_FALSE(arven::dating_epochs({0, 7, 14, 21}).unit_weights);
    EXPECT_FALSE(arven::dating_epochs({0, 1, 2, 4, 5}).unit_weights);
    std::mt19937_64 random(16);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 2; n <= 49; ++n) lengths.push_back(n);
    lengths.insert(lengths.end(), {255, 256, 257, 1901});
    for (const double step : {1.0, 0.5, 7.0}) {
        for (const std::size_t n : lengths) {
            const Epochs e = even_epochs(-300, step, n);
            ASSERT_EQ(e.unit_weights, step == 1.0 || n == 2);  // two epochs have no weights inside
            std::vector<double> noise(n), smooth = bumps(e, random, 3), rising(n);
            for (std::size_t i = 0; i < n; ++i) {
                noise[i] = uniform(random);
                rising[i] = static_cast<double>(i + 1);
            }
            for (const auto& [name, p] :
                 {std::pair{"noise", noise}, std::pair{"bumps", smooth}, std::pair{"rising", rising}}) {
                for (const double level : {0.5, 0.95}) {
                    SCOPED_TRACE(testing::Message()
                                 << name << ", " << n << " epochs " << step << " apart, level " << level);
                    arven::Density d[2];
                    for (const bool wide : {true, false}) {
                        arven::SummaryWorkspace work;
                        work.wide_loops = wide;
                        d[wide].value = p;
                        arven::summarise_scaled_density(e.view(), d[wide].value.data(), 0.3, level, work, d[wide]);
                    }
                    EXPECT_EQ(d[1].value, d[0].value);
                    ASSERT_EQ(d[1].hpd.size(), d[0].hpd.size());
                    for (std::size_t i = 0; i < d[0].hpd.size(); ++i) {
                        EXPECT_EQ(d[1].hpd[i].from, d[0].hpd[i].from);
                        EXPECT_EQ(d[1].hpd[i].to, d[0].hpd[i].to);
                    }
                    EXPECT_EQ(d[1].mode, d[0].mode);
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(d[1].median), std::bit_cast<std::uint64_t>(d[0].median));
                }
            }
        }
    }
}

// Small whole numbers on whole-year epochs: every mass is a sum of halves,
// exact in any order, so a set holding exactly the level's share (no more)
// is the smallest and must be chosen over the one with one more value.  The
// values scaled on the pass are scaled by a power of two, which keeps them
// and their masses exact.
TEST(DensitySummary, ExactSharesChooseTheSmallestSet)
{
    std::mt19937_64 random(875);
    std::uniform_int_distribution<int> small(0, 8);
    for (const auto& [n, draws] : {std::pair{std::size_t{7}, 400}, std::pair{std::size_t{16}, 400},
                                   std::pair{std::size_t{200}, 300}, std::pair{std::size_t{1901}, 20}}) {
        const Epochs e = even_epochs(0, 1, n);
        for (int draw = 0; draw < draws; ++draw) {
            std::vector<double> noise(n), bump(n), smooth = bumps(e, random, 1 + draw % 3);
            const double top = *std::max_element(smooth.begin(), smooth.end());
            for (std::size_t i = 0; i < n; ++i) {
                noise[i] = small(random);
                bump[i] = std::floor(8.0 * smooth[i] / top);
            }
            for (const auto& [name, p] :
                 {std::pair{"whole-number noise", noise}, std::pair{"whole-number bumps", bump}}) {
                for (const double level : {0.5, 0.75, 0.875}) {
                    SCOPED_TRACE(testing::Message()
                                 << name << ", " << n << " epochs, draw " << draw << ", level " << level);
                    expect_reference(e, p, level, 0.25);
                }
            }
        }
    }
    // 0, 1, 2, 5, 0: the 5 and the 2 hold exactly 7 of 8 parts.
    const Epochs e = even_epochs(0, 1, 5);
    const std::vector<double> p = {0, 1, 2, 5, 0};
    expect_reference(e, p, 0.875, 0.25);
    arven::SummaryWorkspace work;
    arven::Density d;
    arven::summarise_density_values(e.view(), p.data(), 0.875, work, d);
    EXPECT_EQ(arven::intervals_text(d.hpd, 0), "2 - 3 AD (87.5 %)");
}

}  // namespace
