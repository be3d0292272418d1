#include "app/tray/PanelKind.hpp"

namespace kestrava::app {

PanelKind panelKind(const QString& platformName, bool xwayland, bool trayAvailable, bool placementKept) {
    if (!trayAvailable) {
        return PanelKind::window;
    }
    if (platformName.startsWith(QLatin1String("wayland"))) {
        return PanelKind::windowClosingOnFocusLoss;
    }
    if (!xwayland) {
        return PanelKind::popup;
    }
    return placementKept ? PanelKind::activatedWindow : PanelKind::unmanagedWindow;
}

} // namespace kestrava::app
