#include "app/tray/XEmbedTrayWatch.hpp"

#include "app/desktop/XAtom.hpp"
#include "app/desktop/XConnection.hpp"

#include <cstdlib>
#include <string>
#include <utility>

namespace kestrava::app {

XEmbedTrayWatch::XEmbedTrayWatch(XConnection& x) : x_(x) {
    connect(&x, &XConnection::received, this, &XEmbedTrayWatch::take);
    // The connection went, and what it listened to with it.
    connect(&x, &XConnection::lost, this, &XEmbedTrayWatch::forget);
    connect(&x, &XConnection::renewed, this, &XEmbedTrayWatch::listen);
    listen();
}

void XEmbedTrayWatch::listen() {
    if (!x_.connected()) {
        return;
    }
    xcb_connection_t* x = x_.get();
    selection_ = internAtom(x, "_NET_SYSTEM_TRAY_S" + std::to_string(x_.screenNumber()));
    manager_ = internAtom(x, "MANAGER");
    // A tray that starts tells the root window's listeners for its structure.
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, x_.screen().root, XCB_CW_EVENT_MASK, &events);
    lookForOwner();
}

void XEmbedTrayWatch::lookForOwner() {
    xcb_connection_t* x = x_.get();
    const xcb_window_t before = owner_;
    // Held so that the owner cannot go between the question and the wish to hear of its end.
    xcb_grab_server(x);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection_), nullptr);
    owner_ = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    if (owner_ != XCB_WINDOW_NONE) {
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x, owner_, XCB_CW_EVENT_MASK, &events);
    }
    xcb_ungrab_server(x);
    x_.flush();
    if (owner_ != before) {
        emit changed();
    }
}

void XEmbedTrayWatch::take(const xcb_generic_event_t& event) {
    const auto type = event.response_type & 0x7f;
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    const bool trayStarts = type == XCB_CLIENT_MESSAGE && message.type == manager_ && message.format == 32 &&
                            message.data.data32[1] == selection_;
    const bool trayEnds = type == XCB_DESTROY_NOTIFY && owner_ != XCB_WINDOW_NONE &&
                          reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == owner_;
    if (trayStarts || trayEnds) {
        // Told even where the next tray's window has the same number as the last one's.
        forget();
        lookForOwner();
    }
}

void XEmbedTrayWatch::forget() {
    if (std::exchange(owner_, XCB_WINDOW_NONE) != XCB_WINDOW_NONE) {
        emit changed();
    }
}

} // namespace kestrava::app
