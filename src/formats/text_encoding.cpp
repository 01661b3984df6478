/*
 * Checks whether text is well-formed UTF-8 and, when it is not, re-encodes it byte by byte from
 * Windows-1252 into UTF-8. valid_utf8 decides whether to_utf8 does anything at all. Otherwise each
 * byte is mapped to a code point, through the table for 0x80 to 0x9F, and written by append_utf8.
 */
#include "formats/text_encoding.hpp"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace arven {
namespace {

// The code points of the bytes 0x80 to 0x9F in Windows-1252; 0 where it
// defines none.
constexpr std::uint16_t HIGH_CONTROLS[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                             0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Needs no four-byte form because every code point reaching it is below 0x10000. Example: 0x20AC
// gives E2 82 AC, and 0xE9 gives C3 A9.
void append_utf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

bool valid_utf8(const std::string& text)
{
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned code;
        // C0 and C1 could only start overlong two-byte forms, so the range begins at C2; F4 is the
        // last lead byte whose sequences can stay within U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > n) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // The smallest code point each length may carry. Anything below it is overlong: E0 80 80
        // decodes to 0 and is refused.
        const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string to_utf8(std::string& text)
{
    if (valid_utf8(text)) return {};
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        unsigned code = c;
        // Outside 0x80 to 0x9F a byte's code point equals its value, as in Latin-1.
        if (c >= 0x80 && c <= 0x9F) {
            code = HIGH_CONTROLS[c - 0x80];
            if (code == 0) {
                char byte[8];
                std::snprintf(byte, sizeof byte, "0x%02X", c);
                return std::string("the line is neither UTF-8 nor Windows-1252/Latin-1 text (byte ") + byte +
                       "); save the table as UTF-8";
            }
        }
        append_utf8(out, code);
    }
    // Reached only after every byte has converted, so the error return above leaves the caller's
    // text untouched.
    text = std::move(out);
    return {};
}

}  // namespace arven
