#include "app/onboarding/OnboardingSummaryView.hpp"
#include "app/onboarding/OnboardingWindow.hpp"
#include "app/onboarding/StatusLine.hpp"
#include "app/onboarding/StepPairView.hpp"
#include "app/pairing/PairingView.hpp"
#include "app/pairing/PairingWindow.hpp"
#include "app/runtime/UiText.hpp"
#include "app/ui/WindowSize.hpp"
#include "tests/app-support/AppStateForViews.hpp"
#include "tests/app-support/ApplicationFont.hpp"
#include "tests/app-support/QtLoop.hpp"
#include "tests/app-support/ScriptedOnboarding.hpp"
#include "tests/app-support/ScriptedPairingService.hpp"
#include "tests/app-support/VirtualScheduler.hpp"
#include "tests/support/EnvironmentOverride.hpp"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace kestrava {
namespace {

using namespace std::chrono_literals;
using app::OnboardingStep;
using app::StepState;
using app::uiText;

// The guide's window over scripted services on a virtual clock, as a user would see it.
class OnboardingWindowTest : public testing::Test {
protected:
    OnboardingWindowTest() {
        views.agentHolds({}, std::nullopt);
        window = std::make_unique<app::OnboardingWindow>(
            views.state, scheduler, [this] { return scripted.environment(); }, pairing);
    }
    ~OnboardingWindowTest() override {
        window.reset();
        scripted.admin->letGo();
        scheduler.advance(1h);
    }

    // Lets the clock move `span` and the window catch up with the flow.
    void wait(std::chrono::milliseconds span = 0ms) {
        scheduler.advance(span);
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            scheduler.runPosted();
        }
    }

    void show() {
        window->show();
        wait();
    }

    // The visible widgets of that kind and name under the window: replaced pages wait hidden for deletion.
    template<class Widget>
    std::vector<Widget*> visible(const char* name = nullptr) const {
        std::vector<Widget*> found;
        for (Widget* widget : window->findChildren<Widget*>(name ? QString::fromLatin1(name) : QString())) {
            if (widget->isVisibleTo(window.get())) {
                found.push_back(widget);
            }
        }
        return found;
    }

    QPushButton* button(const char* name) const {
        const auto found = visible<QPushButton>(name);
        return found.empty() ? nullptr : found.front();
    }

    void press(const char* name) {
        QPushButton* found = button(name);
        ASSERT_TRUE(found) << name << " (footer: " << footer() << ")";
        found->click();
        wait();
    }

    // On to the next step as the footer allows: "Bỏ qua" until the step is done, then "Tiếp".
    void moveOn() { press(button("skip") ? "skip" : "next"); }

    // Every text the window shows now, in one string.
    QString texts() const {
        QStringList all;
        for (QLabel* label : visible<QLabel>()) {
            all << label->text();
        }
        for (QPushButton* shown : visible<QPushButton>()) {
            all << shown->text();
        }
        return all.join(QStringLiteral(" | "));
    }

    // The footer as a line: each button shown, with "-" for one that is disabled.
    std::string footer() const {
        std::string line;
        for (const char* name : {"back", "skip", "next", "finish"}) {
            if (QPushButton* shown = button(name)) {
                line += (line.empty() ? "" : " ") + std::string(shown->isEnabled() ? "" : "-") + name;
            }
        }
        return line;
    }

    test::VirtualScheduler scheduler;
    test::AppStateForViews views;
    test::ScriptedOnboarding scripted{scheduler};
    std::shared_ptr<test::ScriptedPairingService> pairing = std::make_shared<test::ScriptedPairingService>();
    test::EnvironmentOverride desktop{"XDG_CURRENT_DESKTOP", "KDE"};
    std::unique_ptr<app::OnboardingWindow> window;
};

// The footer offers what the step allows, and Return acts only as an enabled "Tiếp" or "Hoàn tất".
TEST_F(OnboardingWindowTest, TheFooterFollowsTheSteps) {
    show();
    EXPECT_EQ(window->flow()->step(), OnboardingStep::agent);
    EXPECT_EQ(footer(), "skip -next");
    QTest::keyClick(window.get(), Qt::Key_Return);
    wait();
    EXPECT_EQ(window->flow()->step(), OnboardingStep::agent);

    scripted.agent->readyAt = 0s;
    press("turnOn");
    wait(10ms);
    EXPECT_EQ(window->flow()->agentState(), StepState::done());
    EXPECT_EQ(footer(), "next");
    QTest::keyClick(window.get(), Qt::Key_Return);
    wait();
    EXPECT_EQ(window->flow()->step(), OnboardingStep::power);
    EXPECT_EQ(footer(), "back skip next");

    scripted.admin->held = true;
    press("apply");
    EXPECT_EQ(window->flow()->powerState(), StepState::working());
    EXPECT_EQ(footer(), "back -skip -next");
    scripted.admin->letGo();
    EXPECT_TRUE(test::runQtUntil([&] { return window->flow()->powerState() == StepState::done(); }));
    wait();
    EXPECT_EQ(footer(), "back next");

    press("next");
    press("next");
    press("next");
    wait(1s); // the phones are counted on leaving the pairing step
    EXPECT_EQ(window->flow()->step(), OnboardingStep::summary);
    EXPECT_EQ(footer(), "back finish");
    press("back");
    EXPECT_EQ(window->flow()->step(), OnboardingStep::pair);
}

// "Hoàn tất" records that the guide is done and closes the window; opened again, the guide starts anew
// and reads the facts again. Closed any other way, nothing is recorded.
TEST_F(OnboardingWindowTest, FinishingRecordsTheGuideAndReopeningStartsAgain) {
    show();
    EXPECT_EQ(scripted.factsReads, 1);
    for (int step = 0; step < 4; ++step) {
        moveOn();
    }
    wait(1s);
    window->close();
    wait();
    EXPECT_FALSE(views.state->onboardingDone());
    show();
    EXPECT_EQ(window->flow()->step(), OnboardingStep::agent);
    EXPECT_EQ(window->flow()->agentState(), StepState::pending());
    EXPECT_EQ(scripted.factsReads, 2);

    for (int step = 0; step < 4; ++step) {
        moveOn();
    }
    wait(1s);
    press("finish");
    EXPECT_TRUE(views.state->onboardingDone());
    EXPECT_EQ(views.state->defaults().boolean("onboardingDone"), true);
    EXPECT_FALSE(window->isVisible());
}

// Each step polls while it is shown, and only then: leaving the agent step ends its poll.
TEST_F(OnboardingWindowTest, APollServesTheStepShown) {
    show();
    wait(5s);
    const auto asked = scripted.agent->statusCalls.size();
    EXPECT_GE(asked, 3u);
    press("skip");
    wait(10s);
    EXPECT_EQ(scripted.agent->statusCalls.size(), asked);
    scripted.agent->fullDiskAccess = false;
    press("skip");
    EXPECT_EQ(window->flow()->fdaState(), StepState::pending());
    scripted.agent->fullDiskAccess = true;
    wait(2s);
    EXPECT_EQ(window->flow()->fdaState(), StepState::done());
}

// The agent page: one block for each way the start stands, the move offered alone to a relocated copy.
TEST_F(OnboardingWindowTest, TheAgentPageShowsWhereTheStartStands) {
    struct Row {
        const char* name;
        std::function<void(test::ScriptedOnboarding&)> setUp;
        bool press;
        std::vector<QString> shows;
        std::vector<const char*> buttons;
        QString systemWords = {}; // shown apart, to select
    };
    const std::vector<Row> rows = {
        {"not yet", [](auto&) {}, false, {uiText("Bật Kestrava Agent")}, {"turnOn"}},
        {"starting", [](auto&) {}, true, {uiText("Đang bật agent…")}, {}},
        {"already running: the poll finds it",
         [](auto& scripted) { scripted.agent->readyAt = 0s; },
         false,
         {uiText("Agent đang chạy")},
         {}},
        {"blocked: the command that lifts the block, whole, to select or copy",
         [](auto& scripted) { scripted.service->statusAfterRegister = app::ServiceStatus::requiresApproval; },
         true,
         {uiText("Cần duyệt trong Login Items", "guide"), uiText("Đang chờ duyệt…"),
          QStringLiteral("systemctl --user unmask kestrava-agent.service")},
         {"copyCommand"}},
        {"failed",
         [](auto& scripted) {
             scripted.service->registerFailure = app::PlatformError{"<b>no</b> user manager"};
             scripted.service->statusAfterRegister = app::ServiceStatus::notRegistered;
         },
         true,
         {uiText("Không bật được agent: ")},
         {"retry"},
         QStringLiteral("<b>no</b> user manager")},
        {"failed in several lines of the system's: all of them its words",
         [](auto& scripted) {
             scripted.service->registerFailure = app::PlatformError{
                 "Job for kestrava-agent.service failed.\nSee \"journalctl --user -xe\" for details."};
             scripted.service->statusAfterRegister = app::ServiceStatus::notRegistered;
         },
         true,
         {uiText("Không bật được agent: ")},
         {"retry"},
         QStringLiteral(
             "Job for kestrava-agent.service failed.\nSee \"journalctl --user -xe\" for details.")},
        {"failed for a blocked unit: the command that lifts the block, to select or copy",
         [](auto& scripted) {
             scripted.service->registerFailure = app::PlatformError{
                 "Unit file kestrava-agent.service is masked.", app::PlatformError::Cause::unitMasked};
             scripted.service->statusAfterRegister = app::ServiceStatus::notRegistered;
         },
         true,
         {uiText("Không bật được agent: ") + uiText("Dịch vụ agent đang bị chặn. Chạy lệnh này để bỏ chặn:"),
          QStringLiteral("systemctl --user unmask kestrava-agent.service")},
         {"retry", "copyCommand"},
         QStringLiteral("Unit file kestrava-agent.service is masked.")},
        {"failed for a common cause: it in our words, then the system's",
         [](auto& scripted) {
             scripted.service->registerFailure =
                 app::PlatformError{"Process org.freedesktop.systemd1 exited with status 1",
                                    app::PlatformError::Cause::noServiceManager};
             scripted.service->statusAfterRegister = app::ServiceStatus::notRegistered;
         },
         true,
         {uiText("Không bật được agent: ") +
          uiText("Phiên đăng nhập này không có trình quản lý dịch vụ của người dùng (systemd --user)")},
         {"retry"},
         QStringLiteral("Process org.freedesktop.systemd1 exited with status 1")},
        {"relocated, even once running",
         [](auto& scripted) {
             scripted.bundlePath = "/media/lan/USB/Kestrava";
             scripted.moveAnswer = QStringLiteral("no room");
         },
         false,
         {uiText("Kéo Kestrava vào Applications rồi mở lại")},
         {"move"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window->close();
        scripted.agent = std::make_shared<test::ScriptedOnboardingAgent>(scheduler);
        scripted.service = std::make_shared<test::ScriptedOnboardingService>(scheduler);
        scripted.bundlePath = "/opt/kestrava";
        row.setUp(scripted);
        show();
        if (row.press) {
            press("turnOn");
            wait(10ms);
        }
        for (const QString& text : row.shows) {
            EXPECT_TRUE(texts().contains(text)) << texts().toStdString();
        }
        for (const char* name : {"turnOn", "retry", "copyCommand", "move"}) {
            const bool expected =
                std::find_if(row.buttons.begin(), row.buttons.end(), [&](const char* wanted) {
                    return std::string(wanted) == name;
                }) != row.buttons.end();
            EXPECT_EQ(button(name) != nullptr, expected) << name;
        }
        const auto systemWords = visible<QLabel>("systemWords");
        ASSERT_EQ(systemWords.size(), row.systemWords.isEmpty() ? 0u : 1u);
        if (!systemWords.empty()) {
            EXPECT_EQ(systemWords.front()->text(), row.systemWords);
            EXPECT_TRUE(systemWords.front()->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
        if (QPushButton* copy = button("copyCommand")) {
            const auto commands = visible<QLabel>("unmaskCommand");
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_FALSE(commands.front()->wordWrap());
            EXPECT_TRUE(commands.front()->textInteractionFlags() & Qt::TextSelectableByMouse);
            QGuiApplication::clipboard()->clear();
            press("copyCommand");
            EXPECT_EQ(QGuiApplication::clipboard()->text(), commands.front()->text());
            EXPECT_EQ(copy->text(), uiText("Đã sao chép"));
        }
    }
    // The relocated copy's move: its text shown as written, and gone once a move returns none.
    press("move");
    EXPECT_TRUE(texts().contains(QStringLiteral("no room")));
    scripted.moveAnswer.reset();
    press("move");
    EXPECT_FALSE(texts().contains(QStringLiteral("no room")));
    EXPECT_EQ(scripted.moves, 2);
    press("skip");
    EXPECT_EQ(window->flow()->step(), OnboardingStep::power);
}

// The power page: the command that runs, the current sleep setting, and the apply's outcome.
TEST_F(OnboardingWindowTest, ThePowerPageShowsTheCommandAndItsOutcome) {
    struct Row {
        const char* name;
        std::int64_t sleep;
        app::PowerSetupResult answer;
        QString current;
        std::vector<QString> shows;
        std::vector<const char*> buttons;
    };
    const std::vector<Row> rows = {
        {"applied",
         0,
         app::PowerSetupResult::applied(),
         uiText("Hiện tại: Mac không bao giờ ngủ"),
         {uiText("Đã áp dụng")},
         {}},
        {"refused",
         -1,
         app::PowerSetupResult::cancelled(),
         uiText("Hiện tại: không rõ"),
         {uiText("Đã bỏ qua — máy vẫn có thể ngủ")},
         {"apply"}},
        {"failed",
         1,
         app::PowerSetupResult::failed(""),
         uiText("Hiện tại: Mac ngủ sau %1 phút").arg(1),
         {uiText("Không áp dụng được: ")},
         {"retry"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window->close();
        scripted.sleepMinutes = row.sleep;
        scripted.admin->answer = row.answer;
        show();
        press("skip");
        EXPECT_TRUE(texts().contains(QStringLiteral("logind.conf.d/90-kestrava.conf")))
            << texts().toStdString();
        ASSERT_TRUE(button("apply"));
        press("apply");
        EXPECT_TRUE(
            test::runQtUntil([&] { return !window->flow()->powerState().is(StepState::Kind::working); }));
        wait();
        EXPECT_TRUE(texts().contains(row.current)) << texts().toStdString();
        for (const QString& text : row.shows) {
            EXPECT_TRUE(texts().contains(text)) << texts().toStdString();
        }
        EXPECT_EQ(button("apply") != nullptr, row.buttons == std::vector<const char*>{"apply"});
        EXPECT_EQ(button("retry") != nullptr, row.buttons == std::vector<const char*>{"retry"});
    }
}

// The access and pairing pages: the access found by the poll, and a pairing approved in place marks its
// step done, once.
TEST_F(OnboardingWindowTest, TheAccessAndPairingPages) {
    scripted.agent->fullDiskAccess = false;
    show();
    press("skip");
    press("skip");
    EXPECT_TRUE(texts().contains(uiText("Đang chờ quyền… (tự kiểm tra mỗi 2 giây)")));
    // Nothing to open in the settings: only the agent's place is offered.
    EXPECT_FALSE(button("openSettings"));
    EXPECT_TRUE(button("reveal"));
    scripted.agent->fullDiskAccess = true;
    wait(2s);
    EXPECT_TRUE(texts().contains(uiText("Kestrava Agent đã có quyền Full Disk Access")));
    press("next");

    auto* page = qobject_cast<app::StepPairView*>(window->content()->page());
    ASSERT_TRUE(page);
    EXPECT_TRUE(visible<app::StatusLine>("paired").empty());
    int changes = 0;
    QObject::connect(window->flow().get(), &app::OnboardingFlow::changed, [&] { ++changes; });
    for (int approval = 0; approval < 2; ++approval) {
        page->pairing()->model()->onApproved();
        wait();
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(visible<app::StatusLine>("paired").size(), 1u);
    EXPECT_EQ(window->flow()->pairState(), StepState::done());
}

// The pairing in the guide is the application's one attempt: a pairing window opened meanwhile takes the
// agent's one pairing window over, the guide's code shows as run out, and leaving the guide does not close
// the window's.
TEST_F(OnboardingWindowTest, ThePairingStepSharesTheOneAttempt) {
    pairing->window = app::AgentClient::PairingWindow{"kestrava://pair?v=1&d=dev-1", wallClockNow() + 300s,
                                                      views.client->liveConnection()};
    show();
    for (int step = 0; step < 3; ++step) {
        moveOn();
    }
    auto* page = qobject_cast<app::StepPairView*>(window->content()->page());
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::runQtUntil([&] {
        return std::holds_alternative<app::PairingViewModel::ShowingQR>(page->pairing()->model()->phase());
    }));
    app::PairingWindow other(views.state, pairing);
    other.show();
    EXPECT_TRUE(test::runQtUntil([&] {
        return std::holds_alternative<app::PairingViewModel::Expired>(page->pairing()->model()->phase());
    }));
    window->close();
    wait();
    EXPECT_EQ(pairing->calls, (std::vector<std::string>{"open", "open"}));
    other.close();
    wait();
    EXPECT_EQ(pairing->calls, (std::vector<std::string>{"open", "open", "cancel"}));
}

// The guide grows with the desktop's font as its text does, on a screen with room for it: every page shows
// whole at 12 and 15 px, in each family a desktop may show its text in, the window higher where a page
// needs it in that family. On a screen too low for it the window fits the screen and its page scrolls.
// Either way, after a pairing approved in place, the line that says so and, once another pairing is
// offered, its link are in view.
TEST_F(OnboardingWindowTest, TheGuideGrowsWithTheFontAndKeepsThePairingInView) {
    if (const auto missing = test::whyTheThreeScreensAreMissing()) {
        GTEST_SKIP() << *missing;
    }
    struct Row {
        int fontPx;
        const char* screen;
        QSize size;
    };
    const std::vector<Row> rows = {
        {12, "desktop", {620, 660}},
        {15, "desktop", {715, 762}},
        {18, "desktop", {858, 914}},
        {18, "netbook", {858, 596}}, // 600 less the platform's frame
    };
    pairing->window = app::AgentClient::PairingWindow{"kestrava://pair?v=1&d=dev-1", wallClockNow() + 300s,
                                                      views.client->liveConnection()};
    test::ApplicationFont font;
    for (const QString& family : test::desktopFontFamilies()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(family.toStdString() + " at " + std::to_string(row.fontPx) + " px on the " +
                         row.screen + " screen");
            ASSERT_TRUE(font.setFamily(family, row.fontPx));
            views.agentHolds({}, std::nullopt);
            window = std::make_unique<app::OnboardingWindow>(
                views.state, scheduler, [this] { return scripted.environment(); }, pairing);
            ASSERT_TRUE(test::placeOnScreen(*window, row.screen));
            show();
            EXPECT_EQ(window->size(), row.size);
            auto* scroll = window->findChild<QScrollArea*>();
            ASSERT_TRUE(scroll);
            const bool fits = row.size == app::ui::grownWithFont(QSize(620, 660));
            // Whether the whole of `widget` shows: in the window, and in the part of the page scrolled to.
            const auto inView = [&](QWidget* widget) {
                const QRect shown(scroll->viewport()->mapTo(window.get(), QPoint()),
                                  scroll->viewport()->size());
                const QRect placed(widget->mapTo(window.get(), QPoint()), widget->size());
                return widget->isVisibleTo(window.get()) &&
                       shown.intersected(window->rect()).contains(placed);
            };
            for (int step = 0; step < 3; ++step) {
                EXPECT_TRUE(!fits || scroll->verticalScrollBar()->maximum() == 0) << step;
                moveOn();
            }
            ASSERT_EQ(window->flow()->step(), OnboardingStep::pair);

            views.agentHolds({}, PendingPairingInfo{"req-1", "iPhone của Lan", "482913",
                                                    millisecondsSince1970(wallClockNow() + 300s)});
            wait();
            press("allow");
            ASSERT_EQ(window->flow()->pairState(), StepState::done());
            const auto paired = visible<app::StatusLine>("paired");
            ASSERT_EQ(paired.size(), 1u);
            EXPECT_TRUE(inView(paired.front()));
            EXPECT_TRUE(inView(visible<QLabel>("outcomeTitle").at(0)));
            EXPECT_EQ(scroll->verticalScrollBar()->maximum() == 0, fits);

            press("again");
            const auto links = visible<QWidget>("link");
            ASSERT_EQ(links.size(), 1u);
            EXPECT_TRUE(inView(links.front()));
            EXPECT_TRUE(inView(paired.front()));
            moveOn();
            EXPECT_TRUE(!fits || scroll->verticalScrollBar()->maximum() == 0);
            window->close();
            wait();
        }
    }
}

// The summary: a row per working step with its state, and a box per warning in the flow's order.
TEST_F(OnboardingWindowTest, TheSummaryShowsEachStepAndEachWarning) {
    EXPECT_EQ(app::stateLabel(StepState::failed(app::FailureText::ours("whatever"))), uiText("Lỗi"));
    EXPECT_EQ(app::stateLabel(StepState::working()), uiText("Đang làm…"));
    scripted.facts = app::SystemFacts{true, std::nullopt, true};
    scripted.sleepMinutes = 10;
    scripted.agent->phonesLatency = 0s;
    scripted.service->statusAfterRegister = app::ServiceStatus::requiresApproval;
    show();
    press("turnOn");
    window->flow()->next(); // leaves the step blocked, to see that state listed
    wait();
    for (int step = 0; step < 3; ++step) {
        moveOn();
    }
    ASSERT_EQ(window->flow()->step(), OnboardingStep::summary);
    QStringList states;
    for (QLabel* label : visible<QLabel>("state")) {
        states << label->text();
    }
    EXPECT_EQ(states,
              (QStringList{uiText("Cần duyệt"), uiText("Đã bỏ qua"), uiText("Xong"), uiText("Đã bỏ qua")}));
    QStringList warnings;
    for (QWidget* box : visible<QWidget>("warning")) {
        warnings << box->findChild<QLabel*>(QStringLiteral("title"))->text();
    }
    EXPECT_EQ(warnings, (QStringList{uiText("Sau khi khởi động lại, Mac cần có người đăng nhập"),
                                     uiText("Laptop: gập nắp vẫn ngủ"), uiText("Mac vẫn có thể ngủ")}));
    EXPECT_TRUE(
        texts().contains(uiText("Cài đặt nguồn vẫn cho phép Mac ngủ sau %1 phút. Chạy lại hướng dẫn để áp "
                                "dụng chống ngủ.")
                             .arg(10)));
    EXPECT_TRUE(texts().contains(uiText("Kestrava đã sẵn sàng. Lưu ý những điểm bên dưới.")));
}

} // namespace
} // namespace kestrava
