#include "platform/url/StrictGrammar.hpp"

#include "platform/encoding/Hex.hpp"
#include "platform/url/PercentEncoding.hpp"

namespace kestrava::url {

bool isFragment(std::string_view fragment) {
    for (std::size_t i = 0; i < fragment.size(); ++i) {
        if (fragment[i] != '%') {
            if (!isQueryCharacter(static_cast<unsigned char>(fragment[i]))) {
                return false;
            }
        } else if (fragment.size() - i < 3 || hex::digitValue(fragment[i + 1]) < 0 ||
                   hex::digitValue(fragment[i + 2]) < 0) {
            return false;
        } else {
            i += 2;
        }
    }
    return true;
}

bool hasZone(std::string_view encodedHost) {
    return encodedHost.starts_with('[') && encodedHost.find('%') != std::string_view::npos;
}

} // namespace kestrava::url
