#pragma once

#include "app/desktop/XPointerPresses.hpp"

#include <QObject>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace kestrava::app {

// Whether a click on the tray's icon is the one whose press closed the panel. A press outside the open
// panel closes it (a popup closes on it, a window loses the focus to it), and the click that press began on
// the icon reaches the application only with its release: the XEmbed icon sees the release but not the press
// the popup took, and a host reports the click once the button is up. That click must not open the panel
// again, however long the button was held, while a later click, which starts with a press of its own, does.
// So the panel's closing is kept with where the pointer was and how many presses the X display had made,
// until the next click. Only where the application knows the pointer (X11). Interface thread.
class PanelToggle final : public QObject {
public:
    // Counting the presses on the X display `xDisplay` (none for an empty name).
    explicit PanelToggle(const QString& xDisplay, QObject* parent = nullptr);

    // Watches `panel`, open now, for its closing.
    void follow(QWidget& panel);
    // Whether a click on the icon, the pointer at `pointer` where known, is the one whose press closed the
    // panel: no press came since the panel closed, and the pointer is where it was then. Each click ends what
    // was kept.
    bool closedByThisClick(std::optional<QPoint> pointer);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The panel's closing: where the pointer was, and how many presses had come.
    struct Closing {
        QPoint pointer;
        uint64_t presses;
    };

    XPointerPresses presses_;
    std::optional<Closing> closing_;
};

} // namespace kestrava::app
