/*
 * Builds the onboarding page for the power step. A header's text depends on whether the flow's
 * facts say the machine is a laptop. Below it come the command box with the apply command, a label
 * with the current sleep setting, one control chosen by the flow's power step state, and a closing
 * caption. Every button runs the flow's `applyPower()`.
 */
#include "app/onboarding/StepPowerView.hpp"

#include "app/onboarding/CommandBox.hpp"
#include "app/onboarding/PageButtons.hpp"
#include "app/onboarding/StatusLine.hpp"
#include "app/onboarding/StepHeader.hpp"
#include "app/runtime/UiText.hpp"
#include "app/system/PowerCommands.hpp"
#include "app/ui/Buttons.hpp"
#include "app/ui/Palette.hpp"
#include "app/ui/TextLabel.hpp"
#include "app/ui/Typography.hpp"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace kestrava::app {
namespace {

// Maps the sleep minutes to text: 0 means never sleeps, any negative value means unknown, and a
// positive count is formatted for the user's locale, e.g. 1500 might read as "1,500" in English.
QString currentSetting(std::int64_t minutes) {
    if (minutes == 0) {
        return uiText("Hiện tại: Mac không bao giờ ngủ");
    }
    if (minutes < 0) {
        return uiText("Hiện tại: không rõ");
    }
    return uiText("Hiện tại: Mac ngủ sau %1 phút").arg(QLocale().toString(static_cast<qlonglong>(minutes)));
}

} // namespace

StepPowerView::StepPowerView(std::shared_ptr<OnboardingFlow> flow, QWidget* parent)
    : StepPage(std::move(flow), parent) {
    rebuild();
}

QWidget* StepPowerView::build() {
    const std::shared_ptr<OnboardingFlow> flow = this->flow();
    // Where the flow has no facts, the page reads as for a machine that is not a laptop.
    const bool laptop = flow->facts() && flow->facts()->isLaptop;
    auto* page = new QWidget(this);
    QVBoxLayout* layout = column(page, 18);
    layout->addWidget(new StepHeader(
        QStringLiteral("moon.zzz"), uiText("Chống ngủ vĩnh viễn (khuyến nghị)"),
        laptop
            ? uiText(
                  "Kestrava chạy một lệnh pmset (hỏi mật khẩu quản trị một lần) để Mac không ngủ, tự bật lại "
                  "sau mất điện và thức khi có mạng. Trên laptop chỉ áp dụng khi cắm sạc.")
            : uiText(
                  "Kestrava chạy một lệnh pmset (hỏi mật khẩu quản trị một lần) để Mac không ngủ, tự bật lại "
                  "sau mất điện và thức khi có mạng."),
        page));
    QVBoxLayout* body = nullptr;
    // `indented` hands back its inner layout through `body`, which must be set before the next
    // line uses it.
    layout->addWidget(indented(page, 12, &body));
    // Every "/usr/bin/" in the command is removed, so a path such as "/usr/bin/pmset …" is shown
    // as "pmset …".
    body->addWidget(
        commandBox(QString::fromStdString(powerApplyCommand()).remove(QStringLiteral("/usr/bin/")), true,
                   "command", page));
    QLabel* current = ui::textLabel(currentSetting(flow->pmsetSleep()), ui::TextStyle::callout, page);
    current->setObjectName(QStringLiteral("current"));
    body->addWidget(current);

    // Captures a copy of the shared pointer, so each button keeps its own hold on the flow.
    const auto apply = [flow] { flow->applyPower(); };
    const StepState& state = flow->powerState();
    switch (state.kind) {
    case StepState::Kind::pending:
    // Both states offer the same prominent, large apply button.
    case StepState::Kind::needsApproval: {
        QPushButton* button = pageButton(uiText("Áp dụng"), "apply", page, apply);
        ui::makeProminent(button);
        ui::makeLarge(button);
        body->addWidget(button, 0, Qt::AlignLeft);
        break;
    }
    case StepState::Kind::working:
        body->addWidget(
            new StatusLine(StatusLine::Kind::waiting, uiText("Đang chờ mật khẩu quản trị…"), page));
        break;
    case StepState::Kind::done:
        body->addWidget(new StatusLine(StatusLine::Kind::ok, uiText("Đã áp dụng"), page));
        break;
    case StepState::Kind::skipped:
        body->addWidget(
            new StatusLine(StatusLine::Kind::warning, uiText("Đã bỏ qua — máy vẫn có thể ngủ"), page));
        // After a skip, the apply button stays on offer without the prominent styling.
        body->addWidget(pageButton(uiText("Áp dụng"), "apply", page, apply), 0, Qt::AlignLeft);
        break;
    case StepState::Kind::failed:
        body->addWidget(new StatusLine(
            StatusLine::Kind::error,
            uiText("Không áp dụng được: ") + state.failure.systemWords.value_or(QString()), page));
        body->addWidget(pageButton(uiText("Thử lại"), "retry", page, apply), 0, Qt::AlignLeft);
        break;
    }
    // Shown under every state, after the state's control.
    body->addWidget(
        ui::textLabel(uiText("Không cài dịch vụ chạy quyền root thường trú. Có thể hoàn tác trong Cài đặt."),
                      ui::TextStyle::caption, page, ui::secondary()));
    return page;
}

} // namespace kestrava::app
