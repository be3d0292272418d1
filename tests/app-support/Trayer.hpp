#pragma once

#include "tests/app-support/XvfbDisplay.hpp"

#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace kestrava::test {

// The edge of the screen trayer's bar lies along.
enum class TrayerEdge { top, bottom };

// trayer, a real XEmbed tray, at the right of the top (or bottom) of an X server of the test's own: made once
// its tray is there (std::runtime_error when it is not in time), ended with the object. Given a height, it is
// a bar that high along that edge, which asks the window manager to keep its strip out of the free area.
class Trayer {
public:
    explicit Trayer(const XvfbDisplay& display, std::optional<int> reservedHeight = std::nullopt,
                    TrayerEdge edge = TrayerEdge::top);
    ~Trayer();
    Trayer(const Trayer&) = delete;
    Trayer& operator=(const Trayer&) = delete;

private:
    std::unique_ptr<AgentProcess> process_;
};

// A window of the application's that trayer's panel holds, and its place on the screen.
struct DockedWindow {
    xcb_window_t id;
    QRect place;
};
// The first such window in xwininfo's tree of trayer's display; none where trayer holds none.
std::optional<DockedWindow> dockedInTrayer(const QString& tree);

} // namespace kestrava::test
