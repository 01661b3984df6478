// Numbers as text and finished texts written to files.
#include "decimal/fixed_text.hpp"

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

// Below this magnitude, with at most FAST_DECIMALS decimals, the rounded
// value counted in units of the last decimal stays below 2^63.
constexpr double FAST_LIMIT = 1e14;
constexpr int FAST_DECIMALS = 4;

// A product of a double's 53-bit significand and 5^6: 67 bits.
__extension__ using WideProduct = unsigned __int128;

// |x| 10^decimals split exactly into its whole part and its rest, the rest
// told against one half: below, equal or above.
struct ScaledValue {
    std::uint64_t whole = 0;
    int rest_against_half = -1;  // -1, 0 or 1

    // Rounded to a whole number as "%.*f" rounds: halfway cases to even.
    std::uint64_t rounded() const
    {
        return whole + ((rest_against_half > 0 || (rest_against_half == 0 && (whole & 1) != 0)) ? 1 : 0);
    }
};

// |x| 10^decimals from the exact binary value of x, for 0 <= decimals <= 6
// and |x| 10^decimals < 2^63.  With |x| = m 2^e and 10^d = 5^d 2^d the scaled
// value is n 2^(e+d) with n = m 5^d, which the integer type `Product` holds
// (std::uint64_t while decimals <= 4, as m 5^4 < 2^63; WideProduct up to 6),
// so integer shifts split it exactly.
template <typename Product>
ScaledValue scaled(double x, int decimals)
{
    static constexpr std::uint64_t POWERS_OF_5[] = {1, 5, 25, 125, 625, 3125, 15625};
    constexpr int PRODUCT_BITS = static_cast<int>(8 * sizeof(Product));
    const auto bits = std::bit_cast<std::uint64_t>(std::fabs(x));
    const auto biased = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;  // subnormal or zero
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    const Product n = Product{m} * POWERS_OF_5[decimals];
    const int shift = e + decimals;
    if (shift >= 0) return {static_cast<std::uint64_t>(n << shift), -1};
    const int k = -shift;
    if (k >= PRODUCT_BITS) return {0, -1};  // n < 2^(PRODUCT_BITS - 1) <= 2^(k-1): below half a unit
    const Product rest = n & ((Product{1} << k) - 1);
    const Product half = Product{1} << (k - 1);
    return {static_cast<std::uint64_t>(n >> k), rest < half ? -1 : (rest == half ? 0 : 1)};
}

// 10^k for k = 0 to 19.
constexpr std::uint64_t POWERS_OF_10[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000,
                                          10000000000000000000u};

// The two digits of each number from 0 to 99.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the `count` lowest decimal digits of `value` so that they end at
// `end`, two at a time.
void put_digits(char* end, std::uint64_t value, int count)
{
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * (value % 100), 2);
        value /= 100;
    }
    if (count > 0) *--end = static_cast<char>('0' + value % 10);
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

char* write_fixed(char* out, double x, int decimals)
{
    if (decimals <= FAST_DECIMALS && std::fabs(x) < FAST_LIMIT) {
        // Tables print hundreds of thousands of such numbers: integer digits
        // of the exactly rounded value instead of the general conversion.
        const std::uint64_t units = scaled<std::uint64_t>(x, decimals).rounded();
        // No minus sign on a value that prints as zero.
        if (units != 0 && std::signbit(x)) *out++ = '-';
        const std::uint64_t whole = units / POWERS_OF_10[decimals];
        // The digits of `whole` (at least one): the estimate from its bit
        // length is the count or one less.
        const int estimate = (std::bit_width(whole | 1) * 1233) >> 12;
        const int whole_digits = estimate + ((whole | 1) >= POWERS_OF_10[estimate] ? 1 : 0);
        char* const point = out + whole_digits;
        put_digits(point, whole, whole_digits);
        if (decimals == 0) return point;
        *point = '.';
        put_digits(point + 1 + decimals, units - whole * POWERS_OF_10[decimals], decimals);
        return point + 1 + decimals;
    }
    // The exact value rounded to `decimals` places, as "%.*f" gives it; the
    // room holds the longest such text.
    char* const end = std::to_chars(out, out + FIXED_ROOM, x, std::chars_format::fixed, decimals).ptr;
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
            const ScaledValue value = scaled<WideProduct>(x, decimals);
            if (value.whole < 100) continue;
            std::uint64_t units = value.rounded();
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
            put_digits(out + digits, units, digits);
            return out + digits;
        }
    }
    const auto [end, ec] = std::to_chars(out, out + THREE_SIGNIFICANT_ROOM, x, std::chars_format::general, 3);
    return ec == std::errc() ? end : out;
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
