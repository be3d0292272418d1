// Not a test: renders every window of the application in each of its states, with made-up data, into
// PNG files for a person to look at (./scripts/screens).
#include "agent-core/runtime/AgentEnvironment.hpp"
#include "app/menu/AboutView.hpp"
#include "app/menu/MenuView.hpp"
#include "app/menu/RevokeConfirmation.hpp"
#include "app/menu/SettingsView.hpp"
#include "app/menu/StatusImage.hpp"
#include "app/menu/TrayApp.hpp"
#include "app/onboarding/OnboardingWindow.hpp"
#include "app/onboarding/StepPairView.hpp"
#include "app/pairing/PairingView.hpp"
#include "app/pairing/PairingWindow.hpp"
#include "app/runtime/UiText.hpp"
#include "app/ui/ApplicationLook.hpp"
#include "app/ui/SelectableLine.hpp"
#include "tests/app-support/AppStateForViews.hpp"
#include "tests/app-support/QtLoop.hpp"
#include "tests/app-support/ScriptedOnboarding.hpp"
#include "tests/app-support/ScriptedPairingService.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using namespace kestrava;
using namespace std::chrono_literals;

// The folder every picture goes to. main sets it from the last argument that is not an option,
// "screens" by default, and saves it as name.png.
std::filesystem::path folder;
// Whether every window so far fitted the free area of its screen with nothing cut off.
bool allFitted = true;

// Lets the Qt loop run the whole 150 ms, since the condition never holds, so that layouts, timers
// and repaints queued by the previous step are done before the next step or a grab.
void settle() {
    test::runQtUntil([] { return false; }, {}, 150ms);
}

// A size as width x height, e.g. "480x640", for the fault messages.
QString sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Whether `widget` lies in the content of a scroll area inside `window`, where scrolling reaches it.
bool scrolledTo(const QWidget& widget, const QWidget& window) {
    // Walks from widget up through its parents, stopping at window or at a widget with no parent.
    // It is true once some widget on that chain is the viewport of its parent scroll area. Such
    // widgets may legitimately lie outside the window's rectangle, so faultsOf does not count them
    // as cut off.
    for (const QWidget* inside = &widget; inside && inside != &window; inside = inside->parentWidget()) {
        const auto* scroll = qobject_cast<const QAbstractScrollArea*>(inside->parentWidget());
        if (scroll && scroll->viewport() == inside) {
            return true;
        }
    }
    return false;
}

// What keeps `window` from being seen whole: a frame larger than its screen's free area, a shown part cut
// off at the window's edge, a scroll area's content wider than the scroll area shows, or a scroll bar while
// the screen leaves the window room to grow.
QStringList faultsOf(QWidget& window) {
    QStringList faults;
    // The frame includes the window manager's decorations. The available geometry is the screen
    // minus whatever the desktop reserves, so together they compare what the user sees with the
    // room there is.
    const QSize frame = window.frameGeometry().size();
    const QSize free = window.screen()->availableGeometry().size();
    if (frame.width() > free.width() || frame.height() > free.height()) {
        faults << QStringLiteral("its frame %1 is larger than the free area %2")
                      .arg(sizeText(frame), sizeText(free));
    }
    // findChildren searches recursively, so every descendant is checked, not only direct children.
    for (const QWidget* part : window.findChildren<QWidget*>()) {
        // A hidden part cannot be cut off, and a scrolled part is reached by scrolling, so both
        // are skipped.
        if (!part->isVisibleTo(&window) || scrolledTo(*part, window)) {
            continue;
        }
        // Maps the part's top-left into window coordinates and keeps the part's size. contains
        // then demands that the whole rectangle lie inside the window, so even one pixel over the
        // edge counts.
        const QRect placed(part->mapTo(&window, QPoint(0, 0)), part->size());
        if (!window.rect().contains(placed)) {
            faults << QStringLiteral("%1 \"%2\" is cut off at the window's edge")
                          .arg(QString::fromLatin1(part->metaObject()->className()), part->objectName());
        }
        // Only applies when the horizontal bar is switched off, since otherwise the user could
        // scroll sideways to the rest.
        const auto* scroll = qobject_cast<const QScrollArea*>(part);
        if (scroll && scroll->widget() && scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
            scroll->widget()->width() > scroll->viewport()->width()) {
            faults << QStringLiteral("the content of the scroll area \"%1\" is cut off at its right")
                          .arg(part->objectName());
        }
        // Example: a frame 600 high in a free area 1040 high, with a vertical bar showing, is
        // reported, because the window could have grown instead of scrolling. At the full free
        // height the bar is accepted.
        const auto* scrolling = qobject_cast<const QAbstractScrollArea*>(part);
        if (scrolling && scrolling->verticalScrollBar()->isVisibleTo(&window) &&
            frame.height() < free.height()) {
            faults << QStringLiteral(
                          "the scroll area \"%1\" scrolls, its window %2 high in a free area %3 high")
                          .arg(part->objectName())
                          .arg(frame.height())
                          .arg(free.height());
        }
    }
    return faults;
}

// Says on standard error what keeps the window `name` from being seen whole once it had a moment to settle:
// on a busy machine the window manager may tell its frame late.
void checkFits(QWidget& window, const std::string& name) {
    QStringList faults;
    // faultsOf is evaluated again on each turn of the loop until it comes back empty or 3 s pass.
    // faults then holds the last evaluation, so a window that fits late prints nothing.
    test::runQtUntil([&] { return (faults = faultsOf(window)).isEmpty(); }, {}, 3s);
    for (const QString& fault : faults) {
        std::cerr << "kestrava-screens: " << name << ": " << fault.toStdString() << "\n";
    }
    // Once any window fails, allFitted stays false, and main exits with 1.
    allFitted = allFitted && faults.isEmpty();
}

void save(QWidget& window, const std::string& name) {
    // grab renders the widget's own content without the window manager's frame. Each saved path
    // goes to standard output on its own line. The fit check comes after the grab, so its waiting
    // does not change what was pictured.
    settle();
    const auto file = folder / (name + ".png");
    window.grab().save(QString::fromStdString(file.string()));
    std::cout << file.string() << "\n";
    checkFits(window, name);
}

PhoneInfo phone(int n) {
    // Each phone gets the id "phone-N" and is last used now; menu overrides the first phone's name
    // and time.
    return PhoneInfo{"phone-" + std::to_string(n), "iPhone " + std::to_string(n), wallClockNow(),
                     std::nullopt};
}

PendingPairingInfo waiting(std::string name, std::chrono::seconds left) {
    // A pending request with fixed id and code whose deadline is `left` from now, in milliseconds
    // since 1970.
    return PendingPairingInfo{"req-1", std::move(name), "482913",
                              millisecondsSince1970(wallClockNow() + left)};
}

// One pairing window, its agent answering as `prepare` sets, driven to a state by `drive`.
void pairingWindow(const std::string& name, const std::function<void(test::ScriptedPairingService&)>& prepare,
                   const std::function<void(test::AppStateForViews&, app::PairingWindow&)>& drive = {}) {
    // The agent holds one phone and no pending request until drive changes that.
    test::AppStateForViews views;
    views.agentHolds({phone(1)}, std::nullopt);
    const auto service = std::make_shared<test::ScriptedPairingService>();
    // The scripted pairing window expires 287 s from now and is tied to the client's live
    // connection.
    service->window = app::AgentClient::PairingWindow{
        "kestrava://pair?v=1&u=https%3A%2F%2Frelay.kestrava.example&d=4F3A9C2E-81B7-4D0A-9E55-2C1F7B6D8A90"
        "&s=q8Xr2LmN0vT5yB7wK1zH4cD9fG3jP6sA2eU8iO0lQ5M&n=M%C3%A1y%20c%E1%BB%A7a%20Lan",
        wallClockNow() + 287s, views.client->liveConnection()};
    // prepare runs before the window is built, so whatever the window asks of the service from the
    // start is already scripted.
    prepare(*service);
    app::PairingWindow window(views.state, service);
    window.show();
    // The window gets its first answers before drive acts on it.
    settle();
    if (drive) {
        drive(views, window);
    }
    save(window, "pairing-" + name);
}

// Clicks the first visible button with this object name among the window's descendants. If none is
// visible it does nothing, and the picture then shows the unchanged state without any error.
void click(QWidget& window, const char* button) {
    for (auto* found : window.findChildren<QPushButton*>(button)) {
        if (found->isVisible()) {
            found->click();
            return;
        }
    }
}

void pairingWindows() {
    // Leaves the scripted service at its defaults.
    const auto none = [](test::ScriptedPairingService&) {};
    // Builds a drive that makes the agent report one pending request from phoneName, `left`
    // seconds before its deadline.
    const auto card = [](std::string phoneName, std::chrono::seconds left) {
        return [=](test::AppStateForViews& views, app::PairingWindow&) {
            views.agentHolds({phone(1)}, waiting(phoneName, left));
        };
    };
    pairingWindow("opening", [](auto& service) { service.holdOpening = true; });
    pairingWindow("qr", none);
    pairingWindow("qr-copied", none, [](auto&, app::PairingWindow& window) { click(window, "copy"); });
    pairingWindow("qr-link-selected", none, [](auto&, app::PairingWindow& window) {
        for (auto* link : window.findChildren<app::ui::SelectableLine*>("link")) {
            if (link->isVisible()) {
                link->selectAll();
            }
        }
    });
    pairingWindow("card", none, card("iPhone của Lan", 300s));
    pairingWindow("card-running-out", none, card("iPhone của Lan", 15s));
    pairingWindow(
        "card-long-hostile-name", none,
        card("<b>Điện thoại</b><br><img src=x> của một người có cái tên rất dài **thật** dài", 300s));
    for (const bool approve : {true, false}) {
        // holdDecision keeps the decision unanswered, so the picture catches the state between the
        // click and the result.
        pairingWindow(
            approve ? "deciding-allow" : "deciding-deny", [](auto& service) { service.holdDecision = true; },
            [&](test::AppStateForViews& views, app::PairingWindow& window) {
                card("iPhone của Lan", 300s)(views, window);
                click(window, approve ? "allow" : "deny");
            });
    }
    // The outcome comes from the script and not from the button, so every result, denials
    // included, is reached by clicking "allow".
    const std::vector<std::pair<std::string, PairingOutcome>> outcomes{
        {"approved", {PairingOutcome::Approved{"phone-2"}}},
        {"denied-phone-limit", {PairingOutcome::Denied{PairingDenial::phoneLimit}}},
        {"denied-not-pending", {PairingOutcome::Denied{PairingDenial::notPending}}},
        {"denied-expired", {PairingOutcome::Denied{PairingDenial::expired}}},
        {"denied-user", {PairingOutcome::Denied{PairingDenial::userDenied}}},
        {"denied-save-failed", {PairingOutcome::Denied{PairingDenial::saveFailed}}},
    };
    for (const auto& [name, outcome] : outcomes) {
        pairingWindow(
            "result-" + name, [outcome = outcome](auto& service) { service.outcome = outcome; },
            [&](test::AppStateForViews& views, app::PairingWindow& window) {
                card("iPhone của Lan", 300s)(views, window);
                click(window, "allow");
            });
    }
    pairingWindow("result-approved-fifth-phone", none,
                  [&](test::AppStateForViews& views, app::PairingWindow& window) {
                      card("iPhone của Lan", 300s)(views, window);
                      click(window, "allow");
                      // Lets the approval land first, then reports five phones, so the result
                      // shows alongside a list that is full.
                      settle();
                      views.agentHolds({phone(1), phone(2), phone(3), phone(4), phone(5)}, std::nullopt);
                  });
    pairingWindow(
        "decision-unknown", [](auto& service) { service.outcome = app::AgentClientError::timeout(); },
        [&](test::AppStateForViews& views, app::PairingWindow& window) {
            card("iPhone của Lan", 300s)(views, window);
            click(window, "allow");
        });
    // Opening the pairing window fails, so no code is ever shown.
    pairingWindow("failed", [](auto& service) { service.window = app::AgentClientError::unavailable(); });
    pairingWindow(
        "expired",
        [](auto& service) {
            // The deadline is already 1 s past when the window opens. drive then lets the loop run
            // 1.2 s before the picture.
            service.window = app::AgentClient::PairingWindow{"kestrava://pair?v=1", wallClockNow() - 1s, 1};
        },
        [](auto&, auto&) { test::runQtUntil([] { return false; }, {}, 1200ms); });
    pairingWindow("limit-reached", none, [](test::AppStateForViews& views, app::PairingWindow& window) {
        views.agentHolds({phone(1), phone(2), phone(3), phone(4), phone(5)}, std::nullopt);
        // Drives the view's model directly instead of through the scripted service.
        window.view()->model()->open(5, std::nullopt);
    });
}

// Where the menu's update command would lead: nowhere, here.
class NoUpdates final : public app::UpdateBackend {
public:
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
};

AgentStatus statusWith(ConnectionState connection, bool sleepSafe = true, bool paused = false) {
    // pmsetSleep is kept in step with sleepSafe: 0 when safe, 30 when not.
    AgentStatus status;
    status.connection = std::move(connection);
    status.macName = "Máy tính của Lan";
    status.snapshot.sleepSafe = sleepSafe;
    status.snapshot.pmsetSleep = sleepSafe ? 0 : 30;
    status.monitoringPaused = paused;
    return status;
}

// The tray's panel with the agent answering `status` and listing `phoneCount` phones; `drive` acts on it.
void menu(const std::string& name, const std::optional<AgentStatus>& status, int phoneCount,
          const std::function<void(test::AppStateForViews&)>& drive = {}) {
    test::AppStateForViews views;
    // The service counts as enabled, so no service notice appears unless drive changes it.
    views.agentService->current = app::ServiceStatus::enabled;
    std::vector<PhoneInfo> phones;
    for (int n = 1; n <= phoneCount; ++n) {
        phones.push_back(phone(n));
    }
    // The first phone gets a name too long for one line and a last use 26 hours ago, to show
    // wrapping and an older time.
    if (!phones.empty()) {
        phones.front().name = "iPhone của Lan có một cái tên rất dài không vừa một dòng";
        phones.front().lastUsed = wallClockNow() - 26h;
    }
    // The agent's answers are set before drive, so drive acts on a state that already holds them.
    views.agentAnswers(status, phones, std::nullopt, false);
    if (drive) {
        drive(views);
    }
    app::Updater updater(std::make_unique<NoUpdates>(), false);
    // A bare widget stands in for the tray's panel. SetFixedSize makes it take the menu's size
    // hint.
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The layout and the MenuView are owned by panel through Qt's parent chain and are deleted
    // with it. The callbacks do nothing, and the removal callback reports false.
    layout->addWidget(new app::MenuView(
        views.state, updater, [](const QString&) {}, [] {},
        [](const PhoneInfo&, app::RelayLink) { return false; }, &panel));
    panel.show();
    save(panel, "menu-" + name);
}

// The bottom right of the screen where the tray's panel with five phones stands above a click in a bottom
// tray: as it opens, and after an alert appeared in it while it was open, grown upwards from the same bottom
// edge as far as the screen leaves room, its list of phones lower beyond that.
void panelGrowingAtABottomTray() {
    test::AppStateForViews views;
    views.agentService->current = app::ServiceStatus::enabled;
    const std::vector<PhoneInfo> phones{phone(1), phone(2), phone(3), phone(4), phone(5)};
    views.agentAnswers(statusWith({ConnectionState::Connected{}}), phones, std::nullopt, false);
    app::Updater updater(std::make_unique<NoUpdates>(), false);
    app::TrayApp tray(views.state, updater, views.scheduler);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // A click 14 px left of and 6 px above the free area's bottom-right pixel, where a bottom
    // tray's icon would be.
    const QPoint click = area.bottomRight() - QPoint(14, 6);
    // The offset from the area's top-left is multiplied by the device pixel ratio. With the area
    // at the origin and ratio 2, a click at (1905, 1073) is passed as (3810, 2146).
    tray.togglePanelAt(area.topLeft() + (click - area.topLeft()) * screen->devicePixelRatio());
    // bottomRight is inclusive, so subtracting 479 and 639 gives a 480x640 rectangle whose last
    // pixel is that corner. On a 1920x1080 area it starts at (1440, 440).
    const QRect corner(area.bottomRight() - QPoint(479, 639), QSize(480, 640));
    const auto saveCorner = [&](const std::string& name) {
        settle();
        const auto file = folder / (name + ".png");
        // Grabbing window 0 takes that part of the whole screen, panel and surroundings together.
        screen->grabWindow(0, corner.x(), corner.y(), corner.width(), corner.height())
            .save(QString::fromStdString(file.string()));
        std::cout << file.string() << "\n";
        // The panel is made inside TrayApp and is not reachable from here, so each visible
        // top-level window with the panel's title is checked.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle() == QLatin1String("Kestrava")) {
                checkFits(*window, name);
            }
        }
    };
    saveCorner("panel-bottom-tray");
    // A long error turns the connected status into an alert while the panel is open, making it
    // taller.
    views.agentAnswers(statusWith({ConnectionState::Error{"TLS handshake failed: certificate verify failed "
                                                          "(unable to get local issuer certificate)"}}),
                       phones, std::nullopt, false);
    saveCorner("panel-bottom-tray-grown");
}

// The tray's shield in each state, at the tray's size, on a light and a dark bar.
void trayIcons() {
    const std::vector<std::pair<app::StatusIconState, std::string>> states{
        {app::StatusIconState::green, "green"},
        {app::StatusIconState::yellow, "yellow"},
        {app::StatusIconState::red, "red"},
        {app::StatusIconState::paused, "paused"}};
    for (const auto& [state, name] : states) {
        QWidget strip;
        // Each strip holds two labels, one on a light and one on a dark background, each with the
        // 15x15 icon and its spoken text as tooltip.
        strip.setFixedSize(120, 40);
        auto* layout = new QHBoxLayout(&strip);
        for (const auto& background : {QStringLiteral("#f2f2f2"), QStringLiteral("#2b2b2b")}) {
            auto* bar = new QLabel(&strip);
            bar->setStyleSheet(QStringLiteral("background: %1;").arg(background));
            bar->setAlignment(Qt::AlignCenter);
            bar->setPixmap(app::statusImage(state).pixmap(15, 15));
            bar->setToolTip(app::spokenText(state));
            layout->addWidget(bar);
        }
        strip.show();
        save(strip, "tray-" + name);
    }
}

// The question before a phone's removal, for each way the removal would reach the relay.
void revokeDialogs() {
    const std::vector<std::pair<app::RelayLink, std::string>> links{
        {app::RelayLink::connected, "connected"},
        {app::RelayLink::offline, "offline"},
        {app::RelayLink::configLost, "config-lost"}};
    for (const auto& [link, name] : links) {
        // Each dialog is built and shown fresh for the same phone, and only the link differs.
        app::RevokeDialog dialog(phone(1), link);
        dialog.show();
        save(dialog, "revoke-" + name);
    }
}

void menus() {
    menu("connected", statusWith({ConnectionState::Connected{}}), 2);
    menu("no-phones", statusWith({ConnectionState::Connected{}}), 0);
    menu("five-phones", statusWith({ConnectionState::Connected{}}), 5);
    // The highest the panel gets: five phones under the longest alert, a failed action and a sleep warning.
    menu("five-phones-every-notice",
         statusWith(
             {ConnectionState::Error{"TLS handshake failed: certificate verify failed (unable to get local "
                                     "issuer certificate) while connecting to relay.kestrava.example:443"}},
             false),
         5, [](test::AppStateForViews& views) { views.run(views.state->revoke("phone-1")); });
    menu("reconnecting-may-sleep", statusWith({ConnectionState::Reconnecting{12}}, false), 1);
    menu("paused", statusWith({ConnectionState::Paused{}}, true, true), 1);
    menu("agent-unreachable", std::nullopt, 0);
    menu("config-lost", statusWith({ConnectionState::Error{"configLost"}}), 3);
    menu("relay-error", statusWith({ConnectionState::Error{"TLS handshake failed: certificate expired"}}), 1);
    menu("relay-error-long",
         statusWith(
             {ConnectionState::Error{"TLS handshake failed: certificate verify failed (unable to get local "
                                     "issuer certificate) while connecting to relay.kestrava.example:443"}}),
         1);
    menu("relay-error-lines",
         statusWith({ConnectionState::Error{"relay refused the connection\nHTTP 503: Service Unavailable"}}),
         1);
    menu("removed-by-relay", statusWith({ConnectionState::RemovedByRelay{}}), 0);
    menu("identity-conflict", statusWith({ConnectionState::IdentityConflict{}}), 1);
    // The removal is asked for through the state, so the panel shows the refusal it gets back.
    menu("revoke-refused", statusWith({ConnectionState::Connected{}}), 2,
         [](test::AppStateForViews& views) { views.run(views.state->revoke("phone-1")); });

    // The agent's service not registered, as the next refresh finds it.
    const auto serviceOff = [](test::AppStateForViews& views) {
        // The next refresh finds the service not registered, and that drives the state.
        views.agentService->current = app::ServiceStatus::notRegistered;
        views.run(views.state->refresh());
    };
    // With no agent status as well, the panel has neither status nor service.
    menu("agent-not-enabled", std::nullopt, 0, serviceOff);
    menu("agent-not-enabled-start-failed", std::nullopt, 0, [&](test::AppStateForViews& views) {
        serviceOff(views);
        // The scripted registration fails with this cause, so enableAgent ends in a failed start.
        views.agentService->registerFailures = {
            app::PlatformError{"Process org.freedesktop.systemd1 exited with status 1",
                               app::PlatformError::Cause::noServiceManager}};
        views.run(views.state->enableAgent());
    });
    menu("agent-not-enabled-start-blocked", std::nullopt, 0, [&](test::AppStateForViews& views) {
        serviceOff(views);
        views.agentService->registerFailures = {app::PlatformError{
            "Unit file kestrava-agent.service is masked.", app::PlatformError::Cause::unitMasked}};
        views.run(views.state->enableAgent());
    });
    menu("service-not-enabled", statusWith({ConnectionState::Connected{}}), 1, serviceOff);
    menu("service-blocked", statusWith({ConnectionState::Connected{}}), 1, [](test::AppStateForViews& views) {
        views.agentService->current = app::ServiceStatus::requiresApproval;
        views.run(views.state->refresh());
    });
    menu("config-lost-no-phones", statusWith({ConnectionState::Error{"configLost"}}), 0);
    menu("removed-by-relay-with-phones", statusWith({ConnectionState::RemovedByRelay{}}), 2);
    // A laptop that may sleep while connected.
    AgentStatus onBattery = statusWith({ConnectionState::Connected{}}, false);
    onBattery.snapshot.isLaptop = true;
    menu("on-battery", onBattery, 1);
    AgentStatus sleepUnread = statusWith({ConnectionState::Connected{}}, false);
    sleepUnread.snapshot.pmsetSleep = -1;
    menu("sleep-unknown", sleepUnread, 1);
}

// The guide's scripted services, kept until every picture is taken: a flow's work may still run on them
// after its own picture is.
std::vector<std::unique_ptr<test::ScriptedOnboarding>> guideServices;

// The guide's window over scripted services that `prepare` sets, driven to a state by `drive`.
void onboarding(const std::string& name, const std::function<void(test::ScriptedOnboarding&)>& prepare,
                const std::function<void(app::OnboardingWindow&)>& drive = {}) {
    // The guide starts with no phones and no pending request.
    test::AppStateForViews views;
    views.agentHolds({}, std::nullopt);
    // The service set is kept in guideServices so that it outlives this function. The raw pointer
    // stays valid when the vector grows, because only the unique_ptr moves and not what it owns.
    auto* scripted =
        guideServices.emplace_back(std::make_unique<test::ScriptedOnboarding>(views.scheduler)).get();
    prepare(*scripted);
    const auto pairing = std::make_shared<test::ScriptedPairingService>();
    pairing->window =
        app::AgentClient::PairingWindow{"kestrava://pair?v=1&u=https%3A%2F%2Frelay.kestrava.example"
                                        "&d=4F3A9C2E-81B7-4D0A-9E55-2C1F7B6D8A90&s=q8Xr2LmN0vT5yB7w",
                                        wallClockNow() + 287s, views.client->liveConnection()};
    // The environment factory captures the raw pointer and asks the scripted services each time it
    // is called.
    app::OnboardingWindow window(
        views.state, views.scheduler, [scripted] { return scripted->environment(); }, pairing);
    window.show();
    settle();
    if (drive) {
        drive(window);
        // A second settle lets what drive started show before the picture.
        settle();
    }
    save(window, "onboarding-" + name);
    // Lets the scripted admin go after the picture, so a request held for a picture is not left
    // waiting.
    scripted->admin->letGo();
}

// Runs the flow's operation, as a button of the page would.
std::function<void(app::OnboardingWindow&)> pressing(const char* button) {
    // button is a string literal, so capturing the pointer by value keeps it valid for as long as
    // the lambda lives.
    return [button](app::OnboardingWindow& window) { click(window, button); };
}

// Moves the guide `steps` steps on without doing them, then acts with `then`.
std::function<void(app::OnboardingWindow&)> skipping(int steps,
                                                     std::function<void(app::OnboardingWindow&)> then = {}) {
    // then is captured by value, so the drive keeps it after skipping returns. Each skip is
    // followed by a settle, so the page has changed before the next skip or then.
    return [steps, then](app::OnboardingWindow& window) {
        for (int step = 0; step < steps; ++step) {
            window.flow()->skip();
            settle();
        }
        if (then) {
            then(window);
        }
    };
}

// The guide's agent page after the service manager refused to start the agent with `error`.
void failedStart(const std::string& name, const app::PlatformError& error) {
    onboarding(
        name,
        [error](auto& scripted) {
            // The scripted registration fails with error, and the service still reads as not
            // registered afterwards.
            scripted.service->registerFailure = error;
            scripted.service->statusAfterRegister = app::ServiceStatus::notRegistered;
        },
        pressing("turnOn"));
}

void onboardingWindows() {
    const auto none = [](test::ScriptedOnboarding&) {};
    onboarding("agent-pending", none);
    onboarding("agent-working", none, pressing("turnOn"));
    // A readyAt of 0 s makes the scripted agent ready at once after "turnOn".
    onboarding(
        "agent-done", [](auto& scripted) { scripted.agent->readyAt = 0s; }, pressing("turnOn"));
    onboarding(
        "agent-needs-approval",
        [](auto& scripted) { scripted.service->statusAfterRegister = app::ServiceStatus::requiresApproval; },
        pressing("turnOn"));
    onboarding(
        "agent-needs-approval-copied",
        [](auto& scripted) { scripted.service->statusAfterRegister = app::ServiceStatus::requiresApproval; },
        [](app::OnboardingWindow& window) {
            // The command to copy appears only after "turnOn" asks for approval, hence the settle
            // between the clicks.
            click(window, "turnOn");
            settle();
            click(window, "copyCommand");
        });
    failedStart("agent-failed", {"Process org.freedesktop.systemd1 exited with status 1",
                                 app::PlatformError::Cause::noServiceManager});
    failedStart("agent-failed-blocked",
                {"Unit file kestrava-agent.service is masked.", app::PlatformError::Cause::unitMasked});
    // A failure with a message only and no cause, its text over several lines.
    failedStart("agent-failed-lines",
                {"Job for kestrava-agent.service failed because the control process exited with error code.\n"
                 "See \"systemctl --user status kestrava-agent.service\" and \"journalctl --user -xeu "
                 "kestrava-agent.service\" for details."});
    // The bundle path sits on removable media, so the agent page shows the relocated state.
    onboarding("agent-relocated", [](auto& scripted) { scripted.bundlePath = "/media/lan/USB/Kestrava"; });
    onboarding(
        "agent-relocated-move-failed",
        [](auto& scripted) {
            scripted.bundlePath = "/media/lan/USB/Kestrava";
            scripted.moveAnswer = app::uiText("Không chép được vào Applications — hãy kéo Kestrava vào "
                                              "Applications bằng Finder rồi mở lại.");
        },
        pressing("move"));
    // One skip passes the agent page and reaches the power page.
    onboarding(
        "power-desktop", [](auto& scripted) { scripted.sleepMinutes = 30; }, skipping(1));
    onboarding(
        "power-laptop",
        [](auto& scripted) {
            scripted.facts.isLaptop = true;
            scripted.sleepMinutes = -1;
        },
        skipping(1));
    // The admin holds its answer, so "apply" stays in progress for the picture.
    onboarding(
        "power-working", [](auto& scripted) { scripted.admin->held = true; }, skipping(1, pressing("apply")));
    onboarding(
        "power-done", [](auto& scripted) { scripted.sleepMinutes = 0; }, skipping(1, pressing("apply")));
    onboarding(
        "power-skipped", [](auto& scripted) { scripted.admin->answer = app::PowerSetupResult::cancelled(); },
        skipping(1, pressing("apply")));
    onboarding(
        "power-failed",
        [](auto& scripted) {
            scripted.admin->answer = app::PowerSetupResult::failed("Error executing command as another user: "
                                                                   "Not authorized");
        },
        skipping(1, pressing("apply")));
    // Two skips reach the full-disk-access page.
    onboarding(
        "fda-waiting", [](auto& scripted) { scripted.agent->fullDiskAccess = false; }, skipping(2));
    onboarding("fda-done", none, skipping(2));
    // Three skips and one step back return to the full-disk-access page after it was skipped.
    onboarding(
        "fda-skipped", [](auto& scripted) { scripted.agent->fullDiskAccess = false; },
        skipping(3, [](app::OnboardingWindow& window) { window.flow()->back(); }));
    // Three skips reach the pairing page.
    onboarding("pair-qr", none, skipping(3));
    onboarding("pair-done", none, skipping(3, [](app::OnboardingWindow& window) {
                   window.flow()->setPairState(app::StepState::done());
               }));
    // A phone approved in place: the outcome, and the line that says the step is done.
    onboarding("pair-approved", none, skipping(3, [](app::OnboardingWindow& window) {
                   auto* page = qobject_cast<app::StepPairView*>(window.content()->page());
                   // The pairing page's model is told of a pending request directly, and "allow"
                   // then approves it in place.
                   page->pairing()->model()->observe(waiting("iPhone của Lan", 300s));
                   settle();
                   click(window, "allow");
               }));
    onboarding(
        "summary-ready",
        [](auto& scripted) {
            // Agent ready, sleep off and an automatic login user, so the summary reads as ready.
            scripted.agent->readyAt = 0s;
            scripted.sleepMinutes = 0;
            scripted.facts.autoLoginUser = "lan";
        },
        [](app::OnboardingWindow& window) {
            click(window, "turnOn");
            settle();
            // Four more skips after starting the agent reach the summary.
            skipping(4)(window);
        });
    onboarding(
        "summary-warnings",
        [](auto& scripted) {
            // Every step is scripted to end with a warning or failure, so the summary shows one of
            // each state.
            scripted.facts = app::SystemFacts{true, std::nullopt, true};
            scripted.sleepMinutes = 10;
            scripted.service->statusAfterRegister = app::ServiceStatus::requiresApproval;
            scripted.admin->answer = app::PowerSetupResult::failed("exit 1");
            scripted.agent->phonesLatency = 0s;
        },
        [](app::OnboardingWindow& window) {
            click(window, "turnOn");
            settle();
            window.flow()->next(); // past what the footer would allow, to show each state on the summary
            settle();
            click(window, "apply");
            settle();
            // Three more steps reach the summary.
            for (int step = 0; step < 3; ++step) {
                window.flow()->next();
                settle();
            }
        });
}

// The settings window over the agent answering `status` with `phoneCount` phones; `drive` acts on it.
void settings(const std::string& name, const std::optional<AgentStatus>& status, int phoneCount,
              bool powerApplied,
              const std::function<void(test::AppStateForViews&, app::SettingsView&)>& drive = {}) {
    test::AppStateForViews views;
    views.agentService->current = app::ServiceStatus::enabled;
    std::vector<PhoneInfo> phones;
    for (int n = 1; n <= phoneCount; ++n) {
        phones.push_back(phone(n));
    }
    views.agentAnswers(status, phones, std::nullopt);
    // The settings read these stored defaults as an applied power setup, which the settings then
    // offer to undo.
    if (powerApplied) {
        views.state->defaults().setBoolean("powerApplied", true);
        views.state->defaults().setText("powerAppliedFlags", "-a");
    }
    const auto admin = std::make_shared<test::ScriptedAdmin>();
    // Undoing answers with failure, which "undo-failed" shows.
    admin->answer = app::PowerSetupResult::failed("nothing to undo");
    app::SettingsView view(
        views.state, admin, [](const QString&) {}, [](const PhoneInfo&, app::RelayLink) { return false; });
    // The view is shown as its own window, so it is given the title it would carry.
    view.setWindowTitle(app::uiText("Cài đặt Kestrava"));
    view.show();
    if (drive) {
        drive(views, view);
    }
    save(view, "settings-" + name);
}

void settingsWindows() {
    settings("connected", statusWith({ConnectionState::Connected{}}), 2, true);
    settings("five-phones-may-sleep", statusWith({ConnectionState::Connected{}}, false), 5, false);
    settings("agent-unreachable", std::nullopt, 0, false);
    settings("undo-failed", statusWith({ConnectionState::Connected{}}), 1, true,
             [](test::AppStateForViews&, app::SettingsView& view) {
                 // The click reaches the scripted admin, whose answer is a failure.
                 click(view, "undo");
                 settle();
             });
}

void aboutWindows() {
    // This program has no Info.json of its own: the window shows the versions the built application reads
    // from its own, and an agent of the same build.
    const QString builtVersions = app::appVersionText(bundleInfoOf(KESTRAVA_APP_PATH));
    for (const bool reachable : {true, false}) {
        test::AppStateForViews views;
        AgentStatus status = statusWith({ConnectionState::Connected{}});
        status.agentVersion = builtVersions.toStdString();
        // Without an answer from the agent, the window has no agent version to show.
        views.agentAnswers(reachable ? std::optional(status) : std::nullopt, {}, std::nullopt);
        app::AboutView view(views.state);
        // The label is set by object name after the view is built, replacing what the view filled
        // in itself.
        view.findChild<QLabel*>(QStringLiteral("appVersion"))->setText(builtVersions);
        view.setWindowTitle(app::uiText("Giới thiệu Kestrava"));
        view.show();
        save(view, reachable ? "about" : "about-agent-unreachable");
    }
}

} // namespace

// Usage: kestrava-screens [--font FAMILY] [--font-px N] [folder]; the desktop's font, of the family FAMILY
// and N pixels high, stands in for the desktop's own.
int main(int argc, char** argv) {
    std::optional<QString> fontFamily;
    std::optional<int> fontPx;
    folder = "screens";
    // "--font" and "--font-px" take the next argument only when there is one. Any other argument,
    // or an option with nothing after it, becomes the folder, and the last one wins. std::stoi
    // throws on text that is not a number, which ends the program.
    for (int arg = 1; arg < argc; ++arg) {
        if (std::string(argv[arg]) == "--font" && arg + 1 < argc) {
            fontFamily = QString::fromLocal8Bit(argv[++arg]);
        } else if (std::string(argv[arg]) == "--font-px" && arg + 1 < argc) {
            fontPx = std::stoi(argv[++arg]);
        } else {
            folder = argv[arg];
        }
    }
    // Creates the folder and any missing parents, doing nothing if it is already there.
    std::filesystem::create_directories(folder);
    // A real X server when there is one (the script starts a virtual one), so fonts and styles are a
    // desktop's.
    if (qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // The Qt application must exist before its font is read or set.
    test::ensureQtApplication();
    QFont desktop = QApplication::font();
    if (fontFamily) {
        if (!QFontDatabase::hasFamily(*fontFamily)) {
            std::cerr << "kestrava-screens: no font of the family " << fontFamily->toStdString()
                      << " is installed\n";
            // Exit code 2 for a font that is not installed, apart from 1 for a window that does
            // not fit.
            return 2;
        }
        // As a desktop's font setting names it to the application.
        desktop.setFamilies({*fontFamily});
    }
    if (fontPx) {
        desktop.setPixelSize(*fontPx);
    }
    // The font is set before the look is applied.
    QApplication::setFont(desktop);
    app::ui::applyApplicationLook(*qApp);
    // Reviewed as the application's users see it.
    QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
    // Every step builds, pictures and destroys its own windows in turn. The bottom-tray panel
    // comes last and grabs the screen itself, so no window from an earlier step should still be
    // open.
    pairingWindows();
    onboardingWindows();
    settingsWindows();
    aboutWindows();
    menus();
    revokeDialogs();
    trayIcons();
    panelGrowingAtABottomTray();
    // Their settings' folders go with them.
    guideServices.clear();
    // 0 only when every window checked fitted.
    return allFitted ? 0 : 1;
}
