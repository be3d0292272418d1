#pragma once

#include <QRect>
#include <optional>

namespace kestrava::app {

// The desktop of the Wayland compositor the session names (`WAYLAND_DISPLAY`): the smallest rectangle that
// holds its outputs, in the compositor's own logical pixels, which its panels speak in. Nothing where no
// compositor answers or it tells no output's logical place. Asks the compositor and waits for its answers.
std::optional<QRect> waylandLogicalDesktop();

} // namespace kestrava::app
