#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace kestrava::app {

// What a client reads from and asks of the window manager through an X server's root window.

// The X connection Qt shows its windows through; null where Qt shows none on X.
xcb_connection_t* qtXConnection();

// The root window of `x`'s first screen.
xcb_window_t rootWindow(xcb_connection_t* x);

// The window the window manager names active; none where it names none or cannot be asked.
xcb_window_t activeWindow(xcb_connection_t* x);

// Asks the window manager, as its clients do, for `request` about `window` with `data`: a client message
// to the root window, which only the window manager hears.
void askTheWindowManager(xcb_connection_t* x, xcb_window_t window, const std::string& request,
                         const std::array<uint32_t, 5>& data);

// The name the window manager gives itself (on the window its root names as its check); empty where none
// runs or it gives none.
QString windowManagerName(xcb_connection_t* x);

// The atoms a list property of `window` holds; none where it has none.
std::vector<xcb_atom_t> atomList(xcb_connection_t* x, xcb_window_t window, const std::string& property);

} // namespace kestrava::app
