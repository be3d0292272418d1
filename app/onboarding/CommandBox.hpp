#pragma once

#include <QString>
#include <QWidget>

namespace kestrava::app {
namespace ui {
class CopyButton;
}

// A shell command, or other words of the system's, on a grey card, monospaced, to read, select and copy:
// wrapped at its spaces when `wraps`, else on one line, whole. The label is named `name` for tests.
// Interface thread.
QWidget* commandBox(const QString& command, bool wraps, const char* name, QWidget* parent);

// The button that copies a command for the user to run, where the user must lift a block themselves: it
// stands where a settings page would be opened. Named "copyCommand" for tests. Interface thread.
ui::CopyButton* copyCommandButton(const QString& command, QWidget* parent);

} // namespace kestrava::app
