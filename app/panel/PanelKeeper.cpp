#include "app/panel/PanelKeeper.hpp"

#include "app/panel/PanelPlacement.hpp"
#include "app/panel/PlacedBySway.hpp"
#include "app/ui/FitToScreen.hpp"
#include "app/ui/WindowSize.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace kestrava::app {
namespace {

using namespace std::chrono_literals;

// How far a window manager's frame may move a window from where it asked to be: its border.
constexpr int frameBorder = 8;
// How long a window stays where the window manager last put it before that counts as the window manager's
// choice: a reparenting one moves a window's frame through other places as it shows it.
constexpr auto settled = 1s;

class PanelKeeper final : public QObject {
public:
    PanelKeeper(QWidget& panel, const PanelAnchor& anchor, std::function<void()> placedElsewhere)
        : QObject(&panel), panel_(panel), anchor_(anchor), placedElsewhere_(std::move(placedElsewhere)) {
        // Made now, so that its window can be watched and the desktop can tell the frame that must fit too.
        panel.winId();
        panel.installEventFilter(this);
        panel.adjustSize();
        // Sway places a window it manages only at its own command, as asked.
        sway_ = placedElsewhere_ ? PlacedBySway::attachTo(panel) : nullptr;
        if (sway_) {
            placedElsewhere_ = {};
        }
        ui::keepFitting(panel, [this] { place(); });
        if (placedElsewhere_) {
            panel.windowHandle()->installEventFilter(this);
            untilSettled_.setSingleShot(true);
            untilSettled_.setInterval(settled);
            connect(&untilSettled_, &QTimer::timeout, this, &PanelKeeper::judgePlace);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &panel_ && event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::Move || event->type() == QEvent::Expose) {
            untilSettled_.start();
        }
        return false;
    }

private:
    void place() {
        const QList<PanelScreen> screens = currentPanelScreens();
        // Screens that all went away leave the place to the window manager.
        if (screens.isEmpty()) {
            return;
        }
        QRect frame = panelPlacement(anchor_, panel_.size(), ui::frameAround(panel_), screens);
        QScreen* screen = QGuiApplication::screenAt(frame.center());
        if (screen && screen != panel_.screen()) {
            panel_.setScreen(screen);
            // Its frame in that screen's terms, which differ where the screens' scales do.
            frame = panelPlacement(anchor_, panel_.size(), ui::frameAround(panel_), screens);
        }
        const QMargins around = ui::frameAround(panel_);
        // The window itself, inside the frame as this knows it: Qt's own reckoning of a frame's position
        // keeps the frame of the screen the window was made on.
        const QPoint at = frame.topLeft() + QPoint(around.left(), around.top());
        asked_.append(at);
        panel_.setGeometry(QRect(at, panel_.size()));
        if (sway_) {
            sway_->askFor(at);
        }
    }

    // A window manager answers each place asked for in turn, possibly one asked later before one asked
    // earlier: only a place never asked for is its own choice.
    void judgePlace() {
        if (!panel_.isVisible() || !panel_.windowHandle()->isExposed() || !placedElsewhere_) {
            return;
        }
        const QPoint shown = panel_.geometry().topLeft();
        const bool asked = std::any_of(asked_.cbegin(), asked_.cend(), [&](QPoint at) {
            return std::max(std::abs(at.x() - shown.x()), std::abs(at.y() - shown.y())) <= frameBorder;
        });
        if (!asked) {
            std::exchange(placedElsewhere_, {})();
        }
    }

    QWidget& panel_;
    const PanelAnchor anchor_;
    std::function<void()> placedElsewhere_;
    PlacedBySway* sway_ = nullptr;
    QList<QPoint> asked_;
    QTimer untilSettled_;
};

} // namespace

void keepPanelPlaced(QWidget& panel, const PanelRequest& request, std::function<void()> placedElsewhere) {
    const QList<PanelScreen> screens = currentPanelScreens();
    if (!screens.isEmpty()) {
        new PanelKeeper(panel, panelAnchor(request, screens), std::move(placedElsewhere));
    }
}

} // namespace kestrava::app
