#include "app/panel/CloseOnActiveWindowChange.hpp"

#include "app/desktop/ActiveWindowWatch.hpp"
#include "app/desktop/XRootWindow.hpp"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace kestrava::app {
namespace {

class ActiveWindowCloser final : public QObject {
public:
    explicit ActiveWindowCloser(QWidget& window) : QObject(&window), window_(window), watch_(nullptr) {
        remember(watch_.active());
        connect(&watch_, &ActiveWindowWatch::noticed, this, &ActiveWindowCloser::closeIfAnotherIsActive);
    }

private:
    // A notice may name the same window again, or a window of the application's own (this one as
    // it takes the focus, a dialog it opened), whose focus the application follows itself. Once a
    // window of its own that was named has closed, the window manager names another by itself. A window
    // manager that hands the focus over names no window in between: until it has named this one, no
    // window is no turn.
    void closeIfAnotherIsActive() {
        const xcb_window_t named = watch_.active();
        if (named == named_ || (named == XCB_WINDOW_NONE && !wasNamed_)) {
            return;
        }
        wasNamed_ = wasNamed_ || named == window_.internalWinId();
        const bool ownClosed = namedWasOwn_ && (!namedOwn_ || !namedOwn_->isVisible());
        remember(named);
        if (!ownClosed && !namedOwn_) {
            window_.close();
        }
    }

    void remember(xcb_window_t named) {
        named_ = named;
        const QWidgetList ours = QApplication::topLevelWidgets();
        const auto own = std::find_if(ours.begin(), ours.end(), [&](const QWidget* candidate) {
            return named != XCB_WINDOW_NONE && candidate->internalWinId() == named;
        });
        namedOwn_ = own == ours.end() ? nullptr : *own;
        namedWasOwn_ = !namedOwn_.isNull();
    }

    QWidget& window_;
    ActiveWindowWatch watch_;
    // The window named active last, and the application's own window it is, where it is one.
    xcb_window_t named_ = XCB_WINDOW_NONE;
    QPointer<QWidget> namedOwn_;
    bool namedWasOwn_ = false;
    bool wasNamed_ = false;
};

} // namespace

void closeOnActiveWindowChange(QWidget& window) {
    if (qtXConnection()) {
        new ActiveWindowCloser(window);
    }
}

} // namespace kestrava::app
