#include "app/desktop/XWindowImage.hpp"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>

namespace kestrava::app {
namespace {

// Whether the server keeps pixels of `depth` as QImage's 32-bit formats do: 32 bits each, rows padded to
// 32 bits.
bool thirtyTwoBitPixels(xcb_connection_t* x, uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(x);
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0; xcb_format_next(&format)) {
        if (format.data->depth == depth) {
            return format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
        }
    }
    return false;
}

// `image`'s pixels in the server's byte order, or back from it: the same where it is the host's.
void swapToServerOrder(xcb_connection_t* x, QImage& image) {
    const bool serverBigEndian = xcb_get_setup(x)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    if (serverBigEndian == (QSysInfo::ByteOrder == QSysInfo::BigEndian)) {
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        std::transform(row, row + image.width(), row, [](quint32 pixel) { return qbswap(pixel); });
    }
}

} // namespace

std::optional<QImage> readWindowImage(xcb_connection_t* x, xcb_window_t window, const QRect& area) {
    const QSize size = area.size();
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        x,
        xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(size.width()), uint16_t(size.height()), ~0u),
        nullptr);
    std::optional<QImage> image;
    if (reply && (reply->depth == 24 || reply->depth == 32) && thirtyTwoBitPixels(x, reply->depth) &&
        xcb_get_image_data_length(reply) >= size.width() * size.height() * 4) {
        image = QImage(xcb_get_image_data(reply), size.width(), size.height(), size.width() * 4,
                       QImage::Format_RGB32)
                    .copy();
        swapToServerOrder(x, *image);
    }
    std::free(reply);
    return image;
}

bool putWindowImage(xcb_connection_t* x, xcb_window_t window, xcb_gcontext_t context, uint8_t depth,
                    const QImage& image) {
    if (!thirtyTwoBitPixels(x, depth)) {
        return false;
    }
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    swapToServerOrder(x, pixels);
    // The request's own header and fields besides the rows.
    constexpr uint32_t headerBytes = 24;
    const auto rowBytes = uint32_t(pixels.bytesPerLine());
    const uint32_t mostBytes = xcb_get_maximum_request_length(x) * 4;
    const int rowsAtOnce = int(std::max<uint32_t>(1, (mostBytes - headerBytes) / rowBytes));
    for (int top = 0; top < pixels.height(); top += rowsAtOnce) {
        const int rows = std::min(rowsAtOnce, pixels.height() - top);
        xcb_put_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, context, uint16_t(pixels.width()), uint16_t(rows),
                      0, int16_t(top), 0, depth, rows * rowBytes, pixels.constScanLine(top));
    }
    return true;
}

} // namespace kestrava::app
