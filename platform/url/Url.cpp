#include "platform/url/Url.hpp"

#include "platform/encoding/Hex.hpp"
#include "platform/url/PercentEncoding.hpp"

#include <boost/url/grammar/parse.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/ipv4_address_rule.hpp>
#include <boost/url/url_view.hpp>

#include <stdexcept>

namespace kestrava::url {
namespace {

// Boost.URL 1.81 lets a path follow the authority without its leading "/" ("https://a:8x/",
// "https://a@b@c/"); RFC 3986 allows only an empty path or one that starts with "/" there.
bool pathLacksItsSlash(const boost::urls::url_view& view) {
    const auto path = view.encoded_path();
    return view.has_authority() && !path.empty() && path.front() != '/';
}

// A host name that begins as an IPv4 address ("1.2.3.4x", "1.2.3.4.") is refused: Boost.URL 1.81 reads
// it as that address followed by a path, 1.83 as a name, and resolvers may take it for the address.
bool startsAsIPv4Address(const boost::urls::url_view& view) {
    if (view.host_type() != boost::urls::host_type::name) {
        return false;
    }
    const auto host = view.encoded_host();
    const char* it = host.data();
    return boost::urls::grammar::parse(it, host.data() + host.size(), boost::urls::ipv4_address_rule)
        .has_value();
}

// RFC 3986 has no zone in an IPv6 literal ("[fe80::1%25eth0]"); Boost.URL 1.83 takes one.
bool hasZone(const boost::urls::url_view& view) {
    const std::string_view host = view.encoded_host();
    return view.host_type() == boost::urls::host_type::ipv6 && host.find('%') != std::string_view::npos;
}

// RFC 3986's fragment: query characters and escapes; Boost.URL 1.83 also lets a second "#" through.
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

// What RFC 3986 allows, less host names that begin as an address, whichever Boost.URL release parses it:
// where the library strays from the grammar or its releases differ, the rules above decide.
bool isStrictReference(std::string_view text) {
    const auto view = boost::urls::parse_uri_reference(text);
    return view && !pathLacksItsSlash(*view) && !startsAsIPv4Address(*view) && !hasZone(*view) &&
           (!view->has_fragment() || isFragment(view->encoded_fragment()));
}

// Only called on text that parseReference accepted, so the parse cannot fail.
boost::urls::url_view viewOf(const std::string& text) {
    return boost::urls::parse_uri_reference(text).value();
}

enum class Component { scheme, host, path, query };

std::string_view componentOf(const boost::urls::url_view& view, Component component) {
    if (component == Component::scheme) {
        return view.scheme();
    }
    if (component == Component::host) {
        return view.encoded_host();
    }
    if (component == Component::path) {
        return view.encoded_path();
    }
    return view.encoded_query();
}

// Boost.URL's setters differ between releases (1.81 writes "/." before a new path that starts with "//"
// or "/.", and rewrites IPv6 addresses), so a component is replaced in the text itself, which keeps every
// other one as written. The new text must read back with that component, exactly there.
std::string replaced(const std::string& text, Component component, std::string_view value) {
    const auto view = viewOf(text);
    std::size_t at = 0;
    std::size_t length = 0;
    std::string_view opening; // the delimiter an absent component brings
    std::string_view closing;
    if (component == Component::scheme && !view.has_scheme()) {
        closing = ":";
    } else if (component == Component::query && !view.has_query()) {
        const std::string_view path = view.encoded_path();
        at = static_cast<std::size_t>(path.data() - text.data()) + path.size();
        opening = "?";
    } else {
        const std::string_view old = componentOf(view, component);
        at = static_cast<std::size_t>(old.data() - text.data());
        length = old.size();
    }
    std::string result = text.substr(0, at);
    result.append(opening).append(value).append(closing).append(text, at + length);
    if (isStrictReference(result)) {
        const std::string_view now = componentOf(viewOf(result), component);
        if (now == value && static_cast<std::size_t>(now.data() - result.data()) == at + opening.size()) {
            return result;
        }
    }
    // Without the text, which may hold a password.
    throw std::invalid_argument("the new component does not read back as that component of a URL");
}

} // namespace

std::optional<Url> Url::parseReference(std::string_view text) {
    if (!isStrictReference(text)) {
        return std::nullopt;
    }
    return Url(std::string(text));
}

std::optional<std::string> Url::scheme() const {
    const auto view = viewOf(text_);
    if (!view.has_scheme()) {
        return std::nullopt;
    }
    return std::string(view.scheme());
}

std::optional<std::string> Url::host() const {
    const auto view = viewOf(text_);
    if (!view.has_authority()) {
        return std::nullopt;
    }
    return percentDecode(view.encoded_host_address());
}

bool Url::namesServer() const {
    const auto view = viewOf(text_);
    const auto type = view.host_type();
    if (!view.has_authority() || type == boost::urls::host_type::none ||
        type == boost::urls::host_type::ipvfuture) {
        return false;
    }
    const auto decodedHost = host();
    if (!decodedHost || decodedHost->empty() || decodedHost->find('\0') != std::string::npos) {
        return false;
    }
    // The grammar only lets digits through; their value is unbounded.
    std::string_view port = view.port();
    while (port.size() > 1 && port.front() == '0') {
        port.remove_prefix(1);
    }
    return port.empty() || (port.size() <= 5 && port != "0" && std::stoul(std::string(port)) <= 65535);
}

std::optional<std::string> Url::encodedHost() const {
    const auto view = viewOf(text_);
    if (!view.has_authority()) {
        return std::nullopt;
    }
    return std::string(view.encoded_host());
}

std::string Url::encodedPath() const {
    return std::string(viewOf(text_).encoded_path());
}

Url Url::withScheme(std::string_view scheme) const {
    return Url(replaced(text_, Component::scheme, scheme));
}

Url Url::withEncodedHost(std::string_view host) const {
    return Url(replaced(text_, Component::host, host));
}

Url Url::withEncodedPath(std::string_view path) const {
    return Url(replaced(text_, Component::path, path));
}

Url Url::withEncodedQuery(std::string_view query) const {
    return Url(replaced(text_, Component::query, query));
}

Url Url::appendingPathComponent(std::string_view component) const {
    std::string path = encodedPath();
    if (!path.ends_with('/')) {
        path.push_back('/');
    }
    path += component;
    return withEncodedPath(path);
}

std::optional<std::string> Url::percentEncodedQuery() const {
    const auto view = viewOf(text_);
    if (!view.has_query()) {
        return std::nullopt;
    }
    return std::string(view.encoded_query());
}

std::optional<std::vector<Url::QueryItem>> Url::percentEncodedQueryItems() const {
    const auto query = percentEncodedQuery();
    if (!query) {
        return std::nullopt;
    }
    std::vector<QueryItem> items;
    if (query->empty()) {
        return items;
    }
    std::string_view rest = *query;
    while (true) {
        const auto end = rest.find('&');
        const std::string_view item = rest.substr(0, end);
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) {
            items.push_back({std::string(item), std::nullopt});
        } else {
            items.push_back({std::string(item.substr(0, equals)), std::string(item.substr(equals + 1))});
        }
        if (end == std::string_view::npos) {
            return items;
        }
        rest.remove_prefix(end + 1);
    }
}

} // namespace kestrava::url
