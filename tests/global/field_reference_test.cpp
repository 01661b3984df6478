// The field of the bundled global models (spline and tabulated) against the
// independent numpy/scipy computation in reference/ (sites on every continent, near both poles, at
// the date line; epochs across the span including both ends).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "global/global_model.hpp"
#include "global/tabulated_file.hpp"

namespace {

// One data line of the reference file: the model's name, then nine numbers in the order of the
// fields declared here.
struct Row {
    std::string model;
    double latitude, longitude, epoch;
    double north, east, down, declination, inclination, intensity;
};

// A file that cannot be opened yields no rows rather than an error; the row-count assertion in the
// test catches that.
std::vector<Row> reference_rows()
{
    std::ifstream in(GLOBAL_FIELD_REFERENCE);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Skips blank lines, comment lines and the column header; rfind from position 0 is a
        // prefix test.
        if (line.empty() || line[0] == '#' || line.rfind("model,", 0) == 0) continue;
        std::istringstream fields(line);
        Row row;
        std::getline(fields, row.model, ',');
        // The pointers follow the column order, so filling them in turn fills the row. A missing
        // column leaves empty text, std::stod then throws std::invalid_argument, and the test
        // fails.
        double* values[] = {&row.latitude, &row.longitude,   &row.epoch,       &row.north,    &row.east,
                            &row.down,     &row.declination, &row.inclination, &row.intensity};
        for (double* value : values) {
            std::string text;
            std::getline(fields, text, ',');
            *value = std::stod(text);
        }
        rows.push_back(row);
    }
    return rows;
}

// The three names follow TabulatedFiles' order: _t for the epochs, _c for the coefficients and _ec
// for the sigmas.
global::GlobalModel tabulated(const std::string& stem)
{
    const std::string base = std::string(GLOBAL_DATA_DIR) + "/" + stem;
    return global::GlobalModel::load_tabulated({base + "_t.dat", base + "_c.dat", base + "_ec.dat"});
}

const global::GlobalModel& bundled(const std::string& name)
{
    // A function-local static is built once, on first use, and C++ makes that initialisation
    // thread-safe. All tests then share these models, so each file is read only once. at() throws
    // std::out_of_range for a name not listed here.
    static const std::map<std::string, global::GlobalModel> models = {
        {"ARCH10k.1", global::GlobalModel::load(GLOBAL_DATA_DIR "/ARCH10k.1")},
        {"CALS10k.2", global::GlobalModel::load(GLOBAL_DATA_DIR "/CALS10k.2")},
        {"ArchKalmag14k.r", tabulated("archkalmag14k")},
        {"SHA.DIF.14k", tabulated("shadif14k")},
        {"BIGMUDI4k.1", tabulated("bigmudi4k1")},
        {"SHAWQ2k", tabulated("shawq2k")},
    };
    return models.at(name);
}

TEST(GlobalFieldReference, ComponentsAgreeToOnePartInABillion)
{
    const std::vector<Row> rows = reference_rows();
    // Stops an empty or truncated reference file from passing with nothing compared.
    ASSERT_GE(rows.size(), 1350u);
    double worst = 0.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model + " at " + std::to_string(row.latitude) + ", " + std::to_string(row.longitude) +
                     ", epoch " + std::to_string(row.epoch));
        const global::Field f = bundled(row.model).field(row.latitude, row.longitude, row.epoch);
        // Each component to 1e-9 of its own size; a component that nearly
        // vanishes is held to 1e-9 of 1 % of F instead, since its digits come
        // from the cancellation of terms of the size of F.
        const double floor = 0.01 * row.intensity;
        const std::pair<double, double> components[] = {
            {f.north, row.north}, {f.east, row.east}, {f.down, row.down}, {f.intensity, row.intensity}};
        for (const auto& [got, want] : components) {
            // Example: with F = 50000 the floor is 500, so a north of 3 computed as 3.0004 gives
            // 4e-4 / 500 = 8e-13 and passes.
            const double relative = std::abs(got - want) / std::max(std::abs(want), floor);
            worst = std::max(worst, relative);
            EXPECT_LE(relative, 1e-9) << got << " against " << want;
        }
        // Declination and inclination are held to an absolute bound, not a relative one.
        EXPECT_NEAR(f.declination, row.declination, 1e-7);
        EXPECT_NEAR(f.inclination, row.inclination, 1e-7);
    }
    std::ostringstream worst_text;
    worst_text << worst;
    // The largest relative difference goes into the test report as a string.
    RecordProperty("worst_relative_difference", worst_text.str());
}

TEST(GlobalField, SpanEndsAreInsideAndEverythingBeyondIsRefused)
{
    const global::GlobalModel& model = bundled("ARCH10k.1");
    // The span's ends are inside it; the refused cases below lie just beyond them.
    EXPECT_EQ(model.first_epoch(), -8000.0);
    EXPECT_EQ(model.last_epoch(), 1990.0);
    EXPECT_NO_THROW(model.field(10.0, 20.0, -8000.0));
    EXPECT_NO_THROW(model.field(10.0, 20.0, 1990.0));
    const struct {
        double latitude, longitude, epoch;
        const char* message;
    } refused[] = {
        {10.0, 20.0, -8000.5, "epoch -8000.5 is outside the span"},
        {10.0, 20.0, 1990.25, "epoch 1990.25 is outside the span"},
        {10.0, 20.0, NAN, "epoch nan is outside the span"},
        {90.5, 20.0, 1000.0, "latitude 90.5 is outside [-90, 90] degrees"},
        {NAN, 20.0, 1000.0, "latitude nan is outside [-90, 90] degrees"},
        {10.0, INFINITY, 1000.0, "longitude inf is not a finite number"},
    };
    for (const auto& c : refused) {
        try {
            model.field(c.latitude, c.longitude, c.epoch);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const global::ModelError& error) {
            // Substring match, so a prefix such as the model's path before the message is allowed.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// At a geographic pole the local frame follows the given longitude; the field
// there must be finite and continuous with the field just beside the pole.
TEST(GlobalField, PolesAreRegularPoints)
{
    const global::GlobalModel& model = bundled("CALS10k.2");
    for (const double latitude : {90.0, -90.0}) {
        const global::Field at = model.field(latitude, 30.0, 500.0);
        // Moves 1e-7 degrees toward the equator at either pole: 89.9999999 and -89.9999999.
        const global::Field beside = model.field(latitude - std::copysign(1e-7, latitude), 30.0, 500.0);
        EXPECT_NEAR(at.north, beside.north, 1e-6 * at.intensity);
        EXPECT_NEAR(at.east, beside.east, 1e-6 * at.intensity);
        EXPECT_NEAR(at.down, beside.down, 1e-6 * at.intensity);
    }
}

TEST(GlobalField, LongitudesOneTurnApartGiveTheSameField)
{
    const global::GlobalModel& model = bundled("ARCH10k.1");
    // -180, 180 and 540 (180 plus 360) all name the same meridian.
    const global::Field west = model.field(-17.7, -180.0, -3000.0);
    const global::Field east = model.field(-17.7, 180.0, -3000.0);
    const global::Field wrapped = model.field(-17.7, 540.0, -3000.0);
    for (const global::Field& f : {east, wrapped}) {
        EXPECT_NEAR(f.north, west.north, 1e-9 * west.intensity);
        EXPECT_NEAR(f.east, west.east, 1e-9 * west.intensity);
        EXPECT_NEAR(f.down, west.down, 1e-9 * west.intensity);
    }
}

// One loaded model serves many threads: evaluation keeps no state, so every
// thread gets exactly the values of a serial run.
TEST(GlobalField, ThreadsShareOneModel)
{
    const global::GlobalModel& model = bundled("ARCH10k.1");
    // Each thread writes only to its own vector. The thread index shifts the longitude, so threads
    // evaluate different sites. Epochs run from -8000 to -8000 + 33.3 × 299 = 1956.7, inside the
    // span.
    const auto sweep = [&](int thread, std::vector<double>& out) {
        for (int k = 0; k < 300; ++k) {
            const double epoch = -8000.0 + 33.3 * k;
            const global::Field f = model.field(-80.0 + 0.5 * k, 1.2 * k - 180.0 + thread, epoch);
            out.push_back(f.north);
            out.push_back(f.east);
            out.push_back(f.down);
        }
    };
    constexpr int THREADS = 4;
    std::vector<std::vector<double>> serial(THREADS), parallel(THREADS);
    for (int t = 0; t < THREADS; ++t) sweep(t, serial[t]);
    std::vector<std::thread> threads;
    // std::ref is needed because std::thread copies its arguments; without it the thread would
    // fill a copy.
    for (int t = 0; t < THREADS; ++t) threads.emplace_back(sweep, t, std::ref(parallel[t]));
    for (std::thread& thread : threads) thread.join();
    // Vector equality compares every double exactly.
    EXPECT_EQ(parallel, serial);
}

}  // namespace
