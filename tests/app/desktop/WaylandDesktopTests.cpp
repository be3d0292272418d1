// The compositor's logical desktop as the application follows it under Xwayland: from a real compositor,
// through its changes and its restart, and from one that takes the connection and never answers, which
// neither holds up a click nor freezes the real application.
#include "app/desktop/WaylandDesktop.hpp"
#include "tests/app-support/PanelWindow.hpp"
#include "tests/app-support/PlayedWatcher.hpp"
#include "tests/app-support/QtLoop.hpp"
#include "tests/app-support/SwaySession.hpp"
#include "tests/app-support/XvfbDisplay.hpp"
#include "tests/support/AgentProcess.hpp"
#include "tests/support/EnvironmentOverride.hpp"
#include "tests/support/PrivateSessionBus.hpp"
#include "tests/support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStandardPaths>
#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace kestrava {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Servers and clients start slowly on a busy machine.
constexpr auto patience = 60s;
// What a reading may cost, however busy the machine, where the desktop waits a quarter of a second.
constexpr auto generously = 10s;

// A compositor that takes every connection at `path` and never answers. After `givesUpAfter` it closes
// them and its socket, so that a client that would wait for it for ever is let go, and a test sees how long
// it waited.
class SilentCompositor {
public:
    SilentCompositor(const std::filesystem::path& path, std::chrono::seconds givesUpAfter)
        : listening_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        if (::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listening_, 16) != 0) {
            throw std::runtime_error("the silent compositor cannot listen at " + path.string());
        }
        taker_ = std::thread([this, until = Clock::now() + givesUpAfter] { take(until); });
    }
    ~SilentCompositor() {
        stopping_ = true;
        taker_.join();
    }
    SilentCompositor(const SilentCompositor&) = delete;
    SilentCompositor& operator=(const SilentCompositor&) = delete;

    int taken() const { return taken_; }

private:
    void take(Clock::time_point until) {
        std::vector<int> held;
        while (!stopping_ && Clock::now() < until) {
            pollfd waiting{listening_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) > 0) {
                held.push_back(::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC));
                ++taken_;
            }
        }
        for (const int connection : held) {
            ::close(connection);
        }
        // Connections it has not taken yet end with it.
        ::close(listening_);
    }

    const int listening_;
    std::atomic<bool> stopping_ = false;
    std::atomic<int> taken_ = 0;
    std::thread taker_;
};

// The session's compositor named for this process: its runtime folder and socket.
struct NamedCompositor {
    NamedCompositor(const std::filesystem::path& runtime, const std::string& socket)
        : runtime_("XDG_RUNTIME_DIR", runtime.string()), display_("WAYLAND_DISPLAY", socket) {
        std::filesystem::create_directories(runtime);
    }
    test::EnvironmentOverride runtime_;
    test::EnvironmentOverride display_;
};

// A reading of `desktop` and how long it took.
std::pair<std::optional<QRect>, Clock::duration> timedReading(app::WaylandDesktop& desktop) {
    const auto start = Clock::now();
    const std::optional<QRect> read = desktop.logical();
    return {read, Clock::now() - start};
}

// A compositor that takes the connection and never answers costs a reading no more than the desktop's
// patience, and each later reading less; the reading is none, as with no compositor. (A reading that waited
// for its answer would wait until the compositor gives up.)
TEST(WaylandDesktop, ACompositorThatNeverAnswersCostsAReadingItsPatienceAtMost) {
    test::ensureQtApplication();
    const test::TemporaryDirectory home;
    const NamedCompositor named(home / "run", "wayland-silent");
    const SilentCompositor compositor(home / "run/wayland-silent", 30s);
    app::WaylandDesktop desktop({.answer = 250ms, .retry = 1h});
    for (int click = 1; click <= 3; ++click) {
        SCOPED_TRACE(click);
        const auto [read, took] = timedReading(desktop);
        EXPECT_FALSE(read.has_value());
        EXPECT_LT(took, generously);
    }
    EXPECT_TRUE(test::runQtUntil([&] { return compositor.taken() == 1; }, {}, patience))
        << compositor.taken();
}

// The processor time this process takes while `work` runs.
std::chrono::microseconds processorTimeOver(const std::function<void()>& work) {
    const auto used = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    const auto before = used();
    work();
    return used() - before;
}

// A compositor of the test's own, its runtime folder that of `home`, on `socket`.
std::unique_ptr<test::AgentProcess> startWeston(const std::filesystem::path& home, const std::string& socket,
                                                const std::vector<std::string>& output) {
    test::AgentProcessOptions options;
    options.program = QStandardPaths::findExecutable(QStringLiteral("weston")).toStdString();
    std::vector<std::string> arguments{"--backend=headless-backend.so", "--socket=" + socket, "--use-pixman",
                                       "--idle-time=0"};
    arguments.insert(arguments.end(), output.begin(), output.end());
    return std::make_unique<test::AgentProcess>(home, arguments, options);
}

// Weston's output at twice the scale reads in its logical pixels, not its mode's; while weston is gone the
// desktop keeps the reading it has and the event loop idles, and once weston comes back with another output
// it reads that one.
TEST(WaylandDesktop, FollowsWestonThroughARestart) {
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()) {
        GTEST_SKIP() << "weston is not installed";
    }
    test::ensureQtApplication();
    const test::TemporaryDirectory home;
    const NamedCompositor named(home / "run", "wayland-weston");
    auto weston = startWeston(home.path(), "wayland-weston", {"--width=1600", "--height=1000", "--scale=2"});
    app::WaylandDesktop desktop({.answer = 250ms, .retry = 100ms});
    std::optional<QRect> read;
    EXPECT_TRUE(
        test::runQtUntil([&] { return (read = desktop.logical()) == QRect(0, 0, 1600, 1000); }, {}, patience))
        << (read ? read->width() : -1) << weston->output();

    weston->signal(SIGTERM);
    ASSERT_TRUE(weston->waitForExit(patience).has_value());
    // The event loop idles with the connection gone: it takes less than a quarter of the time it runs.
    const auto ran = processorTimeOver([] { test::runQtUntil([] { return false; }, {}, 1s); });
    EXPECT_LT(ran, 250ms);
    EXPECT_EQ(desktop.logical(), QRect(0, 0, 1600, 1000));

    weston = startWeston(home.path(), "wayland-weston", {"--width=1280", "--height=720"});
    EXPECT_TRUE(
        test::runQtUntil([&] { return (read = desktop.logical()) == QRect(0, 0, 1280, 720); }, {}, patience))
        << (read ? read->width() : -1) << weston->output();
    weston->signal(SIGTERM);
    weston->waitForExit(patience);
}

// Over the one connection it keeps, the desktop follows the outputs as they change: one whose scale
// changes, one added beside it.
TEST(WaylandDesktop, FollowsOutputsThatChange) {
    if (const auto why = test::SwaySession::whyNot()) {
        GTEST_SKIP() << *why;
    }
    test::ensureQtApplication();
    const test::TemporaryDirectory home;
    const test::SwaySession sway(home / "sway");
    const NamedCompositor named(home / "sway/run", sway.waylandDisplay());
    app::WaylandDesktop desktop({.answer = 250ms, .retry = 1h});
    const auto swaymsg = [&](const std::vector<std::string>& arguments) {
        auto quiet = arguments;
        quiet.insert(quiet.begin(), "-q");
        const auto run = sway.run(QStringLiteral("swaymsg"), quiet);
        EXPECT_EQ(run->waitForExit(patience), 0) << run->output();
    };
    struct Step {
        const char* what;
        std::vector<std::string> command;
        QRect desktop;
    };
    for (const Step& step : std::vector<Step>{
             {"as it starts", {}, {0, 0, 1280, 800}},
             {"at twice the scale", {"output", "HEADLESS-1", "scale", "2"}, {0, 0, 640, 400}},
             {"another output to its right", {"create_output"}, {0, 0, 640 + 1920, 1080}},
         }) {
        SCOPED_TRACE(step.what);
        if (!step.command.empty()) {
            swaymsg(step.command);
        }
        std::optional<QRect> read;
        EXPECT_TRUE(
            test::runQtUntil([&] { return (read = desktop.logical()) == step.desktop; }, {}, patience))
            << (read ? read->width() : -1) << "×" << (read ? read->height() : -1);
    }
}

// The real application under Xwayland, its compositor one that takes the connection and never answers:
// a host's click opens the panel and the application answers its bus at once, as with no compositor.
TEST(WaylandDesktop, ASilentCompositorNeitherHoldsUpAClickNorFreezesTheApplication) {
    test::ensureQtApplication();
    if (const auto missing = test::XvfbDisplay::whyMissing({})) {
        GTEST_SKIP() << *missing;
    }
    const test::TemporaryDirectory home;
    std::filesystem::create_directories(home / "config/kestrava");
    std::ofstream(home / "config/kestrava/Kestrava.conf") << "[General]\nonboardingDone=true\n";
    std::filesystem::create_directories(home / "run");
    const SilentCompositor compositor(home / "run/wayland-silent", 90s);
    const test::PrivateSessionBus bus;
    test::PlayedWatcher watcher(bus.address(), {});
    watcher.start();
    const test::XvfbDisplay x(home.path());
    const auto application = x.run(QStringLiteral(KESTRAVA_APP_PATH), {},
                                   {{"KESTRAVA_TEST_HARNESS", "1"},
                                    {"QT_QPA_PLATFORM", ""},
                                    {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                    {"XDG_CONFIG_HOME", (home / "config").string()},
                                    {"WAYLAND_DISPLAY", "wayland-silent"}});
    const QString item = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(application->pid());
    ASSERT_TRUE(test::runQtUntil([&] { return watcher.listed().contains(item); }, {}, patience))
        << application->output();

    const QDBusConnection asker =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("asker"));
    const auto answeredWithin = [&](const QString& method, const QVariantList& arguments) {
        auto call = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                   QStringLiteral("org.kde.StatusNotifierItem"), method);
        call.setArguments(arguments);
        const QDBusPendingCall pending =
            asker.asyncCall(call, int(std::chrono::milliseconds(patience).count()));
        const auto sent = Clock::now();
        const bool finished = test::runQtUntil([&] { return pending.isFinished(); }, {}, generously);
        EXPECT_TRUE(finished && !pending.isError()) << pending.error().message().toStdString();
        return Clock::now() - sent;
    };
    EXPECT_LT(answeredWithin(QStringLiteral("Activate"), {1100, 10}), generously);
    EXPECT_TRUE(
        test::runQtUntil([&] { return test::panelWindowIn(x.windowTree()).has_value(); }, {}, patience))
        << x.windowTree().toStdString() << application->output();
    EXPECT_LT(answeredWithin(QStringLiteral("ContextMenu"), {1100, 10}), generously);
    EXPECT_GE(compositor.taken(), 1);

    application->signal(SIGTERM);
    application->waitForExit(patience);
    QDBusConnection::disconnectFromBus(QStringLiteral("asker"));
}

} // namespace
} // namespace kestrava
