// The grid report, record by record.
#include "run/report.hpp"

#include "run/constants.hpp"
#include "textio/textio.hpp"

namespace run::detail {

// Connects unit 61 to the report. The heading, the rows and the closing all write to that unit, so
// they must follow this call.
void write_report_title()
{
    textio::UNITOPEN(REPORT_UNIT, REPORT_FILE);
    textio::FMTWRITE(REPORT_UNIT, "('      ARVEN.MA.3 Regional Archaeomagnetic Model')");
    textio::FMTWRITE(REPORT_UNIT, "('         for Europe for the last 2000 years')");
    textio::FMTWRITE(REPORT_UNIT, "(' ')");
}

void write_report_heading(double time)
{
    // F8.1 right-aligns the epoch in eight columns, so epoch 1200 gives "Time:   1200.0AD".
    textio::FMTWRITE(REPORT_UNIT, "('Time: ',1F8.1,'AD')", {time});
    textio::LSTWRITE(REPORT_UNIT);
    textio::FMTWRITE(REPORT_UNIT, "('                            *Errors at 95% of confidence')");
    textio::LSTWRITE(REPORT_UNIT);
    textio::FMTWRITE(REPORT_UNIT, "('   Lat     Lon    Dec(deg.)  Inc(deg.)  eDec(deg.)  eInc(deg.)')");
}

void write_report_row(const model::SiteBasis& basis, const model::Field& result)
{
    // Widths 7, 8, 10, 11, 12 and 12 give 60-column rows that line up under the heading. The site
    // printed is the one the basis was evaluated at.
    textio::FMTWRITE(REPORT_UNIT, "(1F7.2,1F8.2,1F10.2,1F11.2,2F12.2)",
                     {basis.evaluated_latitude, basis.evaluated_longitude, result.declination, result.inclination,
                      result.declination_error, result.inclination_error});
}

void write_report_closing()
{
    textio::FMTWRITE(REPORT_UNIT, "(' ')");
    // The model's publication of 2007, in at most 54 characters a record.
    textio::FMTWRITE(REPORT_UNIT, "('Reference: the authors of the ARVEN.MA.3 model (2007)')");
    textio::FMTWRITE(REPORT_UNIT, "('ARVEN.MA.3: the initial regional archaeomagnetic')");
    textio::FMTWRITE(REPORT_UNIT, "('model for Europe for the last 2000 years.')");
    textio::FMTWRITE(REPORT_UNIT, "('Submitted to an international journal of the')");
    textio::FMTWRITE(REPORT_UNIT, "('physics of the Earth interior and the planets.')");
    // Closing here ends the report; the end of the run closes only the units still open.
    textio::UNITCLOS(REPORT_UNIT);
}

}  // namespace run::detail
