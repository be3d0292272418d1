/*
 * Checks that Url::parseReference keeps a reference's text exactly as written, refuses text
 * outside the grammar by returning nullopt, and otherwise exposes the scheme, the host
 * (percent-decoded and unbracketed), the host's address, whether it names a server, the port, the
 * path and the query split into items. The helper parsed unwraps the optional for inputs each test
 * knows to be valid. Every table-driven check streams its input after the expectation, so a
 * failing row names itself.
 */
#include "platform/url/Url.hpp"

#include <gtest/gtest.h>

#include <optional>

using kestrava::url::Url;

namespace {

// The URL of a text the test knows to be valid; a refusal throws and fails the test.
Url parsed(std::string_view text) {
    return Url::parseReference(text).value();
}

TEST(Url, KeepsTheTextAsWritten) {
    // Nothing is normalized: the capital scheme and host, the ".." segment, the trailing slash and
    // the lowercase "%7e" escape all come back unchanged.
    const auto url = parsed("HTTPS://Relay.Example.NET:8443/a/../b/?x=%7e#Frag");
    EXPECT_EQ(url.absoluteString(), "HTTPS://Relay.Example.NET:8443/a/../b/?x=%7e#Frag");
    EXPECT_EQ(url.scheme(), "HTTPS");
    EXPECT_EQ(url.host(), "Relay.Example.NET");
    EXPECT_EQ(parsed("https://relay.example.net").absoluteString(), "https://relay.example.net");
    // Equality goes by the text as written, so an added trailing slash or a scheme in capitals
    // makes two references unequal.
    EXPECT_EQ(parsed("https://a"), parsed("https://a"));
    EXPECT_NE(parsed("https://a"), parsed("https://a/"));
    EXPECT_NE(parsed("https://a"), parsed("HTTPS://a"));
}

TEST(Url, AcceptsRelativeReferences) {
    // Covers each kind of relative reference: empty, path-absolute, path-relative, query only,
    // fragment only and network-path. In "./a:b" the colon comes after a slash, so it is read as
    // part of the path and not as a scheme.
    for (const std::string_view text :
         {"", "/path", "path/x", "?q=1", "#f", "//host/p", "./a:b", "#/?:@!$&'()*+,;=-._~%41"}) {
        const auto url = Url::parseReference(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->scheme(), std::nullopt) << text;
    }
    // A network-path reference has a host but no scheme.
    EXPECT_EQ(parsed("//host/p").host(), "host");
}

TEST(Url, RefusesTextOutsideTheGrammar) {
    // Each row breaks one rule: a raw space, a bad or cut-short percent escape, a raw non-ASCII
    // byte, an unclosed or invalid IPv6 literal, a port with a letter, two "@" signs, text after
    // "]", two colons in the authority, a second "#", a backslash, angle brackets, a quote, a
    // newline, or a scheme that is empty or starts with a digit.
    for (const std::string_view text :
         {"https://a b",        "https://a/b c",   "https://a/%zz",  "https://a/%4",
          "https://a/?q=%",     "ht tp://a",       "1http://a",      "https://\xC3\xA9.example",
          "https://a/\xC3\xA9", "https://[::1/",   "https://[::g]/", "https://a:8x/",
          "https://a@b@c/",     "https://[::1]x/", "https://a:b:c/", "https://a/#f#g",
          "https://a/\\b",      "https://a/<b>",   "https://a/\"",   "a:b\nc",
          ":no-scheme"}) {
        EXPECT_EQ(Url::parseReference(text), std::nullopt) << text;
    }
    // What one Boost.URL release or another lets through: a second "#", a zone in an IPv6 literal, a host
    // that ends in a number but is no address the resolver reads.
    for (const std::string_view text :
         {"https://a/?q#f#", "x:##", "#a#", "https://[fe80::1%25eth0]/", "https://1.2.3.256/",
          "https://1.2.3.4./", "https://1.2.3.4.5/", "https://u@1.2.3.4%2E:8/", "//1.2.3.09"}) {
        EXPECT_EQ(Url::parseReference(text), std::nullopt) << text;
    }
}

// Boost.URL 1.81 reads a host that begins as an IPv4 address as that address followed by a path.
TEST(Url, AHostThatBeginsAsAnAddressIsANameUnlessItEndsInANumber) {
    const struct {
        std::string_view text;
        std::string_view host;
        std::optional<std::string> address;
    } rows[] = {
        {"https://10.0.0.1.nip.io", "10.0.0.1.nip.io", std::nullopt},
        {"https://u@1.2.3.4x:8/p", "1.2.3.4x", std::nullopt},
        {"//1.2.3.4-a/", "1.2.3.4-a", std::nullopt},
        {"https://1.2.3.4%41/", "1.2.3.4A", std::nullopt},
        {"https://127.1:8443/v1", "127.1", "127.0.0.1"},
        {"https://0x7f.0.0.1/", "0x7f.0.0.1", "127.0.0.1"},
        {"https://2130706433", "2130706433", "127.0.0.1"},
        {"https://%31%32%37.1/", "127.1", "127.0.0.1"},
        {"https://[::1]/", "::1", "::1"},
    };
    for (const auto& row : rows) {
        const auto url = Url::parseReference(row.text);
        ASSERT_TRUE(url) << row.text;
        EXPECT_EQ(url->host(), row.host) << row.text;
        EXPECT_EQ(url->hostAddress(), row.address) << row.text;
        EXPECT_TRUE(url->namesServer()) << row.text;
    }
    // The user info and the port are split off the authority, so a host that begins like an
    // address keeps neither the port nor the path.
    EXPECT_EQ(parsed("https://u@1.2.3.4x:8/p").port(), "8");
    EXPECT_EQ(parsed("https://u@1.2.3.4x:8/p").encodedPath(), "/p");
}

TEST(Url, HostIsDecodedAndUnbracketed) {
    EXPECT_EQ(parsed("https://www%2Droot.example/").host(), "www-root.example");
    EXPECT_EQ(parsed("https://[::1]:8443/").host(), "::1");
    EXPECT_EQ(parsed("https://[2001:db8::7]").host(), "2001:db8::7");
    EXPECT_EQ(parsed("https://127.0.0.1/").host(), "127.0.0.1");
    EXPECT_EQ(parsed("https://user:pw@h:1/").host(), "h");
    // An empty authority gives an empty host. A reference with no authority at all, as in
    // "mailto:a@b" or "/p", gives nullopt.
    EXPECT_EQ(parsed("file:///etc").host(), "");
    EXPECT_EQ(parsed("mailto:a@b").host(), std::nullopt);
    EXPECT_EQ(parsed("/p").host(), std::nullopt);
    // The reference itself parses, but a host that decodes to the byte 0xFF yields no host text.
    EXPECT_EQ(parsed("https://%FF/").host(), std::nullopt);
}

// Accepted rows include an empty port after the colon and leading zeros ("00443" reads as 443).
// Refused rows include a missing host, port 0 written as "0" or "000", ports above 65535, and a
// port ten times 2^64 that must not wrap into range. A decoded NUL in the host and an IPvFuture
// literal are refused too.
TEST(Url, NamesAServerOnlyWithAHostAndAPortInRange) {
    for (const std::string_view text :
         {"https://h", "https://h:/", "https://h:65535", "https://h:00443", "https://u:p@[::1]:1/p",
          "wss://127.0.0.1:8443/v1", "https://www%2Droot.example", "https://01.2.3.4/"}) {
        EXPECT_TRUE(parsed(text).namesServer()) << text;
    }
    for (const std::string_view text :
         {"https://", "https://:443/", "/p", "mailto:a@b", "https://h:0", "https://h:000", "https://h:65536",
          "https://h:99999", "https://h:184467440737095516160", "https://a%00b.example", "https://%00",
          "https://%FF/", "https://[v1.x]/"}) {
        EXPECT_FALSE(parsed(text).namesServer()) << text;
    }
}

// The query is split at every "&" first and then at the first "=" only. "e=f=g" keeps "f=g" as its
// value, "b" has no value, and "c=" has an empty one. Values stay percent-encoded, and "+" is not
// turned into a space.
TEST(Url, QueryItemsSplitAtAmpersandThenFirstEquals) {
    const auto url = parsed("x://h?a=1&b&c=&=d&e=f=g&p=%26%3D+");
    EXPECT_EQ(url.percentEncodedQuery(), "a=1&b&c=&=d&e=f=g&p=%26%3D+");
    const auto items = url.percentEncodedQueryItems();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 6u);
    const std::vector<std::pair<std::string, std::optional<std::string>>> expected{
        {"a", "1"}, {"b", std::nullopt}, {"c", ""}, {"", "d"}, {"e", "f=g"}, {"p", "%26%3D+"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*items)[i].name, expected[i].first) << i;
        EXPECT_EQ((*items)[i].value, expected[i].second) << i;
    }
}

TEST(Url, EmptyAndMissingQueries) {
    // With no "?" there is no query. A "?" after "#" belongs to the fragment, so it gives no items
    // either.
    EXPECT_EQ(parsed("x:").percentEncodedQuery(), std::nullopt);
    EXPECT_EQ(parsed("x:#?a=1").percentEncodedQueryItems(), std::nullopt);

    // A "?" with nothing after it is an empty query, present but without items.
    EXPECT_EQ(parsed("x:?").percentEncodedQuery(), "");
    const auto none = parsed("x:?#f").percentEncodedQueryItems();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // A lone "&" splits into two items, each with an empty name and no value, while an empty query
    // gives none.
    const auto blanks = parsed("x:?&").percentEncodedQueryItems();
    ASSERT_TRUE(blanks);
    ASSERT_EQ(blanks->size(), 2u);
    EXPECT_EQ((*blanks)[0].name, "");
    EXPECT_EQ((*blanks)[0].value, std::nullopt);
}

} // namespace
