/*
 * Presents a QMenu to a dbusmenu host as numbered entries, with the menu itself as entry 0. idOf
 * numbers each action the first time it is met and keeps two hashes in step, clearing both when
 * the action is destroyed. propertiesOf reads an entry's state straight from its action, and
 * layoutOf walks the menus through menuOf and idOf, so laying out is what numbers the entries. The
 * event filter collects additions, removals and changes and restarts a zero-interval single-shot
 * timer, so announceChanges reports a burst once, after the event loop has handled it.
 */
#include "app/tray/BusMenuEntries.hpp"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QMenu>
#include <algorithm>
#include <utility>

namespace kestrava::app {
namespace {

// Properties an entry may have at one time and not at another: a change names those it lost.
const QStringList& optionalProperties() {
    // These four are the ones propertiesOf inserts only in some cases; announceChanges reports
    // whichever are missing as removed.
    static const QStringList names{QStringLiteral("label"), QStringLiteral("children-display"),
                                   QStringLiteral("toggle-type"), QStringLiteral("toggle-state")};
    return names;
}

// Qt marks a mnemonic with "&" ("&&" for the sign itself), the bus with "_" ("__" for the sign itself).
QString busLabel(const QString& text) {
    QString label;
    // Example: "Save && &Quit_now" becomes "Save & _Quit__now". A lone "&" at the very end has no
    // letter to mark and is copied as it is.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            if (text[i + 1] == u'&') {
                label += u'&';
                ++i;
            } else {
                label += u'_';
            }
        } else if (text[i] == u'_') {
            label += QStringLiteral("__");
        } else {
            label += text[i];
        }
    }
    return label;
}

} // namespace

QVariantMap BusMenuEntries::onlyNamed(QVariantMap properties, const QStringList& names) {
    // An empty list keeps every property; otherwise only the named ones stay, and names the entry
    // lacks add nothing.
    if (!names.isEmpty()) {
        properties.removeIf([&names](const auto& property) { return !names.contains(property.key()); });
    }
    return properties;
}

BusMenuEntries::BusMenuEntries(QMenu& menu, std::function<void()> beforeClick)
    : menu_(menu), beforeClick_(std::move(beforeClick)) {
    // Only the root menu is filtered here; a submenu is filtered once idOf first meets its action.
    menu_.installEventFilter(this);
    // Changes come in bursts (a redraw sets every action): the host hears them once.
    changes_.setSingleShot(true);
    // start() on a running timer restarts it, so all the events handled in one pass of the event
    // loop lead to a single timeout.
    changes_.setInterval(0);
    connect(&changes_, &QTimer::timeout, this, &BusMenuEntries::announceChanges);
}

QVariantMap BusMenuEntries::propertiesOf(int id) const {
    // The root has no label or toggle: only the hint that it holds children.
    if (id == rootId) {
        return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
    }
    const QAction* action = actions_.value(id);
    // Unknown ids and destroyed actions (the QPointer is then null) give an empty map.
    if (!action) {
        return {};
    }
    QVariantMap properties{{QStringLiteral("enabled"), action->isEnabled()},
                           {QStringLiteral("visible"), action->isVisible()}};
    // A separator carries only enabled, visible and type.
    if (action->isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return properties;
    }
    // Every other entry has a label, even when its text is empty.
    properties.insert(QStringLiteral("label"), busLabel(action->text()));
    if (action->menu()) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    }
    if (action->isCheckable()) {
        // Only an exclusive group makes a radio item; an ungrouped or non-exclusive checkable
        // action is a checkmark.
        const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
        properties.insert(QStringLiteral("toggle-type"),
                          radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    return properties;
}

QList<int> BusMenuEntries::ids() const {
    // The root is not among the keys. Ids only grow, so sorting them gives the order in which they
    // were handed out.
    QList<int> ids = actions_.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

BusMenuLayout BusMenuEntries::layoutOf(int id, int depth, const QStringList& names) {
    BusMenuLayout layout{id, onlyNamed(propertiesOf(id), names), {}};
    const QMenu* menu = menuOf(id);
    // Depth 0 stops here; a negative depth never reaches 0 by decrementing, so the whole tree is
    // laid out. With depth 1 on the root, its actions come back without children.
    if (depth != 0 && menu) {
        for (QAction* action : menu->actions()) {
            layout.children.push_back(QVariant::fromValue(layoutOf(idOf(action), depth - 1, names)));
        }
    }
    return layout;
}

void BusMenuEntries::happened(int id, const QString& eventId) {
    QAction* action = actions_.value(id);
    // Other event ids, unknown entries and disabled actions are ignored.
    if (eventId == QLatin1String("clicked") && action && action->isEnabled()) {
        if (beforeClick_) {
            beforeClick_();
        }
        // After the reply: what the action opens must not keep the host waiting.
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    }
}

bool BusMenuEntries::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
        layoutChanged_ = true;
        changes_.start();
        break;
    case QEvent::ActionChanged:
        // A change to an action not yet numbered gives it an id here.
        changed_.insert(idOf(static_cast<QActionEvent*>(event)->action()));
        changes_.start();
        break;
    default:
        break;
    }
    return false;
}

int BusMenuEntries::idOf(QAction* action) {
    if (const auto found = ids_.constFind(action); found != ids_.cend()) {
        return *found;
    }
    // Ids start at 1 and are never reused, so nextId_ bounds every id handed out so far; distinct
    // relies on that.
    const int id = nextId_++;
    ids_.insert(action, id);
    actions_.insert(id, action);
    // The lambda uses the pointer only as a hash key and never dereferences it once the action is
    // destroyed.
    connect(action, &QObject::destroyed, this, [this, action, id] {
        ids_.remove(action);
        actions_.remove(id);
    });
    // Only checked when the action is first numbered.
    if (QMenu* submenu = action->menu()) {
        submenu->installEventFilter(this);
    }
    return id;
}

QMenu* BusMenuEntries::menuOf(int id) const {
    if (id == rootId) {
        return &menu_;
    }
    const QAction* action = actions_.value(id);
    // No menu means no children, which ends layoutOf's recursion.
    return action ? action->menu() : nullptr;
}

void BusMenuEntries::announceChanges() {
    // A new layout makes the host read every entry again, so the pending per-entry changes are
    // dropped.
    if (std::exchange(layoutChanged_, false)) {
        changed_.clear();
        emit layoutChanged();
        return;
    }
    QList<BusMenuEntry> updated;
    QList<BusMenuEntryNames> removed;
    // The set is taken and emptied in one step; ids of actions destroyed since their change are
    // skipped.
    for (const int id : std::exchange(changed_, {})) {
        if (!actions_.contains(id)) {
            continue;
        }
        const QVariantMap properties = propertiesOf(id);
        updated.push_back({id, properties});
        QStringList gone;
        // Example: an action made non-checkable reports toggle-type and toggle-state as gone; a
        // separator always reports all four.
        for (const QString& name : optionalProperties()) {
            if (!properties.contains(name)) {
                gone.push_back(name);
            }
        }
        if (!gone.isEmpty()) {
            removed.push_back({id, gone});
        }
    }
    // Nothing is emitted when every changed entry has been destroyed.
    if (!updated.isEmpty()) {
        emit entriesChanged(updated, removed);
    }
}

} // namespace kestrava::app
