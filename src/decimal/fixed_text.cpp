// Numbers as text and finished texts written to files.
#include "decimal/fixed_text.hpp"

#include "decimal/exact_units.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace arven {

std::string fixed(double x, int decimals)
{
    std::string text;
    append_fixed(text, x, decimals);
    return text;
}

namespace {

using decimal::ExactUnits;
using decimal::POWERS_OF_10;

// Below this magnitude, with at most FAST_DECIMALS decimals, the rounded
// value counted in units of the last decimal stays below 2^63.
constexpr double FAST_LIMIT = 1e14;
constexpr int FAST_DECIMALS = 4;

// The text of `units` (|x| 10^Decimals rounded) as "%.*f" lays it out, with
// a minus sign when `minus`.
template <int Decimals>
char* put_signed_units(char* out, bool minus, std::uint64_t units)
{
    if (minus) *out++ = '-';
    return decimal::put_units<Decimals>(out, units, true, false);
}

// "%.*f"'s text of x at `out` for |x| < FAST_LIMIT and 0 <= decimals <=
// FAST_DECIMALS, with the minus sign of a value that prints as zero only when
// `signed_zero`; nullptr when x is outside that range.  The decimals become a
// constant of each case, so the scaling divides by a constant.
[[gnu::always_inline]] inline char* write_short_fixed(char* out, double x, int decimals, bool signed_zero)
{
    ExactUnits split;
    if (!(decimals >= 0 && decimals <= FAST_DECIMALS && std::fabs(x) < FAST_LIMIT) ||
        !decimal::exact_units(x, decimals, split)) {
        return nullptr;
    }
    const std::uint64_t units = split.nearest_even();
    const bool minus = std::signbit(x) && (units != 0 || signed_zero);
    switch (decimals) {
        case 0:
            return put_signed_units<0>(out, minus, units);
        case 1:
            return put_signed_units<1>(out, minus, units);
        case 2:
            return put_signed_units<2>(out, minus, units);
        case 3:
            return put_signed_units<3>(out, minus, units);
        default:
            return put_signed_units<4>(out, minus, units);
    }
}

// Reads [first, last) when it is a short plain decimal, "-" and at most 15
// digits with a point between two of them or none ("-12.345", "7"), into
// `value`, exactly as strtod rounds it; false for any other text.  The
// digits make an integer below 2^53 and the decimals divide it by a power of
// ten up to 10^14: both are exact doubles, so one division rounds the
// quotient as the decimal text itself rounds.
bool short_decimal(const char* first, const char* last, double& value)
{
    constexpr std::ptrdiff_t MOST_DIGITS = 15;
    const bool negative = first != last && *first == '-';
    const char* at = first + (negative ? 1 : 0);
    const char* const start = at;
    std::uint64_t digits = 0;
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0') <= 9; };
    for (; at != last && digit(*at); ++at) digits = digits * 10 + static_cast<unsigned>(*at - '0');
    const std::ptrdiff_t whole = at - start;
    std::ptrdiff_t decimals = 0;
    if (at != last && *at == '.') {
        const char* const point = ++at;
        for (; at != last && digit(*at); ++at) digits = digits * 10 + static_cast<unsigned>(*at - '0');
        decimals = at - point;
        if (decimals == 0) return false;
    }
    if (at != last || whole == 0 || whole + decimals > MOST_DIGITS) return false;
    const double magnitude = static_cast<double>(digits) / static_cast<double>(POWERS_OF_10[decimals]);
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

char* write_printf_fixed(char* out, double x, int decimals)
{
    // Tables print hundreds of thousands of short numbers: integer digits of
    // the exactly rounded value instead of the general conversion.
    if (char* const end = write_short_fixed(out, x, decimals, true)) return end;
    // The exact value rounded to `decimals` places, as "%.*f" gives it; the
    // room holds the longest such text.
    return std::to_chars(out, out + FIXED_ROOM, x, std::chars_format::fixed, decimals).ptr;
}

char* write_fixed(char* out, double x, int decimals)
{
    if (char* const end = write_short_fixed(out, x, decimals, false)) return end;
    char* const end = write_printf_fixed(out, x, decimals);
    // No minus sign on a value that prints as zero.
    if (*out == '-' && std::all_of(out + 1, end, [](char c) { return c == '0' || c == '.'; })) {
        std::memmove(out, out + 1, static_cast<std::size_t>(end - out - 1));
        return end - 1;
    }
    return end;
}

char* write_three_significant(char* out, double x)
{
    // From 10^-4 up to 1 (most p-values) "%.3g" is the fixed-point text with
    // the decimals that give three significant digits, less its trailing
    // zeros: the first number of decimals d at which x 10^d reaches 100 has
    // x in [10^(2-d), 10^(3-d)), and x rounds to three digits there (or up to
    // 1000 units, 10^(3-d), which the trailing zeros' removal writes right).
    if (x >= 0.0 && x < 1.0) {
        for (int decimals = 3; decimals <= 6; ++decimals) {
            ExactUnits value;
            decimal::exact_units<decimal::WideProduct>(x, decimals, value);  // x < 1: whole units below 2^64
            if (value.whole < 100) continue;
            std::uint64_t units = value.nearest_even();
            int places = decimals;
            while (places > 0 && units % 10 == 0) {
                units /= 10;
                --places;
            }
            if (places == 0) {
                *out++ = '1';  // x rounded up to 1
                return out;
            }
            const int digits = units >= 100 ? 3 : (units >= 10 ? 2 : 1);
            *out++ = '0';
            *out++ = '.';
            for (int zero = digits; zero < places; ++zero) *out++ = '0';
            decimal::put_digits(out + digits, units, digits);
            return out + digits;
        }
    }
    const auto [end, ec] = std::to_chars(out, out + THREE_SIGNIFICANT_ROOM, x, std::chars_format::general, 3);
    return ec == std::errc() ? end : out;
}

char* write_scientific(char* out, double x, int decimals)
{
    // The exact value rounded to decimals + 1 significant digits, as printf
    // gives it, without parsing a format.
    return std::to_chars(out, out + SCIENTIFIC_ROOM, x, std::chars_format::scientific, decimals).ptr;
}

char* write_general(char* out, double x, int significant)
{
    return std::to_chars(out, out + SCIENTIFIC_ROOM, x, std::chars_format::general, significant).ptr;
}

void append_fixed(std::string& text, double x, int decimals)
{
    if (decimals >= 0 && decimals <= 17) {
        char buffer[FIXED_ROOM];
        text.append(buffer, write_fixed(buffer, x, decimals));
        return;
    }
    // Beyond the decimals a double can tell apart: printf's own path.
    std::string wide(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, x)) + 1, '\0');
    std::snprintf(wide.data(), wide.size(), "%.*f", decimals, x);
    wide.pop_back();
    const char* first = wide.data();
    const char* const last = first + wide.size();
    if (*first == '-' && std::all_of(first + 1, last, [](char c) { return c == '0' || c == '.'; })) ++first;
    text.append(first, last);
}

DecimalText read_decimal(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* const last = text.data() + text.size();
    // from_chars takes no plus sign; a plus before a minus stays and is refused.
    if (last - first > 1 && *first == '+' && first[1] != '-') ++first;
    if (short_decimal(first, last, value)) return DecimalText::Number;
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
