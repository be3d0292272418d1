#include "app/desktop/XConnection.hpp"

#include "app/runtime/AppLog.hpp"

#include <QSocketNotifier>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace kestrava::app {
namespace {

using namespace std::chrono_literals;

// A server that lives answers at once; one that is gone took Qt's own connection, and the application, with
// it.
constexpr auto retryAfter = 1s;

} // namespace

XConnection::XConnection(const QString& display) : display_(display) {
    again_.setInterval(retryAfter);
    connect(&again_, &QTimer::timeout, this, &XConnection::reconnect);
    if (!display.isEmpty() && !open()) {
        appLog(AppLogLevel::warning, "Tray", "cannot reach the X display " + display.toStdString());
    }
}

XConnection::~XConnection() {
    events_.reset();
    if (x_) {
        xcb_disconnect(x_);
    }
}

bool XConnection::open() {
    x_ = xcb_connect(display_.toLocal8Bit().constData(), &screenNumber_);
    if (xcb_connection_has_error(x_)) {
        return false;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(x_));
    for (int n = 0; n < screenNumber_ && screen.rem > 0; ++n) {
        xcb_screen_next(&screen);
    }
    screen_ = screen.data;
    events_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x_), QSocketNotifier::Read);
    connect(events_.get(), &QSocketNotifier::activated, this, &XConnection::readEvents);
    return true;
}

bool XConnection::connected() const noexcept {
    return events_ && events_->isEnabled();
}

void XConnection::flush() {
    if (connected()) {
        xcb_flush(x_);
        QMetaObject::invokeMethod(this, &XConnection::readEvents, Qt::QueuedConnection);
    }
}

void XConnection::readEvents() {
    if (!connected()) {
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_)) {
        emit received(*event);
        std::free(event);
    }
    if (xcb_connection_has_error(x_)) {
        events_->setEnabled(false);
        appLog(AppLogLevel::warning, "Tray",
               "lost the connection to the X display " + display_.toStdString() + "; connecting again");
        emit lost();
        // Not from within the notifier's own signal, which the new connection replaces.
        QMetaObject::invokeMethod(this, &XConnection::reconnect, Qt::QueuedConnection);
    }
}

void XConnection::reconnect() {
    events_.reset();
    xcb_disconnect(std::exchange(x_, nullptr));
    screen_ = nullptr;
    if (!open()) {
        again_.start();
        return;
    }
    again_.stop();
    appLog(AppLogLevel::info, "Tray", "connected again to the X display " + display_.toStdString());
    emit renewed();
}

} // namespace kestrava::app
