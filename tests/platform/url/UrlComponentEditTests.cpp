#include "platform/url/PercentEncoding.hpp"
#include "platform/url/Url.hpp"

#include <gtest/gtest.h>

using kestrava::url::Url;

namespace {

Url parsed(std::string_view text) {
    return Url::parseReference(text).value();
}

TEST(UrlComponentEdit, AppendingPathComponentPutsExactlyOneSlash) {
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
    EXPECT_EQ(parsed("https://h/p").withEncodedQuery("").absoluteString(), "https://h/p?");
}

TEST(UrlComponentEdit, EveryOtherComponentKeepsItsText) {
    EXPECT_EQ(parsed("https://h//").withEncodedPath("//v1").absoluteString(), "https://h//v1");
    EXPECT_EQ(parsed("https://h/.").withEncodedPath("/./v1").absoluteString(), "https://h/./v1");
    EXPECT_EQ(parsed("./a:b").withEncodedPath("./c:d").absoluteString(), "./c:d");
    EXPECT_EQ(parsed("https://[0::1]:8/").withEncodedHost("[0::1]").absoluteString(), "https://[0::1]:8/");
    EXPECT_EQ(parsed("https://u@H:8/p").withEncodedHost("h").absoluteString(), "https://u@h:8/p");
    EXPECT_EQ(parsed("//h/./a").withScheme("x").absoluteString(), "x://h/./a");
    EXPECT_EQ(parsed("HTTPS://h").withScheme("wss").absoluteString(), "wss://h");
    EXPECT_EQ(parsed("x:/p?#q").withEncodedQuery("a").absoluteString(), "x:/p?a#q");
}

TEST(UrlComponentEdit, AnEditThatLeavesNoURLIsRefused) {
    EXPECT_THROW(parsed("https://h/p").withEncodedPath("p"), std::invalid_argument);
    EXPECT_THROW(parsed("https://h/p").withEncodedHost("a b"), std::invalid_argument);
    EXPECT_THROW(parsed("https://h/p").withEncodedQuery("#"), std::invalid_argument);
    EXPECT_THROW(parsed("https://h/p").withEncodedHost("h:1"), std::invalid_argument);
    EXPECT_THROW(parsed("x:/p").withEncodedHost("h"), std::invalid_argument);
    EXPECT_THROW(parsed("//h/p").withScheme("1x"), std::invalid_argument);
}

TEST(UrlComponentEdit, QueryItemCharactersKeepOnlyWhatCannotSplitAnItem) {
    const auto encoded = [](std::string_view text) {
        return kestrava::url::percentEncode(text, kestrava::url::isQueryItemCharacter);
    };
    EXPECT_EQ(encoded("Az09-._~!$'()*+,;:@/?"), "Az09-._~!$'()*+,;:@/?");
    EXPECT_EQ(encoded("a b&c=d%e#f[g]\"<>\\^`{|}"),
              "a%20b%26c%3Dd%25e%23f%5Bg%5D%22%3C%3E%5C%5E%60%7B%7C%7D");
    EXPECT_EQ(encoded("\xC3\xA9\x7F\n"), "%C3%A9%7F%0A");
}

} // namespace
