#include "app/desktop/ActiveWindowWatch.hpp"

#include "app/desktop/XAtom.hpp"
#include "app/desktop/XRootWindow.hpp"

#include <QCoreApplication>
#include <cstdlib>

namespace kestrava::app {

ActiveWindowWatch::ActiveWindowWatch(QObject* parent) : QObject(parent), x_(qtXConnection()) {
    if (!x_) {
        return;
    }
    root_ = rootWindow(x_);
    activeAtom_ = internAtom(x_, "_NET_ACTIVE_WINDOW");
    // Added to what Qt listens for on the root already: a second mask would replace Qt's.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, root_), nullptr);
    const uint32_t events = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &events);
    xcb_flush(x_);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ActiveWindowWatch::~ActiveWindowWatch() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

xcb_window_t ActiveWindowWatch::active() const {
    return x_ ? activeWindow(x_) : xcb_window_t{XCB_WINDOW_NONE};
}

bool ActiveWindowWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        const auto* changed = static_cast<const xcb_property_notify_event_t*>(message);
        if (changed->window == root_ && changed->atom == activeAtom_ && activeAtom_ != XCB_ATOM_NONE) {
            QMetaObject::invokeMethod(this, &ActiveWindowWatch::noticed, Qt::QueuedConnection);
        }
    }
    return false;
}

} // namespace kestrava::app
