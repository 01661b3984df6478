// A program that uses the model library and nothing else: it loads a broken
// coefficient file and goes on after catching the failure, asks the cap basis
// beneath the library for a Legendre value that cannot be computed and goes
// on after catching that failure too, loads the good file twice, evaluates a
// field and a curve, and must write nothing at all (the test that runs it
// checks that its standard output and error stay empty).
// The exit status says which step went wrong: 0 when all went well.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "model/model.hpp"

namespace {

enum Status {
    OK = 0,
    SCRATCH_FAILED = 2,
    BROKEN_FILE_LOADED = 3,
    WRONG_FAILURE = 4,
    LOADS_DIFFER = 5,
    FIELD_WRONG = 6,
    CURVE_WRONG = 7,
    UNEXPECTED_FAILURE = 8,
    LEGENDRE_FAILURE_NOT_THROWN = 9,
};

int run()
{
    char scratch[] = "/tmp/model-library-only-XXXXXX";
    if (::mkdtemp(scratch) == nullptr) return SCRATCH_FAILED;
    const std::string broken = std::string(scratch) + "/broken.inp";
    std::FILE* file = std::fopen(broken.c_str(), "w");
    if (file == nullptr) return SCRATCH_FAILED;
    std::fputs("2.6837687E+04 9.2743589E+03 not-a-number\n", file);
    std::fclose(file);

    int status = OK;
    try {
        model::CoefficientHistory::load(broken);
        status = BROKEN_FILE_LOADED;
    } catch (const model::LoadError& error) {
        if (error.kind() != model::LoadError::Kind::BadValue) status = WRONG_FAILURE;
    }
    std::remove(broken.c_str());
    ::rmdir(scratch);
    if (status != OK) return status;

    // A cap colatitude of 0: the Legendre computation refuses it, and the
    // refusal must come back as an exception, never as a report that ends
    // the process.
    try {
        double p = 0.0, dp = 0.0, mp = 0.0;
        int troubles = 0;
        geometry::CAPBAS(1, 2.5, 0.0, p, dp, mp, troubles);
        return LEGENDRE_FAILURE_NOT_THROWN;
    } catch (const std::runtime_error&) {
    }

    const std::string good = ARVEN_DATA_DIR "/ARV_coeff_00.inp";
    const model::CoefficientHistory first = model::CoefficientHistory::load(good);
    const model::CoefficientHistory second = model::CoefficientHistory::load(good);
    if (first.records() != second.records() || first.sha256() != second.sha256()) return LOADS_DIFFER;

    // Paris in 1500 AD: a northern declination of a few degrees and a steep
    // downward inclination.
    const model::SiteBasis paris = model::site_basis(48.85, 2.35);
    const model::Direction d = model::direction(model::field(paris, first.at(1500.0)), 1500.0);
    if (!(d.dec > -20.0 && d.dec < 20.0 && d.inc > 50.0 && d.inc < 80.0 && d.edec > 0.0 && d.einc > 0.0)) {
        return FIELD_WRONG;
    }

    const std::vector<double> epochs = {1000.0, 1250.0, 1500.0, 1900.0};
    const std::vector<model::Direction> curve = model::curve(paris, model::epoch_table(second, epochs));
    if (curve.size() != epochs.size() || curve[2].dec != d.dec || curve[2].inc != d.inc) return CURVE_WRONG;
    return OK;
}

}  // namespace

int main()
{
    try {
        return run();
    } catch (...) {
        return UNEXPECTED_FAILURE;
    }
}
