/*
 * Sizes windows: frameAround and roomOnScreen measure the space a window's screen leaves it,
 * fixSizeOnScreen clamps a wanted size to that space, and grownWithFont scales a length with the
 * application font without ever shrinking it.
 */
#include "app/ui/WindowSize.hpp"

#include "app/ui/Typography.hpp"

#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace kestrava::app::ui {

QMargins frameAround(QWidget& window) {
    if (window.windowType() == Qt::Popup || window.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        return {};
    }
    if (const QWindow* handle = window.windowHandle()) {
        const QMargins drawn = handle->frameMargins();
        if (!drawn.isNull()) {
            return drawn;
        }
    }
    // Before the frame is drawn its margins are null, so a title bar's height is kept free at the
    // top.
    return {0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 0, 0};
}

int grownWithFont(int length) {
    // At a 16 px font 100 becomes 123; at 11 px scaled gives 85, so 100 stays.
    return std::max(length, scaled(length));
}

QSize grownWithFont(QSize size) {
    return {grownWithFont(size.width()), grownWithFont(size.height())};
}

int heightAtWidth(const QLayout& rows, int width) {
    const int height = rows.totalHeightForWidth(width);
    // A negative height means no item answered for a width.
    return height >= 0 ? height : rows.totalSizeHint().height();
}

QSize roomOnScreen(QWidget& window) {
    return window.screen()->availableGeometry().size().shrunkBy(frameAround(window));
}

void fixSizeOnScreen(QWidget& window, QSize wanted) {
    window.setFixedSize(wanted.boundedTo(roomOnScreen(window)));
}

} // namespace kestrava::app::ui
