// Free-form (list-directed) reading of doubles: values separated by blanks,
// tabs, line ends or commas; null values (an empty place between commas) and
// repeat counts (r*value, r* for r nulls); a '/' ending the read early; the
// exponent letters E, e, D, d (or a sign alone); values of at most
// MAX_VALUE_CHARS characters.  Input streams through a fixed buffer, so lines
// of any length are read in bounded memory.
//
// Re-entrant: the routines keep no state of their own.  Everything a read
// needs between calls lives in the Input its caller owns, so any number of
// inputs may be read at once from different threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace freeform {

inline constexpr std::size_t BUFFER_BYTES = 64 * 1024;  // bytes taken from the source at a time
inline constexpr std::size_t MAX_VALUE_CHARS = 512;     // longest value a read accepts
inline constexpr long TERMINAL_LINE_LIMIT = 130;        // characters of a line typed at a terminal
inline constexpr std::size_t SHOWN_TOKEN_CHARS = 40;    // characters of a bad value quoted in a message

// One input and the position the reads have reached in it.  The source is a
// descriptor (fd >= 0) or, with fd < 0, the bytes of `memory`.
struct Input {
    int fd = -1;
    std::string_view memory;       // the source when fd < 0
    std::size_t memory_taken = 0;  // bytes of `memory` already moved into the buffer
    // Called with every chunk of bytes as it is taken from the source, in order
    // (for a checksum of exactly what was read); may be empty.
    std::function<void(std::string_view)> on_bytes;

    std::unique_ptr<char[]> buffer;
    std::size_t pos = 0;
    std::size_t len = 0;
    bool at_end = false;
    std::int64_t buffer_offset = 0;  // offset in the source of buffer[0]
    std::int64_t line = 1;           // 1-based line of the next byte
    long column = 0;                 // bytes already taken from the current line
    bool ends_with_newline = true;   // the last byte taken was a line end (or none taken)
};

// How the input is named and handled: a file by its name in the messages, or
// the console ("standard input"), where a Ctrl-Z ending a line ends the input,
// and a line typed at a terminal may not exceed TERMINAL_LINE_LIMIT.
struct Origin {
    std::string name;  // the file's name, or the console's name
    bool console = false;
    bool terminal = false;  // console only
};

// What went wrong in a read.
enum class Fault {
    BadValue,     // not a number, a text constant, a bad repeat count, beyond the
                  // double range, or longer than MAX_VALUE_CHARS
    EndOfInput,   // the input ended before the last variable was filled
    LongLine,     // a terminal line longer than TERMINAL_LINE_LIMIT
    SourceError,  // the system refused the read itself
};

// A failed read.  what(): one line for a person that names the file (unless
// the console), the line and, for more than one variable, the value number,
// e.g. "\"1.2x\" is not a number (file 'a.inp', line 3, value 40 of 6858)".
class ReadError : public std::runtime_error {
public:
    ReadError(Fault fault, const std::string& message) : std::runtime_error(message), fault_(fault) {}
    Fault fault() const { return fault_; }

private:
    Fault fault_;
};

// One free-form read into `variables`, in order, from where the previous read
// of `in` ended; afterwards the rest of the line is skipped.  Null values and
// a '/' leave variables unchanged.  Throws ReadError.
void read_values(Input& in, const Origin& origin, std::span<double> variables);

// Takes the rest of the source into the buffer and hands it to `on_bytes`,
// chunk by chunk, in bounded memory; values are not examined.  Throws
// ReadError (SourceError) when the source fails.
void drain(Input& in, const Origin& origin);

// The printable form of a value for a message: in double quotes, cut after
// SHOWN_TOKEN_CHARS characters ("..."), quotes and backslashes escaped,
// other non-printable bytes as \xHH.
std::string shown_token(std::string_view token);

}  // namespace freeform
