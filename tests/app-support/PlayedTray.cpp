/*
 * PlayedTray acts as a system tray on a test X display. It creates a small override-redirect strip
 * at the screen's top right, takes the screen's tray selection and announces itself with a MANAGER
 * message so a client's icon asks to dock. Events from the XConnection's received signal go to
 * take. It docks on a dock request and forgets the icon when its window is destroyed. Tests read
 * what is shown with shownIcon, change the background with paint, and release the icon with
 * handBack. With manner.alphaVisual the strip is 32 bits deep and advertises that visual.
 */
#include "tests/app-support/PlayedTray.hpp"

#include "app/desktop/XAtom.hpp"
#include "app/desktop/XClientMessage.hpp"
#include "app/desktop/XWindowImage.hpp"

#include <QPainter>
#include <QSize>
#include <array>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrava::test {
namespace {

// requestDock is compared with the second word of a tray opcode message. embeddedNotify is sent as
// the second word of an XEmbed message.
constexpr uint32_t requestDock = 0;
constexpr uint32_t embeddedNotify = 0;
// The strip's size, at the screen's top right.
constexpr QSize stripSize(100, 32);
// Where it holds its icon in the strip, and at which size.
constexpr QRect iconPlace(8, 4, 24, 24);
// What it shows until told to draw.
constexpr QRgb firstBackground = 0xff505050;

// The screen's 32-bit visual with an alpha channel.
std::optional<xcb_visualid_t> alphaVisual(const xcb_screen_t& screen) {
    // Only depth 32's visuals are searched, and the first TrueColor one is taken.
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem > 0; xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); depth.data->depth == 32 && visual.rem > 0;
             xcb_visualtype_next(&visual)) {
            if (visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                return visual.data->visual_id;
            }
        }
    }
    return std::nullopt;
}

// `window`'s pixels of `depth` in `area` (its own coordinates), with their alpha where the depth has one.
QImage pixelsOf(xcb_connection_t* x, xcb_window_t window, uint8_t depth, const QRect& area) {
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        x,
        xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr);
    QImage pixels;
    // A reply is used only if it holds 4 bytes per pixel, for example 2304 bytes for 24x24. copy()
    // detaches the image before the reply is freed.
    if (reply && xcb_get_image_data_length(reply) >= area.width() * area.height() * 4) {
        pixels = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
                        depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
                     .copy();
    }
    std::free(reply);
    return pixels;
}

} // namespace

PlayedTray::PlayedTray(const XvfbDisplay& display, Manner manner)
    : x_(display.name()), manner_(manner), background_(firstBackground) {
    if (!x_.connected()) {
        throw std::runtime_error("the played tray cannot reach " + display.name().toStdString());
    }
    xcb_connection_t* x = x_.get();
    const xcb_screen_t& screen = x_.screen();
    const std::optional<xcb_visualid_t> alpha = manner.alphaVisual ? alphaVisual(screen) : std::nullopt;
    if (manner.alphaVisual && !alpha) {
        throw std::runtime_error("the X server offers no visual with an alpha channel");
    }
    // override_redirect keeps window managers from framing the strip. Substructure events bring
    // the docked icon's destruction to take.
    uint32_t given = XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    xcb_create_window_value_list_t values{};
    values.background_pixel = pixelOf(background_);
    values.border_pixel = 0;
    values.override_redirect = 1;
    values.event_mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (alpha) {
        values.colormap = xcb_generate_id(x);
        // A window of a visual other than its parent's needs a colormap of that visual.
        xcb_create_colormap(x, XCB_COLORMAP_ALLOC_NONE, values.colormap, screen.root, *alpha);
        given |= XCB_CW_COLORMAP;
    }
    window_ = xcb_generate_id(x);
    // The strip's left edge is the screen width less 100, for example 924 on a 1024-wide screen.
    xcb_create_window_aux(x, alpha ? 32 : screen.root_depth, window_, screen.root,
                          int16_t(screen.width_in_pixels - stripSize.width()), int16_t(manner.top),
                          uint16_t(stripSize.width()), uint16_t(stripSize.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, alpha.value_or(screen.root_visual), given, &values);
    if (alpha) {
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window_, app::internAtom(x, "_NET_SYSTEM_TRAY_VISUAL"),
                            XCB_ATOM_VISUALID, 32, 1, &*alpha);
    }
    xcb_map_window(x, window_);
    // The selection's name carries the screen number, for example "_NET_SYSTEM_TRAY_S0" on screen
    // 0.
    const xcb_atom_t selection = app::internAtom(x, "_NET_SYSTEM_TRAY_S" + std::to_string(x_.screenNumber()));
    xcb_set_selection_owner(x, window_, selection, XCB_CURRENT_TIME);
    app::sendClientMessage(x, screen.root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, screen.root,
                           app::internAtom(x, "MANAGER"), {XCB_CURRENT_TIME, selection, window_, 0, 0});
    opcode_ = app::internAtom(x, "_NET_SYSTEM_TRAY_OPCODE");
    connect(&x_, &app::XConnection::received, this, &PlayedTray::take);
    x_.flush();
}

PlayedTray::~PlayedTray() = default;

void PlayedTray::paint(QRgb colour) {
    background_ = colour;
    xcb_connection_t* x = x_.get();
    const uint32_t pixel = pixelOf(colour);
    xcb_change_window_attributes(x, window_, XCB_CW_BACK_PIXEL, &pixel);
    // A width and height of 0 clear the whole window to the new background.
    xcb_clear_area(x, false, window_, 0, 0, 0, 0);
    x_.flush();
}

void PlayedTray::handBack() {
    // The icon is forgotten before it moves, so shownIcon then returns an empty image.
    xcb_reparent_window(x_.get(), std::exchange(icon_, XCB_WINDOW_NONE), x_.screen().root, 0, 0);
    x_.flush();
}

QRect PlayedTray::iconOnTheScreen() const {
    // At width 1024 and top 0 the icon's place is 932,4, sized 24x24.
    return iconPlace.translated(x_.screen().width_in_pixels - stripSize.width(), manner_.top);
}

QImage PlayedTray::shownIcon() const {
    if (icon_ == XCB_WINDOW_NONE) {
        return {};
    }
    xcb_connection_t* x = x_.get();
    // Without alpha, the icon is read from the root as it appears, clipped to the screen. With
    // alpha, its own pixels are drawn over the strip's background.
    if (!manner_.alphaVisual) {
        const QRect screen(0, 0, x_.screen().width_in_pixels, x_.screen().height_in_pixels);
        return pixelsOf(x, x_.screen().root, x_.screen().root_depth, iconOnTheScreen() & screen);
    }
    QImage shown(iconPlace.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(background_);
    QPainter painter(&shown);
    painter.drawImage(0, 0, pixelsOf(x, icon_, 32, QRect(QPoint(), iconPlace.size())));
    return shown;
}

uint32_t PlayedTray::pixelOf(QRgb colour) const {
    // The alpha channel's bits are no colour's on a visual without one.
    return manner_.alphaVisual ? colour : colour & 0xffffffu;
}

void PlayedTray::take(const xcb_generic_event_t& event) {
    // The top bit marks events another client sent, so masking it lets sent client messages match
    // too.
    switch (event.response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE:
        if (const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
            message.type == opcode_ && message.format == 32 && message.data.data32[1] == requestDock) {
            dock(message.data.data32[2]);
        }
        break;
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == icon_) {
            icon_ = XCB_WINDOW_NONE;
        }
        break;
    default:
        break;
    }
}

void PlayedTray::dock(xcb_window_t icon) {
    xcb_connection_t* x = x_.get();
    // In the save set, the icon goes back to the root rather than being destroyed if this
    // connection closes.
    xcb_change_save_set(x, XCB_SET_MODE_INSERT, icon);
    const xcb_void_cookie_t taken =
        xcb_reparent_window_checked(x, icon, window_, int16_t(iconPlace.x()), int16_t(iconPlace.y()));
    // The checked request lets a failed reparent leave icon_ unset.
    if (xcb_generic_error_t* error = xcb_request_check(x, taken)) {
        // An icon whose window cannot live in ours, as one of another depth with its parent's background.
        std::free(error);
        return;
    }
    const std::array<uint32_t, 2> size{uint32_t(iconPlace.width()), uint32_t(iconPlace.height())};
    xcb_configure_window(x, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size.data());
    // The tray's own window goes in the message's fourth word.
    app::sendClientMessage(x, icon, XCB_EVENT_MASK_NO_EVENT, icon, app::internAtom(x, "_XEMBED"),
                           {XCB_CURRENT_TIME, embeddedNotify, 0, window_, 0});
    xcb_map_window(x, icon);
    icon_ = icon;
    x_.flush();
}

} // namespace kestrava::test
