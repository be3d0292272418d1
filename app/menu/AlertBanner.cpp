#include "app/menu/AlertBanner.hpp"

#include "app/onboarding/CommandBox.hpp"
#include "app/runtime/UiText.hpp"
#include "app/state/FailureText.hpp"
#include "app/ui/Buttons.hpp"
#include "app/ui/CardFrame.hpp"
#include "app/ui/CopyButton.hpp"
#include "app/ui/ElidingLabel.hpp"
#include "app/ui/Palette.hpp"
#include "app/ui/SelectableLine.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/TextLabel.hpp"
#include "app/ui/Typography.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

namespace kestrava::app {
namespace {

QString actionLabel(MenuAction action) {
    switch (action) {
    case MenuAction::reregister:
        return uiText("Đăng ký lại Mac này");
    case MenuAction::restartAgent:
        return uiText("Khởi động lại agent");
    case MenuAction::enableAgent:
        return uiText("Bật agent");
    }
    return {};
}

// What the alert tells under its title: the last error as the application tells it, or the agent's own
// words as it wrote them, to which we have nothing to add.
std::optional<FailureText> failureOf(const MenuViewModel::Alert& alert) {
    if (const auto* error = std::get_if<MenuViewModel::Alert::Error>(&alert.value)) {
        return FailureText::systems(QString::fromStdString(error->message));
    }
    if (const auto* unreachable = std::get_if<MenuViewModel::Alert::Unreachable>(&alert.value)) {
        return unreachable->message;
    }
    return std::nullopt;
}

// Words of the system's, or a command for the user to run, monospaced as a terminal shows them, to select
// and copy whole. The system's words keep to one line, so that a long text cannot crowd out the repair, and
// a selection takes in what the ellipsis hides; our command is short and must be read to be run, so it
// wraps instead.
ui::SelectableLine* selectableLine(const QString& text, const char* name, bool wraps, const QString& colour,
                                   QWidget* parent) {
    auto* line = new ui::SelectableLine(parent);
    line->setObjectName(QLatin1String(name));
    line->setText(text);
    line->setWraps(wraps);
    line->setToolTip(text);
    line->setFont(ui::monospaced(ui::font(ui::TextStyle::caption)));
    line->setStyleSheet(colour);
    return line;
}

} // namespace

AlertBanner::AlertBanner(const MenuViewModel::Alert& alert, std::function<void(MenuAction)> perform,
                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("alert"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new ui::CardFrame(this);
    QColor fill = ui::red();
    fill.setAlphaF(0.1);
    QColor stroke = ui::red();
    stroke.setAlphaF(0.25);
    card->setFill(fill);
    card->setStroke(stroke);
    card->setCornerRadius(8);
    outer->addWidget(card);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* symbol = new QLabel(card);
    symbol->setPixmap(ui::icon(QStringLiteral("exclamationmark.octagon.fill"), ui::red(), ui::scaled(16),
                               devicePixelRatioF()));
    titleRow->addWidget(symbol, 0, Qt::AlignTop);
    auto* title = ui::textLabel(alert.title(), ui::TextStyle::body, card);
    title->setObjectName(QStringLiteral("alertTitle"));
    title->setFont(ui::font(ui::TextStyle::body, QFont::DemiBold));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    if (const auto detail = alert.detail()) {
        auto* label = ui::textLabel(*detail, ui::TextStyle::callout, card, ui::secondary());
        label->setObjectName(QStringLiteral("alertDetail"));
        layout->addWidget(label);
    }
    const std::optional<FailureText> failure = failureOf(alert);
    if (failure) {
        const QString colour = QStringLiteral("color: %1;").arg(ui::css(ui::secondary()));
        if (failure->sentence) {
            // Held to two lines, so that a long text cannot crowd out the repair; the whole of it is in the
            // tooltip. Our sentence reads as text: the monospaced font may lack Vietnamese letters.
            auto* label = new ui::ElidingLabel(*failure->sentence, card);
            label->setObjectName(QStringLiteral("alertMessage"));
            label->setMaximumLines(2);
            label->setFullTextToolTip(true);
            label->setFont(ui::font(ui::TextStyle::caption));
            label->setStyleSheet(colour);
            layout->addWidget(label);
        }
        if (failure->command) {
            layout->addWidget(selectableLine(*failure->command, "alertCommand", true, colour, card));
        }
        if (failure->systemWords) {
            layout->addWidget(selectableLine(*failure->systemWords, "alertSystemWords", false, colour, card));
        }
    }
    // The repair, then the copy of the command that mends the failure.
    std::vector<QPushButton*> buttons;
    if (const auto action = alert.action()) {
        auto* button = new QPushButton(actionLabel(*action), card);
        button->setObjectName(QStringLiteral("alertAction"));
        ui::makeProminent(button, ui::destructive());
        connect(button, &QPushButton::clicked, this, [perform, action = *action] { perform(action); });
        buttons.push_back(button);
    }
    if (failure && failure->command) {
        buttons.push_back(copyCommandButton(*failure->command, card));
    }
    if (!buttons.empty()) {
        auto* row = new QHBoxLayout;
        for (QPushButton* button : buttons) {
            row->addWidget(button);
        }
        row->addStretch(1);
        layout->addLayout(row);
    }
}

} // namespace kestrava::app
