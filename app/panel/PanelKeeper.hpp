#pragma once

#include "app/panel/PanelAnchor.hpp"

#include <functional>

class QWidget;

namespace kestrava::app {

// Places the tray's panel, a top-level widget not shown yet, at the anchor for `request` on the screens as
// they are now, and keeps it there while it is open: placed again from the same anchor whenever its size
// changes (an alert appears, a text wraps) and whenever the room it has on its screen may have changed (see
// `ui::keepFitting`). Without a screen it leaves the place to the window manager. Where given (a window the
// window manager manages), `placedElsewhere` runs once if the shown panel is found where it was never asked
// to be, as a window manager that chooses the places of the windows it manages puts it; where sway takes
// commands, it places the panel by them instead (see PlacedBySway).
void keepPanelPlaced(QWidget& panel, const PanelRequest& request, std::function<void()> placedElsewhere = {});

} // namespace kestrava::app
