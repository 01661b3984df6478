// The field-work tool's text helpers, below everything else of the tool:
// numbers as text and finished texts written to files.
#pragma once

#include <string>

namespace arven {

// x with `decimals` decimals ("%.*f"), never a minus sign on a zero.
std::string fixed(double x, int decimals);

// Appends fixed(x, decimals) to `text` (0 <= decimals <= 17).
void append_fixed(std::string& text, double x, int decimals);

// Writes `text` to the file `path`, replacing it whole (replace_file): on a
// failure arven::Error names the file and the reason, and `path` is untouched.
void write_text_file(const std::string& path, const std::string& text);

}  // namespace arven
