/*
 * Drives the real MenuView widget over a test application state and checks what the user sees and
 * what each control does. Panel feeds the state an agent answer and sets the service's state, then
 * builds and shows the view. Its callbacks record the pages opened, the dismissals and the
 * RelayLink each phone removal was confirmed with. Widgets are found by object name among the
 * visible ones; texts, the top-to-bottom order of notices, sizes at several desktop fonts and the
 * clipboard are compared. settle() runs posted work, so changes to the state reach the widgets
 * before any check.
 */
#include "app/menu/MenuView.hpp"
#include "app/runtime/UiText.hpp"
#include "app/ui/ApplicationLook.hpp"
#include "app/ui/ElidingLabel.hpp"
#include "app/ui/SelectableLine.hpp"
#include "tests/app-support/AppStateForViews.hpp"
#include "tests/app-support/ApplicationFont.hpp"
#include "tests/app-support/QtLoop.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <map>

namespace kestrava {
namespace {

using app::RelayLink;
using app::ServiceStatus;

// Updates offered or not; each check counted in `checks` when given.
class Updates final : public app::UpdateBackend {
public:
    // checks may be null, so that a backend only says whether updates are offered.
    explicit Updates(bool offered, int* checks = nullptr) : offered_(offered), checks_(checks) {}
    bool canCheckForUpdates() const override { return offered_; }
    void checkForUpdates() override {
        if (checks_) {
            // Counts each check the view asks for.
            ++*checks_;
        }
    }

private:
    bool offered_;
    int* checks_;
};

// The Mac's name carries markup, so the tests can see it shown as plain text; sleepSafe true gives
// the "Chống ngủ: OK" row.
AgentStatus statusOf(ConnectionState connection, bool monitoringPaused = false) {
    AgentStatus status;
    status.connection = std::move(connection);
    status.macName = "<b>Máy</b> của Lan";
    status.monitoringPaused = monitoringPaused;
    status.snapshot.sleepSafe = true;
    return status;
}

AgentStatus connected(bool monitoringPaused = false) {
    return statusOf({ConnectionState::Connected{}}, monitoringPaused);
}

// The sleep verdict's inputs: a laptop or not, on its charger or not, and the sleep timer (-1: unread).
AgentStatus sleeping(AgentStatus status, bool laptop, bool charging, std::int64_t sleepMinutes) {
    // Clears sleepSafe; otherwise it would win over the inputs set below.
    status.snapshot.sleepSafe = false;
    status.snapshot.isLaptop = laptop;
    status.snapshot.onACPower = charging;
    status.snapshot.pmsetSleep = sleepMinutes;
    return status;
}

// The ids start at phone-1, the id the refused removal below targets.
std::vector<PhoneInfo> phones(int count) {
    std::vector<PhoneInfo> listed;
    for (int n = 1; n <= count; ++n) {
        listed.push_back({"phone-" + std::to_string(n), "iPhone", wallClockNow(), std::nullopt});
    }
    return listed;
}

// Queued work must run before widgets reflect a change to the state.
void settle() {
    test::runPostedWork();
}

// The panel over an application state of its own, its texts as the catalogue gives them.
struct Panel {
    Panel(const std::optional<AgentStatus>& status, int phoneCount, ServiceStatus service,
          std::unique_ptr<app::UpdateBackend> updates = std::make_unique<Updates>(false),
          bool startingUpdater = false)
        : updater(std::move(updates), startingUpdater) {
        // The service's state is set before the answers, so the view's first drawing already has
        // it.
        views.agentService->current = service;
        if (!status && phoneCount > 0) {
            // What was listed before the agent went out of reach stays listed.
            views.agentAnswers(connected(), phones(phoneCount), std::nullopt, false);
        }
        // With no status, this second answer follows the connected one above.
        views.agentAnswers(status, phones(phoneCount), std::nullopt, false);
        // The removal callback keeps the link it was confirmed with and returns false.
        menu = std::make_unique<app::MenuView>(
            views.state, updater, [this](const QString& id) { opened.push_back(id); },
            [this] { ++dismissed; },
            [this](const PhoneInfo&, RelayLink link) {
                confirmedWith.push_back(link);
                return false;
            });
        // The view is shown before settling, because shown() only returns widgets that are
        // visible.
        menu->show();
        settle();
    }

    template<class Widget>
    Widget* shown(const char* name) const {
        // Several children may share a name; hidden ones are skipped and the first visible one is
        // taken.
        for (auto* found : menu->findChildren<Widget*>(name)) {
            if (found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }

    // The text of a shown label, button or notice (whose other label is its symbol); empty when not shown.
    std::string text(const char* name) const {
        // Empty when nothing by that name is visible, so a row that is not shown compares as "".
        QWidget* widget = shown<QWidget>(name);
        if (!widget) {
            return {};
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            return label->text().toStdString();
        }
        // The eliding and selectable widgets give their full text, so text cut to fit never makes
        // a check fail.
        if (auto* eliding = qobject_cast<app::ui::ElidingLabel*>(widget)) {
            return eliding->fullText().toStdString();
        }
        if (auto* line = qobject_cast<app::ui::SelectableLine*>(widget)) {
            return line->fullText().toStdString();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            return button->text().toStdString();
        }
        // A notice is a composite widget: its symbol label has a pixmap and no text, so the first
        // label with text is its wording.
        for (auto* label : widget->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                return label->text().toStdString();
            }
        }
        return {};
    }

    // The notices shown, top to bottom.
    std::vector<std::string> notices() const {
        // Each notice's top is mapped into the menu's coordinates, so notices in different
        // containers can be compared.
        std::vector<std::pair<int, std::string>> placed;
        for (const char* name : {"alert", "actionError", "serviceStatus", "sleep"}) {
            if (QWidget* notice = shown<QWidget>(name)) {
                placed.emplace_back(notice->mapTo(menu.get(), QPoint(0, 0)).y(), name);
            }
        }
        // Pairs sort by y first, which puts the names in order from top to bottom.
        std::sort(placed.begin(), placed.end());
        std::vector<std::string> names;
        for (const auto& [y, name] : placed) {
            names.push_back(name);
        }
        return names;
    }

    // Members are destroyed in reverse order, so menu, declared last, goes before the state and
    // updater it was built over.
    test::AppStateForViews views;
    app::Updater updater;
    std::vector<QString> opened;
    int dismissed = 0;
    std::vector<RelayLink> confirmedWith;
    // Made in the constructor body, after views has taken its answers.
    std::unique_ptr<app::MenuView> menu;
};

// The panel's rows in each state of the agent: the shield and header, the alert with its detail, its
// message and its repair, the service's own state only when no alert speaks, the sleep verdict, the limit
// text only above four phones, the phones listed with what a removal means for the relay, the switch, and
// a failed action below the alert. Empty texts stand for rows not shown.
TEST(MenuView, RowsOfEachAgentState) {
    // The same text as the model's configLost title, with the count spelled out.
    const auto lost = [](int phones) {
        return "config.json mất/hỏng, còn " + std::to_string(phones) +
               " iPhone — khôi phục hoặc gỡ iPhone rồi đăng ký lại";
    };
    // Defaults let each row name only the rows it shows; an empty string means that row is not
    // shown.
    const struct Row {
        const char* name;
        std::optional<AgentStatus> status;
        int phones = 0;
        ServiceStatus service = ServiceStatus::enabled;
        std::string shield, header;
        std::string alertTitle = {}, alertDetail = {}, alertMessage = {}, alertWords = {}, alertAction = {};
        std::string serviceLine = {}, sleep = {}, limit = {};
        bool canAddPhone = false;
        bool paused = false;
        std::optional<RelayLink> link = {}; // what a removal is confirmed with; none while no phone is listed
        bool actionFails = false;
    } rows[] = {
        {.name = "no status, the service enabled",
         .status = std::nullopt,
         .phones = 2,
         .shield = "Kestrava: có lỗi",
         .header = "Không liên lạc được agent",
         .alertTitle = "Không liên lạc được agent",
         .alertMessage = "Không kết nối được agent",
         .alertAction = "Khởi động lại agent",
         .link = RelayLink::offline},
        {.name = "no status, the service not registered",
         .status = std::nullopt,
         .service = ServiceStatus::notRegistered,
         .shield = "Kestrava: có lỗi",
         .header = "Không liên lạc được agent",
         .alertTitle = "Không liên lạc được agent",
         .alertMessage = "Không kết nối được agent",
         .alertAction = "Bật agent"},
        {.name = "connected, the service not registered",
         .status = connected(),
         .phones = 1,
         .service = ServiceStatus::notRegistered,
         .shield = "Kestrava: đã kết nối",
         .header = "Đã kết nối",
         .serviceLine = "Agent chưa được bật",
         .sleep = "Chống ngủ: OK",
         .canAddPhone = true,
         .link = RelayLink::connected},
        {.name = "connected, four phones",
         .status = connected(),
         .phones = 4,
         .shield = "Kestrava: đã kết nối",
         .header = "Đã kết nối",
         .sleep = "Chống ngủ: OK",
         .canAddPhone = true,
         .link = RelayLink::connected},
        {.name = "connected, five phones, a removal refused",
         .status = connected(),
         .phones = 5,
         .shield = "Kestrava: đã kết nối",
         .header = "Đã kết nối",
         .sleep = "Chống ngủ: OK",
         .limit = "Đã đủ 5 iPhone — gỡ bớt để thêm",
         .link = RelayLink::connected,
         .actionFails = true},
        {.name = "paused",
         .status = statusOf({ConnectionState::Paused{}}, true),
         .phones = 1,
         .shield = "Kestrava: đã tạm dừng",
         .header = "Đã tạm dừng giám sát",
         .sleep = "Chống ngủ: OK",
         .paused = true,
         .link = RelayLink::offline},
        {.name = "connected while monitoring is paused",
         .status = connected(true),
         .phones = 1,
         .shield = "Kestrava: đã kết nối",
         .header = "Đã tạm dừng giám sát",
         .sleep = "Chống ngủ: OK",
         .paused = true,
         .link = RelayLink::connected},
        {.name = "reconnecting, a laptop on battery",
         .status = sleeping(statusOf({ConnectionState::Reconnecting{12}}), true, false, 30),
         .phones = 1,
         .shield = "Kestrava: đang kết nối lại",
         .header = "Đang kết nối lại… (12 giây)",
         .sleep = "Chạy pin – có thể ngủ",
         .link = RelayLink::offline},
        {.name = "the relay's error, a removal refused",
         .status = statusOf({ConnectionState::Error{"TLS handshake failed: certificate expired"}}),
         .phones = 1,
         .shield = "Kestrava: có lỗi",
         .header = "Lỗi kết nối",
         .alertTitle = "Không kết nối được relay",
         .alertWords = "TLS handshake failed: certificate expired",
         .sleep = "Chống ngủ: OK",
         .link = RelayLink::offline,
         .actionFails = true},
        {.name = "configuration lost, no phone",
         .status = statusOf({ConnectionState::Error{"configLost"}}),
         .shield = "Kestrava: có lỗi",
         .header = "Mất cấu hình agent",
         .alertTitle = lost(0),
         .alertAction = "Đăng ký lại máy tính này",
         .sleep = "Chống ngủ: OK"},
        {.name = "configuration lost, three phones",
         .status = statusOf({ConnectionState::Error{"configLost"}}),
         .phones = 3,
         .shield = "Kestrava: có lỗi",
         .header = "Mất cấu hình agent",
         .alertTitle = lost(3),
         .alertDetail =
             "Khôi phục config.json rồi khởi động lại agent, hoặc gỡ hết iPhone bên dưới rồi đăng ký lại.",
         .sleep = "Chống ngủ: OK",
         .link = RelayLink::configLost},
        {.name = "removed by the relay, no phone",
         .status = statusOf({ConnectionState::RemovedByRelay{}}),
         .shield = "Kestrava: có lỗi",
         .header = "Relay đã gỡ máy tính này",
         .alertTitle = "Relay đã gỡ máy tính này",
         .alertAction = "Đăng ký lại máy tính này",
         .sleep = "Chống ngủ: OK"},
        {.name = "removed by the relay, one phone",
         .status = statusOf({ConnectionState::RemovedByRelay{}}),
         .phones = 1,
         .shield = "Kestrava: có lỗi",
         .header = "Relay đã gỡ máy tính này",
         .alertTitle = "Relay đã gỡ máy tính này",
         .alertDetail = "Gỡ hết iPhone rồi đăng ký lại",
         .sleep = "Chống ngủ: OK",
         .link = RelayLink::offline},
        {.name = "identity conflict, the sleep timer unread",
         .status = sleeping(statusOf({ConnectionState::IdentityConflict{}}), false, true, -1),
         .phones = 1,
         .shield = "Kestrava: có lỗi",
         .header = "Xung đột danh tính",
         .alertTitle = "Một máy tính khác đang dùng danh tính này",
         .alertDetail = "Tắt Kestrava trên máy tính kia hoặc gỡ máy tính đó khỏi iPhone, rồi khởi động lại "
                        "agent ở đây.",
         .alertAction = "Khởi động lại agent",
         .sleep = "Không rõ",
         .link = RelayLink::offline},
    };
    // Each row gets a fresh panel, so no click or answer carries over to the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Panel panel(row.status, row.phones, row.service);
        // The shield's spoken text is its accessible name.
        EXPECT_EQ(panel.shown<QLabel>("shield")->accessibleName().toStdString(), row.shield);
        // No status falls back to "Kestrava"; with one, the name's markup appears literally.
        EXPECT_EQ(panel.text("macName"), row.status ? "<b>Máy</b> của Lan" : "Kestrava");
        // Plain text format is what keeps the <b> from being rendered.
        EXPECT_EQ(panel.shown<QLabel>("macName")->textFormat(), Qt::PlainText);
        EXPECT_EQ(panel.text("headerTitle"), row.header);
        EXPECT_EQ(panel.text("alertTitle"), row.alertTitle);
        EXPECT_EQ(panel.text("alertDetail"), row.alertDetail);
        EXPECT_EQ(panel.text("alertMessage"), row.alertMessage);
        EXPECT_EQ(panel.text("alertSystemWords"), row.alertWords);
        EXPECT_EQ(panel.text("alertAction"), row.alertAction);
        EXPECT_EQ(panel.text("serviceStatus"), row.serviceLine);
        EXPECT_EQ(panel.text("sleep"), row.sleep);
        EXPECT_EQ(panel.text("phoneLimit"), row.limit);

        // The button is clicked even while disabled; a disabled Qt button ignores click(), so only
        // enabled rows open "pairing".
        auto* addPhone = panel.shown<QAbstractButton>("addPhone");
        EXPECT_EQ(addPhone->isEnabled(), row.canAddPhone);
        addPhone->click();
        EXPECT_EQ(panel.opened, row.canAddPhone ? std::vector<QString>{"pairing"} : std::vector<QString>{});
        // Found whether visible or not; it is enabled only while there is a status.
        auto* pause = panel.menu->findChild<QCheckBox*>("pause");
        EXPECT_EQ(pause->isChecked(), row.paused);
        EXPECT_EQ(pause->isEnabled(), row.status.has_value());
        // The default backend offers no updates, so the row is disabled.
        EXPECT_FALSE(panel.shown<QAbstractButton>("checkForUpdates")->isEnabled());

        // Counts every phone row, shown or not, against the phones listed.
        EXPECT_EQ(panel.menu->findChildren<QWidget*>("phoneRow").size(), static_cast<qsizetype>(row.phones));
        EXPECT_EQ(panel.shown<QLabel>("emptyText") != nullptr, row.phones == 0);
        // Clicks the first visible removal, if any, so at most one confirmation is recorded.
        if (auto* revoke = panel.shown<QAbstractButton>("revoke")) {
            revoke->click();
        }
        EXPECT_EQ(panel.confirmedWith, row.link ? std::vector{*row.link} : std::vector<RelayLink>{});

        // Built in the order alert, actionError, serviceStatus, sleep, which is also the order the
        // panel must stack them in.
        std::vector<std::string> notices;
        for (const auto& [name, present] : {std::pair{"alert", !row.alertTitle.empty()},
                                            {"actionError", row.actionFails},
                                            {"serviceStatus", !row.serviceLine.empty()},
                                            {"sleep", !row.sleep.empty()}}) {
            if (present) {
                notices.emplace_back(name);
            }
        }
        // After the refused removal, the failed action's notice must sit under the alert and above
        // the other notices.
        if (row.actionFails) {
            panel.views.run(panel.views.state->revoke("phone-1")); // the agent says no
            settle();
            EXPECT_EQ(panel.text("actionError"), "Không gỡ được iPhone — thử lại");
        }
        EXPECT_EQ(panel.notices(), notices);
    }
}

// A repair that fails at once redraws the alert from inside its own button's click: the new alert says
// why, and under it the system's own words, which the user can select and copy whole.
TEST(MenuView, AStartOfTheAgentThatFailsAtOnceShowsWhy) {
    // No status and a service not registered: the alert's repair is "Bật agent", which calls
    // register.
    Panel panel(std::nullopt, 0, ServiceStatus::notRegistered);
    const QString words = "Process org.freedesktop.systemd1 exited with status 1 while the session was "
                          "starting, which is longer than the panel is wide";
    // The next register call fails with these words and the cause that no service manager exists.
    panel.views.agentService->registerFailures.push_back(
        app::PlatformError{words.toStdString(), app::PlatformError::Cause::noServiceManager});
    // Clicked through the mouse, so the alert is redrawn while its own button's click is still
    // being handled.
    QTest::mouseClick(panel.shown<QPushButton>("alertAction"), Qt::LeftButton);
    settle();
    EXPECT_EQ(panel.views.agentService->calls, std::vector<std::string>{"register"});
    // The message comes from the cause, not from the system's words.
    EXPECT_EQ(panel.text("alertMessage"),
              "Phiên đăng nhập này không có trình quản lý dịch vụ của người dùng (systemd --user)");
    auto* systemWords = panel.shown<app::ui::SelectableLine>("alertSystemWords");
    ASSERT_TRUE(systemWords);
    // The long words are cut on screen, yet selecting all and copying gives them whole.
    EXPECT_NE(systemWords->shownText(), words);
    systemWords->selectAll();
    systemWords->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), words);
    // The repair stays offered after the failure.
    EXPECT_EQ(panel.text("alertAction"), "Bật agent");
}

// The agent's own message is its words, to which we add nothing: on one selectable line, in full in the
// tooltip and in a copy, a message of several lines too.
TEST(MenuView, TheAgentsOwnMessageShowsWholeAsItsWords) {
    // One long single line and one of three lines.
    for (const std::string message :
         {"TLS handshake failed: certificate verify failed (unable to get local issuer certificate) while "
          "connecting to relay.kestrava.example:443",
          "relay refused the connection\nHTTP 503: Service Unavailable\nretry later"}) {
        SCOPED_TRACE(message);
        Panel panel(statusOf({ConnectionState::Error{message}}), 1, ServiceStatus::enabled);
        // For the relay's error, the words alone speak and no message of ours is shown.
        EXPECT_EQ(panel.shown<QWidget>("alertMessage"), nullptr);
        auto* words = panel.shown<app::ui::SelectableLine>("alertSystemWords");
        ASSERT_TRUE(words);
        EXPECT_EQ(words->fullText().toStdString(), message);
        EXPECT_EQ(words->toolTip().toStdString(), message);
        // The multi-line message is shown as one line, less than two line spacings tall.
        EXPECT_FALSE(words->shownText().contains(u'\n'));
        EXPECT_LT(words->height(), 2 * QFontMetrics(words->font()).lineSpacing());
        words->selectAll();
        words->copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), message);
    }
}

// A unit the user has blocked: the alert says so, hands over the command that lifts the block, whole at
// every desktop font, wrapped only between its words and inside the panel, to select or copy with its
// button, and keeps the system's words under it.
TEST(MenuView, AStartRefusedForABlockedUnitHandsOverTheCommandThatLiftsIt) {
    test::ApplicationFont font;
    // Three desktop font sizes, each with a fresh panel.
    for (const int fontPx : {12, 15, 18}) {
        SCOPED_TRACE(fontPx);
        font.setPixelSize(fontPx);
        Panel panel(std::nullopt, 0, ServiceStatus::notRegistered);
        const std::string words = "Unit file kestrava-agent.service is masked.";
        // The unitMasked cause is what makes the alert offer the unmask command.
        panel.views.agentService->registerFailures.push_back(
            app::PlatformError{words, app::PlatformError::Cause::unitMasked});
        QTest::mouseClick(panel.shown<QPushButton>("alertAction"), Qt::LeftButton);
        settle();
        // As high as its rows want at its width, as the application's panel grows with its alert.
        panel.menu->resize(panel.menu->width(), panel.menu->heightForWidth(panel.menu->width()));
        EXPECT_EQ(panel.text("alertMessage"),
                  app::uiText("Dịch vụ agent đang bị chặn. Chạy lệnh này để bỏ chặn:").toStdString());
        const std::string command = "systemctl --user unmask kestrava-agent.service";
        auto* shownCommand = panel.shown<app::ui::SelectableLine>("alertCommand");
        ASSERT_TRUE(shownCommand);
        const QString shown = shownCommand->shownText();
        SCOPED_TRACE(shown.toStdString());
        // Wrapping may only turn spaces into line breaks: swapping them back must give the command
        // exactly.
        EXPECT_EQ(QString(shown).replace(u'\n', u' ').toStdString(), command);
        const QFontMetrics metrics(shownCommand->font());
        // Each wrapped line fits inside the line's contents, so nothing is clipped sideways.
        for (const QString& line : shown.split(u'\n')) {
            EXPECT_LE(metrics.horizontalAdvance(line), shownCommand->contentsRect().width());
        }
        // Tall enough for all the lines its width needs.
        EXPECT_GE(shownCommand->height(), shownCommand->heightForWidth(shownCommand->width()));
        // The command's right edge stays inside the panel.
        EXPECT_LE(shownCommand->mapTo(panel.menu.get(), QPoint(shownCommand->width(), 0)).x(),
                  panel.menu->width());
        shownCommand->selectAll();
        shownCommand->copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), command);
        // Cleared so that the copy button's result cannot be left over from the copy just made.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(panel.shown<QPushButton>("copyCommand"), Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), command);
        EXPECT_EQ(panel.text("alertSystemWords"), words);
        // The repair button keeps its label after the refusal.
        EXPECT_EQ(panel.text("alertAction"), "Bật agent");
    }
}

// Beside text that grows with the desktop's font, the marks and controls grow in proportion, in each family
// a desktop may show its text in: the shield, the alert's and a notice's symbols, the switch's box and a
// phone's removal button.
TEST(MenuView, MarksAndControlsGrowWithTheFont) {
    test::ensureQtApplication();
    // Measures every mark at one family and pixel size; an empty map means the family could not be
    // set, and that family is skipped.
    const auto sizesAt = [](const QString& family, int px) {
        const QString savedSheet = qApp->styleSheet();
        test::ApplicationFont desktop;
        std::map<std::string, QSize> sizes;
        if (!desktop.setFamily(family, px)) {
            return sizes;
        }
        // The application's look is applied at this font, and the saved style sheet is put back
        // below.
        app::ui::applyApplicationLook(*qApp);
        {
            // An error state gives the alert its symbol, a laptop on battery gives the sleep row
            // its triangle, and one phone gives a removal button.
            Panel panel(sleeping(statusOf({ConnectionState::Error{"TLS"}}), true, false, 10), 1,
                        ServiceStatus::enabled);
            // The first label with a pixmap is the symbol; the device-independent size keeps the
            // screen's ratio out of the comparison.
            const auto symbolIn = [&](const char* name) {
                QWidget* notice = panel.shown<QWidget>(name);
                for (QLabel* label : notice ? notice->findChildren<QLabel*>() : QList<QLabel*>{}) {
                    if (!label->pixmap().isNull()) {
                        return label->pixmap().deviceIndependentSize().toSize();
                    }
                }
                return QSize();
            };
            sizes["shield"] = panel.shown<QLabel>("shield")->pixmap().deviceIndependentSize().toSize();
            sizes["alert symbol"] = symbolIn("alert");
            sizes["sleep symbol"] = symbolIn("sleep");
            auto* box = panel.shown<QCheckBox>("pause");
            QStyleOptionButton option;
            option.initFrom(box);
            // The switch's box is measured as the style places its indicator, not as the whole
            // check box.
            sizes["switch"] = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).size();
            auto* removal = panel.menu->findChild<QToolButton*>("revoke");
            // A minimum size larger than the hint also counts.
            sizes["removal"] = removal->sizeHint().expandedTo(removal->minimumSize());
        }
        // Restored so the next measurement and later tests start from the same sheet.
        qApp->setStyleSheet(savedSheet);
        return sizes;
    };
    for (const QString& family : test::desktopFontFamilies()) {
        SCOPED_TRACE(family.toStdString());
        const auto small = sizesAt(family, 12);
        const auto large = sizesAt(family, 18);
        for (const auto& [name, size] : small) {
            SCOPED_TRACE(name);
            ASSERT_FALSE(size.isEmpty());
            const QSize grown = large.at(name);
            // 18/12 is 1.5, allowed 0.1 either way: a 16-pixel shield at 12 must come out from
            // about 22.4 to 25.6, so 23 passes and 22 fails.
            EXPECT_NEAR(grown.width() / double(size.width()), 1.5, 0.1)
                << size.width() << " " << grown.width();
            EXPECT_NEAR(grown.height() / double(size.height()), 1.5, 0.1)
                << size.height() << " " << grown.height();
        }
    }
}

// The update row is offered only while the updater can check; a check closes the panel first.
TEST(MenuView, TheUpdateRowFollowsTheUpdater) {
    int checks = 0;
    // A backend that offers checks and counts them, with the updater started.
    Panel panel(connected(), 0, ServiceStatus::enabled, std::make_unique<Updates>(true, &checks), true);
    auto* update = panel.shown<QAbstractButton>("checkForUpdates");
    ASSERT_TRUE(update->isEnabled());
    update->click();
    // A single click both dismisses the panel once and asks for one check.
    EXPECT_EQ(panel.dismissed, 1);
    EXPECT_EQ(checks, 1);
}

// The panel grows with the desktop's font as its text does: a phone's name shown whole at the font the
// panel is laid out for stays whole with a larger one.
TEST(MenuView, APhonesNameKeepsItsRoomAsTheFontGrows) {
    test::ApplicationFont font;
    for (const int fontPx : {13, 15, 18}) {
        SCOPED_TRACE(fontPx);
        font.setPixelSize(fontPx);
        // Laid out with no phone first; the named phone arrives in a later answer.
        Panel panel(connected(), 0, ServiceStatus::enabled);
        panel.views.agentAnswers(connected(),
                                 {{"phone-1", "iPhone 15 Pro của Nguyễn Lan", wallClockNow(), {}}},
                                 std::nullopt, false);
        settle();
        const auto* name = panel.shown<app::ui::ElidingLabel>("phoneName");
        // shownText equals fullText only when the label did not shorten the name.
        EXPECT_TRUE(name && name->shownText() == name->fullText())
            << (name ? name->shownText().toStdString() : "no name shown");
    }
}

} // namespace
} // namespace kestrava
