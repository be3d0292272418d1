#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <xcb/xcb.h>

namespace kestrava::app {

// Tells when the window manager may have named another window active, from the notices of the root window
// of the X display Qt shows its windows on. Never where Qt shows no windows on X. Interface thread.
class ActiveWindowWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit ActiveWindowWatch(QObject* parent);
    ~ActiveWindowWatch() override;

    // The window named active now; none where none is or Qt shows no windows on X.
    xcb_window_t active() const;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

signals:
    // After the notice, not from inside Qt's dispatch of it: the name may be the same as before.
    void noticed();

private:
    xcb_connection_t* const x_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
};

} // namespace kestrava::app
