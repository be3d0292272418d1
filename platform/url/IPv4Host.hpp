#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrava::url {

// How a percent-decoded host meets the system's resolver. RFC 3986 takes only dotted decimal for an IPv4
// address and other digits and dots for a name, but the resolver reads inet_aton's forms as addresses, as
// its 7.4 warns: "127.1", "0x7f.0.0.1", "2130706433" and "0177.0.0.1" are all 127.0.0.1. So a host is
// read as the resolver reads it, and one that ends in a number but that it would look up as a name is
// refused, where the WHATWG URL standard draws the line too: no top-level domain is numeric (RFC 1123
// 2.1), so "10.0.0.1.nip.io" and "1.2.3.4x" stay names.

// True when the last label, less one final ".", is a number: decimal digits, or "0x" and hexadecimal
// digits.
bool endsInANumber(std::string_view host);

// The address in dotted decimal when the resolver reads `host` as one, read as it reads it; nothing
// otherwise, for "1.2.3.256", "1.2.3.4." and "09" as for names.
std::optional<std::string> ipv4AddressOf(std::string_view host);

} // namespace kestrava::url
