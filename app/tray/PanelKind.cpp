/*
 * Turns the platform name, the xwayland flag and whether a tray is available into a panel kind,
 * checking them in a fixed order.
 */
#include "app/tray/PanelKind.hpp"

namespace kestrava::app {

PanelKind panelKind(const QString& platformName, bool xwayland, bool trayAvailable) {
    if (!trayAvailable) {
        return PanelKind::window;
    }
    // Any platform name that starts with wayland wins before the xwayland flag is looked at.
    if (platformName.startsWith(QLatin1String("wayland"))) {
        return PanelKind::windowClosingOnFocusLoss;
    }
    if (!xwayland) {
        return PanelKind::popup;
    }
    return PanelKind::activatedWindow;
}

} // namespace kestrava::app
