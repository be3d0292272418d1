#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <xcb/xcb.h>

namespace kestrava::test {

// A top-level panel window of the application in xwininfo's tree, alone or in a window manager's frame,
// and its place in the screen's pixels (Qt's hidden leader window of the same title has no class, and its
// icon docked in a tray lies in the tray's window); only one at least `atLeast` big where given, so that the
// icon's tooltip, a window of the same title, does not count.
struct PanelWindow {
    xcb_window_t id;
    QRect place;
};
std::optional<PanelWindow> panelWindowIn(const QString& tree, QSize atLeast = {});

// The window the window manager names active on the X `display`; none where it names none.
xcb_window_t activeWindowOn(const QString& display);

// The window that has the keys on the X `display`; none where none has.
xcb_window_t focusedWindowOn(const QString& display);

// The states the window manager gives `window` on the X `display`, by name.
QStringList windowStatesOn(const QString& display, xcb_window_t window);

} // namespace kestrava::test
