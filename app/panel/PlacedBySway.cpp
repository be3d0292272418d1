/*
 * Places the panel under sway by command. On attach it gives sway a rule once per process,
 * matching the panel's window role. Then, whenever the window moves or is exposed, it sends a
 * move-and-show command for the last asked place, retrying on a 20 ms timer while the command
 * fails.
 */
#include "app/panel/PlacedBySway.hpp"

#include "app/desktop/XRootWindow.hpp"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <chrono>

namespace kestrava::app {
namespace {

using namespace std::chrono_literals;

const QString panelRole = QStringLiteral("kestrava-panel");
// How often, and how long, to ask again while sway does not manage the shown window yet.
constexpr auto retryEvery = 20ms;
constexpr int tries = 100;

// Sway's rule for the panel, given once per process: without a frame, and transparent until it is placed.
bool panelRuleGiven(const SwayCommands& sway) {
    // The function-local static runs the command once; a failure is kept too, so every later
    // attachTo returns null without asking again.
    static const bool given =
        sway.run(QStringLiteral("for_window [window_role=\"^%1$\"] 'border none, opacity 0'").arg(panelRole));
    return given;
}

} // namespace

bool placesWindowsWithoutCommands() {
    xcb_connection_t* x = qtXConnection();
    // True only on an X connection whose window manager names itself "wlroots wm" and where the
    // session has no sway to command.
    return x && windowManagerName(x) == QLatin1String("wlroots wm") && !SwayCommands::ofThisSession();
}

PlacedBySway* PlacedBySway::attachTo(QWidget& panel) {
    const auto sway = SwayCommands::ofThisSession();
    if (!sway || !panelRuleGiven(*sway)) {
        return nullptr;
    }
    return new PlacedBySway(panel, *sway);
}

PlacedBySway::PlacedBySway(QWidget& panel, SwayCommands sway)
    : QObject(&panel), panel_(panel), sway_(std::move(sway)), triesLeft_(tries) {
    panel.setWindowRole(panelRole);
    // Makes the native window now, so its handle can be filtered and its id is there for sway's
    // criterion.
    panel.winId();
    panel.installEventFilter(this);
    panel.windowHandle()->installEventFilter(this);
    untilManaged_.setInterval(retryEvery);
    connect(&untilManaged_, &QTimer::timeout, this, &PlacedBySway::moveWhereAsked);
}

void PlacedBySway::askFor(QPoint at) {
    asked_ = at;
    moveWhereAsked();
}

bool PlacedBySway::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Expose) {
        moveWhereAsked();
    }
    return false;
}

void PlacedBySway::moveWhereAsked() {
    if (!asked_ || !panel_.isVisible() || !panel_.windowHandle()->isExposed() ||
        (shownWhereAsked_ && panel_.pos() == *asked_)) {
        untilManaged_.stop();
        return;
    }
    // The same command ends the rule's zero opacity, so the window becomes visible only once it is
    // moved.
    shownWhereAsked_ = sway_.run(QStringLiteral("[id=%1] move absolute position %2 %3, opacity 1")
                                     .arg(panel_.internalWinId())
                                     .arg(asked_->x())
                                     .arg(asked_->y()));
    // Only failures use up tries: 100 tries at 20 ms give sway about two seconds to start managing
    // the window.
    if (shownWhereAsked_ || --triesLeft_ <= 0) {
        untilManaged_.stop();
    } else if (!untilManaged_.isActive()) {
        untilManaged_.start();
    }
}

} // namespace kestrava::app
