#pragma once

#include "app/panel/PanelScreen.hpp"

#include <QList>
#include <QPoint>
#include <QSize>
#include <optional>

namespace kestrava::app {

// Where the user clicked the application's item, in Qt's coordinates, from the point its host reported,
// in units of `hostScale` of the screen's own pixels, and where the pointer was as the report came, where
// that is known. Hosts report the click in the screen's own pixels, in their own logical pixels (a GTK tray
// at its own 2×), the icon's edge, their panel's origin, or their panel's size (x 0, y its height); on X11
// the pointer is on the icon just clicked. So a reading of the host's point near the pointer is the click.
// Else the host's point holds where a tray can be (a strip a panel reserves, or near a screen's edge), unless
// it is a panel's origin (its left or top edge) on the bar the pointer is in, or the size of the bar the
// pointer is in, wherever that bar is; then the pointer, where a tray can be, is; else the host's point is
// (an activation from the keyboard). `screens` is not empty.
QPoint hostClickPoint(QPoint reported, qreal hostScale, std::optional<QPoint> pointer,
                      const QList<PanelScreen>& screens);

// How many of the X screen's pixels make one of the host's under Xwayland: a Wayland session's panels
// speak in the compositor's logical pixels, which are the X screen's own where it gives X clients logical
// pixels and larger where it gives them the screen's (its `xScreen` larger than its `desktop`). 1 where the
// compositor's desktop is unknown.
qreal hostPixelScale(QSize xScreen, std::optional<QSize> desktop);

// Starts following what the host's pixels are where only the compositor tells, under Xwayland, over a
// connection to it kept open, so that its answer is there before the first click; without it, that click
// starts it.
void followHostPixelScale();

// Where the pointer is, where the application can know it: on X11, and not under Xwayland, where it is where
// an X window last saw it.
std::optional<QPoint> knownPointer();

// Where the user clicked the item that its host reports at `reported`, as things are now.
QPoint hostClickNow(QPoint reported);

} // namespace kestrava::app
