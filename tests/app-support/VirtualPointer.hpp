#pragma once

#include <QPoint>
#include <QSize>
#include <chrono>
#include <filesystem>
#include <memory>

struct wl_display;
struct wl_proxy;

namespace kestrava::test {

// A pointer device of the test's own in a wlroots compositor (its virtual pointer protocol), as a mouse
// plugged in: the compositor's seat has a pointer while it lives, and its clicks reach whatever surface is
// under it, a Wayland program's or an X one's through Xwayland. Made once the compositor at `socket` has
// added it (std::runtime_error where it cannot).
class VirtualPointer {
public:
    VirtualPointer(const std::filesystem::path& socket, QSize screen);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    // Moves to `at` and clicks the left button there, holding it `held` as a person does.
    void click(QPoint at, std::chrono::milliseconds held = std::chrono::milliseconds(80));

private:
    // Ends the pointer's frame of events and waits until the compositor has taken it.
    void frame();

    wl_display* display_;
    wl_proxy* manager_ = nullptr;
    wl_proxy* pointer_ = nullptr;
    const QSize screen_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace kestrava::test
