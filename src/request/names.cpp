/*
 * Compares names without regard to case by lowering only ASCII A to Z, leaving every other byte
 * unchanged.
 */
#include "request/names.hpp"

namespace arven {

std::string lower_case(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

bool same_name(const std::string& a, const std::string& b)
{
    return lower_case(a) == lower_case(b);
}

}  // namespace arven
