#include "app/desktop/XRootWindow.hpp"

#include "app/desktop/XAtom.hpp"
#include "app/desktop/XClientMessage.hpp"

#include <QGuiApplication>
#include <cstdlib>

namespace kestrava::app {
namespace {

// The values of `window`'s `property` of `type`, 32 bits each; none where it has none.
std::vector<uint32_t> values(xcb_connection_t* x, xcb_window_t window, const std::string& property,
                             xcb_atom_t type) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x, xcb_get_property(x, false, window, internAtom(x, property), type, 0, 1024), nullptr);
    std::vector<uint32_t> found;
    if (reply && reply->format == 32) {
        const auto* first = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        found.assign(first, first + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return found;
}

} // namespace

xcb_connection_t* qtXConnection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* x) {
    return xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
}

xcb_window_t activeWindow(xcb_connection_t* x) {
    const std::vector<uint32_t> named = values(x, rootWindow(x), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return named.empty() ? xcb_window_t{XCB_WINDOW_NONE} : named.front();
}

void askTheWindowManager(xcb_connection_t* x, xcb_window_t window, const std::string& request,
                         const std::array<uint32_t, 5>& data) {
    sendClientMessage(x, rootWindow(x),
                      XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, window,
                      internAtom(x, request), data);
    xcb_flush(x);
}

QString windowManagerName(xcb_connection_t* x) {
    const std::vector<uint32_t> check = values(x, rootWindow(x), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (check.empty()) {
        return {};
    }
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x,
                               xcb_get_property(x, false, check.front(), internAtom(x, "_NET_WM_NAME"),
                                                internAtom(x, "UTF8_STRING"), 0, 256),
                               nullptr);
    QString name;
    if (reply && reply->format == 8) {
        name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return name;
}

std::vector<xcb_atom_t> atomList(xcb_connection_t* x, xcb_window_t window, const std::string& property) {
    return values(x, window, property, XCB_ATOM_ATOM);
}

} // namespace kestrava::app
