#pragma once

#include <QByteArray>

namespace kestrava::app {

// The activation token a launcher or a tray's host gave for what the user just asked for, which a
// compositor wants before it lets a window of the application take the focus: spent on the next window
// raised, where Qt's Wayland platform takes it from; on X (Xwayland too) given to the next window Qt shows
// as the startup notification id window managers read. An empty token withdraws the one offered before.
void offerActivationToken(const QByteArray& token);

} // namespace kestrava::app
