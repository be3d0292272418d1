/*
 * Owns both icons and, whenever the registration or the XEmbed tray watch reports a change, asks
 * chooseTrayIcon which one shows, then docks or withdraws the XEmbed icon to match. The item and
 * its registration exist only on a connected bus. The XEmbed watch and icon always exist, and the
 * X connection they hold by reference is declared before them, so it is made first and destroyed
 * last. Picture and tooltip go to both icons whichever one shows.
 */
#include "app/tray/TrayIconSwitch.hpp"

#include "app/desktop/XConnection.hpp"
#include "app/tray/ItemRegistration.hpp"
#include "app/tray/StatusNotifierItem.hpp"
#include "app/tray/XEmbedTrayIcon.hpp"
#include "app/tray/XEmbedTrayWatch.hpp"

#include <QGuiApplication>
#include <utility>

namespace kestrava::app {

QString TrayIconSwitch::qtXDisplay() {
    return QGuiApplication::platformName() == QLatin1String("xcb") ? qEnvironmentVariable("DISPLAY")
                                                                   : QString();
}

TrayIconSwitch::TrayIconSwitch(QMenu& commands, QDBusConnection bus, Scheduler& scheduler,
                               const QString& xDisplay, QObject* parent)
    : QObject(parent), x_(std::make_unique<XConnection>(xDisplay)),
      xembedTray_(std::make_unique<XEmbedTrayWatch>(*x_)),
      xembedIcon_(std::make_unique<XEmbedTrayIcon>(*x_, commands)) {
    // Without a bus, registration_ stays null, so choose sees no watcher and can only pick the
    // XEmbed icon or none.
    if (bus.isConnected()) {
        item_ = std::make_unique<StatusNotifierItem>(commands, bus);
        connect(item_.get(), &StatusNotifierItem::activated, this, &TrayIconSwitch::itemActivated);
        registration_ = std::make_unique<ItemRegistration>(bus, item_->service(), scheduler);
        connect(registration_.get(), &ItemRegistration::changed, this, &TrayIconSwitch::choose);
    }
    connect(xembedTray_.get(), &XEmbedTrayWatch::changed, this, &TrayIconSwitch::choose);
    connect(xembedIcon_.get(), &XEmbedTrayIcon::clicked, this, &TrayIconSwitch::xembedIconClicked);
    // Once the owner has given the picture and the tooltip, which a tray may show at once.
    QMetaObject::invokeMethod(this, &TrayIconSwitch::choose, Qt::QueuedConnection);
}

TrayIconSwitch::~TrayIconSwitch() = default;

void TrayIconSwitch::setIcon(const QIcon& icon) {
    if (item_) {
        item_->setIcon(icon);
    }
    xembedIcon_->setIcon(icon);
}

void TrayIconSwitch::setToolTip(const QString& text) {
    if (item_) {
        item_->setToolTip(text);
    }
    xembedIcon_->setToolTip(text);
}

QRect TrayIconSwitch::xembedIconGeometry() const {
    return shown_ == TrayIcon::xembedIcon ? xembedIcon_->geometry() : QRect();
}

void TrayIconSwitch::onceSettled(std::function<void()> then) {
    if (settled_) {
        then();
    } else {
        whenSettled_.push_back(std::move(then));
    }
}

void TrayIconSwitch::choose() {
    const bool watcher = registration_ && registration_->watcherPresent();
    const HostPresence host = watcher ? registration_->host() : HostPresence::absent;
    const ItemStanding standing = watcher ? registration_->standing() : ItemStanding::pending;
    const TrayIcon chosen = chooseTrayIcon({watcher, host, standing, xembedTray_->present()});
    // Undecided leaves shown_, settled_ and the queued callbacks as they were, so anyone waiting
    // keeps waiting.
    if (chosen == TrayIcon::undecided) {
        return;
    }
    if (chosen == TrayIcon::xembedIcon) {
        // The tray there now: another than before where one restarted or took another's place.
        xembedIcon_->dockIn(xembedTray_->owner());
    } else {
        xembedIcon_->withdraw();
    }
    // std::exchange stores the new choice and returns the old one, which is what changed compares
    // against.
    const bool changed = chosen != std::exchange(shown_, chosen);
    // For example, ownItem with a pending standing leaves settled_ false; ownItem once listed, the
    // XEmbed icon, or none each settle.
    settled_ = chosen != TrayIcon::ownItem || standing != ItemStanding::pending;
    if (settled_) {
        // The queue is swapped out before it runs, and settled_ is already true, so a callback
        // that calls onceSettled runs at once instead of growing the list being walked.
        for (const auto& then : std::exchange(whenSettled_, {})) {
            then();
        }
    }
    if (changed) {
        emit shownChanged();
    }
}

} // namespace kestrava::app
