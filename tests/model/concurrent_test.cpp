// Loads and evaluations from two threads at once give exactly what one thread
// gives alone.  Built and run under ThreadSanitizer by CI, so that any shared
// state written on the library path shows up as a data race.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "console_session.hpp"
#include "model/model.hpp"

namespace {

// Everything one worker computes: the history's checksum, the grid's fields
// at one epoch, the fields along one latitude from a basis circle and a curve
// at one site.
struct Work {
    std::string sha256;
    std::vector<model::Field> grid;
    std::vector<model::Field> row;
    std::vector<model::Direction> curve;
};

Work compute(bool from_memory, double epoch)
{
    const std::string path = ARVEN_DATA_DIR "/ARV_coeff_00.inp";
    const model::CoefficientHistory history =
        from_memory ? model::CoefficientHistory::parse(test_support::read_file(path), path)
                    : model::CoefficientHistory::load(path);
    Work work;
    work.sha256 = history.sha256();
    const model::CoefficientRecord coefficients = history.at(epoch);
    for (int lon = model::GRID_FIRST_LONGITUDE; lon <= model::GRID_LAST_LONGITUDE; lon += 3) {
        for (int lat = model::GRID_FIRST_LATITUDE; lat <= model::GRID_LAST_LATITUDE; lat += 3) {
            work.grid.push_back(model::field(model::site_basis(lat, lon), coefficients));
        }
    }
    // The circle's basis functions are formed once per process, by whichever
    // thread comes first.
    const model::BasisCircle circle(47.5);
    for (double lon = -15.0; lon <= 30.0; lon += 0.5) work.row.push_back(model::field(circle.at(lon), coefficients));
    std::vector<double> epochs;
    for (double t = 0.0; t <= 1900.0; t += 12.5) epochs.push_back(t);
    work.curve = model::curve(model::site_basis(41.9, 12.5), model::epoch_table(history, epochs));
    return work;
}

void expect_same(const Work& a, const Work& b)
{
    EXPECT_EQ(a.sha256, b.sha256);
    ASSERT_EQ(a.grid.size(), b.grid.size());
    for (std::size_t i = 0; i < a.grid.size(); ++i) {
        EXPECT_EQ(a.grid[i].x, b.grid[i].x) << i;
        EXPECT_EQ(a.grid[i].declination, b.grid[i].declination) << i;
        EXPECT_EQ(a.grid[i].inclination, b.grid[i].inclination) << i;
        EXPECT_EQ(a.grid[i].declination_error, b.grid[i].declination_error) << i;
        EXPECT_EQ(a.grid[i].inclination_error, b.grid[i].inclination_error) << i;
    }
    ASSERT_EQ(a.row.size(), b.row.size());
    for (std::size_t i = 0; i < a.row.size(); ++i) {
        EXPECT_EQ(a.row[i].x, b.row[i].x) << i;
        EXPECT_EQ(a.row[i].inclination_error, b.row[i].inclination_error) << i;
    }
    ASSERT_EQ(a.curve.size(), b.curve.size());
    for (std::size_t i = 0; i < a.curve.size(); ++i) {
        EXPECT_EQ(a.curve[i].dec, b.curve[i].dec) << i;
        EXPECT_EQ(a.curve[i].inc, b.curve[i].inc) << i;
        EXPECT_EQ(a.curve[i].einc, b.curve[i].einc) << i;
        EXPECT_EQ(a.curve[i].down, b.curve[i].down) << i;
    }
}

TEST(Concurrency, TwoThreadsLoadAndEvaluateAsOneThreadAlone)
{
    // The threads start together, so that the first Legendre evaluation of
    // the process (and its one-time set-up) happens in both at once.
    Work from_file, from_memory;
    std::latch start(2);
    std::thread a([&] {
        start.arrive_and_wait();
        from_file = compute(false, 1712.5);
    });
    std::thread b([&] {
        start.arrive_and_wait();
        from_memory = compute(true, 1712.5);
    });
    a.join();
    b.join();

    const Work alone = compute(false, 1712.5);
    expect_same(from_file, alone);
    expect_same(from_memory, alone);
}

}  // namespace
