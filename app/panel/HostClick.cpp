#include "app/panel/HostClick.hpp"

#include "app/desktop/WaylandDesktop.hpp"
#include "app/desktop/XRootWindow.hpp"
#include "app/desktop/Xwayland.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kestrava::app {
namespace {

// A reading of the host's point this near the pointer is the click: the icon's middle or edge.
constexpr qint64 nearThePointer = 48;
// How far from a screen's edge a bar that reserves nothing can hold a tray.
constexpr qint64 barDepth = 64;
// A screen's sides, in the order `Bars` counts them: top, bottom, left, right.
constexpr unsigned sideCount = 4;

// `point` multiplied by `factor`, kept within the int range.
QPoint scaled(QPoint point, qreal factor) {
    const auto times = [&](int value) {
        return int(std::clamp<double>(std::round(value * factor), std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
    };
    return {times(point.x()), times(point.y())};
}

qint64 distance(QPoint from, QPoint to) {
    return std::max(std::abs(qint64(from.x()) - to.x()), std::abs(qint64(from.y()) - to.y()));
}

// The bars of a screen a point lies in, where a tray can be: a strip a panel reserves, or near the screen's
// edge, one bit per side. No sides where it lies off every screen.
struct Bars {
    const PanelScreen* screen = nullptr;
    unsigned sides = 0;

    bool any() const { return sides != 0; }
    bool shares(const Bars& other) const { return screen == other.screen && (sides & other.sides) != 0; }
};

Bars barsHolding(QPoint point, const QList<PanelScreen>& screens) {
    const PanelScreen& screen = nearestScreen(point, screens, wholeArea);
    const QRect& whole = screen.whole;
    const QRect& free = screen.free;
    if (!whole.contains(point)) {
        return {};
    }
    const bool inBar[sideCount] = {point.y() < free.top() || qint64(point.y()) - whole.top() < barDepth,
                                   point.y() > free.bottom() || qint64(whole.bottom()) - point.y() < barDepth,
                                   point.x() < free.left() || qint64(point.x()) - whole.left() < barDepth,
                                   point.x() > free.right() || qint64(whole.right()) - point.x() < barDepth};
    Bars bars{&screen};
    for (unsigned side = 0; side < sideCount; ++side) {
        bars.sides |= inBar[side] ? 1U << side : 0U;
    }
    return bars;
}

// How deep the strip is that a panel reserves at `side` (as in `Bars`) of `screen`; 0 where it reserves none.
qint64 reservedDepth(const PanelScreen& screen, unsigned side) {
    const QRect& whole = screen.whole;
    const QRect& free = screen.free;
    const qint64 depths[sideCount] = {
        qint64(free.top()) - whole.top(), qint64(whole.bottom()) - free.bottom(),
        qint64(free.left()) - whole.left(), qint64(whole.right()) - free.right()};
    return depths[side];
}

// Whether the host reported the size of the bar the pointer is in rather than a place, as a host that
// reports its panel's height does: x 0, y the depth of the strip the bar reserves, in the screen's pixels,
// the host's own at 2× or Qt's.
bool aBarsSize(QPoint reported, const Bars& pointersBars) {
    if (reported.x() != 0 || !pointersBars.any()) {
        return false;
    }
    const qreal scale = pointersBars.screen->scale;
    for (unsigned side = 0; side < sideCount; ++side) {
        const qint64 depth = reservedDepth(*pointersBars.screen, side);
        if ((pointersBars.sides & (1U << side)) == 0 || depth <= 0) {
            continue;
        }
        for (const qreal hostPixel : {qreal(1), qreal(2), scale}) {
            if (std::abs(reported.y() * hostPixel - depth * scale) <= 1) {
                return true;
            }
        }
    }
    return false;
}

// Whether `point` is where a panel starts: on its screen's left or top edge, as a panel's origin is.
bool onAPanelsOrigin(QPoint point, const QList<PanelScreen>& screens) {
    const PanelScreen& screen = nearestScreen(point, screens, wholeArea);
    return point.x() == screen.whole.left() || point.y() == screen.whole.top();
}

// The compositor's desktop, followed from when it is first needed under Xwayland, for as long as the
// application runs; none where Qt's windows do not go through Xwayland.
WaylandDesktop* xwaylandDesktop() {
    static QPointer<WaylandDesktop> desktop;
    if (!desktop && runsOnXwayland()) {
        desktop = new WaylandDesktop({}, QCoreApplication::instance());
    }
    return desktop;
}

// How many of the X screen's pixels make one of the host's, as things are now.
qreal hostScaleNow() {
    WaylandDesktop* const compositor = xwaylandDesktop();
    xcb_connection_t* x = compositor ? qtXConnection() : nullptr;
    if (!x) {
        return 1;
    }
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const std::optional<QRect> desktop = compositor->logical();
    return hostPixelScale({screen.width_in_pixels, screen.height_in_pixels},
                          desktop ? std::optional(desktop->size()) : std::nullopt);
}

} // namespace

QPoint hostClickPoint(QPoint reported, qreal hostScale, std::optional<QPoint> pointer,
                      const QList<PanelScreen>& screens) {
    const QPoint inScreenPixels = fromDevicePixels(scaled(reported, hostScale), screens);
    if (!pointer) {
        return inScreenPixels;
    }
    // The host's point in the screen's pixels, then in logical pixels at each screen's scale and at 2×.
    std::vector<QPoint> readings{inScreenPixels};
    for (const PanelScreen& screen : screens) {
        readings.push_back(fromDevicePixels(scaled(reported, screen.scale), screens));
    }
    readings.push_back(fromDevicePixels(scaled(reported, 2), screens));
    const auto nearest = std::min_element(readings.begin(), readings.end(), [&](QPoint one, QPoint other) {
        return distance(one, *pointer) < distance(other, *pointer);
    });
    if (distance(*nearest, *pointer) <= nearThePointer) {
        return *nearest;
    }
    const Bars hostsBars = barsHolding(inScreenPixels, screens);
    const Bars pointersBars = barsHolding(*pointer, screens);
    const bool aPanelsOriginOrSize =
        (hostsBars.shares(pointersBars) && onAPanelsOrigin(inScreenPixels, screens)) ||
        aBarsSize(reported, pointersBars);
    if (hostsBars.any() && !aPanelsOriginOrSize) {
        return inScreenPixels;
    }
    return pointersBars.any() ? *pointer : inScreenPixels;
}

qreal hostPixelScale(QSize xScreen, std::optional<QSize> desktop) {
    if (!desktop || desktop->width() <= 0 || xScreen.width() <= desktop->width()) {
        return 1;
    }
    return qreal(xScreen.width()) / desktop->width();
}

void followHostPixelScale() {
    xwaylandDesktop();
}

std::optional<QPoint> knownPointer() {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || runsOnXwayland()) {
        return std::nullopt;
    }
    return QCursor::pos();
}

QPoint hostClickNow(QPoint reported) {
    const QList<PanelScreen> screens = currentPanelScreens();
    return screens.isEmpty() ? reported : hostClickPoint(reported, hostScaleNow(), knownPointer(), screens);
}

} // namespace kestrava::app
