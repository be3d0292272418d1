/*
 * Makes and drives a tray icon under the system tray protocol. dockIn builds a small window in
 * makeWindow and asks the tray to dock it. After that, X events from the connection's received
 * signal go to take. take tracks whether the tray holds and shows the window, redraws on exposure,
 * resize and visibility, and turns pointer events into tooltips, clicks and the menu. draw renders
 * the QIcon into an image and puts it on the window: as it is on a 32-bit alpha visual, or
 * composed over the tray's background read back from the window. withdraw and forget clear the
 * window's handles and the embedded and mapped flags, so that dockIn can start over.
 */
#include "app/tray/XEmbedTrayIcon.hpp"

#include "app/desktop/XAtom.hpp"
#include "app/desktop/XClientMessage.hpp"
#include "app/desktop/XConnection.hpp"
#include "app/desktop/XWindowImage.hpp"
#include "app/desktop/XWindowShape.hpp"
#include "app/panel/PanelScreen.hpp"
#include "app/runtime/AppLog.hpp"

#include <QMenu>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace kestrava::app {
namespace {

// The opcode in the system tray message that asks the tray to dock a window; makeWindow sends it.
constexpr uint32_t requestDock = 0;
// The embedder maps the window it takes in.
constexpr uint32_t xembedMapped = 1;
// What trays mostly give, until the tray says.
constexpr uint16_t usualSide = 22;
// The flag in a window's size hints that says it names its smallest size.
constexpr uint32_t minimumSizeGiven = 16;
// X button numbers: 1 is the primary and 3 the secondary; released does nothing for any other
// button.
constexpr xcb_button_t primaryButton = 1;
constexpr xcb_button_t secondaryButton = 3;

// The visual with an alpha channel that `tray` names for its icons, where it names one.
std::optional<xcb_visualid_t> alphaVisualOf(xcb_connection_t* x, const xcb_screen_t& screen,
                                            xcb_window_t tray) {
    // This is a synchronous round trip. A missing property, or a reply of another format, leaves
    // `named` empty, and so there is no alpha visual.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x,
        xcb_get_property(x, false, tray, internAtom(x, "_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID, 0, 1),
        nullptr);
    std::optional<xcb_visualid_t> named;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        named = *static_cast<const xcb_visualid_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    // The named visual counts only if the screen lists it among its depth-32 visuals, because the
    // window is then created at depth 32. When nothing was named, the loop never runs.
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); named && depth.rem > 0;
         xcb_depth_next(&depth)) {
        if (depth.data->depth != 32) {
            continue;
        }
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == *named) {
                return named;
            }
        }
    }
    return std::nullopt;
}

// A point in the screen's own pixels, in Qt's coordinates.
QPoint inQtCoordinates(QPoint point) {
    const QList<PanelScreen> screens = currentPanelScreens();
    // Without known screens the point is returned as it came.
    return screens.isEmpty() ? point : fromDevicePixels(point, screens);
}

} // namespace

XEmbedTrayIcon::XEmbedTrayIcon(XConnection& x, QMenu& menu) : x_(x), menu_(menu) {
    connect(&x, &XConnection::received, this, &XEmbedTrayIcon::take);
    // A lost connection leads only to forget: the server's resources went with the connection, so
    // nothing is freed on it.
    connect(&x, &XConnection::lost, this, &XEmbedTrayIcon::forget);
}

XEmbedTrayIcon::~XEmbedTrayIcon() {
    withdraw();
}

void XEmbedTrayIcon::dockIn(xcb_window_t tray) {
    // Asking the same tray again does nothing. A different tray gets a fresh window after the old
    // one is destroyed, because the visual, and so the depth, depend on the tray.
    if (tray == tray_ || !x_.connected()) {
        return;
    }
    withdraw();
    makeWindow(tray);
}

void XEmbedTrayIcon::withdraw() {
    // After a lost connection the ids are dead, so only forget runs.
    if (window_ != XCB_WINDOW_NONE && x_.connected()) {
        xcb_connection_t* x = x_.get();
        xcb_free_gc(x, context_);
        xcb_destroy_window(x, window_);
        if (colormap_ != XCB_NONE) {
            xcb_free_colormap(x, colormap_);
        }
        x_.flush();
    }
    forget();
}

void XEmbedTrayIcon::setIcon(const QIcon& icon) {
    icon_ = icon;
    draw();
}

void XEmbedTrayIcon::setToolTip(const QString& text) {
    toolTip_ = text;
    // Before docking the text is only kept; makeWindow names the window with it.
    if (window_ != XCB_WINDOW_NONE) {
        nameWindow();
        x_.flush();
    }
}

QRect XEmbedTrayIcon::geometry() const {
    // Not held by a tray: an empty QRect, which is invalid.
    if (!embedded_) {
        return {};
    }
    xcb_connection_t* x = x_.get();
    // A round trip gives the window's top-left in root coordinates. Both corners, inclusive, are
    // then converted. Example: a 22x22 window at (100,5) spans (100,5) to (121,26) before
    // conversion.
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        x, xcb_translate_coordinates(x, window_, x_.screen().root, 0, 0), nullptr);
    QRect place;
    if (reply) {
        const QPoint topLeft(reply->dst_x, reply->dst_y);
        place = QRect(inQtCoordinates(topLeft),
                      inQtCoordinates(topLeft + QPoint(size_.width() - 1, size_.height() - 1)));
    }
    std::free(reply);
    x_.flush();
    return place;
}

void XEmbedTrayIcon::makeWindow(xcb_window_t tray) {
    xcb_connection_t* x = x_.get();
    const xcb_screen_t& screen = x_.screen();
    // `alpha_` and `depth_` are decided here for each tray, and draw uses them for every later
    // picture.
    const std::optional<xcb_visualid_t> alphaVisual = alphaVisualOf(x, screen, tray);
    alpha_ = alphaVisual.has_value();
    depth_ = alpha_ ? 32 : screen.root_depth;
    xcb_create_window_value_list_t values{};
    uint32_t given = XCB_CW_EVENT_MASK;
    values.event_mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                        XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                        XCB_EVENT_MASK_VISIBILITY_CHANGE;
    // A 32-bit visual needs its own colormap and explicit border and background pixels, since the
    // root's would not match its depth. Without alpha, the window takes the tray's background
    // through a parent-relative background, which overTheTraysBackground reads back.
    if (alpha_) {
        colormap_ = xcb_generate_id(x);
        xcb_create_colormap(x, XCB_COLORMAP_ALLOC_NONE, colormap_, screen.root, *alphaVisual);
        given |= XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP;
        values.background_pixel = 0;
        values.border_pixel = 0;
        values.colormap = colormap_;
    } else {
        given |= XCB_CW_BACK_PIXMAP;
        values.background_pixmap = XCB_BACK_PIXMAP_PARENT_RELATIVE;
    }
    window_ = xcb_generate_id(x);
    xcb_create_window_aux(x, depth_, window_, screen.root, 0, 0, usualSide, usualSide, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, alpha_ ? *alphaVisual : screen.root_visual, given,
                          &values);
    // This size is assumed until a ConfigureNotify brings the tray's own.
    size_ = QSize(usualSide, usualSide);
    context_ = xcb_generate_id(x);
    // The graphics context that draw passes to putWindowImage.
    xcb_create_gc(x, context_, window_, 0, nullptr);

    const xcb_atom_t xembedInfo = internAtom(x, "_XEMBED_INFO");
    // The XEmbed info: protocol version 0, and the mapped flag.
    const std::array<uint32_t, 2> info{0, xembedMapped};
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window_, xembedInfo, xembedInfo, 32, info.size(),
                        info.data());
    // Trays that size their icons by what the icons ask for.
    std::array<uint32_t, 18> sizeHints{};
    // The WM_SIZE_HINTS layout: word 0 holds the flags, and words 5 and 6 the minimum width and
    // height.
    sizeHints[0] = minimumSizeGiven;
    sizeHints[5] = sizeHints[6] = usualSide;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, sizeHints.size(), sizeHints.data());
    // Instance and class names, each ended by a NUL; sizeof counts the final one too.
    static constexpr char windowClass[] = "kestrava\0Kestrava";
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof windowClass, windowClass);
    nameWindow();
    // Set before the request goes out, so that a repeated dockIn for this tray returns early.
    tray_ = tray;
    // Sent to the tray's manager window with no event mask. The data words are the time, the dock
    // opcode and the window to dock.
    sendClientMessage(x, tray, XCB_EVENT_MASK_NO_EVENT, tray, internAtom(x, "_NET_SYSTEM_TRAY_OPCODE"),
                      {XCB_CURRENT_TIME, requestDock, window_, 0, 0});
    x_.flush();
}

void XEmbedTrayIcon::nameWindow() {
    // Some trays show an icon's name; it is the tooltip's text.
    xcb_connection_t* x = x_.get();
    // The size counts UTF-8 bytes, as the property's 8-bit format needs.
    const QByteArray name = toolTip_.toUtf8();
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window_, internAtom(x, "_NET_WM_NAME"),
                        internAtom(x, "UTF8_STRING"), 8, name.size(), name.constData());
}

void XEmbedTrayIcon::take(const xcb_generic_event_t& event) {
    // Events for every window on the shared connection arrive here; without a window of ours, none
    // concerns the icon.
    if (window_ == XCB_WINDOW_NONE) {
        return;
    }
    // The high bit marks events that another client sent; it is masked off so that those match
    // too.
    switch (event.response_type & 0x7f) {
    case XCB_EXPOSE:
        if (const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
            expose.window == window_ && expose.count == 0) {
            draw();
        }
        break;
    case XCB_CONFIGURE_NOTIFY:
        // Moved too: over another part of the tray's background.
        if (const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            configure.window == window_) {
            // The tray's size replaces the assumed one; draw, geometry and released all use it.
            size_ = QSize(configure.width, configure.height);
            draw();
        }
        break;
    case XCB_VISIBILITY_NOTIFY:
        // Shown at last, as in a tray that maps itself after it took the icon in: its background can be
        // read now.
        if (const auto& visibility = reinterpret_cast<const xcb_visibility_notify_event_t&>(event);
            visibility.window == window_ && visibility.state != XCB_VISIBILITY_FULLY_OBSCURED) {
            draw();
        }
        break;
    case XCB_REPARENT_NOTIFY:
        if (const auto& reparent = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            reparent.window == window_) {
            // Embedded means held by any window other than the root.
            embedded_ = reparent.parent != x_.screen().root;
            if (!embedded_) {
                // A tray that ends hands its icons back to the root window, where they would show on the
                // desktop.
                withdraw();
            }
        }
        break;
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t&>(event).window == window_) {
            // draw does nothing until this is set.
            mapped_ = true;
        }
        break;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window == window_) {
            mapped_ = false;
        }
        break;
    case XCB_ENTER_NOTIFY:
        if (const auto& enter = reinterpret_cast<const xcb_enter_notify_event_t&>(event);
            enter.event == window_) {
            // The tooltip opens at the pointer's root position, converted to Qt's coordinates.
            QToolTip::showText(inQtCoordinates({enter.root_x, enter.root_y}), toolTip_);
        }
        break;
    case XCB_LEAVE_NOTIFY:
        if (reinterpret_cast<const xcb_leave_notify_event_t&>(event).event == window_) {
            QToolTip::hideText();
        }
        break;
    case XCB_BUTTON_PRESS:
        if (reinterpret_cast<const xcb_button_press_event_t&>(event).event == window_) {
            // The tooltip is hidden on any button press over the icon.
            QToolTip::hideText();
        }
        break;
    case XCB_BUTTON_RELEASE:
        if (const auto& release = reinterpret_cast<const xcb_button_release_event_t&>(event);
            release.event == window_) {
            released(release);
        }
        break;
    default:
        break;
    }
}

void XEmbedTrayIcon::released(const xcb_button_release_event_t& release) {
    // On release, once the pointer is free again for the panel or the menu to take.
    if (!QRect(QPoint(), size_).contains(release.event_x, release.event_y)) {
        return;
    }
    if (release.detail == primaryButton) {
        emit clicked();
    } else if (release.detail == secondaryButton) {
        menu_.popup(inQtCoordinates({release.root_x, release.root_y}));
    }
}

void XEmbedTrayIcon::draw() {
    // There is nothing to draw on until a tray holds and shows the window at a non-empty size;
    // later events call draw again.
    if (!embedded_ || !mapped_ || size_.isEmpty()) {
        return;
    }
    xcb_connection_t* x = x_.get();
    QImage picture(size_, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // The icon keeps its aspect in the largest centred square: a 30x22 window gives side 22 at x
    // 4, y 0.
    const int side = std::min(size_.width(), size_.height());
    const QRect square((size_.width() - side) / 2, (size_.height() - side) / 2, side, side);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Ratio 1, because the window is sized in the server's own pixels.
    painter.drawPixmap(square, icon_.pixmap(square.size(), 1.0));
    painter.end();
    // With alpha, the tray composes the picture itself. Otherwise it is blended over the tray's
    // background; none means drawing waits for a later event.
    const std::optional<QImage> shown = alpha_ ? picture : overTheTraysBackground(picture);
    if (!shown) {
        return;
    }
    if (!putWindowImage(x, window_, context_, depth_, *shown)) {
        // Logged on every draw that fails.
        appLog(AppLogLevel::warning, "Tray", "the X server keeps pixels in a form the tray icon cannot draw");
    }
    x_.flush();
}

std::optional<QImage> XEmbedTrayIcon::overTheTraysBackground(const QImage& picture) {
    // Around the picture the window is cut away, and what the tray draws behind its icons shows there,
    // whenever the tray draws it.
    xcb_connection_t* x = x_.get();
    const bool shaped = shapeToOpaquePixels(x, window_, picture);
    // The tray's background, which the window shows where nothing is drawn on it, for the picture's
    // edges to blend into; where it cannot be read yet (the tray not shown), the picture's own colours.
    xcb_clear_area(x, false, window_, 0, 0, 0, 0);
    std::optional<QImage> composed = readWindowImage(x, window_, QRect(QPoint(), size_));
    if (!composed) {
        if (!shaped) {
            // Nothing of ours over the tray: drawn once the background can be read.
            return std::nullopt;
        }
        // Shaped but unreadable: only opaque pixels show, so the picture's own colours stand in as
        // the background.
        composed = picture.convertToFormat(QImage::Format_RGB32);
    }
    // Premultiplied, so that the picture can be painted over it with alpha blending.
    QImage shown = composed->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture);
    painter.end();
    return shown;
}

void XEmbedTrayIcon::forget() {
    // Only handles and flags are cleared; the icon, tooltip, depth and size stay for the next
    // dockIn.
    tray_ = XCB_WINDOW_NONE;
    window_ = XCB_WINDOW_NONE;
    context_ = XCB_NONE;
    colormap_ = XCB_NONE;
    embedded_ = false;
    mapped_ = false;
}

} // namespace kestrava::app
