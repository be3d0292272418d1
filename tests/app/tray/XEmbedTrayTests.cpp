// The XEmbed tray as it is: trayer on an X server of the test's own, found by the application's watch and
// given the real application's icon where no panel's host draws our item or the panel's watcher hangs, also
// after the icon's own connection is cut; trays the tests play for what trayer never does (draw late,
// compose on a visual with an alpha channel, hand the icon back, take the last tray's window number); and
// the real application's bus side against the requests any program on the bus may make.
#include "app/async/QtScheduler.hpp"
#include "app/desktop/XAtom.hpp"
#include "app/desktop/XConnection.hpp"
#include "app/desktop/XRootWindow.hpp"
#include "app/desktop/XWindowImage.hpp"
#include "app/tray/BusMenuStructures.hpp"
#include "app/tray/TrayIconSwitch.hpp"
#include "app/tray/XEmbedTrayWatch.hpp"
#include "tests/app-support/HostMenuEntry.hpp"
#include "tests/app-support/PanelWindow.hpp"
#include "tests/app-support/PlayedTray.hpp"
#include "tests/app-support/PlayedWatcher.hpp"
#include "tests/app-support/QtLoop.hpp"
#include "tests/app-support/SwaySession.hpp"
#include "tests/app-support/Trayer.hpp"
#include "tests/app-support/VirtualPointer.hpp"
#include "tests/app-support/XvfbDisplay.hpp"
#include "tests/support/PrivateSessionBus.hpp"
#include "tests/support/SignalListener.hpp"
#include "tests/support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <thread>

namespace kestrava {
namespace {

using namespace std::chrono_literals;

// Servers and clients start slowly on a busy machine.
constexpr auto patience = 60s;

void end(test::AgentProcess& program) {
    program.signal(SIGTERM);
    program.waitForExit(patience);
}

// A tray that starts is found, whether before or after the watch; one that ends is gone, and one that
// starts again is found again.
TEST(XEmbedTrayWatch, FollowsATrayThatComesAndGoes) {
    if (const auto missing = test::XvfbDisplay::whyMissing({QStringLiteral("trayer")})) {
        GTEST_SKIP() << *missing;
    }
    test::ensureQtApplication();
    const test::TemporaryDirectory home;
    const test::XvfbDisplay x(home.path());
    app::XConnection connection(x.name());
    const app::XEmbedTrayWatch watch(connection);
    EXPECT_FALSE(watch.present());
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        std::optional<test::Trayer> trayer(std::in_place, x);
        EXPECT_TRUE(test::runQtUntil([&] { return watch.present(); }, {}, patience));
        trayer.reset();
        EXPECT_TRUE(test::runQtUntil([&] { return !watch.present(); }, {}, patience));
    }
    for (const QString& unreachable : {QString(), QStringLiteral(":65000")}) {
        app::XConnection none(unreachable);
        EXPECT_FALSE(app::XEmbedTrayWatch(none).present());
    }
}

// The application's icon switch on no bus, so that the XEmbed icon is its one icon, drawn as a red disc on a
// transparent ground, beside a tray the test plays.
class OwnXEmbedIconTest : public testing::Test {
protected:
    OwnXEmbedIconTest() { test::ensureQtApplication(); }

    void SetUp() override {
        if (const auto missing = test::XvfbDisplay::whyMissing()) {
            GTEST_SKIP() << *missing;
        }
        x.emplace(home.path());
        menu = std::make_unique<QMenu>();
    }

    void startIcon() {
        icon.emplace(*menu, QDBusConnection(QStringLiteral("no bus")), scheduler, x->name());
        QPixmap disc(64, 64);
        disc.fill(Qt::transparent);
        QPainter painter(&disc);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 0, 0));
        painter.drawEllipse(QRect(16, 16, 32, 32));
        painter.end();
        icon->setIcon(QIcon(disc));
    }
    bool docked() const { return tray && tray->icon() != XCB_WINDOW_NONE; }
    // Whether the tray shows the icon's red in its middle and its own background in its corners.
    bool showsTheIconOverItsBackground() const {
        const QImage shown = docked() ? tray->shownIcon() : QImage();
        if (shown.isNull()) {
            return false;
        }
        const QRgb middle = shown.pixel(shown.rect().center());
        const QRgb ground =
            qRgb(qRed(tray->background()), qGreen(tray->background()), qBlue(tray->background()));
        const int right = shown.width() - 1;
        const int bottom = shown.height() - 1;
        const std::array corners{QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)};
        return qRed(middle) > 200 && qGreen(middle) < 60 && qBlue(middle) < 60 &&
               std::ranges::all_of(
                   corners, [&](QPoint corner) { return (shown.pixel(corner) | 0xff000000u) == ground; });
    }

    const test::TemporaryDirectory home;
    std::optional<test::XvfbDisplay> x;
    std::optional<test::PlayedTray> tray;
    app::QtScheduler scheduler;
    // Made once the test has its QApplication.
    std::unique_ptr<QMenu> menu;
    std::optional<app::TrayIconSwitch> icon;
};

// Wherever the tray draws behind its icons, its own background shows around the icon, also when it draws
// only after it took the icon in and tells the icon nothing of it, and where the icon cannot read it, partly
// off the screen; a tray that names a visual with an alpha channel gets the icon on that visual, clear around
// the disc, to compose over its background itself.
TEST_F(OwnXEmbedIconTest, TheTraysOwnBackgroundShowsAroundTheIcon) {
    struct Row {
        const char* name;
        test::PlayedTray::Manner manner;
    };
    for (const Row& row :
         {Row{"a tray that draws late", {}}, Row{"a tray partly off the screen", {.top = -12}},
          Row{"a tray that composes its icons", {.alphaVisual = true}}}) {
        SCOPED_TRACE(row.name);
        tray.emplace(*x, row.manner);
        startIcon();
        EXPECT_TRUE(test::runQtUntil([&] { return showsTheIconOverItsBackground(); }, {}, patience));
        tray->paint(qRgb(42, 111, 176));
        EXPECT_TRUE(test::runQtUntil([&] { return showsTheIconOverItsBackground(); }, {}, patience));
        icon.reset();
        tray.reset();
    }
}

// Whether `window` is there on `display`.
bool windowExists(const QString& display, xcb_window_t window) {
    xcb_connection_t* x = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
    const bool there = attributes != nullptr;
    std::free(attributes);
    xcb_disconnect(x);
    return there;
}

// A tray that hands the icon back to the root window, as one does that quits, leaves no icon on the
// desktop.
TEST_F(OwnXEmbedIconTest, AnIconHandedBackLeavesTheDesktop) {
    tray.emplace(*x, test::PlayedTray::Manner{});
    startIcon();
    ASSERT_TRUE(test::runQtUntil([&] { return docked(); }, {}, patience));
    const xcb_window_t handed = tray->icon();
    tray->handBack();
    EXPECT_TRUE(test::runQtUntil([&] { return !windowExists(x->name(), handed); }, {}, patience));
}

// A tray that ends and one that starts in its place, whose window has the same number as the last one's
// (the server gives the next client the numbers of the one that left), gets the icon.
TEST_F(OwnXEmbedIconTest, TheIconDocksInATrayWithTheLastOnesWindowNumber) {
    tray.emplace(*x, test::PlayedTray::Manner{});
    startIcon();
    ASSERT_TRUE(test::runQtUntil([&] { return docked(); }, {}, patience));
    const xcb_window_t number = tray->window();
    // Made before the tray ends, so as not to take its numbers.
    xcb_connection_t* probe = xcb_connect(x->name().toLocal8Bit().constData(), nullptr);
    const xcb_atom_t selection = app::internAtom(probe, "_NET_SYSTEM_TRAY_S0");
    tray.reset();
    // Without the application hearing of it meanwhile: its events wait for the Qt loop.
    const auto owner = [&] {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(probe, xcb_get_selection_owner(probe, selection), nullptr);
        const xcb_window_t found = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
        std::free(reply);
        return found;
    };
    const auto limit = std::chrono::steady_clock::now() + patience;
    while (owner() != XCB_WINDOW_NONE && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(10ms);
    }
    xcb_disconnect(probe);
    tray.emplace(*x, test::PlayedTray::Manner{});
    ASSERT_EQ(tray->window(), number);
    EXPECT_TRUE(test::runQtUntil([&] { return docked(); }, {}, patience));
}

// The startup notification id of `window` on `display`, as a window manager reads it; empty where it has
// none.
QByteArray startupIdOf(const QString& display, xcb_window_t window) {
    xcb_connection_t* x = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x,
                               xcb_get_property(x, false, window, app::internAtom(x, "_NET_STARTUP_ID"),
                                                app::internAtom(x, "UTF8_STRING"), 0, 256),
                               nullptr);
    QByteArray id;
    if (reply) {
        id = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                        xcb_get_property_value_length(reply));
    }
    std::free(reply);
    xcb_disconnect(x);
    return id;
}

// What the screen of `display` shows in `area`, as 32-bit RGB; null where it cannot be read.
QImage screenPixels(const QString& display, const QRect& area) {
    xcb_connection_t* x = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const QImage shown = app::readWindowImage(x, root, area).value_or(QImage());
    xcb_disconnect(x);
    return shown;
}

// How many of `image`'s pixels have the red of the shield that tells of a problem.
qsizetype redPixelsIn(const QImage& image) {
    qsizetype red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel) > 200 && qGreen(pixel) < 120 && qBlue(pixel) < 120 ? 1 : 0;
        }
    }
    return red;
}

class RealApplicationTest : public testing::Test {
protected:
    RealApplicationTest() { test::ensureQtApplication(); }
    ~RealApplicationTest() override {
        if (application) {
            end(*application);
        }
        QDBusConnection::disconnectFromBus(asker);
    }

    void SetUp() override {
        if (const auto missing = test::XvfbDisplay::whyMissing({QStringLiteral("trayer")})) {
            GTEST_SKIP() << *missing;
        }
        x.emplace(home.path());
        trayer.emplace(*x);
    }

    // What the application runs with as a user starts it, on the test's session bus, with no agent.
    std::vector<std::pair<std::string, std::string>> applicationEnvironment() const {
        return {{"KESTRAVA_TEST_HARNESS", "1"},
                {"QT_QPA_PLATFORM", ""},
                {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                {"XDG_CONFIG_HOME", (home / "config").string()}};
    }
    // The application on the test's display; in a session that also names a Wayland compositor, the X
    // display is its Xwayland.
    std::unique_ptr<test::AgentProcess> run(const std::string& wayland = {}) const {
        auto environment = applicationEnvironment();
        environment.emplace_back("WAYLAND_DISPLAY", wayland);
        return x->run(QStringLiteral(KESTRAVA_APP_PATH), {}, environment);
    }
    void startApplication(const std::string& wayland = {}) { started(run(wayland)); }
    // Keeps `program` as the application, once it shows its windows.
    void started(std::unique_ptr<test::AgentProcess> program) {
        application = std::move(program);
        ASSERT_TRUE(test::runQtUntil(
            [&] {
                return application->output().find("kestrava: shows its windows on xcb\n") !=
                       std::string::npos;
            },
            {}, patience))
            << application->output();
    }
    QString itemService() const {
        return QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(application->pid());
    }
    // A call to the application as any program on the bus makes it, and its answer, or nothing when none
    // came within `limit`.
    std::optional<QDBusMessage> ask(const QString& path, const QString& interface, const QString& method,
                                    const QVariantList& arguments, std::chrono::milliseconds limit) {
        auto call = QDBusMessage::createMethodCall(itemService(), path, interface, method);
        call.setArguments(arguments);
        QDBusPendingCall pending = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), asker)
                                       .asyncCall(call, static_cast<int>(patience / 1ms));
        if (!test::runQtUntil([&] { return pending.isFinished(); }, {}, limit)) {
            return std::nullopt;
        }
        return pending.reply();
    }
    // Whether the application answers a call that its interface thread serves within a moment.
    bool answersAtOnce() {
        const auto answer = ask(QStringLiteral("/StatusNotifierItem"),
                                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Id")}, 3s);
        return answer && answer->type() == QDBusMessage::ReplyMessage;
    }
    // The most memory the application has held at once, in KiB.
    long peakMemory() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(application->pid()));
        if (!status.open(QIODevice::ReadOnly)) {
            return -1;
        }
        const QRegularExpression peak(QStringLiteral("VmHWM:\\s*(\\d+) kB"));
        return peak.match(QString::fromLatin1(status.readAll())).captured(1).toLong();
    }
    bool docked() const { return test::dockedInTrayer(x->windowTree()).has_value(); }
    // The top-level window of the application titled `title`; none while there is none.
    std::optional<xcb_window_t> windowTitled(const QString& title) const {
        const QRegularExpression line(QStringLiteral("0x([0-9a-f]+) \"%1\": \\(").arg(title));
        const auto found = line.match(x->windowTree());
        return found.hasMatch() ? std::optional(xcb_window_t(found.captured(1).toUInt(nullptr, 16)))
                                : std::nullopt;
    }
    // The application as it starts for a user who has been through the first-run guide: with no window
    // open.
    void asAReturningUser() const {
        std::filesystem::create_directories(home / "config/kestrava");
        std::ofstream(home / "config/kestrava/Kestrava.conf") << "[General]\nonboardingDone=true\n";
    }
    // The panel, which the icon's tooltip, a small window of the same title, is not.
    std::optional<test::PanelWindow> panel() const {
        return test::panelWindowIn(x->windowTree(), {150, 150});
    }
    // Whether the panel stays open a second more.
    bool panelStays() const {
        test::runQtUntil([] { return false; }, {}, 1s);
        return panel().has_value();
    }
    // Where trayer shows the application's icon drawn with its red shield, once it does; none while it does
    // not.
    std::optional<QRect> iconDrawnInTrayer() const {
        const auto docked = test::dockedInTrayer(x->windowTree());
        return docked && !docked->place.isEmpty() &&
                       redPixelsIn(screenPixels(x->name(), docked->place)) >
                           docked->place.width() * docked->place.height() / 8
                   ? std::optional(docked->place)
                   : std::nullopt;
    }
    // The primary button pressed or released at `at`, as a person's click does.
    void button(const char* upOrDown, QPoint at, const char* which = "1") const {
        EXPECT_EQ(x->run(QStringLiteral("xdotool"),
                         {"mousemove", std::to_string(at.x()), std::to_string(at.y()), upOrDown, which})
                      ->waitForExit(patience),
                  0);
    }
    // The button held down as long as a person holds it.
    static void hold(std::chrono::milliseconds time) {
        test::runQtUntil([] { return false; }, {}, time);
    }
    // A host's click on the application's item, reported at `point`.
    void activateItemAt(QPoint point) const {
        const QDBusMessage activated =
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), asker)
                .call(QDBusMessage::createMethodCall(itemService(), QStringLiteral("/StatusNotifierItem"),
                                                     QStringLiteral("org.kde.StatusNotifierItem"),
                                                     QStringLiteral("Activate"))
                      << point.x() << point.y());
        EXPECT_NE(activated.type(), QDBusMessage::ErrorMessage) << activated.errorMessage().toStdString();
    }

    const QString asker = QStringLiteral("asker");
    test::PrivateSessionBus bus;
    const test::TemporaryDirectory home;
    std::optional<test::XvfbDisplay> x;
    std::optional<test::Trayer> trayer;
    std::unique_ptr<test::AgentProcess> application;
};

// Where no host draws items, alone or beside a watcher that has none (a desktop daemon's), the icon is the
// application's own in trayer, and the panel does not open as a window; a tray that restarts gets the icon
// again.
TEST_F(RealApplicationTest, TheIconShowsInTrayerWhereNoHostDrawsItems) {
    for (const bool watcherThere : {false, true}) {
        SCOPED_TRACE(watcherThere ? "beside a watcher with no host" : "trayer alone");
        test::PlayedWatcher watcher(bus.address(), {.host = false});
        if (watcherThere) {
            watcher.start();
        }
        startApplication();
        EXPECT_TRUE(test::runQtUntil([&] { return docked(); }, {}, patience))
            << x->windowTree().toStdString() << application->output();
        EXPECT_FALSE(test::panelWindowIn(x->windowTree()).has_value()) << x->windowTree().toStdString();
        EXPECT_EQ(watcher.asked(), watcherThere ? QStringList{itemService()} : QStringList{});

        trayer.reset();
        trayer.emplace(*x);
        EXPECT_TRUE(test::runQtUntil([&] { return docked(); }, {}, patience))
            << x->windowTree().toStdString() << application->output();
        end(*application);
        application.reset();
    }
}

// Beside a watcher with no host, the icon is a window in trayer's panel, drawn with the red shield (no
// agent) over the panel's own background; a click on it opens the panel, a secondary click the menu. So
// again in the trayer that starts after the first one ended.
TEST_F(RealApplicationTest, TheIconDocksInTrayerAndAnswersItsClicks) {
    if (const auto missing = test::XvfbDisplay::whyMissing({QStringLiteral("xdotool")})) {
        GTEST_SKIP() << *missing;
    }
    test::PlayedWatcher watcher(bus.address(), {.host = false});
    watcher.start();
    startApplication();
    // Held as a person holds it: what a press opens must still take the pointer once the button is up.
    const auto click = [&](QPoint at, const char* which) {
        button("mousedown", at, which);
        hold(80ms);
        button("mouseup", at, which);
    };
    // The first-run guide opens by itself, and would close the panel as it comes.
    ASSERT_TRUE(test::runQtUntil(
        [&] { return x->windowTree().contains(QStringLiteral("\"Hướng dẫn Kestrava\"")); }, {}, patience))
        << x->windowTree().toStdString();
    // Away from the tray and from the guide.
    const QPoint elsewhere(2, 790);
    // The panel or the menu, not the icon's tooltip, which the pointer held on the icon brings up.
    const auto shown = [&] { return test::panelWindowIn(x->windowTree(), {60, 60}); };
    // A click elsewhere closes what shows. The popup takes the pointer a moment after it maps, and a click
    // in that moment passes it by: the click is made again while it stays, which never helps a popup that
    // could not take the pointer at all.
    const auto closesOnAClickElsewhere = [&] {
        const auto until = std::chrono::steady_clock::now() + patience;
        do {
            click(elsewhere, "1");
            if (test::runQtUntil([&] { return !shown().has_value(); }, {}, 1s)) {
                return true;
            }
        } while (std::chrono::steady_clock::now() < until);
        return false;
    };
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        std::optional<test::DockedWindow> icon;
        ASSERT_TRUE(test::runQtUntil(
            [&] { return (icon = test::dockedInTrayer(x->windowTree())).has_value(); }, {}, patience))
            << x->windowTree().toStdString() << application->output();
        // A tray that has just started may still move its window, and the icon with it.
        QRect place = icon->place;
        EXPECT_TRUE(test::runQtUntil(
            [&] {
                const auto docked = test::dockedInTrayer(x->windowTree());
                place = docked ? docked->place : QRect();
                return !place.isEmpty() &&
                       redPixelsIn(screenPixels(x->name(), place)) > place.width() * place.height() / 8;
            },
            {}, patience))
            << x->windowTree().toStdString();
        const QImage panelBackground = screenPixels(x->name(), QRect(place.left() - 1, place.top(), 1, 1));
        EXPECT_EQ(screenPixels(x->name(), place).pixel(0, 0), panelBackground.pixel(0, 0));

        click(place.center(), "1");
        // It hangs from the icon, once the window manager has placed it.
        std::optional<test::PanelWindow> panel;
        EXPECT_TRUE(test::runQtUntil(
            [&] {
                panel = shown();
                return panel && panel->place.top() > place.top() && panel->place.left() <= place.right() &&
                       panel->place.right() >= place.left();
            },
            {}, patience))
            << x->windowTree().toStdString() << application->output();
        EXPECT_TRUE(closesOnAClickElsewhere()) << x->windowTree().toStdString();

        // The menu: a window of the application's like the panel, of its own size.
        click(place.center(), "3");
        std::optional<test::PanelWindow> menu;
        EXPECT_TRUE(test::runQtUntil(
            [&] {
                menu = shown();
                return menu && panel && menu->place.size() != panel->place.size();
            },
            {}, patience))
            << x->windowTree().toStdString() << application->output();
        EXPECT_TRUE(closesOnAClickElsewhere()) << x->windowTree().toStdString();

        trayer.reset();
        trayer.emplace(*x);
    }
}

// A client that cuts the icon's connection to the X server (xkill on the icon) leaves the application
// running and its icon back in trayer in a moment, on a new connection; the log tells of both.
TEST_F(RealApplicationTest, TheIconComesBackAfterItsConnectionIsCut) {
    startApplication();
    std::optional<test::DockedWindow> icon;
    ASSERT_TRUE(test::runQtUntil([&] { return (icon = test::dockedInTrayer(x->windowTree())).has_value(); },
                                 {}, patience))
        << x->windowTree().toStdString() << application->output();
    // Its end seen first: the icon that comes back may have the same number, as the server gives a client
    // that connects the numbers of the one that left.
    xcb_connection_t* killer = xcb_connect(x->name().toLocal8Bit().constData(), nullptr);
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(killer, icon->id, XCB_CW_EVENT_MASK, &structure);
    xcb_kill_client(killer, icon->id);
    xcb_flush(killer);
    bool ended = false;
    EXPECT_TRUE(test::runQtUntil(
        [&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(killer)) {
                ended = ended || (event->response_type & 0x7f) == XCB_DESTROY_NOTIFY;
                std::free(event);
            }
            return ended;
        },
        {}, patience));
    xcb_disconnect(killer);
    EXPECT_TRUE(test::runQtUntil([&] { return docked(); }, {}, patience))
        << x->windowTree().toStdString() << application->output();
    // Where the system has a journal, the lines are there instead.
    if (!std::filesystem::exists("/run/systemd/journal/socket")) {
        EXPECT_TRUE(test::runQtUntil(
            [&] {
                return application->output().find("connected again to the X display") != std::string::npos;
            },
            {}, patience))
            << application->output();
        EXPECT_NE(application->output().find("lost the connection to the X display"), std::string::npos);
    }
}

// Where a host draws items, the icon is our item, listed by a watcher whose object answers only after a
// moment, and not in trayer; when the host goes the icon goes to trayer, and back to the host when it
// comes again. Only the connection that serves the menu tells of its changes.
TEST_F(RealApplicationTest, TheIconFollowsAHostThatComesAndGoes) {
    test::PlayedWatcher watcher(bus.address(), {.refusals = 2});
    watcher.start();
    test::SignalListener menuChanges(bus.address(), "com.canonical.dbusmenu");
    startApplication();
    ASSERT_TRUE(
        test::runQtUntil([&] { return watcher.listed() == QStringList{itemService()}; }, {}, patience))
        << application->output();
    const QString owner = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), asker)
                              .interface()
                              ->serviceOwner(itemService());
    EXPECT_FALSE(docked());

    watcher.setHost(false);
    EXPECT_TRUE(test::runQtUntil([&] { return docked(); }, {}, patience))
        << x->windowTree().toStdString() << application->output();
    watcher.setHost(true);
    EXPECT_TRUE(test::runQtUntil([&] { return !docked(); }, {}, patience))
        << x->windowTree().toStdString() << application->output();
    EXPECT_FALSE(test::panelWindowIn(x->windowTree()).has_value());

    std::vector<std::string> senders;
    EXPECT_TRUE(test::runQtUntil([&] {
        while (const auto change = menuChanges.next(0ms)) {
            senders.push_back(change->sender);
        }
        return !senders.empty();
    }));
    EXPECT_EQ(senders, std::vector<std::string>(senders.size(), owner.toStdString()));
}

// On X11 the pointer is on the icon the user just clicked: the panel hangs there, below the top bar and
// ending at the click, where the host reports its panel's origin, or the click in its own logical pixels
// at 200 %.
TEST_F(RealApplicationTest, OnX11ThePanelOpensAtTheIconWhateverPointItsHostReports) {
    test::PlayedWatcher watcher(bus.address(), {});
    watcher.start();
    const QPoint click(1100, 10);
    struct Case {
        const char* what;
        int dotsPerInch;
        QPoint reported;
    };
    for (const Case& c : {Case{"a panel's origin", 96, {0, 25}},
                          Case{"a tray's own logical pixels at 200 %", 192, click / 2}}) {
        SCOPED_TRACE(c.what);
        x->prepareDesktop(c.dotsPerInch, click);
        startApplication();
        ASSERT_TRUE(test::runQtUntil([&] { return watcher.listed().contains(itemService()); }, {}, patience))
            << application->output();
        // The first-run guide opens by itself, and takes the focus.
        ASSERT_TRUE(test::runQtUntil(
            [&] { return x->windowTree().contains(QStringLiteral("\"Hướng dẫn Kestrava\"")); }, {}, patience))
            << x->windowTree().toStdString();

        activateItemAt(c.reported);
        std::optional<test::PanelWindow> panel;
        ASSERT_TRUE(test::runQtUntil(
            [&] { return (panel = test::panelWindowIn(x->windowTree())).has_value(); }, {}, patience))
            << x->windowTree().toStdString();
        const QRect& place = panel->place;
        EXPECT_NEAR(place.right(), click.x(), 2) << place.x() << " " << place.width();
        EXPECT_LT(place.top(), 64);
        EXPECT_GT(place.top(), click.y());
        end(*application);
        application.reset();
    }
}

// On a bottom bar, a host that reports its panel's size rather than the click, x 0 and y the bar's height, as
// MATE's notification area does: the panel opens at the icon the pointer is on, above the bar, and stays.
TEST_F(RealApplicationTest, OnX11ThePanelOpensAtTheIconOfABottomBarWhoseHostReportsItsSize) {
    if (const auto missing =
            test::XvfbDisplay::whyMissing({QStringLiteral("openbox"), QStringLiteral("xprop")})) {
        GTEST_SKIP() << *missing;
    }
    asAReturningUser();
    trayer.reset();
    const auto manager = x->run(QStringLiteral("openbox"), {});
    // The bar starts once the window manager has, which leaves the bar's strip out of the free area.
    ASSERT_TRUE(test::runQtUntil([&] { return x->freeArea().isValid(); }, {}, patience)) << manager->output();
    trayer.emplace(*x, 40, test::TrayerEdge::bottom);
    ASSERT_TRUE(test::runQtUntil([&] { return x->freeArea() == QRect(0, 0, 1280, 760); }, {}, patience))
        << manager->output();
    const QPoint icon(1100, 780);
    x->prepareDesktop(96, icon);
    test::PlayedWatcher watcher(bus.address(), {});
    watcher.start();
    startApplication();
    // Listed, and the watcher's answer on its host given: the host's click comes after it.
    ASSERT_TRUE(test::runQtUntil(
        [&] { return watcher.listed().contains(itemService()) && watcher.received() >= 2; }, {}, patience))
        << application->output();

    activateItemAt(QPoint(0, 40));
    // Ending at the icon, above the bar.
    EXPECT_TRUE(test::runQtUntil(
        [&] {
            const auto shown = panel();
            return shown && std::abs(shown->place.right() - icon.x()) <= 2 && shown->place.bottom() == 759;
        },
        {}, patience))
        << x->windowTree().toStdString() << application->output();
    EXPECT_TRUE(panelStays()) << x->windowTree().toStdString();
    manager->signal(SIGTERM);
    manager->waitForExit(patience);
}

// A click on the shield while the panel is open closes it, however long the button is held, though its
// press closes the panel before the click reaches the application: on the XEmbed icon, which sees only the
// release, and at a host, which reports the click once the button is up. The next click opens the panel
// again, also after a press that closed it and that the host reported no click for.
TEST_F(RealApplicationTest, ASecondClickOnTheIconClosesThePanel) {
    if (const auto missing = test::XvfbDisplay::whyMissing({QStringLiteral("xdotool")})) {
        GTEST_SKIP() << *missing;
    }
    asAReturningUser();
    for (const bool atAHost : {false, true}) {
        SCOPED_TRACE(atAHost ? "our item at a host" : "the XEmbed icon in trayer");
        test::PlayedWatcher watcher(bus.address(), {});
        if (atAHost) {
            watcher.start();
        }
        startApplication();
        std::optional<QRect> docked;
        ASSERT_TRUE(test::runQtUntil(
            [&] {
                return atAHost ? watcher.listed().contains(itemService()) && watcher.received() >= 2
                               : (docked = iconDrawnInTrayer()).has_value();
            },
            {}, patience))
            << x->windowTree().toStdString() << application->output();
        const QPoint icon = atAHost ? QPoint(1100, 10) : docked->center();
        // The host reports the click once the button is up, where it reports it.
        const auto release = [&](bool reported) {
            button("mouseup", icon);
            if (atAHost && reported) {
                activateItemAt(icon);
            }
        };
        const auto opens = [&] {
            button("mousedown", icon);
            hold(80ms);
            release(true);
            ASSERT_TRUE(test::runQtUntil([&] { return panel().has_value(); }, {}, patience))
                << x->windowTree().toStdString() << application->output();
            EXPECT_TRUE(panelStays()) << x->windowTree().toStdString();
        };
        const auto closes = [&](std::chrono::milliseconds held, bool reported) {
            button("mousedown", icon);
            EXPECT_TRUE(test::runQtUntil([&] { return !panel(); }, {}, patience))
                << x->windowTree().toStdString();
            hold(held);
            release(reported);
        };
        for (const auto held : {80ms, 1500ms}) {
            SCOPED_TRACE(held.count());
            opens();
            closes(held, true);
            EXPECT_FALSE(panelStays()) << x->windowTree().toStdString() << application->output();
        }
        if (atAHost) {
            opens();
            closes(80ms, false);
            opens();
        }
        end(*application);
        application.reset();
    }
}

// A tray that comes after the application, which showed the panel as a window for want of one, takes the
// panel over: the window closes once the icon shows, and the first click on the icon opens the panel there.
TEST_F(RealApplicationTest, ATrayThatComesLaterTakesThePanelOver) {
    if (const auto missing = test::XvfbDisplay::whyMissing({QStringLiteral("xdotool")})) {
        GTEST_SKIP() << *missing;
    }
    asAReturningUser();
    trayer.reset();
    startApplication();
    ASSERT_TRUE(test::runQtUntil([&] { return panel().has_value(); }, {}, patience))
        << x->windowTree().toStdString() << application->output();

    trayer.emplace(*x);
    std::optional<QRect> icon;
    ASSERT_TRUE(test::runQtUntil([&] { return (icon = iconDrawnInTrayer()).has_value(); }, {}, patience))
        << x->windowTree().toStdString() << application->output();
    EXPECT_TRUE(test::runQtUntil([&] { return !panel(); }, {}, patience)) << x->windowTree().toStdString();

    button("mousedown", icon->center());
    hold(80ms);
    button("mouseup", icon->center());
    // It hangs from the icon.
    EXPECT_TRUE(test::runQtUntil(
        [&] {
            const auto shown = panel();
            return shown && shown->place.top() > icon->top() && shown->place.left() <= icon->right() &&
                   shown->place.right() >= icon->left();
        },
        {}, patience))
        << x->windowTree().toStdString() << application->output();
    EXPECT_TRUE(panelStays()) << x->windowTree().toStdString();
}

// A watcher that holds its name and answers nothing, as a hung panel's, counts as absent: the icon shows
// in trayer within a few seconds, not the minutes the watcher's calls would take, and the application
// answers its own bus calls at once throughout. Once the watcher answers again the icon is our item, which
// it lists, and no longer in trayer.
TEST_F(RealApplicationTest, ASilentWatcherNeitherHidesTheIconNorFreezesTheApplication) {
    test::PlayedWatcher watcher(bus.address(), {.answers = false});
    watcher.start();
    startApplication();
    ASSERT_TRUE(test::runQtUntil([&] { return answersAtOnce(); }, {}, patience)) << application->output();
    bool answered = true;
    EXPECT_TRUE(test::runQtUntil(
        [&] {
            answered = answersAtOnce() && answered;
            return docked();
        },
        {}, 30s))
        << x->windowTree().toStdString() << application->output();
    // A moment more, in which a question to the watcher would hang.
    test::runQtUntil(
        [&] {
            answered = answersAtOnce() && answered;
            return false;
        },
        {}, 5s);
    EXPECT_TRUE(answered);

    watcher.setManner({});
    EXPECT_TRUE(test::runQtUntil([&] { return watcher.listed() == QStringList{itemService()} && !docked(); },
                                 {}, patience))
        << x->windowTree().toStdString() << application->output();
    EXPECT_TRUE(answersAtOnce());
}

// Any program on the bus may call the menu: requests that name an entry a million times, or a million
// entries, are answered or refused within a few times what the same request takes to reach the application
// and be refused there unread (its way over the bus, which a busy machine slows as much), with no more
// memory than a few such requests take on the bus, and the application stays on the bus, its menu as it
// was.
TEST_F(RealApplicationTest, NoMenuRequestStallsSwellsOrDropsTheApplication) {
    app::registerBusMenuTypes();
    startApplication();
    ASSERT_TRUE(test::runQtUntil([&] { return answersAtOnce(); }, {}, patience)) << application->output();
    const QString menuPath = QStringLiteral("/MenuBar");
    const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
    const auto layout = [&] {
        const auto answer =
            ask(menuPath, menuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList{}}, patience);
        return answer ? test::hostMenuEntryOf(answer->arguments().value(1).value<QDBusArgument>())
                      : test::HostMenuEntry{};
    };
    const test::HostMenuEntry before = layout();
    // A separator: a click on it does nothing, however often it comes.
    const auto separator =
        std::find_if(before.children.begin(), before.children.end(), [](const auto& entry) {
            return entry.properties.value(QStringLiteral("type")) == QStringLiteral("separator");
        });
    ASSERT_NE(separator, before.children.end());
    constexpr int many = 1'000'000;
    QList<int> every(many);
    std::iota(every.begin(), every.end(), 0);
    const QList<int> repeated(many, separator->id);
    const auto clicks = [](const QList<int>& ids) {
        QList<app::BusMenuEvent> events;
        for (const int id : ids) {
            events.push_back({id, QStringLiteral("clicked"), QDBusVariant(0), 0});
        }
        return QVariant::fromValue(events);
    };
    struct Request {
        const char* name;
        QString method;
        QVariantList arguments;
    };
    const std::vector<Request> requests{
        {"properties, one entry named a million times",
         "GetGroupProperties",
         {QVariant::fromValue(repeated), QStringList{}}},
        {"properties, a million entries", "GetGroupProperties", {QVariant::fromValue(every), QStringList{}}},
        {"showing, one entry named a million times", "AboutToShowGroup", {QVariant::fromValue(repeated)}},
        {"showing, a million entries", "AboutToShowGroup", {QVariant::fromValue(every)}},
        {"clicks, one entry a million times", "EventGroup", {clicks(repeated)}},
        {"clicks, a million entries", "EventGroup", {clicks(every)}},
    };
    const long peakBefore = peakMemory();
    for (const Request& request : requests) {
        SCOPED_TRACE(request.name);
        const auto sent = std::chrono::steady_clock::now();
        const auto refused =
            ask(QStringLiteral("/NoMenu"), menuInterface, request.method, request.arguments, patience);
        ASSERT_TRUE(refused.has_value());
        ASSERT_EQ(refused->type(), QDBusMessage::ErrorMessage);
        const auto way =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        const auto answer = ask(menuPath, menuInterface, request.method, request.arguments, 1s + 4 * way);
        ASSERT_TRUE(answer.has_value()) << "its way over the bus took " << way.count() << " ms";
        EXPECT_NE(answer->type(), QDBusMessage::InvalidMessage);
        EXPECT_TRUE(answersAtOnce());
    }
    if (KESTRAVA_APP_PEAK_MEANINGFUL) {
        // Each request of about 60 MiB reaches the application twice, refused and answered; a request
        // read into memory whole would cost several times that.
        EXPECT_LT(peakMemory() - peakBefore, 160 * 1024) << peakBefore;
    }
    const test::HostMenuEntry after = layout();
    ASSERT_EQ(after.children.size(), before.children.size());
    for (std::size_t n = 0; n < after.children.size(); ++n) {
        EXPECT_EQ(after.children[n].id, before.children[n].id) << n;
    }
    // Each request found the method that takes it: Qt warns of none it could not hand to one.
    EXPECT_EQ(application->output().find("couldn't handle call"), std::string::npos) << application->output();
}

// Under Xwayland the panel that drops from the icon closes when the window manager names another window
// active, as it does when the user clicks a Wayland window: the popup's grab sees no such click. A notice
// that names the same window again, or the panel itself, leaves it open.
TEST_F(RealApplicationTest, UnderXwaylandThePanelClosesWhenAnotherWindowBecomesActive) {
    startApplication("wayland-of-the-test");
    ASSERT_TRUE(test::runQtUntil([&] { return docked(); }, {}, patience)) << application->output();
    // The first-run guide opens by itself: a window that takes the focus, which would close the panel.
    const QRegularExpression guideLine(QStringLiteral("0x([0-9a-f]+) \"Hướng dẫn Kestrava\": \\("));
    QRegularExpressionMatch guide;
    ASSERT_TRUE(
        test::runQtUntil([&] { return (guide = guideLine.match(x->windowTree())).hasMatch(); }, {}, patience))
        << x->windowTree().toStdString();
    xcb_connection_t* manager = xcb_connect(x->name().toLocal8Bit().constData(), nullptr);
    const xcb_window_t root = app::rootWindow(manager);
    const xcb_atom_t active = app::internAtom(manager, "_NET_ACTIVE_WINDOW");
    const auto nameActive = [&](xcb_window_t window) {
        xcb_change_property(manager, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(manager);
    };
    nameActive(guide.captured(1).toUInt(nullptr, 16));
    // A second start opens the first one's panel.
    EXPECT_EQ(run("wayland-of-the-test")->waitForExit(patience), 0);
    std::optional<test::PanelWindow> panel;
    ASSERT_TRUE(test::runQtUntil([&] { return (panel = test::panelWindowIn(x->windowTree())).has_value(); },
                                 {}, patience))
        << x->windowTree().toStdString() << application->output();

    for (const xcb_window_t same : {guide.captured(1).toUInt(nullptr, 16), panel->id}) {
        nameActive(same);
        test::runQtUntil([] { return false; }, {}, 1s);
        ASSERT_TRUE(test::panelWindowIn(x->windowTree()).has_value())
            << same << x->windowTree().toStdString();
    }
    nameActive(XCB_WINDOW_NONE);
    EXPECT_TRUE(
        test::runQtUntil([&] { return !test::panelWindowIn(x->windowTree()).has_value(); }, {}, patience))
        << x->windowTree().toStdString();
    xcb_disconnect(manager);
}

// A host that gives the item an activation token before a click, as hosts do where a compositor wants one
// before a window takes the focus, has it reach the window the click opens, under Xwayland as the startup
// notification id the window manager reads: the panel that a click on the icon opens, the about window
// that a click in the menu opens. Qt knows the method: it warns of no unknown call.
TEST_F(RealApplicationTest, UnderXwaylandTheHostsTokenReachesTheWindowItsClickOpens) {
    test::PlayedWatcher watcher(bus.address(), {});
    watcher.start();
    startApplication("wayland-of-the-test");
    ASSERT_TRUE(test::runQtUntil([&] { return watcher.listed().contains(itemService()); }, {}, patience))
        << application->output();
    // The first-run guide opens by itself, with no token.
    std::optional<xcb_window_t> guide;
    ASSERT_TRUE(test::runQtUntil(
        [&] { return (guide = windowTitled(QStringLiteral("Hướng dẫn Kestrava"))).has_value(); }, {},
        patience))
        << x->windowTree().toStdString();
    EXPECT_EQ(startupIdOf(x->name(), *guide), QByteArray());
    const auto provide = [&](const QString& token) {
        const auto answer =
            ask(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                QStringLiteral("ProvideXdgActivationToken"), {token}, patience);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->type(), QDBusMessage::ReplyMessage) << answer->errorMessage().toStdString();
    };

    provide(QStringLiteral("host-token-for-the-panel"));
    activateItemAt(QPoint(1100, 10));
    std::optional<test::PanelWindow> panel;
    ASSERT_TRUE(test::runQtUntil([&] { return (panel = test::panelWindowIn(x->windowTree())).has_value(); },
                                 {}, patience))
        << x->windowTree().toStdString() << application->output();
    // The window is in the tree from when it is made, a moment before it is shown.
    EXPECT_TRUE(test::runQtUntil(
        [&] { return startupIdOf(x->name(), panel->id) == QByteArray("host-token-for-the-panel"); }, {},
        patience))
        << startupIdOf(x->name(), panel->id).toStdString();

    provide(QStringLiteral("host-token-for-the-menu"));
    const auto menu = ask(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                          QStringLiteral("GetLayout"), {0, -1, QStringList{}}, patience);
    ASSERT_TRUE(menu.has_value());
    const test::HostMenuEntry entries =
        test::hostMenuEntryOf(menu->arguments().value(1).value<QDBusArgument>());
    // The fifth command: "Giới thiệu Kestrava".
    ASSERT_EQ(entries.children.size(), 8U);
    ask(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
        {entries.children[5].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U},
        patience);
    std::optional<xcb_window_t> about;
    ASSERT_TRUE(test::runQtUntil(
        [&] { return (about = windowTitled(QStringLiteral("Giới thiệu Kestrava"))).has_value(); }, {},
        patience))
        << x->windowTree().toStdString() << application->output();
    EXPECT_TRUE(test::runQtUntil(
        [&] { return startupIdOf(x->name(), *about) == QByteArray("host-token-for-the-menu"); }, {},
        patience))
        << startupIdOf(x->name(), *about).toStdString();
    EXPECT_EQ(application->output().find("ProvideXdgActivationToken"), std::string::npos)
        << application->output();
}

// Under Xwayland a popup gets no keys while a window of another program has them: the panel a host's click
// opens is a window the window manager makes active, out of its task bar and pager, and Escape closes it.
TEST_F(RealApplicationTest, UnderXwaylandThePanelTakesTheKeys) {
    if (const auto missing =
            test::XvfbDisplay::whyMissing({QStringLiteral("openbox"), QStringLiteral("xdotool")})) {
        GTEST_SKIP() << *missing;
    }
    const auto manager = x->run(QStringLiteral("openbox"), {});
    // The pointer away from where the panel opens: on a slow machine it would rest on the panel long enough
    // for a tooltip, a window of the application's above the panel.
    EXPECT_EQ(x->run(QStringLiteral("xdotool"), {"mousemove", "0", "700"})->waitForExit(patience), 0);
    test::PlayedWatcher watcher(bus.address(), {});
    watcher.start();
    startApplication("wayland-of-the-test");
    ASSERT_TRUE(test::runQtUntil([&] { return watcher.listed().contains(itemService()); }, {}, patience))
        << application->output();
    // The first-run guide opens by itself and takes the keys.
    ASSERT_TRUE(
        test::runQtUntil([&] { return test::activeWindowOn(x->name()) != XCB_WINDOW_NONE; }, {}, patience))
        << x->windowTree().toStdString() << manager->output();

    activateItemAt(QPoint(1100, 10));
    std::optional<test::PanelWindow> panel;
    ASSERT_TRUE(test::runQtUntil([&] { return (panel = test::panelWindowIn(x->windowTree())).has_value(); },
                                 {}, patience))
        << x->windowTree().toStdString() << application->output();
    EXPECT_TRUE(test::runQtUntil([&] { return test::activeWindowOn(x->name()) == panel->id; }, {}, patience))
        << test::activeWindowOn(x->name()) << " " << panel->id;
    QStringList states;
    EXPECT_TRUE(test::runQtUntil(
        [&] {
            states = test::windowStatesOn(x->name(), panel->id);
            return states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) &&
                   states.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"));
        },
        {}, patience))
        << states.join(u' ').toStdString();
    EXPECT_EQ(x->run(QStringLiteral("xdotool"), {"key", "Escape"})->waitForExit(patience), 0);
    EXPECT_TRUE(
        test::runQtUntil([&] { return !test::panelWindowIn(x->windowTree()).has_value(); }, {}, patience))
        << x->windowTree().toStdString();
    manager->signal(SIGTERM);
    manager->waitForExit(patience);
}

// The panel under sway, opened by a user who finished the first-run guide long ago: no other window of the
// application is open. A panel that opened is still there a moment later, with the keys, until the user
// turns away: Escape, or a click elsewhere.
class SwayPanelTest : public RealApplicationTest {
protected:
    void SetUp() override {
        RealApplicationTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (const auto why = test::SwaySession::whyNot()) {
            GTEST_SKIP() << *why;
        }
        std::filesystem::create_directories(home / "config/kestrava");
        std::ofstream(home / "config/kestrava/Kestrava.conf") << "[General]\nonboardingDone=true\n";
        sway.emplace(home.path() / "sway");
    }

    using Variables = std::vector<std::pair<std::string, std::string>>;
    // The application, with these variables over those sway gives the programs it starts.
    void startTheApplication(const Variables& variables = {}) {
        auto environment = applicationEnvironment();
        environment.insert(environment.end(), variables.begin(), variables.end());
        started(sway->run(QStringLiteral(KESTRAVA_APP_PATH), {}, std::move(environment)));
    }
    // The panel, once one shows.
    std::optional<test::PanelWindow> shownPanel() const {
        const auto panel = test::panelWindowIn(sway->windowTree());
        return panel && sway->shownAt(panel->id, panel->place) ? panel : std::nullopt;
    }
    // That `panel` stays a second after it showed, and where it can, with the keys: neither the window
    // manager's handing the keys about as it shows nor anything else turns it away.
    void expectItStays(const test::PanelWindow& panel, bool withTheKeys) const {
        const auto focused = [&] { return test::focusedWindowOn(sway->xDisplay()) == panel.id; };
        // Given the keys as sway shows it, unless it is gone already.
        if (withTheKeys) {
            test::runQtUntil([&] { return focused() || !shownPanel(); }, {}, patience);
        }
        test::runQtUntil([] { return false; }, {}, 1s);
        const auto still = shownPanel();
        EXPECT_TRUE(still && still->id == panel.id)
            << sway->windowTree().toStdString() << application->output();
        EXPECT_TRUE(!withTheKeys || focused()) << test::focusedWindowOn(sway->xDisplay()) << " " << panel.id;
    }
    void expectItCloses() const {
        EXPECT_TRUE(test::runQtUntil([&] { return !test::panelWindowIn(sway->windowTree()); }, {}, patience))
            << sway->windowTree().toStdString();
    }

    std::optional<test::SwaySession> sway;
};

// Sway centres every window it manages, whatever place the window asks for: the panel a host's click opens
// shows where the host's point is all the same, each time, and stays. Where the session names sway's socket,
// the panel has the keys, and Escape closes it; else it is a window sway does not manage from the first
// time on, never in the middle of the screen, and the icon closes it again.
TEST_F(SwayPanelTest, ThePanelOpensAtTheHostsPointAndStays) {
    test::PlayedWatcher watcher(bus.address(), {});
    watcher.start();
    // Under the icon at the top right, ending with it, below a bar twice as deep as the click.
    const QPoint click(1209, 16);
    const auto atTheClick = [&](const QRect& place) {
        return std::abs(place.right() - click.x()) <= 2 && std::abs(place.top() - 2 * click.y()) <= 2;
    };
    for (const bool commands : {true, false}) {
        SCOPED_TRACE(commands ? "sway's socket named" : "no socket named");
        const int calls = watcher.received();
        // A session that names none (as a service manager's environment may).
        startTheApplication(commands ? Variables{} : Variables{{"SWAYSOCK", ""}});
        // Listed, and the watcher's answer on its host given: the host's click comes after it.
        ASSERT_TRUE(test::runQtUntil(
            [&] { return watcher.listed().contains(itemService()) && watcher.received() >= calls + 2; }, {},
            patience))
            << application->output();
        for (int opening = 1; opening <= 4; ++opening) {
            SCOPED_TRACE(opening);
            activateItemAt(click);
            std::optional<test::PanelWindow> panel;
            ASSERT_TRUE(test::runQtUntil([&] { return (panel = shownPanel()).has_value(); }, {}, patience))
                << sway->windowTree().toStdString() << application->output();
            if (!commands) {
                // Where it first shows.
                EXPECT_TRUE(atTheClick(*sway->shownAt(panel->id, panel->place)))
                    << sway->windowTree().toStdString();
            }
            EXPECT_TRUE(test::runQtUntil(
                [&] {
                    const auto shown = sway->shownAt(panel->id, panel->place);
                    return shown && atTheClick(*shown);
                },
                {}, patience))
                << sway->windowTree().toStdString() << application->output();
            expectItStays(*panel, commands);
            if (commands) {
                EXPECT_TRUE(sway->press("Escape"));
            } else {
                activateItemAt(click);
            }
            expectItCloses();
        }
        end(*application);
        application.reset();
    }
}

// Waybar's tray, clicked as a person clicks, a button held a moment: each click opens the panel, which
// stays with the keys until Escape, a click on the empty desktop or on the icon again.
TEST_F(SwayPanelTest, APanelOpenedFromWaybarStaysUntilTheUserTurnsAway) {
    if (QStandardPaths::findExecutable(QStringLiteral("waybar")).isEmpty()) {
        GTEST_SKIP() << "waybar is not installed";
    }
    test::VirtualPointer pointer(sway->waylandSocket(), {1280, 800});
    const std::filesystem::path config = home.path() / "waybar.json";
    const std::filesystem::path style = home.path() / "waybar.css";
    // Its tray alone, in the middle of a bar at the top.
    std::ofstream(config) << R"({"layer": "top", "position": "top", "height": 30, "modules-left": [],
                                 "modules-center": ["tray"], "modules-right": [],
                                 "tray": {"icon-size": 20, "spacing": 0}})";
    std::ofstream(style) << "* { margin: 0; padding: 0; border: none; min-height: 0; }\n";
    const auto waybar = sway->run(QStringLiteral("waybar"), {"-c", config.string(), "-s", style.string()},
                                  {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    // Its tray is the watcher: the application started before it would find no tray.
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(test::runQtUntil(
        [&] {
            return QDBusConnection::connectToBus(QString::fromStdString(bus.address()), asker)
                .interface()
                ->isServiceRegistered(watcher)
                .value();
        },
        {}, patience))
        << waybar->output();
    startTheApplication();
    const QPoint icon(640, 15);
    const QPoint emptyDesktop(640, 600);
    // Waybar draws the icon a moment after the application shows it.
    std::optional<test::PanelWindow> panel;
    ASSERT_TRUE(test::runQtUntil(
        [&] {
            pointer.click(icon);
            return test::runQtUntil([&] { return (panel = shownPanel()).has_value(); }, {}, 2s);
        },
        {}, patience))
        << sway->windowTree().toStdString() << application->output() << waybar->output();
    for (int opening = 1; opening <= 10; ++opening) {
        SCOPED_TRACE(opening);
        if (opening > 1) {
            pointer.click(icon);
            ASSERT_TRUE(test::runQtUntil([&] { return (panel = shownPanel()).has_value(); }, {}, patience))
                << sway->windowTree().toStdString() << application->output();
        }
        expectItStays(*panel, true);
        switch (opening % 3) {
        case 0:
            pointer.click(emptyDesktop);
            break;
        case 1:
            EXPECT_TRUE(sway->press("Escape"));
            break;
        default:
            pointer.click(icon);
        }
        expectItCloses();
        // Waybar activates the item again on the second press of a double click: the next click on the
        // icon comes after a double click's time.
        test::runQtUntil([] { return false; }, {}, 600ms);
    }
}

} // namespace
} // namespace kestrava
