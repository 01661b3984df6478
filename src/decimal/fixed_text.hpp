// The field-work tool's text helpers, below everything else of the tool:
// numbers as text and finished texts written to files.
#pragma once

#include <cstddef>
#include <string>

namespace arven {

// Room for write_fixed's text of any double with at most 17 decimals: a sign,
// 309 integer digits, the point and the decimals.
inline constexpr std::size_t FIXED_ROOM = 330;

// x with `decimals` decimals ("%.*f"), never a minus sign on a zero.
std::string fixed(double x, int decimals);

// Appends fixed(x, decimals) to `text` (0 <= decimals <= 17).
void append_fixed(std::string& text, double x, int decimals);

// Writes fixed(x, decimals) at `out`, which has room for FIXED_ROOM
// characters (0 <= decimals <= 17), and returns the end of what it wrote.
// Up to four decimals and below 1e14 the digits come from the exact integer
// split of x (decimal/exact_units.hpp), beyond from the general conversion.
char* write_fixed(char* out, double x, int decimals);

// Writes x with `decimals` decimals exactly as "%.*f" writes it, a minus
// sign on a negative value that prints as zero included ("-0.00"; "nan",
// "inf" and their negatives for the rest), at `out`, which has room for
// FIXED_ROOM characters (0 <= decimals <= 17); returns the end of what it
// wrote.  For texts that have always kept printf's sign.
char* write_printf_fixed(char* out, double x, int decimals);

// Room for write_three_significant's text of any double.
inline constexpr std::size_t THREE_SIGNIFICANT_ROOM = 32;

// Writes x with three significant digits, as "%.3g" writes it (p-values in
// tables), at `out`, which has room for THREE_SIGNIFICANT_ROOM characters,
// and returns the end of what it wrote.
char* write_three_significant(char* out, double x);

// Room for write_scientific's and write_general's text of any double with at
// most 17 decimals or significant digits: a sign, 18 digits, the point and a
// four-character exponent.
inline constexpr std::size_t SCIENTIFIC_ROOM = 32;

// Writes x as "%.*e" writes it with `decimals` decimals (0 <= decimals <=
// 17; densities in tables), at `out`, which has room for SCIENTIFIC_ROOM
// characters, and returns the end of what it wrote.
char* write_scientific(char* out, double x, int decimals);

// Writes x as "%.*g" writes it with `significant` digits (1 <= significant
// <= 17), at `out`, which has room for SCIENTIFIC_ROOM characters, and
// returns the end of what it wrote.
char* write_general(char* out, double x, int significant);

// What the whole of a text is as a decimal number.
enum class DecimalText { Number, NotANumber, NotFinite };

// Reads all of `text` as a plain decimal number (an optional sign, digits
// with an optional point, an optional exponent; no blanks, no hexadecimal,
// no "inf" or "nan") into `value`, as strtod rounds it: a magnitude below
// the smallest double reads as zero or a subnormal, one beyond the largest
// is NotFinite.
DecimalText read_decimal(const std::string& text, double& value);

}  // namespace arven
