/*
 * Chooses the panel's kind by testing, in order, whether a tray exists, whether Qt runs on
 * Wayland, whether the X display is native, and who places windows.
 */
#include "app/panel/PanelKind.hpp"

namespace kestrava::app {

PanelKind panelKind(const QString& platformName, bool xwayland, bool trayAvailable,
                    bool windowManagerPlacesItself) {
    if (!trayAvailable) {
        return PanelKind::window;
    }
    // A prefix test, so any Wayland platform name counts.
    if (platformName.startsWith(QLatin1String("wayland"))) {
        return PanelKind::windowClosingOnFocusLoss;
    }
    if (!xwayland) {
        return PanelKind::popup;
    }
    return windowManagerPlacesItself ? PanelKind::unmanagedWindow : PanelKind::activatedWindow;
}

} // namespace kestrava::app
