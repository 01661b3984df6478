// The C++20 library pieces the WebAssembly build needs and the C++ library of
// Debian's Emscripten (libc++ 13) lacks: floating-point to_chars and
// from_chars (the record layer and the field-work tool use both), bit_cast and
// make_unique_for_overwrite.  This header is included ahead of every source
// of that build (cmake/wasm-toolchain.cmake).  The conversions rest on the C
// library's exact ones: printf's %.*e (exact decimal expansion, rounded to
// nearest) and strtod (correctly rounded), with the standard's contract for
// the pattern accepted, the end pointer and the range errors.
#pragma once

#include <charconv>
#include <cstring>
#include <memory>
#include <type_traits>
#include <version>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000 && !defined(__cpp_lib_to_chars)

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

// `value` in scientific or fixed notation with `precision` digits after the
// point, or in the general one with `precision` significant digits, as
// printf's %.*e, %.*f or %.*g writes it (which is what the standard requires
// of these forms); value_too_large when it does not fit.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt, int precision)
{
    if ((fmt != chars_format::scientific && fmt != chars_format::fixed && fmt != chars_format::general) ||
        precision < 0) {
        return {last, errc::invalid_argument};
    }
    const char* format = fmt == chars_format::scientific ? "%.*e" : (fmt == chars_format::fixed ? "%.*f" : "%.*g");
    const int size = std::snprintf(nullptr, 0, format, precision, value);
    if (size < 0 || size > last - first) return {last, errc::value_too_large};
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, precision, value);
    std::memcpy(first, text.data(), static_cast<std::size_t>(size));
    return {first + size, errc()};
}

// The longest prefix of [first, last) of the form [-]digits[.digits][e[+-]digits]
// (at least one digit in the mantissa; the exponent only when it has digits),
// or "inf", "infinity", "nan" in any case, read as the nearest double.  The
// value is left alone when nothing matches (invalid_argument) or when the
// number lies beyond the doubles or rounds to zero (result_out_of_range).
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general)
{
    if (fmt != chars_format::general) return {first, errc::invalid_argument};
    const char* p = first;
    if (p != last && *p == '-') ++p;
    auto digit = [&](const char* q) { return q != last && *q >= '0' && *q <= '9'; };
    const char* mantissa = p;
    bool nonzero = false;
    std::size_t digits = 0;
    for (; digit(p); ++p, ++digits) nonzero = nonzero || *p != '0';
    if (p != last && *p == '.') {
        ++p;
        for (; digit(p); ++p, ++digits) nonzero = nonzero || *p != '0';
    }
    if (digits == 0) {
        // No digits: only the special values remain.
        auto word = [&](const char* w) {
            const std::size_t n = std::strlen(w);
            if (static_cast<std::size_t>(last - mantissa) < n) return false;
            for (std::size_t i = 0; i < n; ++i) {
                if ((mantissa[i] | 0x20) != w[i]) return false;
            }
            return true;
        };
        const bool negative = mantissa != first;
        if (word("infinity") || word("inf")) {
            value = negative ? -HUGE_VAL : HUGE_VAL;
            return {mantissa + (word("infinity") ? 8 : 3), errc()};
        }
        if (word("nan")) {
            value = negative ? -NAN : NAN;
            return {mantissa + 3, errc()};
        }
        return {first, errc::invalid_argument};
    }
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (digit(q)) {
            while (digit(q)) ++q;
            p = q;
        }
    }
    const std::string text(first, p);
    errno = 0;
    const double v = std::strtod(text.c_str(), nullptr);
    if (std::isinf(v) || (v == 0.0 && nonzero)) return {p, errc::result_out_of_range};
    value = v;
    return {p, errc()};
}

// The object representation of `from` read as a To of the same size.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) To
    bit_cast(const From& from)
noexcept
{
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// An array of n default-initialised elements.
template <class T>
requires std::is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t n)
{
    return unique_ptr<T>(new remove_extent_t<T>[n]);
}

}  // namespace std

#endif
