// An item's registration against a watcher the tests play on a private bus, on a virtual clock: one that
// refuses the first registrations, lists the item or not, spells it as one of the watchers hosts run, has
// a host or not, drops the item, hangs (on a bus that waits for it, and on one that gives up), restarts
// and leaves.
#include "app/tray/ItemRegistration.hpp"
#include "tests/app-support/PlayedWatcher.hpp"
#include "tests/app-support/QtLoop.hpp"
#include "tests/app-support/VirtualScheduler.hpp"
#include "tests/support/PrivateSessionBus.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <algorithm>
#include <chrono>
#include <numeric>
#include <optional>

namespace kestrava {
namespace {

using namespace std::chrono_literals;
using Spelling = test::PlayedWatcher::Spelling;

const QString itemService = QStringLiteral("org.kde.StatusNotifierItem-test-1");

class ItemRegistrationTest : public testing::Test {
protected:
    ItemRegistrationTest() { test::ensureQtApplication(); }
    ~ItemRegistrationTest() override {
        registration.reset();
        watcher.reset();
        QDBusConnection::disconnectFromBus(itemSide);
    }

    void play(test::PlayedWatcher::Manner manner) {
        watcher.emplace(bus->address(), manner);
        watcher->start();
    }
    void startItem() {
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), itemSide);
        ASSERT_TRUE(connection.registerService(itemService));
        registration.emplace(connection, itemService, scheduler);
    }
    // Runs the loop, the virtual clock moving on meanwhile, until `done`.
    bool settle(const std::function<bool()>& done, std::chrono::milliseconds step = 20ms) {
        return test::runQtUntil(
            done, [&] { scheduler.advance(step); }, 60s);
    }
    bool standsAs(app::ItemStanding standing, app::HostPresence host) {
        return settle([&] { return registration->standing() == standing && registration->host() == host; });
    }

    const QString itemSide = QStringLiteral("item");
    std::optional<test::PrivateSessionBus> bus{std::in_place};
    test::VirtualScheduler scheduler;
    std::optional<test::PlayedWatcher> watcher;
    std::optional<app::ItemRegistration> registration;
};

// The item counts as listed only once the watcher lists it, by any of the names hosts spell it with. A
// refused registration is tried again after a growing wait; one the watcher takes without listing the
// item is tried again a few seconds later; after as many attempts as the back-off has, plus the first,
// the item is refused. A watcher that never answered has no host either.
TEST_F(ItemRegistrationTest, ListedOnlyWhenTheWatcherListsIt) {
    struct Row {
        const char* name;
        test::PlayedWatcher::Manner manner;
        app::ItemStanding standing;
        app::HostPresence host;
        qsizetype attempts;
    };
    const qsizetype allAttempts = app::ItemRegistration::backOff.size() + 1;
    const std::vector<Row> rows{
        {"takes and lists it", {}, app::ItemStanding::listed, app::HostPresence::present, 1},
        {"no host", {.host = false}, app::ItemStanding::listed, app::HostPresence::absent, 1},
        {"by the unique name",
         {.spelling = Spelling::uniqueName},
         app::ItemStanding::listed,
         app::HostPresence::present,
         1},
        {"by the name with its path",
         {.spelling = Spelling::asGivenWithPath},
         app::ItemStanding::listed,
         app::HostPresence::present,
         1},
        {"by the unique name with its path",
         {.spelling = Spelling::uniqueNameWithPath},
         app::ItemStanding::listed,
         app::HostPresence::present,
         1},
        {"its object comes late", {.refusals = 2}, app::ItemStanding::listed, app::HostPresence::present, 3},
        {"never lists it",
         {.lists = false},
         app::ItemStanding::refused,
         app::HostPresence::present,
         allAttempts},
        {"its object never comes",
         {.refusals = 100},
         app::ItemStanding::refused,
         app::HostPresence::absent,
         allAttempts},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        play(row.manner);
        startItem();
        EXPECT_TRUE(registration->watcherPresent());
        // Each attempt on the virtual clock, from the start.
        std::vector<std::chrono::milliseconds> asked;
        EXPECT_TRUE(settle([&] {
            while (static_cast<qsizetype>(asked.size()) < watcher->asked().size()) {
                asked.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.elapsed()));
            }
            return registration->standing() == row.standing && registration->host() == row.host;
        }));
        EXPECT_EQ(watcher->asked().size(), row.attempts);
        EXPECT_EQ(watcher->asked(), QStringList(watcher->asked().size(), itemService));
        // Not before the back-off's waits, and, for a watcher that takes the item without listing it, its
        // patience.
        for (std::size_t n = 1; n < asked.size(); ++n) {
            const auto waited = std::accumulate(app::ItemRegistration::backOff.begin(),
                                                app::ItemRegistration::backOff.begin() + n, 0ms) +
                                (row.manner.lists ? 0ms : app::ItemRegistration::listingPatience * n);
            EXPECT_GE(asked[n] - asked.front(), waited) << n;
        }
        registration.reset();
        watcher.reset();
        QDBusConnection::disconnectFromBus(itemSide);
    }
}

// A watcher that comes later, restarts or leaves: each new one gets the item at once, however often; one
// that leaves takes its host along. Hosts coming and going are followed, and a host that comes gets a
// refused item registered again.
TEST_F(ItemRegistrationTest, FollowsTheWatcherAndItsHosts) {
    play({});
    watcher->stop();
    startItem();
    EXPECT_FALSE(registration->watcherPresent());
    EXPECT_EQ(registration->host(), app::HostPresence::absent);

    for (int start = 1; start <= 5; ++start) {
        SCOPED_TRACE(start);
        watcher->start();
        EXPECT_TRUE(standsAs(app::ItemStanding::listed, app::HostPresence::present));
        EXPECT_EQ(watcher->listed(), QStringList{itemService});
        EXPECT_EQ(watcher->asked().size(), start);
        watcher->stop();
        EXPECT_TRUE(settle([&] { return !registration->watcherPresent(); }));
        EXPECT_EQ(registration->host(), app::HostPresence::absent);
    }

    watcher->setManner({.refusals = 100});
    watcher->start();
    EXPECT_TRUE(standsAs(app::ItemStanding::refused, app::HostPresence::absent));
    watcher->setManner({.host = false});
    EXPECT_TRUE(standsAs(app::ItemStanding::refused, app::HostPresence::absent));
    watcher->setHost(true);
    EXPECT_TRUE(standsAs(app::ItemStanding::listed, app::HostPresence::present));
    watcher->setHost(false);
    EXPECT_TRUE(standsAs(app::ItemStanding::listed, app::HostPresence::absent));
}

// A watcher that drops the item, as one does when its host forgets its items, gets it again each time,
// however often in one life: its back-off counts only failures since it last listed the item.
TEST_F(ItemRegistrationTest, RegistersAgainAfterEveryDrop) {
    play({});
    startItem();
    ASSERT_TRUE(standsAs(app::ItemStanding::listed, app::HostPresence::present));
    for (qsizetype drop = 1; drop <= 10; ++drop) {
        SCOPED_TRACE(drop);
        watcher->drop();
        EXPECT_TRUE(settle([&] {
            return watcher->listed() == QStringList{itemService} &&
                   registration->standing() == app::ItemStanding::listed;
        }));
        EXPECT_EQ(watcher->asked().size(), drop + 1);
    }
}

// A watcher that holds its name but answers nothing (a hung panel) counts as absent once a call has gone
// unanswered a few seconds, not the bus's 25, and gets the item as soon as it answers again.
TEST_F(ItemRegistrationTest, ASilentWatcherCountsAsAbsentUntilItAnswers) {
    play({.answers = false});
    const auto started = std::chrono::steady_clock::now();
    startItem();
    EXPECT_TRUE(settle([&] { return !registration->watcherPresent(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_EQ(registration->host(), app::HostPresence::absent);

    watcher->setManner({});
    EXPECT_TRUE(standsAs(app::ItemStanding::listed, app::HostPresence::present));
    EXPECT_TRUE(registration->watcherPresent());
    EXPECT_EQ(watcher->listed(), QStringList{itemService});
}

// A hung watcher is asked one thing and waited for, however long it hangs: the bus keeps what it was
// asked until it answers, and asking again would only pile calls up there. It counts as absent meanwhile,
// and gets the item once it answers.
TEST_F(ItemRegistrationTest, AHungWatcherIsAskedOneThingWhileItHangs) {
    play({.answers = false});
    startItem();
    ASSERT_TRUE(settle([&] { return !registration->watcherPresent(); }));
    // Three times as long as the watcher may take to answer, and over a minute of the item's own waits.
    const auto until = std::chrono::steady_clock::now() + 9s;
    EXPECT_TRUE(settle(
        [&] { return std::chrono::steady_clock::now() >= until && scheduler.elapsed() >= 70s; }, 100ms));
    EXPECT_EQ(watcher->received(), 1);
    EXPECT_FALSE(registration->watcherPresent());

    watcher->setManner({});
    EXPECT_TRUE(standsAs(app::ItemStanding::listed, app::HostPresence::present));
    EXPECT_EQ(watcher->listed(), QStringList{itemService});
}

// Hosts that come and go while the watcher is slow to answer: the item asks it once more for what it has
// by then, not once for each change, so a panel whose hosts flap does not have calls piled up at it.
TEST_F(ItemRegistrationTest, ChangesWhileTheWatcherIsSlowAreAskedAboutOnce) {
    play({});
    startItem();
    ASSERT_TRUE(standsAs(app::ItemStanding::listed, app::HostPresence::present));
    const int before = watcher->received();
    watcher->setManner({.answers = false});
    constexpr int changes = 20;
    for (int change = 1; change <= changes; ++change) {
        watcher->setHost(change % 2 == 0);
    }
    // The first change's question is held; the watcher's later changes reach the item before its answer.
    ASSERT_TRUE(settle([&] { return watcher->received() > before; }));
    watcher->setManner({});
    EXPECT_TRUE(standsAs(app::ItemStanding::listed, app::HostPresence::present));
    const auto until = std::chrono::steady_clock::now() + 1s;
    settle([&] { return std::chrono::steady_clock::now() >= until; });
    EXPECT_LE(watcher->received() - before, 2);
}

// On a bus that gives up on a call the watcher does not answer, the hung watcher is asked again, once
// each time the bus gave up, and each time after a longer wait; it gets the item once it answers.
TEST_F(ItemRegistrationTest, WhereTheBusGivesUpAHungWatcherIsAskedLessAndLessOften) {
    bus.emplace("DBUS_SESSION_BUS_ADDRESS", 300ms);
    play({.answers = false});
    startItem();
    // When each call came, on the virtual clock.
    std::vector<std::chrono::milliseconds> received;
    const auto hears = [&] {
        while (static_cast<int>(received.size()) < watcher->received()) {
            received.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.elapsed()));
        }
    };
    constexpr auto span = 90s;
    EXPECT_TRUE(settle(
        [&] {
            hears();
            return scheduler.elapsed() >= span;
        },
        100ms));
    const auto& waits = app::WatcherCalls::askAgainAfter;
    ASSERT_GE(received.size(), 2U);
    for (std::size_t n = 1; n < received.size(); ++n) {
        EXPECT_GE(received[n] - received[n - 1], waits[std::min(n - 1, waits.size() - 1)]) << n;
    }
    // Asked again no more often than the waits allow.
    std::size_t allowed = 1;
    for (auto total = 0ms; allowed <= waits.size() && total + waits[allowed - 1] <= span; ++allowed) {
        total += waits[allowed - 1];
    }
    EXPECT_LE(received.size(), allowed);
    EXPECT_FALSE(registration->watcherPresent());

    watcher->setManner({});
    EXPECT_TRUE(settle(
        [&] {
            return registration->standing() == app::ItemStanding::listed &&
                   registration->host() == app::HostPresence::present;
        },
        100ms));
    EXPECT_EQ(watcher->listed(), QStringList{itemService});
}

} // namespace
} // namespace kestrava