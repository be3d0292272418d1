#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <xcb/xcb.h>

class QSocketNotifier;

namespace kestrava::app {

// A connection of the application's own to an X display, beside Qt's, so that what it asks and hears plays
// no part in Qt's: the screen the display names, and each event that comes, passed on as it comes. One that
// is cut while the server lives (by a client that has the server end whoever made our windows, as xkill
// does) is made again.
// Interface thread.
class XConnection final : public QObject {
    Q_OBJECT

public:
    // To the X display `display` names (as DISPLAY does); not connected for an empty name or one that cannot
    // be reached.
    explicit XConnection(const QString& display);
    ~XConnection() override;

    // Whether the display is there, now.
    bool connected() const noexcept;
    // Valid until the connection is lost: ask again after `renewed`.
    xcb_connection_t* get() const noexcept { return x_; }
    // The screen the display names, and its number; only while connected.
    const xcb_screen_t& screen() const noexcept { return *screen_; }
    int screenNumber() const noexcept { return screenNumber_; }

    // Sends what was asked, and reads soon what came meanwhile: events that a wait for a reply took in wait
    // in the connection's queue, which the socket no longer tells of.
    void flush();

signals:
    void received(const xcb_generic_event_t& event);
    // The connection went, and with it every window made and every event asked for on it: what was known
    // of them is to be forgotten.
    void lost();
    // Connected again after `lost`: a new connection, on which nothing is made or asked yet.
    void renewed();

private:
    bool open();
    void readEvents();
    void reconnect();

    const QString display_;
    xcb_connection_t* x_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    std::unique_ptr<QSocketNotifier> events_;
    // Tries again while the display does not answer.
    QTimer again_;
};

} // namespace kestrava::app
