#pragma once

#include <string_view>

// Parts of RFC 3986 that Boost.URL releases read differently; the URL module applies them itself, so
// that what it accepts is the same on every release.
namespace kestrava::url {

// An encoded fragment: query characters and escapes; Boost.URL 1.83 also lets a second "#" through.
bool isFragment(std::string_view fragment);

// RFC 3986 has no zone in an IPv6 literal ("[fe80::1%25eth0]"); Boost.URL 1.83 takes one.
bool hasZone(std::string_view encodedHost);

} // namespace kestrava::url
