#include "app/panel/OffTheTaskBar.hpp"

#include "app/desktop/XAtom.hpp"
#include "app/desktop/XRootWindow.hpp"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace kestrava::app {
namespace {

constexpr uint32_t addTheStates = 1;
constexpr uint32_t fromAnApplication = 1;

// Once the window shows, asks the window manager for the states again: Qt 6.8 replaces the window's states
// with its own as it maps it, and a window manager reads the property only then.
class SkipStatesAsked final : public QObject {
public:
    SkipStatesAsked(QWindow& window, xcb_connection_t* x) : QObject(&window), window_(window), x_(x) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Expose && window_.isExposed()) {
            askTheWindowManager(x_, xcb_window_t(window_.winId()), "_NET_WM_STATE",
                                {addTheStates, internAtom(x_, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 internAtom(x_, "_NET_WM_STATE_SKIP_PAGER"), fromAnApplication, 0});
            window_.removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWindow& window_;
    xcb_connection_t* x_;
};

} // namespace

void keepOffTheTaskBar(QWidget& window) {
    xcb_connection_t* x = qtXConnection();
    if (!x) {
        return;
    }
    const auto id = xcb_window_t(window.winId());
    // Qt 6.4 adds its own states to those a window has before it is mapped.
    std::vector<xcb_atom_t> states = atomList(x, id, "_NET_WM_STATE");
    for (const char* skipped : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t state = internAtom(x, skipped);
        if (std::find(states.begin(), states.end(), state) == states.end()) {
            states.push_back(state);
        }
    }
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, internAtom(x, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    xcb_flush(x);
    new SkipStatesAsked(*window.windowHandle(), x);
}

} // namespace kestrava::app
