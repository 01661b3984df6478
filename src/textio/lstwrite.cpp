// Free-form (list-directed) writes: text items at their length, doubles in
// fields of 24 columns (25 after an earlier number), one leading blank.
#include "textio/layer.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace textio {

namespace {

constexpr int NUMBER_FIELD = 24;
constexpr int FREE_FORM_DIGITS = 16;  // significant digits of a free-form double
constexpr int FREE_FORM_DECIMALS = 15;

// The free-form text of a double: fixed-point with 15 decimals when
// 1 <= |x| < 10^7 once rounded to 16 digits, otherwise d.ddd...E+ddd.
std::string free_form_number(double x)
{
    if (!std::isfinite(x)) return render_fixed_field(x, NUMBER_FIELD, FREE_FORM_DECIMALS);
    detail::Digits d = detail::decimal_digits(x);
    // A number's digits start with '0' only for zero, which skips rounding and the sign and is
    // written as 0.000000000000000E+000.
    const bool zero = d.digit[0] == '0';
    if (!zero) detail::round_digits(d, FREE_FORM_DIGITS);
    auto digit_at = [&](int i) { return i < d.count ? d.digit[i] : '0'; };
    std::string text;
    if (!zero && std::signbit(x)) text.push_back('-');
    // The exponent is the count of digits before the point, so 1 <= |x| < 10^7 is fixed-point; for
    // example, 123.5 has digits 1235 and exponent 3, giving 123.500000000000000.
    if (!zero && d.exponent >= 1 && d.exponent <= 7) {
        for (int i = 0; i < d.exponent; ++i) text.push_back(digit_at(i));
        text.push_back('.');
        for (int i = d.exponent; i < d.exponent + FREE_FORM_DECIMALS; ++i) text.push_back(digit_at(i));
        return text;
    }
    text.push_back(digit_at(0));
    text.push_back('.');
    for (int i = 1; i < FREE_FORM_DIGITS; ++i) text.push_back(digit_at(i));
    // Scientific form has one digit before the point, so the shown exponent is one less; for
    // example, 0.5 has digits 5 and exponent 0, giving 5.000000000000000E-001.
    const int exponent = zero ? 0 : d.exponent - 1;
    text.push_back('E');
    text.push_back(exponent < 0 ? '-' : '+');
    std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
    // The exponent is padded to at least three digits, so 7 becomes +007.
    if (magnitude.size() < 3) text.append(3 - magnitude.size(), '0');
    text.append(magnitude);
    return text;
}

}  // namespace

void LSTWRITE(int unit, std::initializer_list<Item> values)
{
    detail::begin_operation("WRITE", unit);
    if (values.size() == 0) {
        detail::emit_record(unit, " ");
        return;
    }
    std::vector<std::string> records;
    std::string record;
    // Counts the blanks still owed before the next item; the first item of each record gets the
    // single leading blank.
    long pending = 1;
    bool number_written = false;
    // Output that would pass the last column continues in a new record, which
    // again starts with one pending blank.
    auto make_room = [&](std::size_t columns) {
        // The size check runs only once the record holds more than its leading blank, so an item
        // too long for an empty record still goes into that record rather than into an empty one.
        if (record.size() > 1 && record.size() + static_cast<std::size_t>(pending) + columns >
                                     static_cast<std::size_t>(detail::FREE_FORM_LINE_LIMIT)) {
            records.push_back(std::move(record));
            record.clear();
            pending = 1;
            number_written = false;
        }
    };
    auto put = [&](std::string_view text) {
        record.append(static_cast<std::size_t>(pending), ' ');
        pending = 0;
        record.append(text);
    };
    for (const Item& value : values) {
        switch (value.kind()) {
            case Item::Kind::Text:
                if (pending != 1) pending = 0;
                make_room(value.text().size());
                put(value.text());
                break;
            case Item::Kind::Double: {
                const std::string text = free_form_number(value.real());
                make_room(std::max(text.size(), static_cast<std::size_t>(NUMBER_FIELD + (number_written ? 1 : 0))));
                // Numbers are right-justified by adding to the pending blanks; for example, a
                // 19-character number first in a record gets 1+5 blanks, 25 columns in all.
                const long width = NUMBER_FIELD + (number_written ? 1 : 0);
                if (static_cast<long>(text.size()) < width) pending += width - static_cast<long>(text.size());
                put(text);
                number_written = true;
                break;
            }
            case Item::Kind::Integer:
                throw std::logic_error("record layer: LSTWRITE takes text items and doubles only");
        }
    }
    // The last record is always written, and nothing is emitted until every item has been laid
    // out.
    records.push_back(std::move(record));
    for (const std::string& r : records) detail::emit_record(unit, r);
}

}  // namespace textio
