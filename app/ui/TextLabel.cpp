/*
 * A QLabel that, while it wraps words and its text cannot be selected, lays out and draws its text
 * itself in a QTextDocument whose lines stand wrappedLineHeightPercent apart and whose hyphens
 * cannot break; otherwise each size query and paint is left to QLabel. laidOut builds a new
 * document for a given width on every call, and the size hints, heightForWidth and paintEvent all
 * measure or draw from one, so the size asked for and the text drawn agree. textLabel and
 * emphasisLabel build wrapping labels in a text style.
 */
#include "app/ui/TextLabel.hpp"

#include "app/ui/Palette.hpp"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

namespace kestrava::app::ui {

bool TextLabel::spacesItsLines() const {
    return wordWrap() &&
           !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

std::unique_ptr<QTextDocument> TextLabel::laidOut(qreal width) const {
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font());
    document->setDocumentMargin(0);
    // Only the horizontal alignment goes to the document; paintEvent places the text vertically
    // itself.
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    // Only what is drawn changes; the text stays as it was given.
    const QString shown = withUnbreakableHyphens(text());
    if (textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()))) {
        document->setHtml(shown);
    } else {
        document->setPlainText(shown);
    }
    // Every block gets the proportional height, so lines after a line break in the text are spaced
    // like wrapped ones.
    QTextCursor everything(document.get());
    everything.select(QTextCursor::Document);
    QTextBlockFormat spaced;
    spaced.setLineHeight(wrappedLineHeightPercent, QTextBlockFormat::ProportionalHeight);
    everything.mergeBlockFormat(spaced);
    // A negative width leaves the document unwrapped, which sizeFor(-1) uses for the text's
    // natural width.
    document->setTextWidth(width);
    return document;
}

int TextLabel::heightOf(const QTextDocument& document) {
    const qreal whole = document.documentLayout()->documentSize().height();
    const QTextLayout* last = document.lastBlock().layout();
    // An empty document has no line to take anything off.
    if (!last || last->lineCount() == 0) {
        return qCeil(whole);
    }
    const qreal lastLine = last->lineAt(last->lineCount() - 1).height();
    return qCeil(whole - lastLine * (wrappedLineHeightPercent - 100) / 100.0);
}

QSize TextLabel::sizeFor(qreal width) const {
    const auto document = laidOut(width);
    const QMargins margins = contentsMargins();
    // Never narrower than the document's ideal width, so a word longer than `width` widens the
    // result.
    return {qCeil(width < 0 ? document->idealWidth() : std::max<qreal>(width, document->idealWidth())) +
                margins.left() + margins.right(),
            heightOf(*document) + margins.top() + margins.bottom()};
}

QSize TextLabel::sizeHint() const {
    if (!spacesItsLines()) {
        return QLabel::sizeHint();
    }
    // As wide as the text runs, up to the width of a comfortable line.
    const qreal comfortable = fontMetrics().averageCharWidth() * 80.0;
    // With an average character of 7 px the limit is 560 px: a 300 px text asks for 300, a 900 px
    // one for 560 and wraps.
    return sizeFor(std::min(laidOut(-1)->idealWidth(), comfortable));
}

QSize TextLabel::minimumSizeHint() const {
    if (!spacesItsLines()) {
        return QLabel::minimumSizeHint();
    }
    // Its longest word wide, one line high: the height that width needs is the layout's to ask for.
    return {sizeFor(laidOut(0)->idealWidth()).width(), sizeFor(-1).height()};
}

int TextLabel::heightForWidth(int width) const {
    if (!spacesItsLines()) {
        return QLabel::heightForWidth(width);
    }
    // A layout asks at its own width, even where the label may not grow as wide.
    const QMargins margins = contentsMargins();
    return sizeFor(std::max(0, std::min(width, maximumWidth()) - margins.left() - margins.right())).height();
}

void TextLabel::paintEvent(QPaintEvent* event) {
    if (!spacesItsLines()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect();
    const auto document = laidOut(area.width());
    const int height = heightOf(*document);
    int top = area.top();
    if (alignment() & Qt::AlignBottom) {
        // QRect::bottom is the last row inside, hence the + 1.
        top = area.bottom() + 1 - height;
    } else if (!(alignment() & Qt::AlignTop)) {
        top += (area.height() - height) / 2;
    }
    QPainter painter(this);
    painter.translate(area.left(), top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The document draws with the Text role, so the label's foreground colour is copied into it,
    // from the disabled group while the label is disabled.
    context.palette.setColor(
        QPalette::Text,
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    document->documentLayout()->draw(&painter, context);
}

QLabel* textLabel(const QString& text, TextStyle style, QWidget* parent, const QColor& colour) {
    auto* label = new TextLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font(style));
    if (colour.isValid()) {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(css(colour)));
    }
    return label;
}

QLabel* emphasisLabel(const QString& text, TextStyle style, QWidget* parent, const QColor& colour) {
    // Lazy, so "**a** and **b**" gives two bold runs rather than one.
    static const QRegularExpression emphasis(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    QLabel* label = textLabel({}, style, parent, colour);
    label->setTextFormat(Qt::RichText);
    // Escaping first keeps any other markup in `text` shown as written; asterisks pass through it
    // untouched.
    QString html = text.toHtmlEscaped();
    html.replace(emphasis, QStringLiteral("<b>\\1</b>"));
    label->setText(html);
    return label;
}

} // namespace kestrava::app::ui
