/*
 * Helpers for tests on an X display. One parses the window tree text from xwininfo to find the
 * application's panel window and its place. The others each open their own xcb connection, ask one
 * question and disconnect.
 */
#include "tests/app-support/PanelWindow.hpp"

#include "app/desktop/XRootWindow.hpp"

#include <QRegularExpression>
#include <QStringList>
#include <cstdlib>

namespace kestrava::test {

std::optional<PanelWindow> panelWindowIn(const QString& tree, QSize atLeast) {
    // Each window line is indentation, a hex id and a description, and the indentation's length
    // stands for depth.
    const QRegularExpression window(QStringLiteral("^(\\s*)0x([0-9a-f]+) (.*)$"));
    // The last geometry pair, absolute +X+Y, gives the place, and the WxH before it gives the
    // size.
    const QRegularExpression panel(QStringLiteral("^\"Kestrava\": \\(\".*\\s(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+"
                                                  "\\s+\\+(-?\\d+)\\+(-?\\d+)$"));
    qsizetype topLevel = -1;
    bool inAFrame = false;
    for (const QString& line : tree.split(QLatin1Char('\n'))) {
        const auto found = window.match(line);
        if (!found.hasMatch()) {
            continue;
        }
        if (topLevel < 0) {
            // The first window line fixes the top-level indentation, since lines are compared to
            // it, not to zero.
            topLevel = found.capturedLength(1);
        }
        const qsizetype depth = found.capturedLength(1);
        if (depth == topLevel) {
            // A nameless top-level window is taken as a window manager's frame. A panel inside it
            // counts only three columns deeper.
            inAFrame = found.captured(3).startsWith(QLatin1String("(has no name): ()"));
        }
        const auto place = panel.match(found.captured(3));
        if (!place.hasMatch() || (depth != topLevel && !(inAFrame && depth == topLevel + 3))) {
            continue;
        }
        const QSize size(place.captured(1).toInt(), place.captured(2).toInt());
        // expandedTo leaves `size` unchanged only when both sides reach atLeast. Against 200x50, a
        // 300x40 window expands to 300x50 and is skipped.
        if (size.expandedTo(atLeast) == size) {
            return PanelWindow{found.captured(2).toUInt(nullptr, 16),
                               QRect(QPoint(place.captured(3).toInt(), place.captured(4).toInt()), size)};
        }
    }
    return std::nullopt;
}

xcb_window_t activeWindowOn(const QString& display) {
    xcb_connection_t* x = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const xcb_window_t active = app::activeWindow(x);
    xcb_disconnect(x);
    return active;
}

xcb_window_t focusedWindowOn(const QString& display) {
    xcb_connection_t* x = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr);
    // A failed request gives a null reply, read as no window.
    const xcb_window_t focused = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(focus);
    xcb_disconnect(x);
    return focused;
}

QStringList windowStatesOn(const QString& display, xcb_window_t window) {
    xcb_connection_t* x = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    QStringList states;
    for (const xcb_atom_t state : app::atomList(x, window, "_NET_WM_STATE")) {
        xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(x, xcb_get_atom_name(x, state), nullptr);
        // A failed name request is skipped, so the list may hold fewer names than atoms.
        if (name) {
            states << QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
        }
        std::free(name);
    }
    xcb_disconnect(x);
    return states;
}

} // namespace kestrava::test
