#pragma once

#include "app/desktop/XConnection.hpp"
#include "tests/app-support/XvfbDisplay.hpp"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QRgb>
#include <xcb/xcb.h>

namespace kestrava::test {

// An XEmbed tray as the tests play it, on a connection of its own to a test's X server: a strip at the top
// right of the screen that owns the screen's tray selection, takes in the icon that asks (keeping it in its
// save set, as trays do), and draws its background when told, late, as trays that paint after they took
// their icons in do, telling no icon of it. It may name the screen's visual with an alpha channel for its
// icons, on a window of that visual, and then composes the icon over its background itself. Events are
// served on the Qt loop.
class PlayedTray final : public QObject {
public:
    struct Manner {
        bool alphaVisual = false;
        // Where the strip's top is: above the screen's, it is partly off the screen, as a panel that hides
        // there.
        int top = 0;
    };

    PlayedTray(const XvfbDisplay& display, Manner manner);
    // Its connection closes: the server ends its windows, and hands its icons back to the root window.
    ~PlayedTray() override;
    PlayedTray(const PlayedTray&) = delete;
    PlayedTray& operator=(const PlayedTray&) = delete;

    // The window that owns the selection and holds the icon.
    xcb_window_t window() const noexcept { return window_; }
    // The icon it holds; none while it holds none.
    xcb_window_t icon() const noexcept { return icon_; }
    // The colour of its background now.
    QRgb background() const noexcept { return background_; }

    // Draws its background in `colour`, telling no icon.
    void paint(QRgb colour);
    // Hands the icon back to the root window, where it stays mapped, as a tray that quits does.
    void handBack();
    // What the tray shows in the icon's place, as far as it is on the screen: the screen's pixels there, or,
    // on the visual with an alpha channel, the icon's own composed over the tray's background; null while it
    // holds no icon.
    QImage shownIcon() const;

private:
    // The icon's place on the screen, partly off it where the strip is.
    QRect iconOnTheScreen() const;
    void take(const xcb_generic_event_t& event);
    void dock(xcb_window_t icon);
    uint32_t pixelOf(QRgb colour) const;

    app::XConnection x_;
    const Manner manner_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_window_t icon_ = XCB_WINDOW_NONE;
    xcb_atom_t opcode_ = XCB_ATOM_NONE;
    QRgb background_;
};

} // namespace kestrava::test
