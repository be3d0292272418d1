#pragma once

#include "tests/support/AgentProcess.hpp"

#include <QRect>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace kestrava::test {

// A Wayland session of the test's own: sway, headless, one output of 1280 by 800, with its Xwayland (started
// when the first X client comes), in a home folder of the test's. Sway refuses to run as root: as root it
// runs as user 1000 of a user namespace of its own, which keeps root's files its own. Made once sway names
// its displays (std::runtime_error when it does not in time).
class SwaySession {
public:
    // Why sway cannot run here (a program missing, no user namespaces for root, no name for the user it
    // runs as), for a test to skip; nothing when it can.
    static std::optional<std::string> whyNot();

    explicit SwaySession(std::filesystem::path home);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Its Wayland display's name, in its runtime folder `run` below its home.
    const std::string& waylandDisplay() const noexcept { return waylandDisplay_; }
    // Its Xwayland's display, ":N".
    const QString& xDisplay() const noexcept { return xDisplay_; }

    // Its Wayland display's socket.
    std::filesystem::path waylandSocket() const { return home_ / "run" / waylandDisplay_; }

    // `program`, found on the path, with `arguments`, in this session (its Wayland display, its Xwayland and
    // its command socket named, as sway names them to the programs it starts, unless `environment` names them
    // otherwise), and these variables over the test's.
    std::unique_ptr<AgentProcess>
    run(const QString& program, const std::vector<std::string>& arguments,
        std::vector<std::pair<std::string, std::string>> environment = {}) const;
    // Presses and releases `key` (an XKB key name) on a keyboard sway is given for it, a moment after it
    // comes, as the user would on the window it has given the keys to.
    bool press(const std::string& key) const;
    // What xwininfo says of its Xwayland's window tree, from the root; empty when it could not run.
    QString windowTree() const;
    // Where sway shows the X `window` that Xwayland has at `place`: where sway puts it, where its window
    // manager manages it, else where it is; nothing while it is not shown.
    std::optional<QRect> shownAt(xcb_window_t window, const QRect& place) const;

private:
    const std::filesystem::path home_;
    std::unique_ptr<AgentProcess> sway_;
    std::string waylandDisplay_;
    QString xDisplay_;
};

} // namespace kestrava::test
