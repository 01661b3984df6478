// Pairs of first-kind values in ordinary doubles, several pairs at once:
// bit for bit the entry's values wherever they are given, and nothing where
// the entry would need the extended range or handles the degree otherwise.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "legendre/fixed_order.hpp"
#include "legendre/legendre.hpp"

namespace {

using Degree = legendre::FirstKindPairs::Degree;

constexpr double DEGREE = 0.017453292519943295;

bool same_bits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The cap basis functions, in the model's order.
const std::vector<Degree> CAP = {{2.9322760105133057, 0},
                                 {2.2753965854644775, 1},
                                 {5.012004852294922, 0},
                                 {5.012004852294922, 1},
                                 {4.090468883514404, 2}};

// Colatitudes from a hair above the pole to the equator, 0 to 40 degrees
// densely.
std::vector<double> colatitudes()
{
    std::vector<double> thetas;
    for (int step = 1; step <= 4000; ++step) thetas.push_back(step * 0.01 * DEGREE);
    for (double t = 1e-6; t < 1.5; t *= 1.9) thetas.push_back(t);
    thetas.push_back(2.0 * std::atan(1.0));
    return thetas;
}

// Evaluates `group` at every colatitude and compares each value given with
// the entry's; returns how many colatitudes gave values.
int check_against_entry(const std::vector<Degree>& group)
{
    const legendre::FirstKindPairs pairs(group);
    int given = 0;
    int mismatches = 0;
    for (const double theta : colatitudes()) {
        std::array<double, legendre::FirstKindPairs::MAX_PAIRS> below{}, value{};
        if (!pairs.evaluate(legendre::colatitude_terms(theta), below, value)) continue;
        ++given;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const legendre::ExtendedValue want_below =
                legendre::legendre_p_extended(group[i].nu - 1.0, group[i].m, theta);
            const legendre::ExtendedValue want = legendre::legendre_p_extended(group[i].nu, group[i].m, theta);
            const bool same = want_below.exponent == 0 && want.exponent == 0 && same_bits(below[i], want_below.value) &&
                              same_bits(value[i], want.value);
            if (!same && ++mismatches <= 10) {
                ADD_FAILURE() << "nu " << group[i].nu << ", m " << group[i].m << ", theta " << theta << ": " << below[i]
                              << ", " << value[i] << " against " << want_below.value << ", " << want.value;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    return given;
}

// The cap's five pairs together, each of a spread of other degrees and
// orders alone, and a full group of eight whose series end after different
// numbers of terms.
TEST(FirstKindPairs, GiveTheEntrysValuesBitForBit)
{
    // Over the whole hemisphere the cap functions never need the extended
    // range.
    EXPECT_EQ(check_against_entry(CAP), static_cast<int>(colatitudes().size()));
    int given = 0;
    for (const double nu : {0.3, 1.5, 3.75, 7.01, 12.2753965854644775}) {
        for (const std::int32_t m : {0, 1, 2, 3}) given += check_against_entry({{nu, m}});
    }
    EXPECT_GT(given, 70000);
    std::vector<Degree> mixed = CAP;
    mixed.insert(mixed.end(), {{0.3, 2}, {12.2753965854644775, 3}, {1.5, 0}});
    EXPECT_GT(check_against_entry(mixed), 4000);
}

TEST(FirstKindPairs, GiveNothingWhereTheEntryWouldWorkOtherwise)
{
    const double theta = 20.0 * DEGREE;
    struct Case {
        std::vector<Degree> group;
        double theta;
    };
    std::vector<Degree> nine(9, {2.5, 1});
    std::vector<Degree> one_whole = CAP;
    one_whole.push_back({3.0, 0});
    const Case cases[] = {
        {{{3.0, 0}}, theta},     // whole degree: the series ends on exact zeros
        {{{-0.2, 0}}, theta},    // degree - 1 below -1: outside the entry's range
        {{{250.3, 200}}, 1e-4},  // values far below the double range
        {CAP, 0.0},              // no colatitude
        {CAP, 2.0},              // beyond the equator
        {nine, theta},           // more pairs than a group holds
        {one_whole, theta},      // one pair of the group cannot be given
    };
    for (const Case& c : cases) {
        const legendre::FirstKindPairs pairs(c.group);
        std::array<double, 9> below{}, value{};
        below.fill(-7.0);
        value.fill(-7.0);
        EXPECT_FALSE(pairs.evaluate(legendre::colatitude_terms(c.theta), below, value))
            << c.group.size() << " pairs from nu " << c.group[0].nu << ", theta " << c.theta;
        for (std::size_t i = 0; i < below.size(); ++i) {
            EXPECT_EQ(below[i], -7.0);
            EXPECT_EQ(value[i], -7.0);
        }
    }
}

// The prepared pairs against the routine they stand for: the same result at
// every colatitude and, where it is true, the same bits, for groups that give
// values, groups whose terms, sums, order factors or ladders leave the band
// on the way, and requests that are not prepared at all.
TEST(PairsInBand, AgreeWithTheSideBySideSeriesBitForBit)
{
    using legendre::PairRequest;
    const auto pairs_of = [](const std::vector<Degree>& degrees) {
        std::vector<PairRequest> requests;
        for (const Degree& d : degrees) requests.push_back({d.nu - 1.0, d.nu, d.m});
        return requests;
    };
    std::vector<Degree> mixed = CAP;
    mixed.insert(mixed.end(), {{0.3, 2}, {12.2753965854644775, 3}, {1.5, 0}});
    const std::vector<std::vector<PairRequest>> groups = {
        pairs_of(CAP),
        pairs_of(mixed),
        pairs_of({{0.3, 0}, {7.01, 3}}),
        pairs_of({{250.3, 200}}),            // the order's factor leaves the band near the pole
        pairs_of({{10000.3, 0}, {2.5, 1}}),  // the series' terms leave the band near the equator
        pairs_of({{60.7, 1}, {600.2, 0}}),   // long ladders
        {{0.3, 1.8, 0}},                     // series that start at different degrees: not prepared
        {{2.25, 3.25, 1}, {3.25, 4.25, 1}},
    };
    std::vector<double> thetas = colatitudes();
    thetas.insert(thetas.end(), {1e-300, 1e-9, 1.5707963267948966});
    int given = 0;
    int refused = 0;
    int mismatches = 0;
    // The lanes four at a time (where the processor can) and two at a time.
    for (const bool widest : {true, false}) {
        for (const std::vector<PairRequest>& group : groups) {
            const legendre::PairsInBand prepared(group, widest);
            for (const double theta : thetas) {
                const legendre::ColatitudeTerms terms = legendre::colatitude_terms(theta);
                std::array<double, 8> below{}, at{}, want_below{}, want_at{};
                const bool got = prepared.evaluate(terms, below, at);
                const bool want = legendre::first_kind_pairs_in_band(group, terms, want_below, want_at);
                bool same = got == want;
                for (std::size_t i = 0; same && want && i < group.size(); ++i) {
                    same = same_bits(below[i], want_below[i]) && same_bits(at[i], want_at[i]);
                }
                if (!same && ++mismatches <= 10) {
                    ADD_FAILURE() << (widest ? "widest" : "two wide") << ", pairs from nu " << group[0].DNU_AT
                                  << ", theta " << theta << ": " << got << " " << below[0] << ", " << at[0]
                                  << " against " << want << " " << want_below[0] << ", " << want_at[0];
                }
                (want ? given : refused) += 1;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Both outcomes occur often enough for the comparison to mean something.
    EXPECT_GT(given, 20000);
    EXPECT_GT(refused, 100);
}

}  // namespace
