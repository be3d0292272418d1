#pragma once

#include <QObject>
#include <xcb/xcb.h>

namespace kestrava::app {

class XConnection;

// Whether an XEmbed tray is on an X display, and which: the owner of its screen's system tray selection.
// Follows its coming (the MANAGER message the root window gets), its going (the owner's window destroyed)
// and a tray that takes the place of another, on a connection of the application's own, and again on the
// connection that replaces one lost. Interface thread.
class XEmbedTrayWatch final : public QObject {
    Q_OBJECT

public:
    // On `x`, which outlives the watch; never a tray where the display cannot be reached.
    explicit XEmbedTrayWatch(XConnection& x);

    bool present() const noexcept { return owner_ != XCB_WINDOW_NONE; }
    // The tray's manager window, which icons ask to dock; none without a tray.
    xcb_window_t owner() const noexcept { return owner_; }

signals:
    void changed();

private:
    // Listens on the connection as it is now, and looks for the tray.
    void listen();
    void lookForOwner();
    void take(const xcb_generic_event_t& event);
    void forget();

    XConnection& x_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
};

} // namespace kestrava::app
