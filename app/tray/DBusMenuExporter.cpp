#include "app/tray/DBusMenuExporter.hpp"

#include "app/runtime/AppLog.hpp"
#include "app/tray/BusMenuEntries.hpp"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusError>
#include <QGuiApplication>
#include <QMenu>

namespace kestrava::app {

// What the bus calls. Qt gives a call's context to the object an adaptor hangs from, not to the adaptor.
class BusMenuObject final : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    BusMenuObject(QMenu& menu, std::function<void()> beforeClick) : entries(menu, std::move(beforeClick)) {}

    // Answers the call under way with an error that says `why`.
    void refuse(const QString& why) { sendErrorReply(QDBusError::InvalidArgs, why); }

    BusMenuEntries entries;
};

// The interface itself: each method a short answer from the entries.
class BusMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QString TextDirection READ textDirection)

public:
    explicit BusMenuAdaptor(BusMenuObject& exported)
        : QDBusAbstractAdaptor(&exported), exported_(exported), entries_(exported.entries) {
        setAutoRelaySignals(false);
        connect(&entries_, &BusMenuEntries::layoutChanged, this,
                [this] { emit LayoutUpdated(++revision_, BusMenuEntries::rootId); });
        connect(&entries_, &BusMenuEntries::entriesChanged, this, &BusMenuAdaptor::ItemsPropertiesUpdated);
    }

    uint version() const { return 3; }
    QString status() const { return QStringLiteral("normal"); }
    QString textDirection() const {
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                     : QStringLiteral("ltr");
    }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   kestrava::app::BusMenuLayout& layout) {
        if (known(parentId)) {
            layout = entries_.layoutOf(parentId, recursionDepth, propertyNames);
        }
        return revision_;
    }

    // The entries named that the menu has: a host that has yet to hear of entries gone still gets the others.
    QList<kestrava::app::BusMenuEntry> GetGroupProperties(const QList<int>& ids,
                                                          const QStringList& propertyNames) {
        QList<BusMenuEntry> entries;
        for (const int id : ids.isEmpty() ? entries_.ids() : distinctIds(ids)) {
            if (entries_.known(id)) {
                entries.push_back(entries_.entryOf(id, propertyNames));
            }
        }
        return entries;
    }

    QDBusVariant GetProperty(int id, const QString& name) {
        const QVariant value = entries_.propertiesOf(id).value(name);
        if (!value.isValid()) {
            exported_.refuse(QStringLiteral("entry %1 has no property %2").arg(id).arg(name));
        }
        return QDBusVariant(value);
    }

    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        if (known(id)) {
            entries_.happened(id, eventId);
        }
    }

    void EventGroup(const kestrava::app::BusMenuEventGroup& events, QList<int>& idErrors) {
        if (events.cut) {
            refuseTooMany();
            return;
        }
        const QList<BusMenuEvent> distinct =
            distinctOf(events.events, [](const BusMenuEvent& event) { return event.id; });
        for (const BusMenuEvent& event : distinct) {
            if (entries_.known(event.id)) {
                entries_.happened(event.id, event.eventId);
            } else {
                idErrors.push_back(event.id);
            }
        }
        refuseIfNoneKnown(distinct.size(), idErrors);
    }

    // The entries are always up to date: nothing to refresh before the host shows them.
    bool AboutToShow(int id) {
        known(id);
        return false;
    }

    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        const QList<int> distinct = distinctIds(ids);
        for (const int id : distinct) {
            if (!entries_.known(id)) {
                idErrors.push_back(id);
            }
        }
        refuseIfNoneKnown(distinct.size(), idErrors);
        return {};
    }

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const QList<kestrava::app::BusMenuEntry>& updatedProps,
                                const QList<kestrava::app::BusMenuEntryNames>& removedProps);

private:
    // Whether the menu has entry `id`; the call fails when it has not.
    bool known(int id) {
        const bool known = entries_.known(id);
        if (!known) {
            exported_.refuse(QStringLiteral("no menu entry %1").arg(id));
        }
        return known;
    }

    // The entries `named` names, each once; the call fails, and names none, when they outnumber those the
    // menu has ever had.
    template<typename Named, typename IdOf>
    QList<Named> distinctOf(const QList<Named>& named, IdOf idOf) {
        auto next = named.cbegin();
        auto distinct = entries_.distinct<Named>(
            [&]() -> std::optional<Named> {
                return next == named.cend() ? std::nullopt : std::optional<Named>(*next++);
            },
            idOf);
        if (!distinct) {
            refuseTooMany();
        }
        return distinct.value_or(QList<Named>{});
    }

    QList<int> distinctIds(const QList<int>& ids) {
        return distinctOf(ids, [](int id) { return id; });
    }

    // A group call fails when it named entries and the menu has none of them; otherwise the unknown ones
    // are named in its answer.
    void refuseIfNoneKnown(qsizetype named, const QList<int>& unknown) {
        if (named > 0 && unknown.size() == named) {
            exported_.refuse(QStringLiteral("none of the menu entries named is in the menu"));
        }
    }

    void refuseTooMany() {
        exported_.refuse(QStringLiteral("more menu entries named than the menu has ever had"));
    }

    BusMenuObject& exported_;
    BusMenuEntries& entries_;
    uint revision_ = 1;
};

DBusMenuExporter::DBusMenuExporter(QMenu& menu, QDBusConnection bus, QString path,
                                   std::function<void()> beforeClick)
    : bus_(std::move(bus)), path_(std::move(path)) {
    registerBusMenuTypes();
    auto exported = std::make_unique<BusMenuObject>(menu, std::move(beforeClick));
    new BusMenuAdaptor(*exported);
    exported_ = std::move(exported);
    if (!bus_.registerObject(path_, exported_.get())) {
        appLog(AppLogLevel::warning, "Tray",
               "the menu cannot be put on the bus: " + bus_.lastError().message().toStdString());
    }
}

DBusMenuExporter::~DBusMenuExporter() {
    bus_.unregisterObject(path_);
}

} // namespace kestrava::app

#include "DBusMenuExporter.moc"
