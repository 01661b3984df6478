// Numbers as text and finished texts written to files.
#include "arven/text.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "arven/file_output.hpp"

namespace arven {

std::string fixed(double x, int decimals)
{
    std::string text;
    append_fixed(text, x, decimals);
    return text;
}

namespace {

// Below this magnitude, with at most FAST_DECIMALS decimals, the rounded
// value counted in units of the last decimal stays below 2^63.
constexpr double FAST_LIMIT = 1e14;
constexpr int FAST_DECIMALS = 4;

// |x| rounded to `decimals` places (0 <= decimals <= FAST_DECIMALS,
// |x| < FAST_LIMIT) as a count of units of the last place: the exact binary
// value, halfway cases to even, as "%.*f" rounds.  With |x| = m 2^e and
// 10^d = 5^d 2^d the scaled value is n 2^(e+d) with n = m 5^d < 2^63, so
// integer shifts round it exactly.
std::uint64_t rounded_units(double x, int decimals)
{
    constexpr std::uint64_t POWERS_OF_5[] = {1, 5, 25, 125, 625};
    const auto bits = std::bit_cast<std::uint64_t>(std::fabs(x));
    const auto biased = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;  // subnormal or zero
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    const std::uint64_t n = m * POWERS_OF_5[decimals];
    const int shift = e + decimals;
    if (shift >= 0) return n << shift;
    const int k = -shift;
    if (k >= 64) return 0;  // n < 2^63 <= 2^(k-1): below half a unit
    const std::uint64_t whole = n >> k;
    const std::uint64_t rest = n & ((std::uint64_t{1} << k) - 1);
    const std::uint64_t half = std::uint64_t{1} << (k - 1);
    return whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
}

}  // namespace

void append_fixed(std::string& text, double x, int decimals)
{
    if (decimals >= 0 && decimals <= FAST_DECIMALS && std::fabs(x) < FAST_LIMIT) {
        // Tables print hundreds of thousands of such numbers: integer digits
        // of the exactly rounded value instead of the general conversion.
        std::uint64_t units = rounded_units(x, decimals);
        char digits[24];
        char* first = digits + sizeof digits;
        for (int place = 0; place < decimals; ++place) {
            *--first = static_cast<char>('0' + units % 10);
            units /= 10;
        }
        if (decimals > 0) *--first = '.';
        do {
            *--first = static_cast<char>('0' + units % 10);
            units /= 10;
        } while (units != 0);
        // No minus sign on a value that prints as zero.
        const bool zero = std::all_of(first, digits + sizeof digits, [](char c) { return c == '0' || c == '.'; });
        if (std::signbit(x) && !zero) text += '-';
        text.append(first, digits + sizeof digits);
        return;
    }
    // The exact value rounded to `decimals` places, as "%.*f" gives it.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    std::string wide;
    const char* first = buffer;
    const char* last = end;
    if (ec != std::errc()) {
        // Too long for the buffer (a huge value): printf's own path.
        wide.resize(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, x)) + 1);
        std::snprintf(wide.data(), wide.size(), "%.*f", decimals, x);
        wide.pop_back();
        first = wide.data();
        last = first + wide.size();
    }
    // No minus sign on a value that prints as zero.
    if (*first == '-' && std::all_of(first + 1, last, [](char c) { return c == '0' || c == '.'; })) ++first;
    text.append(first, last);
}

void write_text_file(const std::string& path, const std::string& text)
{
    replace_file(path, text);
}

DecimalText read_decimal(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* const last = text.data() + text.size();
    // from_chars takes no plus sign; a plus before a minus stays and is refused.
    if (last - first > 1 && *first == '+' && first[1] != '-') ++first;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (text.empty() || end != last || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        return DecimalText::NotANumber;
    }
    // Beyond the doubles at either end: strtod tells which, giving an infinity
    // for a magnitude too large and zero or a subnormal for one too small (a
    // long mantissa with a negative exponent may be either).
    if (ec == std::errc::result_out_of_range) value = std::strtod(std::string(first, last).c_str(), nullptr);
    return std::isfinite(value) ? DecimalText::Number : DecimalText::NotFinite;
}

}  // namespace arven
