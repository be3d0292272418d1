#pragma once

class QWidget;

namespace kestrava::app {

// Keeps `window`, a top-level widget not shown yet, out of the desktop's task bar and pager where Qt shows
// it on X: a tool window alone is listed by some task bars. Nothing where Qt shows no windows on X.
void keepOffTheTaskBar(QWidget& window);

} // namespace kestrava::app
