#pragma once

#include <QImage>
#include <QRect>
#include <optional>
#include <xcb/xcb.h>

namespace kestrava::app {

// What a window of depth 24 or 32 shows in `area` (in its own coordinates), as 32-bit RGB; none where the
// server keeps its pixels in another form or does not say.
std::optional<QImage> readWindowImage(xcb_connection_t* x, xcb_window_t window, const QRect& area);

// Puts `image` (premultiplied 32-bit ARGB) at the top left of `window`, whose depth is `depth` (24 or 32),
// through `context`, in as many requests as the server's limit on one takes. Not flushed; false where the
// server keeps pixels of that depth in another form.
bool putWindowImage(xcb_connection_t* x, xcb_window_t window, xcb_gcontext_t context, uint8_t depth,
                    const QImage& image);

} // namespace kestrava::app
