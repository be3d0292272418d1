#include "platform/url/IPv4Host.hpp"

#include <algorithm>
#include <arpa/inet.h>

namespace kestrava::url {
namespace {

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool endsInANumber(std::string_view host) {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    const std::string_view label = host.substr(host.rfind('.') + 1);
    if (label.starts_with("0x") || label.starts_with("0X")) {
        return std::ranges::all_of(label.substr(2), isHexDigit);
    }
    return !label.empty() && std::ranges::all_of(label, isDecimalDigit);
}

std::optional<std::string> ipv4AddressOf(std::string_view host) {
    // inet_aton also takes anything after a blank ("1.2.3.4 x"), which the resolver's own reading does
    // not; no address holds other characters than these.
    const bool addressCharacters =
        std::ranges::all_of(host, [](char c) { return isHexDigit(c) || c == '.' || c == 'x' || c == 'X'; });
    in_addr address{};
    if (!addressCharacters || ::inet_aton(std::string(host).c_str(), &address) != 1) {
        return std::nullopt;
    }
    char text[INET_ADDRSTRLEN];
    return std::string(::inet_ntop(AF_INET, &address, text, sizeof text));
}

} // namespace kestrava::url
