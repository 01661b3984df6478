// The prediction run: one epoch asked at the console, the coefficient history
// interpolated to it, the fixed grid walked and reported.
#include "run/gridrun.hpp"

#include <memory>
#include <span>

#include "model/model.hpp"
#include "run/constants.hpp"
#include "run/report.hpp"
#include "textio/textio.hpp"

namespace run {

namespace {

using namespace detail;

void write_banner()
{
    textio::LSTWRITE(textio::CONSOLE, {"            ** ARVEN.MA.3 **"});
    textio::LSTWRITE(textio::CONSOLE, {"Directional Archaeomagnetic Prediction"});
    textio::LSTWRITE(textio::CONSOLE, {"             for Europe            "});
    textio::LSTWRITE(textio::CONSOLE, {"         for the last 2000 years"});
    textio::LSTWRITE(textio::CONSOLE, {" "});
    textio::LSTWRITE(textio::CONSOLE, {" ** Declination and Inclination Map **"});
    textio::LSTWRITE(textio::CONSOLE, {"      Time : 0 to 1900 AD (years)"});
    textio::LSTWRITE(textio::CONSOLE, {" "});
}

// Asks until the answer lies in 0..1900.  An answer that supplies no value
// leaves TIME as it was.
void ask_epoch(double& TIME)
{
    for (;;) {
        textio::LSTWRITE(textio::CONSOLE, {"Give Time (0 to 1900 AD):"});
        textio::LSTREAD(textio::CONSOLE, std::span<double>(&TIME, 1));
        textio::LSTWRITE(textio::CONSOLE, {" "});
        if (TIME < model::FIRST_EPOCH || TIME > model::LAST_EPOCH) {
            textio::LSTWRITE(textio::CONSOLE, {"Time is between 0 and 1900 AD"});
            continue;
        }
        return;
    }
}

// The coefficient file of the working directory, read through the record
// layer like every file of the program (a missing file is left behind empty
// and fails as an empty one; a failed read ends the run with its diagnostic).
// The records lie contiguous in file order, so one free-form read fills
// record 1 completely, then record 2, and so on.
model::CoefficientHistory load_history()
{
    // About 55 kB: kept off the stack.
    auto records = std::make_unique<model::CoefficientRecords>();
    textio::UNITOPEN(COEFFICIENT_UNIT, model::COEFFICIENT_FILE);
    textio::LSTREAD(COEFFICIENT_UNIT, std::span<double>(records->front().data(), model::NRECORDS * model::NENTRIES));
    textio::UNITCLOS(COEFFICIENT_UNIT);
    return model::CoefficientHistory::from_records(*records);
}

void run_sequence()
{
    write_report_title();
    write_banner();
    double TIME = 0.0;  // the accepted epoch, years AD
    ask_epoch(TIME);

    const model::CoefficientHistory history = load_history();
    const model::CoefficientRecord COEF = history.at(TIME);

    write_report_heading(TIME);
    model::walk_grid(COEF, [](const model::SiteBasis& basis, const model::Field& node) {
        for (int i = 0; i < basis.troubles; ++i) textio::LSTWRITE(textio::CONSOLE, {TROUBLES_WARNING});
        // One basis term per coefficient of a record, or the sums would pair
        // coefficients with the wrong functions.
        if (basis.terms != model::NBASIS) textio::STOPCODE("150", 150);
        write_report_row(basis, node);
    });
    write_report_closing();
    textio::STOPRUN();
}

}  // namespace

int GRIDRUN()
{
    return textio::run_program(run_sequence);
}

}  // namespace run
