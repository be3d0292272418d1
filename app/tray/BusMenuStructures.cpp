/*
 * Converts the dbusmenu structures to and from QDBusArgument. Most of them go through
 * writeBusStructure and readBusStructure with their fields in wire order. Layouts nest: each child
 * is written as a variant that holds another layout. An event group is read with a cap on distinct
 * ids. registerBusMenuTypes has to run before any of these types is carried.
 */
#include "app/tray/BusMenuStructures.hpp"

#include "app/tray/BusStructure.hpp"

#include <QDBusMetaType>
#include <QSet>

namespace kestrava::app {

QDBusArgument& operator<<(QDBusArgument& out, const BusMenuEntry& entry) {
    // The order of the arguments is the order in the signature, (ia{sv}).
    return writeBusStructure(out, entry.id, entry.properties);
}

const QDBusArgument& operator>>(const QDBusArgument& in, BusMenuEntry& entry) {
    return readBusStructure(in, entry.id, entry.properties);
}

QDBusArgument& operator<<(QDBusArgument& out, const BusMenuEntryNames& entry) {
    return writeBusStructure(out, entry.id, entry.names);
}

const QDBusArgument& operator>>(const QDBusArgument& in, BusMenuEntryNames& entry) {
    return readBusStructure(in, entry.id, entry.names);
}

QDBusArgument& operator<<(QDBusArgument& out, const BusMenuLayout& layout) {
    out.beginStructure();
    out << layout.id << layout.properties;
    // The children go out as av. Each variant holds a BusMenuLayout, which this same operator
    // writes through the registered metatype, so the tree nests as deep as layoutOf built it.
    out.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QVariant& child : layout.children) {
        out << QDBusVariant(child);
    }
    out.endArray();
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, BusMenuLayout& layout) {
    in.beginStructure();
    in >> layout.id >> layout.properties;
    // Cleared first, so a layout that is read again keeps none of its old children.
    layout.children.clear();
    in.beginArray();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        layout.children.push_back(child.variant());
    }
    in.endArray();
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const BusMenuEvent& event) {
    return writeBusStructure(out, event.id, event.eventId, event.data, event.timestamp);
}

const QDBusArgument& operator>>(const QDBusArgument& in, BusMenuEvent& event) {
    return readBusStructure(in, event.id, event.eventId, event.data, event.timestamp);
}

QDBusArgument& operator<<(QDBusArgument& out, const BusMenuEventGroup& group) {
    out.beginArray(QMetaType::fromType<BusMenuEvent>());
    for (const BusMenuEvent& event : group.events) {
        out << event;
    }
    out.endArray();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, BusMenuEventGroup& group) {
    // Reset, so neither cut nor events keeps anything from an earlier read.
    group = {};
    QSet<int> named;
    in.beginArray();
    while (!in.atEnd()) {
        BusMenuEvent event;
        in >> event;
        // Repeated ids are dropped before the cap is checked, so only distinct ids count toward
        // it.
        if (named.contains(event.id)) {
            continue;
        }
        // Example: with 1025 distinct ids, the first 1024 are kept, the 1025th sets cut, and
        // reading stops there.
        if (named.size() == BusMenuEventGroup::most) {
            group.cut = true;
            break;
        }
        named.insert(event.id);
        group.events.push_back(event);
    }
    in.endArray();
    return in;
}

void registerBusMenuTypes() {
    qDBusRegisterMetaType<BusMenuEntry>();
    qDBusRegisterMetaType<QList<BusMenuEntry>>();
    qDBusRegisterMetaType<BusMenuEntryNames>();
    qDBusRegisterMetaType<QList<BusMenuEntryNames>>();
    qDBusRegisterMetaType<BusMenuLayout>();
    qDBusRegisterMetaType<BusMenuEvent>();
    qDBusRegisterMetaType<QList<BusMenuEvent>>();
    qDBusRegisterMetaType<BusMenuEventGroup>();
    // Lists of ids, as in GetGroupProperties and AboutToShowGroup.
    qDBusRegisterMetaType<QList<int>>();
}

} // namespace kestrava::app
