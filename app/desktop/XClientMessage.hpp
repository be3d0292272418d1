#pragma once

#include <array>
#include <cstdint>
#include <xcb/xcb.h>

namespace kestrava::app {

// Sends a client message of `type` about `window`, with its five 32-bit values, to `destination`'s listeners
// for `events` (none: to the client that made `destination`). Not flushed.
void sendClientMessage(xcb_connection_t* x, xcb_window_t destination, uint32_t events, xcb_window_t window,
                       xcb_atom_t type, const std::array<uint32_t, 5>& values);

} // namespace kestrava::app
