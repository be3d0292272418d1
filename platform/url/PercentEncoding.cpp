/*
 * Byte classes for URL parts, and a percent decoder that copies bytes, turns each "%" and two
 * hexadecimal digits into one byte, and refuses a cut-off or malformed escape or a result that is
 * not valid UTF-8.
 */
#include "platform/url/PercentEncoding.hpp"

#include "platform/encoding/Hex.hpp"
#include "platform/encoding/Utf8.hpp"

namespace kestrava::url {

bool isUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

bool isQueryCharacter(unsigned char byte) {
    return isUnreserved(byte) ||
           std::string_view("!$&'()*+,;=:@/?").find(static_cast<char>(byte)) != std::string_view::npos;
}

bool isQueryItemCharacter(unsigned char byte) {
    // "&" and "=" separate query items and their names from values, so inside one item they stay
    // encoded.
    return isQueryCharacter(byte) && byte != '&' && byte != '=';
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A "%" with fewer than two characters after it, as in "a%4", is refused.
        if (text.size() - i < 3) {
            return std::nullopt;
        }
        const int high = hex::digitValue(text[i + 1]);
        const int low = hex::digitValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "%41" gives 4 × 16 + 1 = 65, the byte "A".
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (!utf8::isValid(out)) {
        return std::nullopt;
    }
    return out;
}

} // namespace kestrava::url
