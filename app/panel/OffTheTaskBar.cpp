/*
 * Adds the skip-task-bar and skip-pager states to a window's `_NET_WM_STATE` list on X. It keeps
 * the states already there, adds each one only if missing, and writes the whole list back.
 */
#include "app/panel/OffTheTaskBar.hpp"

#include "app/desktop/XAtom.hpp"
#include "app/desktop/XRootWindow.hpp"

#include <QWidget>
#include <algorithm>

namespace kestrava::app {
void keepOffTheTaskBar(QWidget& window) {
    xcb_connection_t* x = qtXConnection();
    if (!x) {
        return;
    }
    // `winId()` gives the native X window the property is read from and written to.
    const auto id = xcb_window_t(window.winId());
    // Qt adds its own states to those a window has before it maps it.
    std::vector<xcb_atom_t> states = atomList(x, id, "_NET_WM_STATE");
    for (const char* skipped : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t state = internAtom(x, skipped);
        if (std::find(states.begin(), states.end(), state) == states.end()) {
            states.push_back(state);
        }
    }
    // Replace mode writes the merged list; format 32 with one item per atom.
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, internAtom(x, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    xcb_flush(x);
}

} // namespace kestrava::app
