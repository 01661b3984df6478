// Reading global model files: a small valid file read exactly, and files whose
// counts or values are wrong refused with one line naming the file and fault.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "console_session.hpp"
#include "global/global_model.hpp"
#include "model/model.hpp"

namespace {

// Linear splines (order 2) over 0 to 20 years AD, degree 1: three splines of
// (g10, g11, h11), with a Fortran exponent and free line breaks.
const std::string SMALL_MODEL =
    "0.0  20.0  2 lambda= 0.1D-12 (test)\n"
    "  1  0\n 3\n"
    "0 0 10 20 20\n"
    "1D0 2 3 3 4\n5\n5.0e0 6 +9\n";

TEST(GlobalModelFile, SmallModelReadsAndInterpolatesBetweenKnots)
{
    test_support::ScratchDirectory scratch;
    scratch.write("small.model", SMALL_MODEL);
    const global::GlobalModel model = global::GlobalModel::load((scratch / "small.model").string());
    EXPECT_EQ(model.header(), "0.0  20.0  2 lambda= 0.1D-12 (test)");
    EXPECT_EQ(model.spline_order(), 2);
    EXPECT_EQ(model.max_degree(), 1);
    EXPECT_EQ(model.spline_count(), 3u);
    const struct {
        double epoch;
        std::vector<double> gauss;
    } cases[] = {
        {0.0, {1, 2, 3}}, {5.0, {2, 3, 4}}, {10.0, {3, 4, 5}}, {15.0, {4, 5, 7}}, {20.0, {5, 6, 9}},
    };
    for (const auto& c : cases) EXPECT_EQ(model.coefficients(c.epoch), c.gauss) << "epoch " << c.epoch;
}

TEST(GlobalModelFile, FilesThatDoNotAddUpAreRefused)
{
    const std::string head = "0 20 2\n1 0 3\n0 0 10 20 20\n";
    const std::string long_token(100, '7');
    const struct {
        std::string content;
        std::string message;
    } cases[] = {
        {"", "line 1: the first line must begin with the first epoch, the last epoch and the spline order"},
        {"0 20\n1 0 3\n", "line 1: the first line must begin with"},
        {"0 x 2\n", "line 1: the last epoch 'x' is not a finite number"},
        {"20 0 2\n", "line 1: the span 20 to 0 is empty"},
        {"0 20 2.5\n", "line 1: the spline order is '2.5', expected a whole number from 1 to 20"},
        {"0 20 2\n", "the file ends before the maximum degree (line 2)"},
        {"0 20 2\n0 0 3\n", "line 2: the maximum degree is '0', expected a whole number from 1 to 120"},
        {"0 20 2\n1 7 3\n", "line 2: the second value of line 2 is '7', expected 0"},
        {"0 20 2\n1 0 1\n", "line 2: the number of splines is '1', expected a whole number from 2 to 1000000"},
        {"0 20 2\n120 0 1000000\n", "1000000 splines of degree 120 would need more than 10000000 coefficients"},
        {"0 20 2\n1 0 3\n0 0 10 20\n", "the file ends before knot 5 of the 5 (splines plus order)"},
        {"0 20 2\n1 0 3\n0 0 10\n5 20\n", "line 4: knot 4 (5) is smaller than the one before it (10)"},
        {"0 30 2\n1 0 3\n0 0 10 20 20\n",
         "the knots give a complete spline basis from 0 to 20, which does not cover the span 0 to 30"},
        {head + "1 2 3 4 5 6 7 8\n", "the file ends after 8 of the 9 Gauss coefficients (3 splines of 3)"},
        {head + "1 2 3 4 5 6 7 8 9\n10\n",
         "line 5: more values than the counts of line 2 allow (5 knots and 9 coefficients), first extra value '10'"},
        {head + "1 2 3 4 nan 6 7 8 9\n", "line 4: a Gauss coefficient 'nan' is not a finite number"},
        {head + "1 2 3 4 5 6 7 8 1e999\n",
         "line 4: a Gauss coefficient '1e999' is out of the range of double precision"},
        {head + "1 2 3 4 5,6 7 8 9\n", "line 4: a Gauss coefficient '5,6' is not a finite number"},
        {head + "1 2 3 4 +-5 6 7 8 9\n", "line 4: a Gauss coefficient '+-5' is not a finite number"},
        {head + long_token + "\n", "line 4: a token longer than 64 characters, '" + long_token.substr(0, 40) + "...'"},
        // A token is quoted as the file holds it (its exponent letter D not
        // rewritten), with control bytes and other encodings' bytes escaped.
        {head + "1 2 3 4 1.5Downed 6 7 8 9\n", "line 4: a Gauss coefficient '1.5Downed' is not a finite number"},
        {head + "1 2 3 4 \x1b[31m\a\xff'\\ 6 7 8 9\n",
         "line 4: a Gauss coefficient '\\x1B[31m\\x07\\xFF\\'\\\\' is not a finite number"},
        {head + "0 0 0 0 0 0 0 0 0\n", "all 9 Gauss coefficients are zero: the model has no field"},
    };
    test_support::ScratchDirectory scratch;
    for (const auto& c : cases) {
        scratch.write("bad.model", c.content);
        const std::string path = (scratch / "bad.model").string();
        try {
            global::GlobalModel::load(path);
            ADD_FAILURE() << "accepted a file expected to give: " << c.message;
        } catch (const global::ModelError& error) {
            const std::string what = error.what();
            EXPECT_EQ(what.rfind(path + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
}

// Where only some splines are zero the field vanishes between their knots;
// there it is refused, never given as a direction of 0 and 0 degrees.
TEST(GlobalModelFile, VanishingFieldIsRefusedAtEvaluation)
{
    test_support::ScratchDirectory scratch;
    scratch.write("zero.model", "0 20 2\n1 0 3\n0 0 10 20 20\n0 0 0 0 0 0 30000 0 0\n");
    const global::GlobalModel model = global::GlobalModel::load((scratch / "zero.model").string());
    EXPECT_GT(model.field(10.0, 10.0, 15.0).intensity, 0.0);
    try {
        model.field(10.0, 10.0, 5.0);
        ADD_FAILURE() << "a vanishing field was returned";
    } catch (const global::ModelError& error) {
        EXPECT_NE(std::string(error.what()).find("zero.model: the field vanishes at epoch 5"), std::string::npos)
            << error.what();
    }
}

// Values that read as doubles but overflow the field's sums give an error,
// never a field that is not finite.
TEST(GlobalModelFile, OverflowingCoefficientsAreRefusedAtEvaluation)
{
    test_support::ScratchDirectory scratch;
    scratch.write("huge.model", "0 20 2\n1 0 3\n0 0 10 20 20\n1e308 1e308 1e308 1 1 1 1 1 1\n");
    const global::GlobalModel model = global::GlobalModel::load((scratch / "huge.model").string());
    EXPECT_NO_THROW(model.field(10.0, 10.0, 15.0));
    try {
        model.field(10.0, 10.0, 2.0);
        ADD_FAILURE() << "an overflowing field was returned";
    } catch (const global::ModelError& error) {
        EXPECT_NE(std::string(error.what()).find("huge.model: the field at epoch 2 is not finite"), std::string::npos)
            << error.what();
    }
}

TEST(GlobalModelFile, MissingFilesAndDirectoriesAreRefused)
{
    test_support::ScratchDirectory scratch;
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {(scratch / "absent.model").string(), "cannot open the model file: No such file or directory"},
        {scratch.path().string(), "is a directory, not a model file"},
    };
    for (const auto& c : cases) {
        try {
            global::GlobalModel::load(c.path);
            ADD_FAILURE() << "accepted " << c.path;
        } catch (const global::ModelError& error) {
            EXPECT_EQ(std::string(error.what()), c.path + ": " + c.message);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "absent.model"));
}

// Loads `path` on another thread; a load that takes longer than ten seconds
// is a hang.
std::string load_within_seconds(const std::string& path)
{
    auto load = std::async(std::launch::async, [path]() -> std::string {
        try {
            return "loaded " + global::GlobalModel::load(path).sha256();
        } catch (const global::ModelError& error) {
            return error.what();
        }
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "loading " << path << " hangs";
        std::abort();  // the blocked thread cannot be joined
    }
    return load.get();
}

// A device is refused before it is opened; a named pipe without a writer reads
// at once as empty, and one with a writer is read until the writer closes it,
// its bytes checksummed as they arrive (a second open would wait forever).
TEST(GlobalModelFile, DevicesAreRefusedAndNamedPipesNeverHang)
{
    EXPECT_EQ(load_within_seconds("/dev/null"), "/dev/null: is a device, not a model file");
    EXPECT_EQ(load_within_seconds("/dev/zero"), "/dev/zero: is a device, not a model file");

    test_support::ScratchDirectory scratch;
    const std::string pipe = (scratch / "model.fifo").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_NE(load_within_seconds(pipe).find("line 1: the first line must begin with the first epoch"),
              std::string::npos);

    // The writer sends the model in two parts, the second after a pause.
    std::thread writer([&] {
        const int fd = ::open(pipe.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::size_t half = SMALL_MODEL.size() / 2;
        EXPECT_EQ(::write(fd, SMALL_MODEL.data(), half), static_cast<ssize_t>(half));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(::write(fd, SMALL_MODEL.data() + half, SMALL_MODEL.size() - half),
                  static_cast<ssize_t>(SMALL_MODEL.size() - half));
        ::close(fd);
    });
    // The reader opens the pipe once the writer has it open.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(load_within_seconds(pipe), "loaded " + model::sha256_hex(SMALL_MODEL));
    writer.join();
}

}  // namespace
