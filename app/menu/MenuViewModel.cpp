/*
 * Turns the agent's status, the paired phones and the last failure into what the menu shows: the
 * header line, an optional alert with its one-click repair, the anti-sleep verdict, the pause
 * state and whether a phone may be added. make chooses the unreachable model while no status
 * exists. Otherwise headerAndAlert visits the connection state once to get both header and alert.
 * Header and Alert map each variant alternative to localized text and actions through std::visit
 * over Overloaded lambdas, so every alternative needs its own lambda. The sleep-row helpers map
 * the verdict to its text, symbol and colour.
 */
#include "app/menu/MenuViewModel.hpp"

#include "agent-core/control/PhoneLimit.hpp"
#include "app/runtime/Overloaded.hpp"
#include "app/runtime/UiText.hpp"
#include "app/ui/Palette.hpp"

#include <QLocale>
#include <string_view>

namespace kestrava::app {
namespace {

using Header = MenuViewModel::Header;
using Alert = MenuViewModel::Alert;

// The header and the alert title share these.
QString removedByRelayText() {
    return uiText("Relay đã gỡ Mac này");
}

QString unreachableText() {
    return uiText("Không liên lạc được agent");
}

// The checks run in order and the first match wins. A sleep-safe laptop on battery is ok. An
// unsafe laptop on battery is onBattery even when the setting could not be read. Only the
// remaining unsafe cases look at pmsetSleep.
MenuViewModel::SleepRow sleepVerdict(const StatusSnapshot& snapshot) {
    using SleepRow = MenuViewModel::SleepRow;
    if (snapshot.sleepSafe) {
        return SleepRow::ok;
    }
    if (snapshot.isLaptop && !snapshot.onACPower) {
        return SleepRow::onBattery;
    }
    // -1: the agent could not read the sleep setting.
    return snapshot.pmsetSleep == -1 ? SleepRow::unknown : SleepRow::warning;
}

struct HeaderAndAlert {
    Header header;
    std::optional<Alert> alert;
};

// A single visit decides both parts, so the header and alert always describe the same connection
// state. monitoringPaused only overrides the Connected and Reconnecting headers: error, conflict
// and removal states still show while paused.
HeaderAndAlert headerAndAlert(const AgentStatus& status, std::int64_t phones) {
    const bool paused = status.monitoringPaused;
    return std::visit(
        Overloaded{
            [&](const ConnectionState::Error& error) -> HeaderAndAlert {
                // Only an exact match with configLostMessage becomes ConfigLost. Any other message
                // falls through to the generic error, which shows the agent's text.
                if (error.message == configLostMessage) {
                    return {{Header::ConfigLost{}}, Alert{Alert::ConfigLost{phones}}};
                }
                return {{Header::Error{error.message}}, Alert{Alert::Error{error.message}}};
            },
            [&](const ConnectionState::RemovedByRelay&) -> HeaderAndAlert {
                // Re-registering is offered only with no phones paired. With 2 phones
                // canReregister is false, so the alert gives manual instructions instead of an
                // action.
                return {{Header::RemovedByRelay{}}, Alert{Alert::RemovedByRelay{phones == 0}}};
            },
            [](const ConnectionState::IdentityConflict&) -> HeaderAndAlert {
                return {{Header::IdentityConflict{}}, Alert{Alert::IdentityConflict{}}};
            },
            [](const ConnectionState::Paused&) -> HeaderAndAlert {
                // A paused connection needs nothing from the user, so it raises no alert.
                return {{Header::Paused{}}, std::nullopt};
            },
            [&](const ConnectionState::Connected&) -> HeaderAndAlert {
                return {paused ? Header{Header::Paused{}} : Header{Header::Connected{}}, std::nullopt};
            },
            [&](const ConnectionState::Reconnecting& reconnecting) -> HeaderAndAlert {
                return {paused ? Header{Header::Paused{}} : Header{Header::Reconnecting{reconnecting.nextIn}},
                        std::nullopt};
            },
        },
        status.connection.value);
}

} // namespace

// With no status, lastError and serviceStatus are the only inputs that matter. The model then has
// a red icon, no sleep row, no pause, and no phone can be added.
MenuViewModel MenuViewModel::make(const std::optional<AgentStatus>& status,
                                  const std::vector<PhoneInfo>& phones,
                                  const std::optional<FailureText>& lastError, ServiceStatus serviceStatus) {
    const auto phoneCount = static_cast<std::int64_t>(phones.size());
    if (!status) {
        return {
            .icon = StatusIconState::red,
            .header = {Header::Unreachable{}},
            .sleep = std::nullopt,
            .alert = Alert{Alert::Unreachable{lastError, serviceStatus == ServiceStatus::enabled}},
            .isPaused = false,
            .canAddPhone = false,
            .macName = std::nullopt,
            .phoneCount = phoneCount,
        };
    }
    auto [header, alert] = headerAndAlert(*status, phoneCount);
    // Adding a phone requires exactly the Connected state. Reconnecting, an error or a pause each
    // make canAddPhone false, as does reaching maxPairedPhones.
    const bool connected = std::holds_alternative<ConnectionState::Connected>(status->connection.value);
    return {
        .icon = statusIconOf(status),
        .header = std::move(header),
        .sleep = sleepVerdict(status->snapshot),
        .alert = std::move(alert),
        .isPaused = status->monitoringPaused,
        .canAddPhone = connected && phoneCount < maxPairedPhones && !status->monitoringPaused,
        .macName = status->macName,
        .phoneCount = phoneCount,
    };
}

bool MenuViewModel::atPhoneLimit() const {
    // Uses >= so a count above the limit also counts as at the limit.
    return phoneCount >= maxPairedPhones;
}

const QString& MenuViewModel::pauseLabel() {
    // A function-local static, so it is built on the first call and every later call returns a
    // reference to that same string.
    static const QString label = uiText("Tạm dừng giám sát (máy vẫn thức)");
    return label;
}

QString Header::title() const {
    return std::visit(Overloaded{
                          [](const Reconnecting& reconnecting) {
                              // A countdown of 0 or less drops the seconds. QLocale formats nextIn
                              // with the current locale's digits.
                              return reconnecting.nextIn >= 1
                                         ? uiText("Đang kết nối lại… (%1 giây)")
                                               .arg(QLocale().toString(reconnecting.nextIn))
                                         : uiText("Đang kết nối lại…");
                          },
                          // The message shows in the alert.
                          [](const Error&) { return uiText("Lỗi kết nối"); },
                          [](const Connected&) { return uiText("Đã kết nối"); },
                          [](const RemovedByRelay&) { return removedByRelayText(); },
                          [](const IdentityConflict&) { return uiText("Xung đột danh tính"); },
                          [](const Paused&) { return uiText("Đã tạm dừng giám sát"); },
                          [](const ConfigLost&) { return uiText("Mất cấu hình agent"); },
                          [](const Unreachable&) { return unreachableText(); },
                      },
                      value);
}

QString Alert::title() const {
    return std::visit(
        Overloaded{
            [](const RemovedByRelay&) { return removedByRelayText(); },
            [](const Error&) { return uiText("Không kết nối được relay"); },
            [](const ConfigLost& lost) {
                // The phone count is formatted by the locale and placed into %1.
                return uiText(
                           "config.json mất/hỏng, còn %1 iPhone — khôi phục hoặc gỡ iPhone rồi đăng ký lại")
                    .arg(QLocale().toString(lost.phones));
            },
            [](const Unreachable&) { return unreachableText(); },
            [](const IdentityConflict&) { return uiText("Một Mac khác đang dùng danh tính này"); },
        },
        value);
}

std::optional<QString> Alert::detail() const {
    return std::visit(
        Overloaded{
            [](const RemovedByRelay& removed) -> std::optional<QString> {
                // detail and action complement each other here: when re-registering is possible
                // the action offers it and no detail is shown; otherwise the detail gives the
                // manual steps.
                if (removed.canReregister) {
                    return std::nullopt;
                }
                return uiText("Gỡ hết iPhone rồi đăng ký lại");
            },
            [](const ConfigLost& lost) -> std::optional<QString> {
                // With no phones left there is nothing to remove, so the repair is the reregister
                // action below rather than instructions.
                if (lost.phones == 0) {
                    return std::nullopt;
                }
                return uiText(
                    "Khôi phục config.json rồi khởi động lại agent, hoặc gỡ hết iPhone bên dưới rồi "
                    "đăng ký lại.");
            },
            [](const IdentityConflict&) -> std::optional<QString> {
                return uiText(
                    "Tắt Kestrava trên Mac kia hoặc gỡ Mac đó khỏi iPhone, rồi khởi động lại agent ở "
                    "đây.");
            },
            // Their messages show on a line of their own.
            [](const Error&) -> std::optional<QString> { return std::nullopt; },
            [](const Unreachable&) -> std::optional<QString> { return std::nullopt; },
        },
        value);
}

std::optional<MenuAction> Alert::action() const {
    return std::visit(
        Overloaded{
            [](const RemovedByRelay& removed) -> std::optional<MenuAction> {
                if (removed.canReregister) {
                    return MenuAction::reregister;
                }
                return std::nullopt;
            },
            [](const ConfigLost& lost) -> std::optional<MenuAction> {
                if (lost.phones == 0) {
                    return MenuAction::reregister;
                }
                return std::nullopt;
            },
            [](const Unreachable& unreachable) -> std::optional<MenuAction> {
                // An enabled service that still gives no answer needs a restart. A disabled one
                // must first be enabled.
                return unreachable.serviceEnabled ? MenuAction::restartAgent : MenuAction::enableAgent;
            },
            [](const IdentityConflict&) -> std::optional<MenuAction> { return MenuAction::restartAgent; },
            [](const Error&) -> std::optional<MenuAction> { return std::nullopt; },
        },
        value);
}

QString sleepRowText(MenuViewModel::SleepRow row) {
    switch (row) {
    case MenuViewModel::SleepRow::ok:
        return uiText("Chống ngủ: OK");
    case MenuViewModel::SleepRow::onBattery:
        return uiText("Chạy pin – có thể ngủ");
    case MenuViewModel::SleepRow::unknown:
        return uiText("Không rõ");
    case MenuViewModel::SleepRow::warning:
        return uiText("Cảnh báo: máy có thể ngủ");
    }
    // Reached only for a value outside the four enumerators; the result is then an empty string.
    return {};
}

QString sleepRowSymbol(MenuViewModel::SleepRow row) {
    // Only ok gets the moon. Every other verdict shares the warning triangle, matching the orange
    // in sleepRowColour.
    return row == MenuViewModel::SleepRow::ok ? QStringLiteral("moon.zzz.fill")
                                              : QStringLiteral("exclamationmark.triangle.fill");
}

QColor sleepRowColour(MenuViewModel::SleepRow row) {
    return row == MenuViewModel::SleepRow::ok ? ui::green() : ui::orange();
}

} // namespace kestrava::app
