#include "platform/url/Url.hpp"

#include "platform/url/IPv4Host.hpp"
#include "platform/url/PercentEncoding.hpp"
#include "platform/url/StrictGrammar.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <algorithm>
#include <stdexcept>

namespace kestrava::url {
namespace {

// Where the host begins by RFC 3986's split of a reference (its Appendix B): after "//" and any user
// information; npos without an authority.
std::size_t hostStart(std::string_view text) {
    const std::size_t delimiter = text.find_first_of(":/?#");
    const bool hasScheme = delimiter != 0 && delimiter != std::string_view::npos && text[delimiter] == ':';
    const std::size_t authority = hasScheme ? delimiter + 3 : 2;
    if (text.substr(authority - 2, 2) != "//") {
        return std::string_view::npos;
    }
    const std::size_t end = std::min(text.find_first_of("/?#", authority), text.size());
    const std::size_t at = text.substr(authority, end - authority).find('@');
    return at == std::string_view::npos ? authority : authority + at + 1;
}

// Boost.URL's reading of a reference, whose pieces are taken back from the text itself. The library
// reads what comes before the fragment, which is checked on its own (Boost.URL 1.83 lets a second "#"
// through); and it reads that with a digit that begins the host replaced by a letter, which keeps every
// offset and what the grammar allows: Boost.URL 1.81 reads "10.0.0.1.nip.io" as an IPv4 address
// followed by a path, 1.83 as the name it is. Which hosts are addresses is decided by ipv4AddressOf.
class Reading {
public:
    explicit Reading(std::string_view text)
        : text_(text), read_(withLetterForHostDigit(text.substr(0, text.find('#')))),
          view_(boost::urls::parse_uri_reference(read_)) {}
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    bool valid() const { return view_.has_value(); }
    // Only used on text that parseReference accepted.
    const boost::urls::url_view& view() const { return *view_; }
    // The text of a piece of the view.
    std::string_view original(std::string_view piece) const {
        return text_.substr(static_cast<std::size_t>(piece.data() - read_.data()), piece.size());
    }
    // Nothing without a "#".
    std::optional<std::string_view> fragment() const {
        if (read_.size() == text_.size()) {
            return std::nullopt;
        }
        return text_.substr(read_.size() + 1);
    }

private:
    static std::string withLetterForHostDigit(std::string_view text) {
        std::string read(text);
        const std::size_t host = hostStart(read);
        if (host < read.size() && read[host] >= '0' && read[host] <= '9') {
            read[host] = 'a';
        }
        return read;
    }

    std::string_view text_;
    std::string read_;
    boost::system::result<boost::urls::url_view> view_;
};

// Boost.URL 1.81 lets a path follow the authority without its leading "/" ("https://a:8x/",
// "https://a@b@c/"); RFC 3986 allows only an empty path or one that starts with "/" there.
bool pathLacksItsSlash(const boost::urls::url_view& view) {
    const auto path = view.encoded_path();
    return view.has_authority() && !path.empty() && path.front() != '/';
}

// A host that ends in a number is an IPv4 address to the resolver or nothing: one it would not read as
// an address ("1.2.3.256", "1.2.3.4.") is refused.
bool namesNoAddress(const Reading& reading) {
    if (reading.view().host_type() != boost::urls::host_type::name) {
        return false;
    }
    const auto host = percentDecode(reading.original(reading.view().encoded_host()));
    return host && endsInANumber(*host) && !ipv4AddressOf(*host);
}

// What RFC 3986 allows, less hosts that end in a number but name no address, whichever Boost.URL
// release parses it: where the library strays from the grammar or its releases differ, the rules above
// decide.
bool isStrictReference(std::string_view text) {
    const Reading reading(text);
    if (!reading.valid()) {
        return false;
    }
    const auto fragment = reading.fragment();
    return !pathLacksItsSlash(reading.view()) && !hasZone(reading.view().encoded_host()) &&
           !namesNoAddress(reading) && (!fragment || isFragment(*fragment));
}

enum class Component { scheme, host, path, query };

std::optional<std::string> copyOf(std::optional<std::string_view> piece) {
    return piece ? std::optional<std::string>(*piece) : std::nullopt;
}

// Nothing when the reference has no such component: no scheme, no authority, no "?".
std::optional<std::string_view> componentOf(const Reading& reading, Component component) {
    const auto& view = reading.view();
    switch (component) {
    case Component::scheme:
        return view.has_scheme() ? std::optional(reading.original(view.scheme())) : std::nullopt;
    case Component::host:
        return view.has_authority() ? std::optional(reading.original(view.encoded_host())) : std::nullopt;
    case Component::path:
        return reading.original(view.encoded_path());
    case Component::query:
        return view.has_query() ? std::optional(reading.original(view.encoded_query())) : std::nullopt;
    }
    return std::nullopt;
}

// Boost.URL's setters differ between releases (1.81 writes "/." before a new path that starts with "//"
// or "/.", and rewrites IPv6 addresses), so a component is replaced in the text itself, which keeps every
// other one as written. The new text must read back as that component.
std::string replaced(const std::string& text, Component component, std::string_view value) {
    const Reading reading(text);
    std::size_t at = 0;
    std::size_t length = 0;
    std::string_view opening; // the delimiter an absent component brings
    std::string_view closing;
    if (const auto old = componentOf(reading, component)) {
        at = static_cast<std::size_t>(old->data() - text.data());
        length = old->size();
    } else if (component == Component::scheme) {
        closing = ":";
    } else if (component == Component::query) {
        const auto path = *componentOf(reading, Component::path);
        at = static_cast<std::size_t>(path.data() - text.data()) + path.size();
        opening = "?";
    } // and a host where there is no authority goes first, where it does not read back as one
    std::string result = text.substr(0, at);
    result.append(opening).append(value).append(closing).append(text, at + length);
    if (isStrictReference(result) && componentOf(Reading(result), component) == value) {
        return result;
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
    const Reading reading(text_);
    return copyOf(componentOf(reading, Component::scheme));
}

std::optional<std::string> Url::host() const {
    const Reading reading(text_);
    if (!reading.view().has_authority()) {
        return std::nullopt;
    }
    return percentDecode(reading.original(reading.view().encoded_host_address()));
}

std::optional<std::string> Url::hostAddress() const {
    const Reading reading(text_);
    if (reading.view().host_type() == boost::urls::host_type::ipv6) {
        return std::string(reading.original(reading.view().encoded_host_address()));
    }
    const auto decodedHost = host();
    return decodedHost ? ipv4AddressOf(*decodedHost) : std::nullopt;
}

bool Url::namesServer() const {
    const Reading reading(text_);
    const auto& view = reading.view();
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

std::optional<std::string> Url::port() const {
    const Reading reading(text_);
    if (reading.view().port().empty()) {
        return std::nullopt;
    }
    return std::string(reading.view().port());
}

std::optional<std::string> Url::encodedHost() const {
    const Reading reading(text_);
    return copyOf(componentOf(reading, Component::host));
}

std::string Url::encodedPath() const {
    const Reading reading(text_);
    return std::string(*componentOf(reading, Component::path));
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
    const Reading reading(text_);
    return copyOf(componentOf(reading, Component::query));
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
