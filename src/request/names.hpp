// Names a person types (models, columns, formats) compared as people mean
// them: without regard to case.
#pragma once

#include <string>

namespace arven {

// `s` with the ASCII letters in lower case.
std::string lower_case(std::string s);

// True when a and b are the same name but for the case of ASCII letters.
bool same_name(const std::string& a, const std::string& b);

}  // namespace arven
