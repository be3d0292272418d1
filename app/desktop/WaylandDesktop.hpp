#pragma once

#include <QObject>
#include <QRect>
#include <chrono>
#include <memory>
#include <optional>

namespace kestrava::app {

// The desktop of the Wayland compositor the session names (`WAYLAND_DISPLAY`): the smallest rectangle that
// holds its outputs, in the compositor's own logical pixels, which its panels speak in. Read over a
// connection of its own, kept open, whose events are read as they come on the event loop, so that outputs
// that come, go or change scale are followed without asking again. For a process whose windows go through
// Xwayland, which has no connection of Qt's to the compositor. Interface thread.
class WaylandDesktop final : public QObject {
    Q_OBJECT

public:
    struct Patience {
        // How long a reading waits for a connection just opened to tell its desktop; a compositor that takes
        // longer holds up no reading beyond it, and its answer counts when it comes.
        std::chrono::milliseconds answer{250};
        // How long after a connection failed or was lost the next one may be opened.
        std::chrono::milliseconds retry{std::chrono::seconds(10)};
    };

    // Opens its connection at once.
    explicit WaylandDesktop(Patience patience, QObject* parent = nullptr);
    ~WaylandDesktop() override;

    // The desktop as the compositor last told it; nothing where it never did or tells no output's logical
    // place. Opens a connection again where the last is gone and the retry time has passed; waits, at
    // most until a connection's answer time is over, for a new one to answer.
    std::optional<QRect> logical();

private:
    struct Connection;

    void open();
    void readWhatCame();
    void lose();

    const Patience patience_;
    std::unique_ptr<Connection> connection_;
    std::chrono::steady_clock::time_point openedAt_;
    std::chrono::steady_clock::time_point closedAt_;
    std::optional<QRect> told_;
};

} // namespace kestrava::app
