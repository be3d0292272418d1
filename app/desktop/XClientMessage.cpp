#include "app/desktop/XClientMessage.hpp"

#include <algorithm>

namespace kestrava::app {

void sendClientMessage(xcb_connection_t* x, xcb_window_t destination, uint32_t events, xcb_window_t window,
                       xcb_atom_t type, const std::array<uint32_t, 5>& values) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(values.begin(), values.end(), message.data.data32);
    xcb_send_event(x, false, destination, events, reinterpret_cast<const char*>(&message));
}

} // namespace kestrava::app
