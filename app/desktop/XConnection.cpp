#include "app/desktop/XConnection.hpp"

#include "app/runtime/AppLog.hpp"

#include <QSocketNotifier>
#include <cstdlib>

namespace kestrava::app {

XConnection::XConnection(const QString& display) {
    if (display.isEmpty()) {
        return;
    }
    x_ = xcb_connect(display.toLocal8Bit().constData(), &screenNumber_);
    if (xcb_connection_has_error(x_)) {
        appLog(AppLogLevel::warning, "Tray", "cannot reach the X display " + display.toStdString());
        return;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(x_));
    for (int n = 0; n < screenNumber_ && screen.rem > 0; ++n) {
        xcb_screen_next(&screen);
    }
    screen_ = screen.data;
    events_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x_), QSocketNotifier::Read);
    connect(events_.get(), &QSocketNotifier::activated, this, &XConnection::readEvents);
}

XConnection::~XConnection() {
    events_.reset();
    if (x_) {
        xcb_disconnect(x_);
    }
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
        emit lost();
    }
}

} // namespace kestrava::app
