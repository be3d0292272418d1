#include "platform/net/Endpoint.hpp"

#include <boost/url/scheme.hpp>

namespace kestrava::net {

std::optional<Endpoint> Endpoint::of(const url::Url& url) {
    const auto scheme = url.scheme();
    if (!scheme || !url.namesServer()) {
        return std::nullopt;
    }
    Endpoint endpoint;
    std::uint16_t defaultPort = 0;
    switch (boost::urls::string_to_scheme(*scheme)) {
    case boost::urls::scheme::http:
    case boost::urls::scheme::ws:
        defaultPort = 80;
        break;
    case boost::urls::scheme::https:
    case boost::urls::scheme::wss:
        endpoint.secure = true;
        defaultPort = 443;
        break;
    default:
        return std::nullopt;
    }
    // The resolver is given an address in a form that leaves it no other reading, and the server's
    // certificate is checked for that address.
    const auto address = url.hostAddress();
    endpoint.host = address.value_or(url.host().value());
    endpoint.hostIsAddress = address.has_value();

    const auto port = url.port();
    // namesServer let only 1 to 65535 through.
    const auto number = port ? static_cast<std::uint16_t>(std::stoul(*port)) : defaultPort;
    endpoint.port = std::to_string(number);
    endpoint.hostHeader = url.encodedHost().value();
    if (number != defaultPort) {
        endpoint.hostHeader.append(":").append(endpoint.port);
    }

    endpoint.target = url.encodedPath().empty() ? "/" : url.encodedPath();
    if (const auto query = url.percentEncodedQuery()) {
        endpoint.target.append("?").append(*query);
    }
    return endpoint;
}

} // namespace kestrava::net
