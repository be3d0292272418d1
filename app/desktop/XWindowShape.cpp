/*
 * Shapes an X window with the SHAPE extension. Each image row is scanned for runs of pixels whose
 * alpha is at least 128, and each run becomes a one-pixel-high rectangle of the bounding shape.
 * The input shape is set to the image's whole rectangle, so the pointer is taken everywhere in it.
 */
#include "app/desktop/XWindowShape.hpp"

#include <vector>
#include <xcb/shape.h>

namespace kestrava::app {

bool shapeToOpaquePixels(xcb_connection_t* x, xcb_window_t window, const QImage& image) {
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(x, &xcb_shape_id);
    if (!shape || !shape->present) {
        return false;
    }
    // Converting first lets every scanline be read as QRgb values, whatever format the caller's
    // image has.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<xcb_rectangle_t> opaque;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int left = 0; left < pixels.width();) {
            if (qAlpha(row[left]) < 128) {
                ++left;
                continue;
            }
            int right = left;
            while (right < pixels.width() && qAlpha(row[right]) >= 128) {
                ++right;
            }
            // For example, row 3 with alphas 0, 200, 255, 10 gives one rectangle at x 1, y 3,
            // width 2, height 1.
            opaque.push_back({int16_t(left), int16_t(y), uint16_t(right - left), uint16_t(1)});
            left = right;
        }
    }
    // Rectangles are pushed top to bottom and left to right within a row, which is the order
    // YX-banded promises.
    xcb_shape_rectangles(x, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window, 0,
                         0, opaque.size(), opaque.data());
    const xcb_rectangle_t whole{0, 0, uint16_t(pixels.width()), uint16_t(pixels.height())};
    xcb_shape_rectangles(x, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 1,
                         &whole);
    return true;
}

} // namespace kestrava::app
