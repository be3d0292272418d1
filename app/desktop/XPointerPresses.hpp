#pragma once

#include "app/desktop/XConnection.hpp"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace kestrava::app {

// Counts the presses of the pointer's buttons on an X display, wherever they land, as its server tells every
// client that asks (XInput 2's raw events, which no grab withholds), over a connection of its own, asking
// again on the connection that replaces one that was cut. Interface thread.
class XPointerPresses final : public QObject {
public:
    // On the X display `display` names; counts nothing for an empty name, one that cannot be reached, or a
    // server without XInput 2.1.
    explicit XPointerPresses(const QString& display);
    ~XPointerPresses() override;

    // How many presses the server has made since this was made, every one before this call counted; none
    // where it cannot tell.
    std::optional<uint64_t> count();

private:
    // Asks the server for the presses.
    void listen();
    void take(const xcb_generic_event_t& event);

    XConnection x_;
    // The extension's opcode, which its events carry; none where the server has no XInput 2.1.
    std::optional<uint8_t> xinput_;
    uint64_t presses_ = 0;
};

} // namespace kestrava::app
