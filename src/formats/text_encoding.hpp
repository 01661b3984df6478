// Text read from files people export from spreadsheets: UTF-8, or a
// single-byte Windows-1252 (Latin-1 with printable characters in 0x80 to
// 0x9F) export, turned into UTF-8 so that no byte of another encoding is
// copied into an output.
#pragma once

#include <string>

namespace arven {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool valid_utf8(const std::string& text);

// Leaves UTF-8 text as it is and decodes any other as Windows-1252 into
// UTF-8, in place.  Returns an empty string, or, for a byte that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D), what is
// wrong; the text is then left as it was.
std::string to_utf8(std::string& text);

}  // namespace arven
