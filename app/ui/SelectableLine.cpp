/*
 * A read-only text widget whose text can be selected with the mouse and keys and copied. It shows
 * the text on one line, elided in the middle when too wide, or wrapped over several lines. The
 * selection positions anchor_ and cursor_ always index the full text. CutLine, rebuilt from the
 * widget on each use, maps them to and from the shown line, whose ellipsis stands for a hidden
 * middle. layOut serves painting, hit tests and heights alike, so these agree.
 */
#include "app/ui/SelectableLine.hpp"

#include "app/ui/Typography.hpp"

#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace kestrava::app::ui {
namespace {

// The text as its one line shows it: a line break stands as a space, so that the words either side stay
// apart. Every character keeps its place, so a position means the same in both.
QString asOneLine(QString text) {
    for (QChar& c : text) {
        // A CR LF pair becomes two spaces, keeping positions one to one.
        if (c == u'\n' || c == u'\r') {
            c = u' ';
        }
    }
    return text;
}

// The line on screen: the text's first `head` and last `tail` characters around an ellipsis, or the whole
// text (then `head` is its length and `tail` 0).
struct CutLine {
    QString shown;
    qsizetype length; // of the whole text
    qsizetype head;
    qsizetype tail;

    static CutLine of(const SelectableLine& widget) {
        const QString text = asOneLine(widget.fullText());
        // Wrapped text is never elided. Otherwise elidedText fits the text to the content width,
        // and an unchanged result means nothing is hidden.
        if (widget.wraps()) {
            return {text, text.size(), text.size(), 0};
        }
        const QString shown =
            QFontMetrics(widget.font()).elidedText(text, Qt::ElideMiddle, widget.contentsRect().width());
        if (shown == text) {
            return {shown, text.size(), text.size(), 0};
        }
        // head and tail are the common prefix and suffix of the shown and whole text. head+tail is
        // kept within the shorter one, so no character counts twice. Example: 'abcdefghij' shown
        // as 'abc…hij' gives head 3, tail 3, length 10 and hiddenEnd 7.
        const qsizetype room = std::min(shown.size(), text.size());
        qsizetype head = 0;
        while (head < room && shown[head] == text[head]) {
            ++head;
        }
        qsizetype tail = 0;
        while (head + tail < room && shown[shown.size() - 1 - tail] == text[text.size() - 1 - tail]) {
            ++tail;
        }
        return {shown, text.size(), head, tail};
    }

    // The first position of the whole text after the part the ellipsis hides.
    qsizetype hiddenEnd() const { return length - tail; }

    // Where a position of the whole text stands on the line; one the ellipsis hides stands before it, or
    // after it when `afterHidden`.
    qsizetype shownAt(qsizetype position, bool afterHidden) const {
        if (position <= head) {
            return position;
        }
        if (position >= hiddenEnd()) {
            // Counted from the end: in the example, position 8 stands at 7-(10-8)=5.
            return shown.size() - (length - position);
        }
        // In the example, selecting 2 to 5 highlights shown 2 to 4, the ellipsis included, because
        // the end is placed after it.
        return afterHidden ? shown.size() - tail : head;
    }

    // Where a position of the line stands in the whole text; inside the ellipsis, at its nearer end.
    qsizetype wholeAt(qsizetype position) const {
        const qsizetype afterEllipsis = shown.size() - tail;
        if (position <= head) {
            return position;
        }
        // In the example, shown position 4 maps to 10-(7-4)=7.
        if (position >= afterEllipsis) {
            return length - (shown.size() - position);
        }
        // Ties go to head.
        return position - head <= afterEllipsis - position ? head : hiddenEnd();
    }
};

} // namespace

SelectableLine::SelectableLine(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setForegroundRole(QPalette::Text); // it stands on a field's base colour
}

void SelectableLine::setText(const QString& text) {
    text_ = text;
    // The old positions may lie beyond the new text, so the selection collapses to the start.
    anchor_ = cursor_ = 0;
    updateGeometry();
    update();
}

void SelectableLine::setWraps(bool wraps) {
    wraps_ = wraps;
    // A wrapped text takes the height its width needs; a line keeps its own.
    setSizePolicy(QSizePolicy::Preferred, wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QString SelectableLine::shownText() const {
    const QString shown = CutLine::of(*this).shown;
    // Elided text stays one line.
    if (!wraps_) {
        return shown;
    }
    QTextLayout layout;
    layOut(layout, shown, contentsRect());
    QStringList lines;
    for (int n = 0; n < layout.lineCount(); ++n) {
        const QTextLine line = layout.lineAt(n);
        // Without the space the line breaks at, which is not drawn.
        lines << shown.mid(line.textStart(), line.textLength()).trimmed();
    }
    return lines.join(u'\n');
}

QString SelectableLine::selectedText() const {
    const auto [from, to] = std::minmax(anchor_, cursor_);
    // Taken from the full text, so copying an elided selection includes its hidden middle and the
    // original line breaks.
    return text_.mid(from, to - from);
}

void SelectableLine::selectAll() {
    select(0, text_.size());
}

void SelectableLine::copy() const {
    // An empty selection leaves the clipboard as it was.
    if (anchor_ != cursor_) {
        QGuiApplication::clipboard()->setText(selectedText());
    }
}

QSize SelectableLine::sizeHint() const {
    const QMargins margins = contentsMargins();
    // Rounded up: a text given its width rounded down would be cut.
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(asOneLine(text_))) + margins.left() +
                margins.right(),
            heightOf(1) + margins.top() + margins.bottom()};
}

QSize SelectableLine::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    // The narrowest the widget shrinks to is one ellipsis.
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right(),
            heightOf(1) + margins.top() + margins.bottom()};
}

bool SelectableLine::hasHeightForWidth() const {
    return wraps_;
}

int SelectableLine::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    QTextLayout layout;
    // Only the line count matters here; the zero-height area only moves the layout's position.
    layOut(layout, CutLine::of(*this).shown, QRect(0, 0, width - margins.left() - margins.right(), 0));
    return heightOf(layout.lineCount()) + margins.top() + margins.bottom();
}

void SelectableLine::layOut(QTextLayout& layout, const QString& shown, const QRect& area) const {
    layout.setText(wraps_ ? withUnbreakableHyphens(shown) : shown);
    layout.setFont(font());
    QTextOption option;
    // Wrapped lines break at word boundaries, or anywhere when a word is wider than the line.
    option.setWrapMode(wraps_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int top = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, top));
        // Lines are spaced by wrappedLineStep, the same step that heightOf counts.
        top += wrappedLineStep(font());
    }
    layout.endLayout();
    // Centred vertically in the area; an area shorter than the text gives a negative offset.
    layout.setPosition(
        QPointF(area.left(), area.top() + (area.height() - heightOf(layout.lineCount())) / 2.0));
}

int SelectableLine::heightOf(int lines) const {
    // Example: three lines take the font height plus two steps; zero lines count as one.
    return QFontMetrics(font()).height() + std::max(0, lines - 1) * wrappedLineStep(font());
}

qsizetype SelectableLine::positionAt(QPointF point) const {
    const CutLine line = CutLine::of(*this);
    QTextLayout layout;
    layOut(layout, line.shown, contentsRect());
    if (layout.lineCount() == 0) {
        return 0;
    }
    // Made relative to the layout, since its lines are placed from 0.
    const QPointF at = point - layout.position();
    // The line under the point; above the text the first, below it the last.
    int row = 0;
    while (row + 1 < layout.lineCount() && at.y() >= layout.lineAt(row + 1).y()) {
        ++row;
    }
    // xToCursor gives a shown position; wholeAt turns it into one in the full text.
    return line.wholeAt(layout.lineAt(row).xToCursor(at.x()));
}

qsizetype SelectableLine::stepped(qsizetype from, bool forward) const {
    const CutLine line = CutLine::of(*this);
    // Inside the hidden middle or at its edge, a step jumps over all of it: in the example,
    // forward from 3 to 7 and back from 7 to 3.
    if (forward && from >= line.head && from < line.hiddenEnd()) {
        return line.hiddenEnd();
    }
    if (!forward && from > line.head && from <= line.hiddenEnd()) {
        return line.head;
    }
    // Otherwise the step goes by grapheme, so combined characters move as one. At either end the
    // finder gives -1 and the position stays.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text_);
    graphemes.setPosition(from);
    const qsizetype next = forward ? graphemes.toNextBoundary() : graphemes.toPreviousBoundary();
    return next < 0 ? from : next;
}

void SelectableLine::select(qsizetype anchor, qsizetype cursor) {
    // Clamped, so positions from the mouse or keys stay within the text.
    anchor_ = std::clamp<qsizetype>(anchor, 0, text_.size());
    cursor_ = std::clamp<qsizetype>(cursor, 0, text_.size());
    update();
}

void SelectableLine::offerSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only where the platform has a selection clipboard, and only for a non-empty selection.
    if (clipboard->supportsSelection() && anchor_ != cursor_) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void SelectableLine::paintEvent(QPaintEvent*) {
    const CutLine line = CutLine::of(*this);
    QTextLayout layout;
    layOut(layout, line.shown, contentsRect());
    QVector<QTextLayout::FormatRange> selections;
    if (anchor_ != cursor_) {
        const auto [from, to] = std::minmax(anchor_, cursor_);
        // The end is placed after the hidden part, so a selection reaching into it covers the
        // ellipsis.
        const qsizetype start = line.shownAt(from, false);
        const qsizetype end = line.shownAt(to, true);
        QTextLayout::FormatRange selected;
        selected.start = static_cast<int>(start);
        selected.length = static_cast<int>(end - start);
        selected.format.setBackground(palette().brush(QPalette::Highlight));
        selected.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections << selected;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // Drawn at the origin, because layOut already placed the layout within the contents rectangle.
    layout.draw(&painter, QPointF(), selections);
}

void SelectableLine::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Other buttons are passed on to the base class.
        QWidget::mousePressEvent(event);
        return;
    }
    const qsizetype at = positionAt(event->position());
    // Shift keeps the existing anchor and extends to the click; otherwise the selection collapses
    // where the click lands.
    select(event->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
}

void SelectableLine::mouseMoveEvent(QMouseEvent* event) {
    // A move has no single button, so the buttons held are checked.
    if (event->buttons() & Qt::LeftButton) {
        select(anchor_, positionAt(event->position()));
    }
}

void SelectableLine::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Ends a drag by offering the selection to the selection clipboard.
        offerSelection();
    }
}

void SelectableLine::mouseDoubleClickEvent(QMouseEvent* event) {
    // The whole text, as one would want of a link.
    if (event->button() == Qt::LeftButton) {
        selectAll();
        offerSelection();
    }
}

void SelectableLine::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::MoveToPreviousChar)) {
        // Moving collapses the selection at one step from the cursor, not from the selection's
        // edge.
        const qsizetype at = stepped(cursor_, false);
        select(at, at);
    } else if (event->matches(QKeySequence::MoveToNextChar)) {
        const qsizetype at = stepped(cursor_, true);
        select(at, at);
    } else if (event->matches(QKeySequence::MoveToStartOfLine)) {
        select(0, 0);
    } else if (event->matches(QKeySequence::MoveToEndOfLine)) {
        select(text_.size(), text_.size());
    } else if (event->matches(QKeySequence::SelectPreviousChar)) {
        select(anchor_, stepped(cursor_, false));
    } else if (event->matches(QKeySequence::SelectNextChar)) {
        select(anchor_, stepped(cursor_, true));
    } else if (event->matches(QKeySequence::SelectStartOfLine)) {
        select(anchor_, 0);
    } else if (event->matches(QKeySequence::SelectEndOfLine)) {
        select(anchor_, text_.size());
    } else {
        // Not ours: the window's shortcuts and the focus chain keep theirs.
        event->ignore();
    }
}

void SelectableLine::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Focus by keyboard with nothing selected selects the whole text.
    if (anchor_ == cursor_ && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                               reason == Qt::ShortcutFocusReason)) {
        selectAll();
    }
}

void SelectableLine::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Losing focus to another window or to a popup keeps the selection; for any other reason it
    // collapses at the cursor.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        select(cursor_, cursor_);
    }
}

void SelectableLine::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The size hints depend on font metrics, so the layout is asked to query them again.
        updateGeometry();
    }
}

} // namespace kestrava::app::ui
