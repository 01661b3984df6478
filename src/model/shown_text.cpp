/*
 * Renders text for one-line messages, writing each control byte as a backslash, x and two
 * upper-case hex digits.
 */
#include "model/model.hpp"

namespace model {

std::string shown_text(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        // Control means below 0x20 or DEL; bytes 0x80 and up pass unchanged, e.g. a tab becomes
        // \x09.
        if (c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown.push_back(HEX[c >> 4]);
            shown.push_back(HEX[c & 0xF]);
        } else {
            shown.push_back(byte);
        }
    }
    return shown;
}

}  // namespace model
