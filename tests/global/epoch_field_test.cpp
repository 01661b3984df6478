// The model prepared at an epoch against the plain per-point path: the same
// bits for every bundled model at random sites and epochs (the span's ends
// included), for a prepared epoch moved along a curve, for the model's own
// errors, and the same refusals.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "global/epoch_field.hpp"
#include "global/field_uncertainty.hpp"
#include "global/global_model.hpp"
#include "global/harmonic_sum.hpp"
#include "global/tabulated_file.hpp"

namespace {

struct Bundled {
    const char* name;
    const char* file;  // a spline model's file, or a tabulated model's stem
    bool tabulated;
};

const Bundled BUNDLED[] = {
    {"ARCH10k.1", "ARCH10k.1", false},  {"CALS10k.2", "CALS10k.2", false},   {"ArchKalmag14k.r", "archkalmag14k", true},
    {"SHA.DIF.14k", "shadif14k", true}, {"BIGMUDI4k.1", "bigmudi4k1", true}, {"SHAWQ2k", "shawq2k", true},
};

global::GlobalModel load(const Bundled& b)
{
    const std::string base = std::string(GLOBAL_DATA_DIR) + "/" + b.file;
    if (!b.tabulated) return global::GlobalModel::load(base);
    return global::GlobalModel::load_tabulated({base + "_t.dat", base + "_c.dat", base + "_ec.dat"});
}

std::uint64_t bits(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

// Every member of the two fields, bit for bit (NaN never occurs: the model
// refuses a field that is not finite).
void expect_same_bits(const global::Field& fast, const global::Field& plain, const std::string& where)
{
    EXPECT_EQ(bits(fast.north), bits(plain.north)) << where;
    EXPECT_EQ(bits(fast.east), bits(plain.east)) << where;
    EXPECT_EQ(bits(fast.down), bits(plain.down)) << where;
    EXPECT_EQ(bits(fast.declination), bits(plain.declination)) << where;
    EXPECT_EQ(bits(fast.inclination), bits(plain.inclination)) << where;
    EXPECT_EQ(bits(fast.intensity), bits(plain.intensity)) << where;
}

void expect_same_bits(const global::FieldErrors& fast, const global::FieldErrors& plain, const std::string& where)
{
    const double a[] = {fast.north,
                        fast.east,
                        fast.down,
                        fast.declination,
                        fast.inclination,
                        fast.intensity,
                        fast.declination_inclination,
                        fast.declination_intensity,
                        fast.inclination_intensity};
    const double b[] = {plain.north,
                        plain.east,
                        plain.down,
                        plain.declination,
                        plain.inclination,
                        plain.intensity,
                        plain.declination_inclination,
                        plain.declination_intensity,
                        plain.inclination_intensity};
    for (std::size_t k = 0; k < std::size(a); ++k) EXPECT_EQ(bits(a[k]), bits(b[k])) << where << " error " << k;
}

// Epochs across the span: both ends, and random ones between.
std::vector<double> epochs_of(const global::GlobalModel& model, std::mt19937_64& random, int count)
{
    std::uniform_real_distribution<double> inside(model.first_epoch(), model.last_epoch());
    std::vector<double> epochs = {model.first_epoch(), model.last_epoch()};
    while (static_cast<int>(epochs.size()) < count) epochs.push_back(inside(random));
    return epochs;
}

// Random sites, the poles and longitudes beyond one turn among them.
std::vector<global::Site> sites_of(std::mt19937_64& random, int count)
{
    std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-540.0, 540.0);
    std::vector<global::Site> sites = {global::make_site(90.0, 12.0), global::make_site(-90.0, -150.0)};
    while (static_cast<int>(sites.size()) < count) sites.push_back(global::make_site(lat(random), lon(random)));
    return sites;
}

TEST(GlobalEpochField, SameBitsAsThePlainPathForEveryBundledModel)
{
    std::mt19937_64 random(25);
    for (const Bundled& b : BUNDLED) {
        const global::GlobalModel model = load(b);
        // One prepared epoch moved from epoch to epoch, as a curve does.
        global::EpochField moved(model, model.first_epoch());
        for (const double epoch : epochs_of(model, random, 40)) {
            const global::EpochField at(model, epoch);
            moved.set_epoch(epoch);
            EXPECT_EQ(bits(at.epoch()), bits(epoch));
            for (const global::Site& site : sites_of(random, 60)) {
                const global::Field plain = model.field(site, epoch);
                const std::string where = std::string(b.name) + " at " + std::to_string(site.latitude) + ", " +
                                          std::to_string(site.longitude) + ", epoch " + std::to_string(epoch);
                expect_same_bits(at.field(site), plain, where);
                expect_same_bits(moved.field(site), plain, where + " (moved)");
            }
        }
    }
}

// The model's own errors: a design per site (the costly part), then every
// epoch's prepared uncertainties against the plain path's.
TEST(GlobalEpochField, SameErrorsAsThePlainPathForEveryModelWithUncertainties)
{
    std::mt19937_64 random(2025);
    for (const Bundled& b : BUNDLED) {
        const global::GlobalModel model = load(b);
        if (!model.has_uncertainty()) continue;
        const std::vector<double> epochs = epochs_of(model, random, 8);
        global::EpochField at(model, epochs.front());
        for (const global::Site& site : sites_of(random, 4)) {
            const global::SiteDesign design = global::site_design(site, model.max_degree());
            for (const double epoch : epochs) {
                at.set_epoch(epoch);
                global::FieldErrors fast, plain;
                const global::Field f = at.field(site, design, fast);
                const global::Field p = model.field(site, epoch, design, plain);
                const std::string where = std::string(b.name) + " epoch " + std::to_string(epoch);
                expect_same_bits(f, p, where);
                expect_same_bits(fast, plain, where);
            }
        }
    }
}

// The design, each coefficient's sum stopped at its degree and order, gives
// the bits of each coefficient alone in the whole plain sum.
TEST(GlobalEpochField, SiteDesignIsEachCoefficientAloneBitForBit)
{
    std::mt19937_64 random(125);
    for (const int degree : {1, 4, 10, 13}) {
        std::vector<double> unit(static_cast<std::size_t>(degree * (degree + 2)), 0.0);
        for (const global::Site& site : sites_of(random, 12)) {
            const global::SiteDesign design = global::site_design(site, degree);
            for (std::size_t i = 0; i < unit.size(); ++i) {
                unit[i] = 1.0;
                double north = 0.0, east = 0.0, down = 0.0;
                global::field_components(site, degree, unit.data(), north, east, down);
                unit[i] = 0.0;
                const std::string where = "degree " + std::to_string(degree) + " term " + std::to_string(i) + " at " +
                                          std::to_string(site.latitude);
                EXPECT_EQ(bits(design.north[i]), bits(north)) << where;
                EXPECT_EQ(bits(design.east[i]), bits(east)) << where;
                EXPECT_EQ(bits(design.down[i]), bits(down)) << where;
            }
        }
    }
}

TEST(GlobalEpochField, SiteMakerGivesTheBitsOfMakeSite)
{
    global::SiteMaker make;
    for (const double lat : {-90.0, -45.3, 0.0, 12.25, 89.999, 90.0}) {
        for (const double lon : {-540.0, -180.0, -0.0, 33.3, 180.0, 721.5}) {
            const global::Site a = make(lat, lon), b = global::make_site(lat, lon);
            EXPECT_EQ(bits(a.x), bits(b.x));
            EXPECT_EQ(bits(a.y), bits(b.y));
            EXPECT_EQ(bits(a.z), bits(b.z));
            for (int k = 0; k < 9; ++k) EXPECT_EQ(bits(a.rotation[k]), bits(b.rotation[k]));
        }
    }
    EXPECT_THROW(make(90.5, 0.0), global::ModelError);
    EXPECT_THROW(make(0.0, NAN), global::ModelError);
}

// The prepared epoch refuses what the plain path refuses, with its message;
// a refused move keeps the former epoch.
TEST(GlobalEpochField, RefusesWithThePlainPathsMessages)
{
    const global::GlobalModel model = load(BUNDLED[0]);
    const global::Site site = global::make_site(10.0, 20.0);
    const auto message = [](const auto& call) {
        try {
            call();
        } catch (const global::ModelError& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    for (const double epoch : {-8000.5, 1990.25, double(NAN), double(INFINITY)}) {
        const std::string plain = message([&] { model.field(site, epoch); });
        EXPECT_NE(plain, "accepted");
        EXPECT_EQ(message([&] { global::EpochField(model, epoch); }), plain);
        global::EpochField at(model, 1000.0);
        EXPECT_EQ(message([&] { at.set_epoch(epoch); }), plain);
        EXPECT_EQ(at.epoch(), 1000.0);
        expect_same_bits(at.field(site), model.field(site, 1000.0), "after a refused move");
    }
    const global::SiteDesign design = global::site_design(site, model.max_degree());
    global::FieldErrors errors;
    const global::EpochField at(model, 1000.0);
    EXPECT_EQ(message([&] { at.field(site, design, errors); }),
              message([&] { model.field(site, 1000.0, design, errors); }));
}

}  // namespace
