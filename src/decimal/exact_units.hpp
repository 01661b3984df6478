// A double as an exact count of units of its last decimal, and the digits of
// such a count: the common core of every fixed-point writer that prints many
// numbers (the field-work tool's tables and the grid program's records).
// Each writer applies its own rounding and layout to the exact split, so none
// needs the general conversion for ordinary values.  Inline: the writers call
// it for every number of a table.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace decimal {

// 10^k for k = 0 to 19.
inline constexpr std::uint64_t POWERS_OF_10[] = {1,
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

// The most decimals exact_units splits: a 53-bit significand times 5^6 needs
// the 128-bit product.
inline constexpr int MOST_UNIT_DECIMALS = 6;

// A product of a double's 53-bit significand and 5^decimals: 64 bits hold it
// up to four decimals (m 5^4 < 2^63), 128 bits up to six.
__extension__ using WideProduct = unsigned __int128;

// |x| 10^decimals as `whole` units of the last decimal and the rest beyond
// them in 2^-64ths of a unit.  The rest is exact wherever |x| has no bit
// below 2^-64 units; beyond that (only below a quarter of a unit with the
// 64-bit product, below eight units with the 128-bit one) it is its leading
// 64 bits with the lowest one set when any bit further down is, so that it
// still compares with a half and with zero as the exact rest does.
struct ExactUnits {
    static constexpr std::uint64_t HALF = std::uint64_t{1} << 63;
    std::uint64_t whole = 0;
    std::uint64_t fraction = 0;

    // The units rounded to nearest, a half to even ("%.*f"'s rounding of the
    // exact binary value).
    std::uint64_t nearest_even() const
    {
        return whole + ((fraction > HALF || (fraction == HALF && (whole & 1) != 0)) ? 1 : 0);
    }
};

// Splits |x| 10^decimals exactly into `units` (0 <= decimals <= 4 with the
// 64-bit Product, up to MOST_UNIT_DECIMALS with WideProduct).  With |x| = m 2^e
// and 10^d = 5^d 2^d the value is n 2^(e+d) with the integer n = m 5^d, so
// integer shifts split it exactly.  False, leaving `units` as it was, when x
// is not finite, its whole units reach 2^64 or the decimals are more than
// the product holds.
template <typename Product = std::uint64_t>
bool exact_units(double x, int decimals, ExactUnits& units)
{
    static constexpr std::uint64_t POWERS_OF_5[] = {1, 5, 25, 125, 625, 3125, 15625};
    constexpr int PRODUCT_BITS = static_cast<int>(8 * sizeof(Product));
    if (decimals < 0 || decimals > (PRODUCT_BITS == 64 ? 4 : MOST_UNIT_DECIMALS)) return false;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0x7FF) return false;  // infinite or not a number
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;  // subnormal or zero
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    const Product n = Product{m} * POWERS_OF_5[decimals];
    const int shift = e + decimals;
    if (shift >= 0) {
        // n 2^shift <= 2^64 - 1 exactly when n <= (2^64 - 1) / 2^shift, rounded down.
        if (shift >= 64 || n > (Product{~std::uint64_t{0}} >> shift)) return false;
        units = {static_cast<std::uint64_t>(n << shift), 0};
        return true;
    }
    const int k = -shift;  // bits of n below the unit
    if (k >= PRODUCT_BITS) {
        // n < 2^(PRODUCT_BITS - 1) <= 2^(k-1): below half a unit.
        units = {0, n != 0 ? 1u : 0u};
        return true;
    }
    const Product above = n >> k;
    if (above > Product{~std::uint64_t{0}}) return false;
    const Product rest = n - (above << k);
    std::uint64_t fraction = 0;
    if (k <= 64) {
        fraction = static_cast<std::uint64_t>(rest) << (64 - k);
    } else {
        const int dropped = k - 64;
        fraction = static_cast<std::uint64_t>(rest >> dropped);
        if ((rest & ((Product{1} << dropped) - 1)) != 0) fraction |= 1;
    }
    units = {static_cast<std::uint64_t>(above), fraction};
    return true;
}

// The two digits of each number from 0 to 99.
inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of `value`, one for zero.
inline int digit_count(std::uint64_t value)
{
    // The estimate from the bit length is the count or one less.
    const int estimate = (std::bit_width(value | 1) * 1233) >> 12;
    return estimate + ((value | 1) >= POWERS_OF_10[estimate] ? 1 : 0);
}

// Writes the `count` lowest decimal digits of `value` so that they end at
// `end`, two at a time.
inline void put_digits(char* end, std::uint64_t value, int count)
{
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * (value % 100), 2);
        value /= 100;
    }
    if (count > 0) *--end = static_cast<char>('0' + value % 10);
}

// Writes every decimal digit of `value` (none for zero) so that they end at
// `end`, two at a time, and returns where they begin: for writers that lay
// out their text from its end.
inline char* put_digits_before(char* end, std::uint64_t value)
{
    for (; value >= 10; value /= 100) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * (value % 100), 2);
    }
    if (value != 0) *--end = static_cast<char>('0' + value);
    return end;
}

// Writes `units` units of the last of Decimals decimals at `out` as
// fixed-point text: the whole part's digits (none for a zero whole part
// unless `leading_zero`), then, with decimals or when `point_always`, the
// point and the Decimals digits.  Returns the end of what it wrote; at most
// 21 + Decimals characters.
template <int Decimals>
char* put_units(char* out, std::uint64_t units, bool leading_zero, bool point_always)
{
    constexpr std::uint64_t SCALE = POWERS_OF_10[Decimals];
    const std::uint64_t whole = units / SCALE;
    if (whole != 0 || leading_zero) {
        const int count = digit_count(whole);
        out += count;
        put_digits(out, whole, count);
    }
    if constexpr (Decimals == 0) {
        if (!point_always) return out;
    }
    *out++ = '.';
    put_digits(out + Decimals, units - whole * SCALE, Decimals);
    return out + Decimals;
}

}  // namespace decimal
