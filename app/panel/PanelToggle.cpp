/*
 * Keeps, when the panel's window hides, the pointer and the X display's press count, then tells
 * whether the next click on the icon is the one that closed it: the same count, and the pointer
 * within 48 pixels on each axis.
 */
#include "app/panel/PanelToggle.hpp"

#include "app/panel/HostClick.hpp"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace kestrava::app {
namespace {

// How far the pointer may move between the press and the release on one icon.
constexpr int sameIcon = 48;

} // namespace

PanelToggle::PanelToggle(const QString& xDisplay, QObject* parent) : QObject(parent), presses_(xDisplay) {}

void PanelToggle::follow(QWidget& panel) {
    panel.installEventFilter(this);
}

bool PanelToggle::closedByThisClick(std::optional<QPoint> pointer) {
    const std::optional<uint64_t> presses = presses_.count();
    const bool closedByItsPress = closing_ && pointer && presses == closing_->presses &&
                                  std::max(std::abs(pointer->x() - closing_->pointer.x()),
                                           std::abs(pointer->y() - closing_->pointer.y())) <= sameIcon;
    // Cleared whatever the answer, so only the first click after a closing can be ignored.
    closing_.reset();
    return closedByItsPress;
}

bool PanelToggle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWidgetType() &&
        static_cast<const QWidget*>(watched)->isWindow()) {
        const std::optional<QPoint> pointer = knownPointer();
        const std::optional<uint64_t> presses = presses_.count();
        // Without a known pointer or a press count nothing is kept, and the next click opens the
        // panel.
        closing_ = pointer && presses ? std::optional(Closing{*pointer, *presses}) : std::nullopt;
    }
    return false;
}

} // namespace kestrava::app
