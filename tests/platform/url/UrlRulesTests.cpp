#include "platform/url/IPv4Host.hpp"
#include "platform/url/StrictGrammar.hpp"
#include "platform/url/Url.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <memory>
#include <netdb.h>

namespace {

using namespace kestrava::url;

// The IPv4 address the system's resolver reads `host` as without asking anyone, in dotted decimal.
std::optional<std::string> resolverAddressOf(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
    char text[INET_ADDRSTRLEN];
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    return std::string(::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text));
}

// Boost.URL 1.81 refuses a second "#" and a zone itself, so only these rows show the rules at work there.
TEST(UrlRules, FragmentsAndZonesAreDecidedHere) {
    const struct {
        std::function<bool(std::string_view)> rule;
        std::string_view text;
        bool holds;
    } rows[] = {
        {isFragment, "", true},
        {isFragment, "/?:@!$&'()*+,;=-._~%41", true},
        {isFragment, "f#", false},
        {isFragment, "#", false},
        {isFragment, "%4", false},
        {isFragment, "%zz", false},
        {isFragment, "a b", false},
        {hasZone, "[fe80::1%25eth0]", true},
        {hasZone, "[fe80::1%eth0]", true},
        {hasZone, "[fe80::1]", false},
        {hasZone, "www%2Droot.example", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.rule(row.text), row.holds) << row.text;
    }
}

// A host the resolver reads as an address is taken as that address; one that ends in a number but is
// no address is refused; everything else is a name, which the resolver does not read as an address.
TEST(UrlRules, AHostIsReadAsTheResolverReadsIt) {
    const struct {
        std::string host;
        std::optional<std::string> address; // nothing for a name
        bool taken = true;
    } rows[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"127.1", "127.0.0.1"},
        {"0x7f.0.0.1", "127.0.0.1"},
        {"0X7F.1", "127.0.0.1"},
        {"2130706433", "127.0.0.1"},
        {"0177.0.0.1", "127.0.0.1"},
        {"010.0.0.1", "8.0.0.1"},
        {"01.2.3.4", "1.2.3.4"},
        {"1.2.65535", "1.2.255.255"},
        {"4294967295", "255.255.255.255"},
        {"0", "0.0.0.0"},
        {"10.0.0.1.nip.io", std::nullopt},
        {"1.2.3.4x", std::nullopt},
        {"1.2.3.0xg", std::nullopt},
        {"relay.example.com", std::nullopt},
        {"a..", std::nullopt},
        {"1.2.3.256", std::nullopt, false},
        {"1.2.3.4.5", std::nullopt, false},
        {"1.2.3.4.", std::nullopt, false},
        {"1.2.65536", std::nullopt, false},
        {"4294967296", std::nullopt, false},
        {"09", std::nullopt, false},
        {"1.0x", std::nullopt, false},
        {"1..2", std::nullopt, false},
        {"1.2.3.4 x", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ipv4AddressOf(row.host), row.address) << row.host;
        EXPECT_EQ(endsInANumber(row.host) && !row.address, !row.taken) << row.host;
        if (row.taken) {
            EXPECT_EQ(resolverAddressOf(row.host), row.address) << row.host;
        }
    }
}

} // namespace
