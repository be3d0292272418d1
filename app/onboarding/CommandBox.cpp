/*
 * Builds the two widgets that put a command in front of the user: a rounded card whose monospaced
 * label can be selected but not edited, and a copy button that carries the command as its content.
 * Both are plain factories, and the caller owns the results through `parent`.
 */
#include "app/onboarding/CommandBox.hpp"

#include "app/runtime/UiText.hpp"
#include "app/ui/CardFrame.hpp"
#include "app/ui/CopyButton.hpp"
#include "app/ui/Palette.hpp"
#include "app/ui/TextLabel.hpp"
#include "app/ui/Typography.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrava::app {

QWidget* commandBox(const QString& command, bool wraps, const char* name, QWidget* parent) {
    auto* box = new ui::CardFrame(parent);
    QColor fill = ui::secondary();
    // The fill is a local copy of the secondary colour at 10% opacity, which gives a faint tint
    // and leaves the palette colour untouched.
    fill.setAlphaF(0.1);
    box->setFill(fill);
    box->setCornerRadius(6);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 8);
    QLabel* text = ui::textLabel(command, ui::TextStyle::callout, box);
    text->setObjectName(QLatin1String(name));
    text->setFont(ui::monospaced(ui::font(ui::TextStyle::callout)));
    text->setWordWrap(wraps);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(text);
    return box;
}

ui::CopyButton* copyCommandButton(const QString& command, QWidget* parent) {
    auto* copy = new ui::CopyButton(uiText("Mở Login Items"), parent);
    copy->setObjectName(QStringLiteral("copyCommand"));
    copy->setContent(command);
    return copy;
}

} // namespace kestrava::app
