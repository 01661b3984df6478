// Numbers as text and finished texts written to files.
#include "arven/text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "arven/file_output.hpp"

namespace arven {

std::string fixed(double x, int decimals)
{
    std::string text;
    append_fixed(text, x, decimals);
    return text;
}

void append_fixed(std::string& text, double x, int decimals)
{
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

}  // namespace arven
