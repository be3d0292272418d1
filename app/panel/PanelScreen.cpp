/*
 * Describes Qt's screens for the panel and finds the screen a point belongs to by the smallest
 * squared distance to a chosen rectangle, either in Qt's coordinates or in device pixels.
 * fromDevicePixels uses the device rectangles to turn a host's point into Qt's coordinates,
 * dividing only its offset from the screen's origin, since Qt leaves that origin unscaled.
 */
#include "app/panel/PanelScreen.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrava::app {
namespace {

// How far `point` lies from `area`, squared: 0 inside it. In floating point, since each distance may reach
// 2^32 and its square would overflow any integer.
double distanceSquared(QPoint point, const QRect& area) {
    // At most one of the two outer terms is positive: for an area spanning x 10 to 19, x 25 gives
    // 6, and x 15 gives 0.
    const qint64 dx =
        std::max({qint64(area.left()) - point.x(), qint64(0), qint64(point.x()) - area.right()});
    const qint64 dy =
        std::max({qint64(area.top()) - point.y(), qint64(0), qint64(point.y()) - area.bottom()});
    return double(dx) * double(dx) + double(dy) * double(dy);
}

} // namespace

QRect PanelScreen::inDevicePixels() const {
    // Only the size is multiplied: a 1920×1080 screen at scale 1.5 becomes 2880×1620 with the same
    // top left.
    return {whole.topLeft(),
            QSize(int(qRound64(whole.width() * scale)), int(qRound64(whole.height() * scale)))};
}

QRect wholeArea(const PanelScreen& screen) {
    return screen.whole;
}

QRect deviceArea(const PanelScreen& screen) {
    return screen.inDevicePixels();
}

const PanelScreen& nearestScreen(QPoint point, const QList<PanelScreen>& screens,
                                 QRect (*rectangle)(const PanelScreen&)) {
    const PanelScreen* nearest = &screens.front();
    // The strict comparison below keeps the earlier screen of two at equal distance.
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const PanelScreen& screen : screens) {
        const double distance = distanceSquared(point, rectangle(screen));
        if (distance < nearestDistance) {
            nearest = &screen;
            nearestDistance = distance;
        }
    }
    return *nearest;
}

QPoint fromDevicePixels(QPoint point, const QList<PanelScreen>& screens) {
    const PanelScreen& screen = nearestScreen(point, screens, deviceArea);
    const auto mapped = [&](int value, int origin, int low, int high) {
        // The floor keeps a device pixel in the Qt pixel that covers it: origin 1920, scale 2 and
        // value 1923 give 1920 + floor(1.5) = 1921; the clamp pulls a point beyond the nearest
        // screen onto its edge.
        const auto logical = origin + qint64(std::floor(double(qint64(value) - origin) / screen.scale));
        return int(std::clamp<qint64>(logical, low, high));
    };
    return {mapped(point.x(), screen.whole.x(), screen.whole.left(), screen.whole.right()),
            mapped(point.y(), screen.whole.y(), screen.whole.top(), screen.whole.bottom())};
}

QList<PanelScreen> currentPanelScreens() {
    QList<PanelScreen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.append({screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()});
    }
    return screens;
}

} // namespace kestrava::app
