/*
 * Hands a launcher's activation token to whatever the platform reads it from. On a Wayland
 * platform it goes into the `XDG_ACTIVATION_TOKEN` environment variable, which an empty token
 * removes. On xcb, one application-wide event filter holds the token until a top-level normal
 * window, dialog or tool window is shown. It then writes the token as that window's
 * `_NET_STARTUP_ID` and removes itself. Other platforms get nothing.
 */
#include "app/panel/ActivationToken.hpp"

#include "app/desktop/XAtom.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <utility>
#include <xcb/xcb.h>

namespace kestrava::app {
namespace {

// Names the token on the next window Qt shows on X, before the window manager sees it mapped. Popups and
// tooltips leave it to the window that follows: a menu the user opened, then chose from.
class StartupIdOfTheNextWindow final : public QObject {
public:
    // Created on first use, parented to the application, and shared by every call.
    static StartupIdOfTheNextWindow& instance() {
        static auto* one = new StartupIdOfTheNextWindow(qGuiApp);
        return *one;
    }

    // A later offer replaces an unspent token; an empty one stops the watch.
    void offer(const QByteArray& token) {
        token_ = token;
        if (token_.isEmpty()) {
            qGuiApp->removeEventFilter(this);
        } else {
            qGuiApp->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            const Qt::WindowType type = window->type();
            // Popups and tooltips leave the token for a later window.
            if (window->isTopLevel() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)) {
                // `std::exchange` empties `token_`, so one token names one window at most.
                name(*window, std::exchange(token_, {}));
                qGuiApp->removeEventFilter(this);
            }
        }
        return false;
    }

private:
    using QObject::QObject;

    static void name(QWindow& window, const QByteArray& token) {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* x = x11 ? x11->connection() : nullptr;
        // Without an X connection the token is dropped unwritten.
        if (!x) {
            return;
        }
        // Format 8 makes the length a count of bytes.
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
                            internAtom(x, "_NET_STARTUP_ID"), internAtom(x, "UTF8_STRING"), 8,
                            static_cast<uint32_t>(token.size()), token.constData());
        xcb_flush(x);
    }

    QByteArray token_;
};

} // namespace

void offerActivationToken(const QByteArray& token) {
    const QString platform = QGuiApplication::platformName();
    // A prefix test also covers platform names such as "wayland-egl".
    if (platform.startsWith(QLatin1String("wayland"))) {
        if (token.isEmpty()) {
            qunsetenv("XDG_ACTIVATION_TOKEN");
        } else {
            qputenv("XDG_ACTIVATION_TOKEN", token);
        }
    } else if (platform == QLatin1String("xcb")) {
        StartupIdOfTheNextWindow::instance().offer(token);
    }
}

} // namespace kestrava::app
