#include "app/panel/CloseOnFocusLoss.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <chrono>

namespace kestrava::app {
namespace {

using namespace std::chrono_literals;

// How long after a window is first made active the focus may still come and go as the window manager hands
// it about (sway's takes back at once the focus an X window takes unless the compositor gave it to that
// program): no user turns away that soon.
constexpr auto handover = 500ms;

// Whether the focus went to something `window` asked for itself.
bool heldByItsOwn(const QWidget& window) {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        return true;
    }
    for (const QWidget* active = QApplication::activeWindow(); active; active = active->parentWidget()) {
        if (active == &window) {
            return true;
        }
    }
    return false;
}

class FocusLossCloser final : public QObject {
public:
    explicit FocusLossCloser(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_) {
            if (event->type() == QEvent::WindowActivate && !firstActive_.isValid()) {
                firstActive_.start();
            } else if (event->type() == QEvent::WindowDeactivate && firstActive_.isValid() &&
                       firstActive_.hasExpired(std::chrono::milliseconds(handover).count()) &&
                       !heldByItsOwn(window_)) {
                window_.close();
            }
        }
        return false;
    }

private:
    QWidget& window_;
    // Since the window was first made active: a window the desktop never made active has not been left.
    QElapsedTimer firstActive_;
};

} // namespace

void closeOnFocusLoss(QWidget& window) {
    new FocusLossCloser(window);
}

} // namespace kestrava::app
