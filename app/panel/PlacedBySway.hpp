#pragma once

#include "app/desktop/SwayCommands.hpp"

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <optional>

class QWidget;

namespace kestrava::app {

// Whether the X window manager is known, before any panel shows, to put each window it manages where it
// chooses, with no command to place it by: a wlroots compositor's, where the session names no sway.
bool placesWindowsWithoutCommands();

// Sway shows a window it manages floating in the middle of the screen, whatever place the window asks
// for, and puts it back there whenever its size changes; it places one only at its own command. It gives
// such a window the keys as it shows it. So where the session's sway takes commands, the tray's panel is
// such a window, moved by command to the place asked last; it shows transparent until then (a rule of
// sway's for the panel, given once), and is never seen in the middle.
class PlacedBySway final : public QObject {
public:
    // Attaches to `panel`, a top-level widget not shown yet; null where the session names no sway.
    static PlacedBySway* attachTo(QWidget& panel);

    // The place asked for the panel's window, in the screen's pixels, from now on.
    void askFor(QPoint at);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PlacedBySway(QWidget& panel, SwayCommands sway);
    // Moves the panel to the place asked, where sway has it elsewhere: once sway manages it, which it does
    // a moment after the window shows.
    void moveWhereAsked();

    QWidget& panel_;
    const SwayCommands sway_;
    std::optional<QPoint> asked_;
    bool shownWhereAsked_ = false;
    QTimer untilManaged_;
    int triesLeft_;
};

} // namespace kestrava::app
