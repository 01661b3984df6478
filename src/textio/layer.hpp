// Internal to the record layer: the layer's saved state (one struct, one
// instance), the byte channels it writes and reads through, and the helpers
// shared by its operations.  Nothing here is part of the public interface.
#pragma once

#include "freeform/freeform.hpp"
#include "textio/textio.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace textio::detail {

inline constexpr std::size_t IO_BUFFER_BYTES = 64 * 1024;  // write flush threshold
inline constexpr int FREE_FORM_LINE_LIMIT = 79;            // columns of one free-form record
inline constexpr const char* CONSOLE_NAME = "CON";

// Buffered output to one descriptor.  `failed` is set after the first failed
// write; from then on the channel drops its bytes, so the end-of-run actions
// never report the same fault twice nor recurse on a broken console.
struct OutputChannel {
    int fd = -1;
    std::string buffer;
    bool failed = false;
};

// Buffered sequential input from one descriptor with the position needed by
// the diagnostics (line number) and by a first write after reading (offset).
using InputChannel = freeform::Input;

// A file unit connected by UNITOPEN.  Reading takes the named file itself;
// writing never touches it: the first write starts a replacement, a new file
// in the same directory, which takes the name when the unit is closed.  So
// the named file is either left as it was or replaced whole.
struct FileUnit {
    int unit = 0;
    std::string name;
    bool missing = false;  // the name did not exist at the open: reads see an empty file
    bool reading = false;  // in.fd is open on the named file (or the file is missing)
    bool written = false;  // a first write has started the replacement
    int replacement = -1;  // slot of the replacement file (replacement_path), or -1
    OutputChannel out;     // the replacement file once written
    InputChannel in;       // the named file
};

// One parsed item of a format literal.
struct FormatOp {
    enum class Kind { Text, Skip, Slash, Fixed, Integer, Alpha };
    Kind kind = Kind::Text;
    int repeat = 1;              // values taken by a value descriptor; Skip: the columns
    int width = 0;               // Fixed, Integer and a sized Alpha
    int decimals = 0;            // Fixed
    bool sized = false;          // Alpha: Aw rather than A
    std::size_t at = 0;          // position of the item in the format, for diagnostics
    std::size_t text_begin = 0;  // Text: its characters in FormatCache::texts
    std::size_t text_end = 0;
};

// The last format literal parsed without fault, kept with its items.
struct FormatCache {
    bool valid = false;
    std::string format;
    std::vector<FormatOp> ops;
    std::string texts;
};

// The layer's whole saved state.
struct Layer {
    ConsoleBinding binding;
    bool line_open = false;  // the last console record's line end is not yet written
    OutputChannel console_out;
    InputChannel console_in;
    std::vector<std::unique_ptr<FileUnit>> files;
    // Scratch of a formatted write: its records end to end and where each
    // ends, kept so their storage is reused by the next statement.
    std::string statement;
    std::vector<std::size_t> record_ends;
    FormatCache format_cache;
    // The operation under way and its unit, kept so that running out of
    // memory can still be reported against them (a memory failure is
    // reported without allocating); `opening` holds the name UNITOPEN is
    // connecting, cut to its size.
    const char* operation = "WRITE";
    int operation_unit = CONSOLE;
    char opening[256] = "";
};

Layer& layer();

bool is_console_unit(int unit);

// Records the operation under way (a text of static storage) and its unit.
inline void begin_operation(const char* operation, int unit)
{
    Layer& L = layer();
    L.operation = operation;
    L.operation_unit = unit;
}

// The file unit connected as `unit`, or nullptr.
FileUnit* find_file(int unit);

// Ends the run with a failure of the layer.
[[noreturn]] void fail(int code, std::string operation, std::string file_name, std::string description);

// Hands one complete record to a unit: console line control on the console,
// the record and CR LF on a file.
void emit_record(int unit, std::string_view record);

// Writes out the console's buffered bytes; a failure ends the run (WRITE, CON).
void flush_console();

// Appends bytes to the console, flushing when the buffer is full.
void console_bytes(std::string_view bytes);

// Writes out a file unit's buffer; a failure ends the run (WRITE).
void flush_file(FileUnit& file);

// Opens the named file of a unit for reading at its first read, when UNITOPEN
// left that to the read (a pipe, a socket or a device).  A pipe is read as a
// stream to its end; a device is refused with the file failure (OPEN).
void open_for_reading(FileUnit& file);

// Starts a unit's replacement at its first write: the new file beside the
// named one, holding what preceded the write position.
void start_replacement(FileUnit& file, std::int64_t write_position);

// Replacement files: new files created beside a named file, registered so
// that an interrupt (SIGINT, SIGTERM, SIGHUP) removes them before the
// process ends, and installed under the name by a rename.
inline constexpr int MAX_REPLACEMENTS = 16;

// Creates a new empty file in the directory of `name` with permission bits
// `mode` (before the umask) and returns its descriptor and its slot, or
// returns the errno of the failure with slot -1.
struct NewReplacement {
    int fd = -1;
    int slot = -1;
    int error = 0;
};
NewReplacement create_replacement(const std::string& name, unsigned mode);

// The path of a registered replacement.
const char* replacement_path(int slot);

// Renames the replacement over `name` (replacing a file, a link or another
// non-directory of that name) and releases its slot; returns 0 or the errno
// of the failure, after which the replacement is removed.  With keep_existing
// the name is only created: a file that appeared under it meanwhile stays.
int install_replacement(int slot, const std::string& name, bool keep_existing);

// Removes a replacement that will not be installed and releases its slot.
void discard_replacement(int slot);

// Removes every registered replacement (async-signal-safe), for an end of the
// process that skips the end-of-run actions.
void remove_all_replacements();

// Handles SIGINT, SIGTERM and SIGHUP (those not ignored) by removing every
// registered replacement and then ending the process by the same signal.
void remove_replacements_on_interrupt();

// Writes the diagnostic of a memory failure (ERR_MEMORY) against the
// operation under way, after what the console holds; allocates nothing.
void write_memory_diagnostic();

// The decimal digits of |x| rounded to `significant` digits, half away from
// zero, by way of the correctly rounded 17-digit form (first rounding).
// |x| = 0.D1D2...Dcount x 10^exponent; zero gives count 1, digit '0', exponent 0.
struct Digits {
    char digit[17];
    int count;
    int exponent;
};
Digits decimal_digits(double x);

// Rounds a digit string to `keep` digits (0 <= keep), a next digit of 5 or more
// adding one with carry; a carry out of the first digit gives "1" and raises the
// exponent.  keep = 0 leaves "1" (exponent + 1) or no digit at all (count 0).
void round_digits(Digits& d, int keep);

// The fixed-point text of render_fixed by the exact digits of x, for every
// x and every count of decimals.
std::string render_fixed_exact(double x, int decimals);

// The fast path of render_fixed for 0 <= decimals <= FAST_MAX_DECIMALS and a
// finite |x| below about 10^15/10^decimals: writes the same text at the end of
// `out` (FAST_FIXED_CHARS bytes) and returns its length, or returns 0 when it cannot
// decide cheaply (a fraction within reach of the first rounding from a half,
// a value rounding to zero with no decimals, or x out of its range).
inline constexpr int FAST_MAX_DECIMALS = 4;
inline constexpr std::size_t FAST_FIXED_CHARS = 24;
std::size_t fast_fixed_text(double x, int decimals, char* out);

}  // namespace textio::detail
