#pragma once

#include <QImage>
#include <xcb/xcb.h>

namespace kestrava::app {

// Shapes `window` to the pixels of `image` (drawn at its top left, of its size) that are at least half
// opaque, so that what is behind the window shows around them, while the window's whole rectangle still
// takes the pointer. False, and the window left as it was, where the server cannot shape windows.
bool shapeToOpaquePixels(xcb_connection_t* x, xcb_window_t window, const QImage& image);

} // namespace kestrava::app
