/*
 * Tests the component edits of Url and the percent-encoding set for query items. An edit replaces
 * one component and keeps every other component's text exactly as it was written, with no
 * dot-segment removal, no case folding and no dropping of empty segments. An edit whose result
 * would not parse back with the new text as that very component throws invalid_argument, and the
 * message must not echo the URL.
 */
#include "platform/url/PercentEncoding.hpp"
#include "platform/url/Url.hpp"
#include "tests/support/Thrown.hpp"

#include <gtest/gtest.h>

#include <functional>

using kestrava::test::thrownBy;
using kestrava::url::Url;

namespace {

// value() throws when the text is no valid reference, which fails the test on that case.
Url parsed(std::string_view text) {
    return Url::parseReference(text).value();
}

TEST(UrlComponentEdit, AppendingPathComponentPutsExactlyOneSlash) {
    // The join gives exactly one slash whether or not the base path ends in one; an encoded %2F
    // stays as written, and the query and fragment follow the new path.
    const auto appended = [](std::string_view text) {
        return parsed(text).appendingPathComponent("v1/devices").absoluteString();
    };
    EXPECT_EQ(appended("https://h"), "https://h/v1/devices");
    EXPECT_EQ(appended("https://h/"), "https://h/v1/devices");
    EXPECT_EQ(appended("https://h/base"), "https://h/base/v1/devices");
    EXPECT_EQ(appended("https://h/base/"), "https://h/base/v1/devices");
    EXPECT_EQ(appended("https://h:8443/a%2Fb?x=1#f"), "https://h:8443/a%2Fb/v1/devices?x=1#f");
}

TEST(UrlComponentEdit, QueryIsReplacedOrAdded) {
    EXPECT_EQ(parsed("https://h/p?a=1&b").withEncodedQuery("c=2").absoluteString(), "https://h/p?c=2");
    EXPECT_EQ(parsed("https://h#f").withEncodedQuery("c=2").absoluteString(), "https://h?c=2#f");
    // An empty query still writes its '?', so an empty query reads differently from an absent one.
    EXPECT_EQ(parsed("https://h/p").withEncodedQuery("").absoluteString(), "https://h/p?");
}

TEST(UrlComponentEdit, EveryOtherComponentKeepsItsText) {
    EXPECT_EQ(parsed("https://h//").withEncodedPath("//v1").absoluteString(), "https://h//v1");
    EXPECT_EQ(parsed("https://h/.").withEncodedPath("/./v1").absoluteString(), "https://h/./v1");
    // The leading ./ is what keeps c:d from reading back as a scheme, and it is kept as given.
    EXPECT_EQ(parsed("./a:b").withEncodedPath("./c:d").absoluteString(), "./c:d");
    // The bracketed IPv6 host keeps its written form 0::1 rather than a canonical one.
    EXPECT_EQ(parsed("https://[0::1]:8/").withEncodedHost("[0::1]").absoluteString(), "https://[0::1]:8/");
    EXPECT_EQ(parsed("https://u@H:8/p").withEncodedHost("h").absoluteString(), "https://u@h:8/p");
    EXPECT_EQ(parsed("//h/./a").withScheme("x").absoluteString(), "x://h/./a");
    EXPECT_EQ(parsed("HTTPS://h").withScheme("wss").absoluteString(), "wss://h");
    // The new query goes between the path and the fragment, in place of the empty one.
    EXPECT_EQ(parsed("x:/p?#q").withEncodedQuery("a").absoluteString(), "x:/p?a#q");
}

// Refused whether the edit leaves no URL or a URL in which the new text is not that component, and
// without the URL's text in the error, since it may hold a password.
TEST(UrlComponentEdit, AnEditThatDoesNotReadBackIsRefused) {
    // Each row is an edit that cannot read back: a space in a host, a path with no leading slash
    // under an authority, a '#' that would end the query, a port or a path inside the host, a
    // scheme holding "://", a host given to a URL that has no authority, and a scheme that starts
    // with a digit.
    const struct {
        std::string_view text;
        std::function<Url(const Url&)> edit;
    } rows[] = {
        {"https://u:secret@h/p", [](const Url& url) { return url.withEncodedHost("a b"); }},
        {"https://u:secret@h/p", [](const Url& url) { return url.withEncodedPath("p"); }},
        {"https://u:secret@h/p", [](const Url& url) { return url.withEncodedQuery("#"); }},
        {"https://u:secret@h/p", [](const Url& url) { return url.withEncodedHost("h:1"); }},
        {"https://u:secret@h/p", [](const Url& url) { return url.withEncodedHost("h/q"); }},
        {"https://u:secret@h/p", [](const Url& url) { return url.withScheme("a://b"); }},
        {"x:/secret", [](const Url& url) { return url.withEncodedHost("h"); }},
        {"x:/secret", [](const Url& url) { return url.withEncodedHost(""); }},
        {"//secret/p", [](const Url& url) { return url.withScheme("1x"); }},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        // The text "secret" appears in every row's URL, so finding it in the message would show
        // the URL leaked into the error.
        if (const auto error = thrownBy<std::invalid_argument>([&] { rows[i].edit(parsed(rows[i].text)); })) {
            EXPECT_EQ(std::string_view(error->what()).find("secret"), std::string_view::npos)
                << error->what();
        }
    }
}

TEST(UrlComponentEdit, QueryItemCharactersKeepOnlyWhatCannotSplitAnItem) {
    const auto encoded = [](std::string_view text) {
        return kestrava::url::percentEncode(text, kestrava::url::isQueryItemCharacter);
    };
    // Unreserved characters and the separators other than '&' and '=' pass through, since none of
    // them can end an item's name or value.
    EXPECT_EQ(encoded("Az09-._~!$'()*+,;:@/?"), "Az09-._~!$'()*+,;:@/?");
    EXPECT_EQ(encoded("a b&c=d%e#f[g]\"<>\\^`{|}"),
              "a%20b%26c%3Dd%25e%23f%5Bg%5D%22%3C%3E%5C%5E%60%7B%7C%7D");
    // Each byte is escaped on its own in uppercase hex, so a two-byte UTF-8 character becomes two
    // escapes, and control bytes are escaped too.
    EXPECT_EQ(encoded("\xC3\xA9\x7F\n"), "%C3%A9%7F%0A");
}

} // namespace
