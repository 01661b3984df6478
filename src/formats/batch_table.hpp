// Dating many samples from one table: the samples are read one record at a
// time from a CSV file with a header row (or a MagIC sites table), dated
// against one model and range of epochs, and written one summary row each.
// A bad row is reported with its line number and skipped; the other rows are
// dated all the same.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "fieldwork/batch_dating.hpp"

namespace arven {

inline constexpr std::size_t MAX_BATCH_LINE = 65536;  // bytes; a longer line is refused

// One record of the input: a sample, or a row that could not be read.
struct BatchRecord {
    std::size_t line = 0;
    std::string problem;  // empty for a sample
    BatchSample sample;
};

// Reads a batch table from a stream, holding at most one line and a block of
// 64 KiB of the input at a time.
//
// The first line that is not blank and not a `#` comment is the header: it
// names the columns, case-insensitively, in any order, with the aliases
// id/site/sample/name, lat/latitude, lon/long/longitude, dec/dir_dec/D,
// inc/dir_inc/I and a95/alpha95/dir_alpha95, each possibly followed by a
// unit in parentheses or brackets ("Lat (°N)", "Dec [deg]"); other columns
// are carried along.  The separator (comma, tab or semicolon) is the one that splits the
// header into those names.  A MagIC sites table (first line "tab", TAB,
// "sites", then tab-separated column names) is read the same way.  A UTF-8
// byte-order mark is skipped; lines end in LF, CR LF or CR; fields may be
// quoted as in standard CSV (RFC 4180): "a, ""b""" is a, "b", and a quoted
// field may hold line breaks (kept as line feeds; the record is numbered by
// its first line), while a quote inside an unquoted field makes the row a
// problem.  A record, its lines together, holds at most MAX_BATCH_LINE
// bytes.  Numbers take a decimal point; with ';' or a tab between fields they
// may take a decimal comma instead, which with ',' between fields is refused
// with a message saying so.  Empty fields after the header's last are passed
// over, as are missing carried fields at a row's end.  Longitudes in
// (180, 360) (MagIC's [0, 360) convention) are read as the same longitude
// less 360.  A record that is not UTF-8 is decoded as Windows-1252 (which
// holds Latin-1's printable characters), or refused naming its line when it
// holds a byte that encoding leaves undefined: no other encoding's bytes
// reach the output.
class BatchReader {
public:
    // Reads up to the header.  Throws arven::Error, naming `name` and the
    // line, when there is no header with the six columns.  With `intensity`
    // (dating with a global model), the columns f/intensity (microtesla) or
    // int_abs (tesla, as MagIC writes it) and f_error/f_sigma (microtesla)
    // or int_abs_sigma (tesla) are read as a measured intensity instead of
    // being carried; with both, the direction's columns may be left out of
    // the header, and a row may leave the direction or the intensity empty
    // (not both).
    BatchReader(std::istream& in, std::string name, bool intensity = false);

    // The next record; false at the end of the input.  Blank lines, lines
    // of empty fields and `#` comment lines are passed over.
    bool next(BatchRecord& record);

    // The names of the columns carried along, as the header gives them.
    const std::vector<std::string>& extra_columns() const { return extra_names_; }

private:
    enum class LineState { Line, TooLong, End };
    LineState read_line();
    std::string problem_of(std::vector<std::string>& fields, BatchSample& sample) const;

    // The next bytes of the stream are read a block at a time: [at_, filled_)
    // are still to be read, and line_feed_ is the first line feed at or after
    // at_ (filled_ if none) whenever line_feed_ >= at_.
    bool fill();  // the next block; false at the end of the input
    void find_line_feed();

    std::istream& in_;
    std::string name_;
    std::vector<char> block_;
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
    std::size_t line_feed_ = 0;
    std::string line_;                 // the line last read, at most MAX_BATCH_LINE bytes
    std::string record_;               // the record last read: its lines, at most MAX_BATCH_LINE bytes
    std::vector<std::string> fields_;  // its fields, kept to be reused
    std::size_t line_number_ = 0;
    char separator_ = ',';
    std::size_t columns_ = 0;    // fields in the header
    std::size_t index_[6] = {};  // column of id, lat, lon, dec, inc, a95
    std::string names_[6];       // their names as the header gives them
    std::vector<std::size_t> extra_index_;
    std::vector<std::string> extra_names_;
    bool direction_columns_ = true;           // the header has dec, inc and a95
    std::size_t intensity_index_[2] = {};     // columns of f and f_error, when intensity_columns_
    double intensity_scale_[2] = {1.0, 1.0};  // microtesla per unit of the column
    std::string intensity_names_[2];
    bool intensity_columns_ = false;
};

// Splits `line` at `separator` into fields with standard CSV quoting.
// Unquoted fields are trimmed of blanks.  Returns an empty string, or what is
// wrong (an unclosed quote, text after a closing quote, a quote inside an
// unquoted field).
std::string split_fields(const std::string& line, char separator, std::vector<std::string>& fields);

// A field as CSV writes it: quoted (inner quotes doubled) when it holds a
// comma, a quote, a line end or outer blanks; line ends become blanks.
std::string csv_field(const std::string& text);

// Appends csv_field(text) to `out`.
void append_csv_field(std::string& out, const std::string& text);

// At most about 40 characters of `text` for a message: longer texts are cut
// (with "..."), control characters shown as '?'.
std::string excerpt(const std::string& text);

// The batch output formats: CSV summary rows, or a MagIC sites table.
enum class BatchFormat { Csv, Magic };

// A row skipped (with why) or a warning about a dated sample.
struct BatchNotice {
    std::size_t line = 0;
    std::string message;
    bool skipped = false;
};

// Every record of a batch table: the samples and the rows that could not be
// read, each in line order.
struct BatchInput {
    std::vector<BatchSample> samples;
    std::vector<BatchNotice> problems;
    std::vector<std::string> extra_columns;  // the names of the columns carried along
};

// Reads every record `reader` yields.
BatchInput read_batch(BatchReader& reader);

// The CSV summary's column header (the extra columns' names after the
// computed ones) and one sample's row: the interval texts of the
// single-sample summary, the combined density's mode, median, minimum
// chi-square and p-value, then the carried fields.
std::string batch_header(const std::vector<std::string>& extra_columns);
std::string batch_row(const BatchSample& sample, const DatingSummary& summary);
inline std::string batch_row(const BatchSample& sample, const DatingResult& result)
{
    return batch_row(sample, summary_of(result));
}

// The sample's row written in `buffer` (grown as needed and kept for the next
// row, so that rows are written without allocating); the view lasts until
// the buffer's next use.
std::string_view batch_row_in(std::string& buffer, const BatchSample& sample, const DatingSummary& summary);

}  // namespace arven
