#include "app/panel/ActivatedFromTheTray.hpp"

#include "app/desktop/XRootWindow.hpp"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

namespace kestrava::app {
namespace {

// The source of an activation request that a pager sends for the user.
constexpr uint32_t fromAPager = 2;

void askToActivate(xcb_connection_t* x, xcb_window_t window) {
    askTheWindowManager(x, window, "_NET_ACTIVE_WINDOW", {fromAPager, XCB_CURRENT_TIME, 0, 0, 0});
}

// Asks once the window manager shows the window: it ignores a request for a window it does not manage yet.
class ActivationOnceShown final : public QObject {
public:
    ActivationOnceShown(QWindow& window, xcb_connection_t* x) : QObject(&window), x_(x) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            askToActivate(x_, xcb_window_t(window->winId()));
            deleteLater();
        }
        return false;
    }

private:
    xcb_connection_t* const x_;
};

} // namespace

void activateFromTheTray(QWidget& window) {
    xcb_connection_t* x = qtXConnection();
    if (!x) {
        return;
    }
    window.winId();
    QWindow* shown = window.windowHandle();
    if (shown->isExposed()) {
        askToActivate(x, xcb_window_t(shown->winId()));
    } else {
        new ActivationOnceShown(*shown, x);
    }
}

} // namespace kestrava::app
