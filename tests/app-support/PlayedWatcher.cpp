/*
 * Plays a status notifier watcher on a bus connection of its own. start registers this object at
 * the watcher path and queues for the watcher name. handleMessage answers each call, or holds it
 * while the manner says it answers nothing, and setManner later answers the held calls in the
 * order they came. answer refuses calls with UnknownObject until the manner's number of
 * registrations has been refused, then serves registrations, Introspect, Get and GetAll. The
 * listed entries and the host flag feed both the properties and the signals announce sends, and
 * announce sends nothing while no connection is open.
 */
#include "tests/app-support/PlayedWatcher.hpp"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <stdexcept>

namespace kestrava::test {
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

PlayedWatcher::PlayedWatcher(std::string busAddress, Manner manner)
    : busAddress_(std::move(busAddress)), manner_(manner) {}

PlayedWatcher::~PlayedWatcher() {
    stop();
}

void PlayedWatcher::start() {
    // A start without a stop first closes the connection before, so the restarted watcher knows no
    // item and holds no call.
    stop();
    // The counter gives each start a name no earlier start used, e.g. played-watcher-1, then
    // played-watcher-2 after a restart.
    connectionName_ = QStringLiteral("played-watcher-%1").arg(++starts_);
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(busAddress_), connectionName_);
    // The name comes once the watcher before lets it go, as the bus notices.
    if (!connection.registerVirtualObject(watcherPath, this) ||
        !connection.interface()
             ->registerService(watcherService, QDBusConnectionInterface::QueueService)
             .isValid()) {
        throw std::runtime_error("the played watcher cannot ask for its name");
    }
}

void PlayedWatcher::stop() {
    if (!connectionName_.isEmpty()) {
        // Calls Qt has handed to this thread hold on to their connection's insides: they go while it lives,
        // and once the object is off the bus no more come.
        QDBusConnection(connectionName_).unregisterObject(watcherPath);
        QCoreApplication::removePostedEvents(this);
        // Emptying the name makes announce and setManner treat the watcher as stopped, and makes a
        // second stop touch no bus.
        QDBusConnection::disconnectFromBus(std::exchange(connectionName_, {}));
    }
    // Cleared whether or not a connection was open.
    listed_.clear();
    held_.clear();
}

void PlayedWatcher::setHost(bool host) {
    manner_.host = host;
    announce(host ? QStringLiteral("StatusNotifierHostRegistered")
                  : QStringLiteral("StatusNotifierHostUnregistered"));
}

void PlayedWatcher::setManner(Manner manner) {
    const bool hostChanged = manner.host != manner_.host;
    manner_ = manner;
    // With refusals 2, the next two registrations get UnknownObject again, however many were
    // refused before.
    refused_ = 0;
    // Only a real change sends a host signal.
    if (hostChanged) {
        setHost(manner.host);
    }
    if (manner_.answers && !connectionName_.isEmpty()) {
        // The exchange empties the held list before any answer goes, so each held call is answered
        // once, in arrival order; while stopped the calls stay held.
        for (const QDBusMessage& call : std::exchange(held_, {})) {
            answer(call, QDBusConnection(connectionName_));
        }
    }
}

void PlayedWatcher::drop() {
    // One Unregistered signal per entry, in listed order; the list is empty afterwards.
    for (const QString& entry : std::exchange(listed_, {})) {
        announce(QStringLiteral("StatusNotifierItemUnregistered"), {entry});
    }
}

bool PlayedWatcher::handleMessage(const QDBusMessage& call, const QDBusConnection& connection) {
    // Counts every call, held, refused or answered.
    ++received_;
    if (manner_.answers) {
        answer(call, connection);
    } else {
        held_.push_back(call);
    }
    // Every call is claimed as handled, whether it is answered now or later.
    return true;
}

void PlayedWatcher::answer(const QDBusMessage& call, const QDBusConnection& connection) {
    const QString method = call.member();
    const bool registration = method == QLatin1String("RegisterStatusNotifierItem");
    if (registration) {
        // A registration's given name is kept even when it is refused; a call without arguments
        // records an empty name.
        asked_.push_back(call.arguments().value(0).toString());
    }
    // Until then its object is not there, whatever the call.
    if (refused_ < manner_.refusals) {
        // Only registrations use up a refusal. With refusals 1: an Introspect is refused and
        // leaves refused_ at 0, a first registration is refused and makes it 1, and the next
        // registration is taken.
        refused_ += registration ? 1 : 0;
        connection.send(call.createErrorReply(QDBusError::UnknownObject, call.path()));
        return;
    }
    if (registration) {
        // The entry just pushed above: the name this call gave.
        const QString given = asked_.back();
        connection.send(call.createReply());
        const bool byUniqueName =
            manner_.spelling == Spelling::uniqueName || manner_.spelling == Spelling::uniqueNameWithPath;
        const bool withPath =
            manner_.spelling == Spelling::asGivenWithPath || manner_.spelling == Spelling::uniqueNameWithPath;
        // A caller with unique name ":1.5" under uniqueNameWithPath gives
        // ":1.5/StatusNotifierItem"; under asGiven, the given name stands alone.
        const QString entry = (byUniqueName ? call.service() : given) +
                              (withPath ? QStringLiteral("/StatusNotifierItem") : QString());
        // A second registration of the same entry is still answered, but is neither listed again
        // nor announced again.
        if (manner_.lists && !listed_.contains(entry)) {
            listed_.push_back(entry);
            announce(QStringLiteral("StatusNotifierItemRegistered"), {entry});
        }
    } else if (method == QLatin1String("Introspect")) {
        connection.send(
            call.createReply(QStringLiteral("<node>") + introspect(call.path()) + QStringLiteral("</node>")));
    } else if (method == QLatin1String("GetAll")) {
        connection.send(call.createReply(properties()));
    } else if (method == QLatin1String("Get") &&
               properties().contains(call.arguments().value(1).toString())) {
        connection.send(call.createReply(
            QVariant::fromValue(QDBusVariant(properties().value(call.arguments().value(1).toString())))));
    } else {
        connection.send(call.createErrorReply(QDBusError::UnknownMethod, method));
    }
}

// The path is not looked at: every path reports the same interface.
QString PlayedWatcher::introspect(const QString&) const {
    return QStringLiteral(R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
</interface>
)");
}

QVariantMap PlayedWatcher::properties() const {
    return {{QStringLiteral("IsStatusNotifierHostRegistered"), manner_.host},
            {QStringLiteral("RegisteredStatusNotifierItems"), listed_},
            {QStringLiteral("ProtocolVersion"), 0}};
}

void PlayedWatcher::announce(const QString& member, const QVariantList& arguments) const {
    // While stopped, no signal goes out: setHost then changes only what the properties will say.
    if (connectionName_.isEmpty()) {
        return;
    }
    auto signal = QDBusMessage::createSignal(watcherPath, watcherService, member);
    signal.setArguments(arguments);
    QDBusConnection(connectionName_).send(signal);
}

} // namespace kestrava::test
