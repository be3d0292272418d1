/*
 * Keeps the item registered with the StatusNotifierWatcher and tracks two states: whether a host
 * is present and how the watcher stands toward the item. The watcher's arrival or departure, and
 * WatcherCalls going silent or answering again, start or stop a round. A round registers through
 * attempt, retrying on the backOff delays, then reads the watcher's properties to learn both
 * states. Watcher signals about items and hosts refine these states between reads. Every state
 * change goes through set, which emits changed only on a real difference.
 */
#include "app/tray/ItemRegistration.hpp"

#include "app/runtime/AppLog.hpp"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>
#include <string>
#include <utility>

namespace kestrava::app {
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// read() calls GetAll on this interface and passes the watcher's interface name as its argument.
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

ItemRegistration::ItemRegistration(QDBusConnection bus, QString service, Scheduler& scheduler)
    : bus_(std::move(bus)), service_(std::move(service)), scheduler_(scheduler),
      watcher_(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange), calls_(bus_, scheduler) {
    connect(&calls_, &WatcherCalls::fellSilent, this, &ItemRegistration::fellSilent);
    connect(&calls_, &WatcherCalls::heardAgain, this, &ItemRegistration::begin);
    // A panel that restarts brings a new watcher, which knows no item yet.
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // An empty new owner means the watcher left the bus.
                if (owner.isEmpty()) {
                    lost();
                } else {
                    begin();
                }
            });
    for (const QString& member :
         {QStringLiteral("StatusNotifierHostRegistered"), QStringLiteral("StatusNotifierHostUnregistered")}) {
        // Both signals lead to the same read, which tells whether a host is there now.
        bus_.connect(watcherService, watcherPath, watcherService, member, this, SLOT(hostsChanged()));
    }
    bus_.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierItemRegistered"),
                 this, SLOT(itemRegistered(QString)));
    bus_.connect(watcherService, watcherPath, watcherService,
                 QStringLiteral("StatusNotifierItemUnregistered"), this, SLOT(itemUnregistered(QString)));
    // A watcher already on the bus gives no owner change, so the first round starts here.
    if (bus_.isConnected() && bus_.interface()->isServiceRegistered(watcherService)) {
        begin();
    }
}

void ItemRegistration::begin() {
    calls_.drop();
    // A new watcher knows nothing of the item, so both states start over.
    watcherPresent_ = true;
    set(HostPresence::unknown, ItemStanding::pending);
    // The registration first: the read after it tells both whether a host is there and whether the
    // watcher lists the item.
    registerAfresh();
    read();
}

void ItemRegistration::lost() {
    calls_.drop();
    watcherPresent_ = false;
    // With no watcher, no retry or listing check may fire.
    retry_.cancel();
    listingCheck_.cancel();
    set(HostPresence::absent, ItemStanding::pending);
}

void ItemRegistration::fellSilent() {
    appLog(AppLogLevel::warning, "Tray",
           "the panel's watcher did not answer in time: it counts as absent until it answers");
    // Its call stays under way: the watcher's answer to it is what tells that it woke.
    watcherPresent_ = false;
    retry_.cancel();
    listingCheck_.cancel();
    set(HostPresence::absent, ItemStanding::pending);
}

void ItemRegistration::registerAfresh() {
    // A fresh registration starts the back-off at its first delay.
    attempts_ = 0;
    retry_.cancel();
    listingCheck_.cancel();
    set(host_, ItemStanding::pending);
    attempt();
}

void ItemRegistration::attempt() {
    // Counted before the call, so tryAgain's attempts_ - 1 is the delay index for this attempt.
    ++attempts_;
    calls_.call(watcherService, QStringLiteral("RegisterStatusNotifierItem"), service_,
                [this](const QDBusMessage& answer) {
                    if (answer.type() == QDBusMessage::ErrorMessage) {
                        tryAgain(answer.errorMessage());
                        return;
                    }
                    // Some watchers list an item only once they have read it.
                    read();
                    // A later read checks again. It is cancelled once the item shows up as listed,
                    // by a read or by itemRegistered.
                    listingCheck_ = scheduler_.after(listingPatience, [this] {
                        read([this] {
                            if (standing_ == ItemStanding::pending) {
                                tryAgain(QStringLiteral("it does not list the item"));
                            }
                        });
                    });
                });
}

void ItemRegistration::tryAgain(const QString& why) {
    // Example: with three delays, failures of attempts 1 to 3 wait backOff[0] to backOff[2], and
    // the fourth failure gives up and logs "4 attempts".
    if (attempts_ <= backOff.size()) {
        retry_ = scheduler_.after(backOff[attempts_ - 1], [this] { attempt(); });
        return;
    }
    appLog(AppLogLevel::warning, "Tray",
           "the panel's watcher did not take the tray icon in " + std::to_string(attempts_) +
               " attempts: " + why.toStdString());
    // A watcher that never answered has no host to draw items either.
    set(host_ == HostPresence::unknown ? HostPresence::absent : host_, ItemStanding::refused);
}

void ItemRegistration::dropped() {
    // However often it happens: the back-off counts only failures since the item was last listed.
    attempts_ = 0;
    set(host_, ItemStanding::pending);
    // A dropped item waits the first delay before registering again.
    retry_ = scheduler_.after(backOff.front(), [this] { attempt(); });
}

void ItemRegistration::read(std::function<void()> then) {
    calls_.call(propertiesInterface, QStringLiteral("GetAll"), watcherService,
                [this, then = std::move(then)](const QDBusMessage& answer) {
                    if (answer.type() == QDBusMessage::ReplyMessage) {
                        // A reply without a map reads as no items and no host.
                        const auto properties = qdbus_cast<QVariantMap>(answer.arguments().value(0));
                        const QStringList entries =
                            properties.value(QStringLiteral("RegisteredStatusNotifierItems")).toStringList();
                        const bool listed =
                            std::any_of(entries.begin(), entries.end(),
                                        [this](const QString& entry) { return namesUs(entry); });
                        const HostPresence host =
                            properties.value(QStringLiteral("IsStatusNotifierHostRegistered")).toBool()
                                ? HostPresence::present
                                : HostPresence::absent;
                        set(host, listed ? ItemStanding::listed : standing_);
                        // A read never turns a pending or refused item into listed without the
                        // listing. An item listed before but missing now is handled by dropped.
                        if (listed) {
                            listingCheck_.cancel();
                        } else if (standing_ == ItemStanding::listed) {
                            dropped();
                        }
                    }
                    // then runs after any answer, errors included.
                    if (then) {
                        then();
                    }
                });
}

void ItemRegistration::hostsChanged() {
    // Nothing is asked while the watcher is gone or silent.
    if (!watcherPresent_) {
        return;
    }
    // A host that comes may take what the watcher refused before.
    read([this] {
        if (standing_ == ItemStanding::refused && host_ == HostPresence::present) {
            registerAfresh();
        }
    });
}

void ItemRegistration::itemRegistered(const QString& entry) {
    if (watcherPresent_ && namesUs(entry)) {
        listingCheck_.cancel();
        set(host_, ItemStanding::listed);
    }
}

void ItemRegistration::itemUnregistered(const QString& entry) {
    if (watcherPresent_ && namesUs(entry) && standing_ == ItemStanding::listed) {
        dropped();
    }
}

bool ItemRegistration::namesUs(const QString& entry) const {
    // An entry is a bus name, optionally followed by "/" and a path; only the name is compared,
    // with both the item's service and the connection's unique name.
    const QString name = entry.section(QLatin1Char('/'), 0, 0);
    return name == service_ || name == bus_.baseService();
}

void ItemRegistration::set(HostPresence host, ItemStanding standing) {
    // No signal when nothing differs.
    if (host != host_ || standing != standing_) {
        host_ = host;
        standing_ = standing;
        emit changed();
    }
}

} // namespace kestrava::app
