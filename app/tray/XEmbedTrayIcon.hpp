#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <xcb/xcb.h>

class QMenu;

namespace kestrava::app {

class XConnection;

// The application's icon in an XEmbed tray, made and drawn by the application itself: a small window that
// the tray takes in when asked (the system tray protocol), drawn at the size the tray gives it, with an
// alpha channel where the tray names such a visual, else cut to its picture, whose edges blend into the
// tray's own background, so that the tray shows around it whatever and whenever it draws. A primary click
// is passed on, a secondary one opens the menu, and the pointer on it shows the tooltip. Interface thread.
class XEmbedTrayIcon final : public QObject {
    Q_OBJECT

public:
    // On `x`, which outlives the icon; `menu` is the one a secondary click opens.
    XEmbedTrayIcon(XConnection& x, QMenu& menu);
    ~XEmbedTrayIcon() override;

    // Asks the tray whose manager window is `tray` to take the icon in, unless that one was asked already: a
    // new window each time, since a tray may draw on a visual of its own.
    void dockIn(xcb_window_t tray);
    // Takes the icon out of its tray.
    void withdraw();

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& text);

    // Where the icon is on the screen, in Qt's coordinates; invalid while no tray holds it.
    QRect geometry() const;

signals:
    // A primary click on the icon.
    void clicked();

private:
    void makeWindow(xcb_window_t tray);
    void nameWindow();
    void take(const xcb_generic_event_t& event);
    void released(const xcb_button_release_event_t& release);
    void draw();
    // `picture` over what the tray shows behind the icon; none while that cannot be known.
    std::optional<QImage> overTheTraysBackground(const QImage& picture);
    void forget();

    XConnection& x_;
    QMenu& menu_;
    // The tray asked to take the icon, and the window it was asked to take.
    xcb_window_t tray_ = XCB_WINDOW_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_gcontext_t context_ = XCB_NONE;
    xcb_colormap_t colormap_ = XCB_NONE;
    uint8_t depth_ = 0;
    // With an alpha channel the tray composes; else drawn over what the tray shows behind it.
    bool alpha_ = false;
    // A tray holds the window, and shows it.
    bool embedded_ = false;
    bool mapped_ = false;
    QSize size_;
    QIcon icon_;
    QString toolTip_;
};

} // namespace kestrava::app
