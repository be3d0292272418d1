/*
 * Builds the tray menu panel once: a header, a box of notices, the phones group, the pause switch,
 * the command rows and quit. render() rebuilds the changing parts from AppState through
 * MenuViewModel on every changed signal, and it throws away and recreates the notices each time.
 * fitToScreen() sizes the phones' scroll area so the panel fits its screen. It runs on the panel's
 * own layout requests, on those of the phones list through the event filter, and through
 * keepFitting.
 */
#include "app/menu/MenuView.hpp"

#include "app/menu/AlertBanner.hpp"
#include "app/menu/MenuRow.hpp"
#include "app/menu/MenuViewModel.hpp"
#include "app/menu/PhonesListView.hpp"
#include "app/menu/StatusImage.hpp"
#include "app/runtime/UiText.hpp"
#include "app/ui/Discard.hpp"
#include "app/ui/Divider.hpp"
#include "app/ui/FitToScreen.hpp"
#include "app/ui/Palette.hpp"
#include "app/ui/Symbols.hpp"
#include "app/ui/TextLabel.hpp"
#include "app/ui/Typography.hpp"
#include "app/ui/WindowSize.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrava::app {
namespace {

// Base width before ui::grownWithFont widens it for larger fonts.
constexpr int panelWidth = 320;
// Two marks of 14 pixels at the 13 px body text, 4 apart.
constexpr int disclosureMarkSide = 14;
constexpr int disclosureMarksGap = 4;

// Width is two scaled marks plus the gap; if scaled(14) is 14, the size is 32 by 14.
QSize disclosureIconSize() {
    const int side = ui::scaled(disclosureMarkSide);
    return {2 * side + disclosureMarksGap, side};
}

// The panel's dividers stop short of its edges.
QFrame* divider(QWidget* parent) {
    QFrame* line = ui::divider(parent);
    // Ten pixels on each side, the same as the alert box's side margins in render().
    line->setContentsMargins(10, 0, 10, 0);
    return line;
}

// A line with a symbol in its colour and a text, as the menu's notices are drawn.
QWidget* notice(const QString& symbol, const QColor& symbolColour, const QString& text,
                const QColor& textColour, const char* name, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    auto* layout = new QHBoxLayout(row);
    // The notices layout has no spacing, so this bottom margin of 8 is what separates stacked
    // notices.
    layout->setContentsMargins(14, 0, 14, 8);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    icon->setPixmap(ui::icon(symbol, symbolColour, ui::scaled(14), row->devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(ui::textLabel(text, ui::TextStyle::callout, row, textColour), 1);
    return row;
}

// A failure on a notice's lines: our sentence, then the system's words.
QString noticeText(const FailureText& failure) {
    QStringList lines;
    // Only parts that are present are joined, and the command part is never shown here. Both parts
    // give two lines; neither gives an empty string.
    for (const std::optional<QString>& part : {failure.sentence, failure.systemWords}) {
        if (part) {
            lines << *part;
        }
    }
    return lines.join(u'\n');
}

// The phones group's disclosure mark beside its phone: one icon, since a tool button's arrow would take
// the icon's place.
QIcon disclosureIcon(bool open, qreal devicePixelRatio) {
    const QSize size = disclosureIconSize();
    // Sized in device pixels, then told its ratio, so the drawing below is in logical units: 32 by
    // 14 at ratio 2 is a 64 by 28 pixmap.
    QPixmap both(size * devicePixelRatio);
    both.setDevicePixelRatio(devicePixelRatio);
    both.fill(Qt::transparent);
    QPainter painter(&both);
    const int side = size.height();
    painter.drawPixmap(0, 0,
                       ui::icon(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                ui::secondary(), side, devicePixelRatio));
    // The chevron sits at the left edge and the phone at the right, side pixels in from it.
    painter.drawPixmap(size.width() - side, 0,
                       ui::icon(QStringLiteral("iphone"), ui::secondary(), side, devicePixelRatio));
    return QIcon(both);
}

} // namespace

MenuView::MenuView(std::shared_ptr<AppState> state, Updater& updater,
                   std::function<void(const QString&)> openWindow, std::function<void()> dismiss,
                   Confirmer confirm, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), updater_(updater), openWindow_(std::move(openWindow)),
      dismiss_(std::move(dismiss)) {
    setObjectName(QStringLiteral("menu"));
    setFixedWidth(ui::grownWithFont(panelWidth));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 10);
    header->setSpacing(10);
    // Shield, name, title and time are left empty here; render() fills them.
    shield_ = new QLabel(this);
    shield_->setObjectName(QStringLiteral("shield"));
    header->addWidget(shield_, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = ui::textLabel({}, ui::TextStyle::headline, this, palette().color(QPalette::WindowText));
    name_->setObjectName(QStringLiteral("macName"));
    names->addWidget(name_);
    headerTitle_ = ui::textLabel({}, ui::TextStyle::subheadline, this, ui::secondary());
    headerTitle_->setObjectName(QStringLiteral("headerTitle"));
    names->addWidget(headerTitle_);
    updated_ = ui::textLabel({}, ui::TextStyle::caption, this, ui::secondary());
    names->addWidget(updated_);
    header->addLayout(names, 1);
    layout->addLayout(header);

    notices_ = new QVBoxLayout;
    notices_->setSpacing(0);
    layout->addLayout(notices_);
    layout->addWidget(divider(this));

    auto* phones = new QVBoxLayout;
    phones->setContentsMargins(0, 4, 0, 4);
    phones->setSpacing(0);
    addPhone_ = new MenuRow(uiText("Thêm iPhone…"), {}, QStringLiteral("plus.circle"), this);
    addPhone_->setObjectName(QStringLiteral("addPhone"));
    connect(addPhone_, &MenuRow::clicked, this, [this] { openWindow_(QStringLiteral("pairing")); });
    phones->addWidget(addPhone_);
    // Shown by render() only while the model says the phone limit is reached.
    limit_ = ui::textLabel(uiText("Đã đủ 5 iPhone — gỡ bớt để thêm"), ui::TextStyle::caption, this,
                           ui::secondary());
    limit_->setObjectName(QStringLiteral("phoneLimit"));
    limit_->setContentsMargins(40, 0, 0, 2);
    phones->addWidget(limit_);
    phonesToggle_ = new QToolButton(this);
    phonesToggle_->setObjectName(QStringLiteral("phonesToggle"));
    phonesToggle_->setCheckable(true);
    // Starts checked, so the list is open. Each toggle re-renders, which redraws the chevron and
    // shows or hides the list.
    phonesToggle_->setChecked(true);
    phonesToggle_->setAutoRaise(true);
    phonesToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    phonesToggle_->setIconSize(disclosureIconSize());
    phonesToggle_->setFont(ui::font(ui::TextStyle::callout));
    phonesToggle_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px 0; }"));
    auto* toggleRow = new QHBoxLayout;
    toggleRow->setContentsMargins(14, 4, 14, 0);
    toggleRow->addWidget(phonesToggle_);
    toggleRow->addStretch();
    phones->addLayout(toggleRow);
    phones_ = new PhonesListView(PhonesListStyle::menu, std::move(confirm));
    phones_->setContentsMargins(14, 4, 14, 4);
    phonesScroll_ = ui::verticalScrollArea(phones_, this);
    phonesScroll_->setObjectName(QStringLiteral("phonesScroll"));
    phonesScroll_->setFixedHeight(0); // until it is fitted
    // Lets eventFilter() see the list's own layout requests, which do not reach the panel's
    // event().
    phones_->installEventFilter(this);
    phones->addWidget(phonesScroll_);
    connect(phonesToggle_, &QToolButton::toggled, this, &MenuView::render);
    layout->addLayout(phones);

    pauseRow_ = new QWidget(this);
    auto* pauseLayout = new QHBoxLayout(pauseRow_);
    pauseLayout->setContentsMargins(14, 6, 14, 6);
    // In the palette's colour, which greys it with the switch while there is no status.
    pauseLayout->addWidget(ui::textLabel(MenuViewModel::pauseLabel(), ui::TextStyle::body, pauseRow_), 1);
    pause_ = new QCheckBox(pauseRow_);
    pause_->setObjectName(QStringLiteral("pause"));
    pause_->setAccessibleName(MenuViewModel::pauseLabel());
    pauseLayout->addWidget(pause_);
    connect(pause_, &QCheckBox::clicked, this,
            [state = state_](bool paused) { state->setMonitoringPaused(paused); });
    layout->addWidget(pauseRow_);
    layout->addWidget(divider(this));

    auto* commands = new QVBoxLayout;
    commands->setContentsMargins(0, 4, 0, 4);
    commands->setSpacing(0);
    auto* update = new MenuRow(uiText("Kiểm tra cập nhật…"), {}, QStringLiteral("arrow.down.circle"), this);
    update->setObjectName(QStringLiteral("checkForUpdates"));
    // Decided once at construction; render() never revisits it.
    update->setEnabled(updater_.canCheckForUpdates());
    connect(update, &MenuRow::clicked, this, [this] {
        // The panel is dismissed before the update check starts.
        dismiss_();
        updater_.checkForUpdates();
    });
    commands->addWidget(update);
    // Each row opens the window with the given id. The row is returned so the settings row can
    // also be bound to Ctrl+Comma below.
    const auto windowRow = [&](const char* title, const char* symbol, const char* window) {
        auto* row = new MenuRow(uiText(title), {}, QString::fromLatin1(symbol), this);
        connect(row, &MenuRow::clicked, this, [this, id = QString::fromLatin1(window)] { openWindow_(id); });
        commands->addWidget(row);
        return row;
    };
    auto* settings = windowRow("Cài đặt…", "gearshape", "settings");
    windowRow("Chạy lại hướng dẫn", "list.number", "onboarding");
    windowRow("Giới thiệu Kestrava", "info.circle", "about");
    layout->addLayout(commands);
    layout->addWidget(divider(this));

    auto* quit =
        new MenuRow(uiText("Thoát Kestrava"), uiText("Agent vẫn chạy nền"), QStringLiteral("power"), this);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setToolTip(uiText("Chỉ đóng giao diện. Agent vẫn chạy nền và vẫn giám sát."));
    // Quitting ends only this process, as the row's subtitle and tooltip tell the user.
    connect(quit, &MenuRow::clicked, qApp, &QApplication::quit);
    auto* quitBox = new QVBoxLayout;
    quitBox->setContentsMargins(0, 4, 0, 4);
    quitBox->addWidget(quit);
    layout->addLayout(quitBox);

    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, qApp,
            &QApplication::quit);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this), &QShortcut::activated, settings,
            &MenuRow::click);
    // render() runs on every state change; the call below fills the panel before the first one.
    connect(state_.get(), &AppState::changed, this, &MenuView::render);
    render();
    ui::keepFitting(*this, [this] { fitToScreen(); });
}

void MenuView::render() {
    // The model is rebuilt whole from four pieces of state on every render.
    const MenuViewModel model =
        MenuViewModel::make(state_->status(), state_->phones(), state_->lastError(), state_->serviceStatus());

    shield_->setPixmap(
        ui::icon(statusSymbol(model.icon), statusColour(model.icon), ui::scaled(26), devicePixelRatioF()));
    shield_->setAccessibleName(spokenText(model.icon));
    // With no Mac name known, the header reads the application's name.
    name_->setText(model.macName ? QString::fromStdString(*model.macName) : QStringLiteral("Kestrava"));
    headerTitle_->setText(model.header.title());
    // The time is only rewritten when there is one. Without it the label is hidden below, keeping
    // whatever text it had.
    if (const auto& updated = state_->lastUpdated()) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(millisecondsSince1970(*updated));
        updated_->setText(
            uiText("Cập nhật lần cuối: %1").arg(QLocale().toString(at.time(), QLocale::ShortFormat)));
    }
    updated_->setVisible(state_->lastUpdated().has_value());

    // takeAt(0) repeats until the layout is empty, so every old notice is removed. Each layout
    // item is deleted now, while its widget is left for discardLater.
    while (QLayoutItem* item = notices_->takeAt(0)) {
        // The alert's button may be in the middle of its click: a repair that fails at once redraws.
        ui::discardLater(item->widget());
        delete item;
    }
    if (model.alert) {
        // Maps each repair to its AppState call, holding its own copy of the state.
        auto* banner = new AlertBanner(*model.alert, [state = state_](MenuAction action) {
            switch (action) {
            case MenuAction::reregister:
                state->reregister();
                break;
            case MenuAction::restartAgent:
                state->restartAgent();
                break;
            case MenuAction::enableAgent:
                state->enableAgent();
                break;
            }
        });
        // The wrapper gives the banner 10 pixel side margins and 8 below, in line with the
        // dividers and the other notices.
        auto* box = new QWidget(this);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(10, 0, 10, 8);
        boxLayout->addWidget(banner);
        notices_->addWidget(box);
    }
    if (const auto& failed = state_->actionError()) {
        notices_->addWidget(notice(QStringLiteral("xmark.octagon"), ui::red(), noticeText(*failed),
                                   ui::errorText(), "actionError", this));
    }
    // The service status notice only appears when there is no alert.
    if (!model.alert) {
        if (const auto service = state_->serviceStatusText()) {
            notices_->addWidget(notice(QStringLiteral("exclamationmark.circle"), ui::orange(), *service,
                                       ui::warningText(), "serviceStatus", this));
        }
    }
    if (model.sleep) {
        notices_->addWidget(notice(sleepRowSymbol(*model.sleep), sleepRowColour(*model.sleep),
                                   sleepRowText(*model.sleep), palette().color(QPalette::WindowText), "sleep",
                                   this));
    }

    addPhone_->setEnabled(model.canAddPhone);
    limit_->setVisible(model.atPhoneLimit());
    const bool anyPhone = !state_->phones().empty();
    // With no phones the toggle is hidden, and the scroll area stays visible whatever the toggle's
    // state.
    phonesToggle_->setVisible(anyPhone);
    phonesToggle_->setText(
        uiText("iPhone đã ghép (%1)").arg(QLocale().toString(static_cast<qlonglong>(model.phoneCount))));
    phonesToggle_->setIcon(disclosureIcon(phonesToggle_->isChecked(), devicePixelRatioF()));
    // For example, with two phones and the toggle unchecked, the list is hidden; with none it is
    // shown.
    phonesScroll_->setVisible(!anyPhone || phonesToggle_->isChecked());
    // With no phones the list is told the relay is connected rather than reading the status.
    phones_->render(state_->phones(), anyPhone ? relayLinkOf(state_->status()) : RelayLink::connected,
                    [state = state_](const PhoneInfo& phone) { state->revoke(phone.phoneId); });

    pause_->setChecked(model.isPaused);
    // The switch and its label grey out together while there is no status.
    pauseRow_->setEnabled(state_->status().has_value());
}

bool MenuView::event(QEvent* event) {
    // The base class handles the event first, so the layout is already recomputed when the panel
    // is fitted.
    const bool handled = QWidget::event(event);
    // Laid out again by now: a notice came or went, a text wrapped anew.
    if (event->type() == QEvent::LayoutRequest) {
        fitToScreen();
    }
    return handled;
}

bool MenuView::eventFilter(QObject* watched, QEvent* event) {
    // Rows added while the panel is open count once they are shown, which is later.
    if (watched == phones_ && event->type() == QEvent::LayoutRequest) {
        fitToScreen();
    }
    return QWidget::eventFilter(watched, event);
}

// The phones are listed whole unless the panel would then be higher than its screen leaves room for: then
// the list is as much lower as that takes, keeping about a phone's row, and scrolls, so that the commands
// below it stay in view. The rest of the panel's height is what its layout holds now, which is fresh once
// the panel has been laid out.
void MenuView::fitToScreen() {
    // A hidden list has nothing to fit; its last height stays.
    if (phonesScroll_->isHidden()) {
        return;
    }
    const int whole = phones_->sizeHint().height();
    // A fixed height also sets the maximum, so subtracting the maximum removes the list's current
    // share and leaves the rest of the panel.
    const int rest = ui::heightAtWidth(*layout(), width()) - phonesScroll_->maximumHeight();
    const int room = ui::roomOnScreen(*window()).height() - rest;
    // The max with 1 keeps the division defined when there are no phones, where row is then the
    // whole list height.
    const int row = whole / std::max<int>(1, int(state_->phones().size()));
    // For example, with whole 300 and four phones, row is 75. Room 200 gives 200, room 50 gives
    // 75, and room 400 gives the whole 300.
    phonesScroll_->setFixedHeight(whole <= room ? whole : std::max(room, row));
}

} // namespace kestrava::app
