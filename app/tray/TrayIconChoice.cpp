/*
 * Picks the one icon to show, preferring our own item wherever a listing watcher's host draws it.
 */
#include "app/tray/TrayIconChoice.hpp"

namespace kestrava::app {

TrayIcon chooseTrayIcon(const TraySituation& situation) {
    // A host draws only what a watcher lists.
    const HostPresence host = situation.watcher ? situation.host : HostPresence::absent;
    if (host == HostPresence::unknown) {
        return TrayIcon::undecided;
    }
    // A pending item still counts as drawn: only refusal falls back.
    if (host == HostPresence::present && situation.item != ItemStanding::refused) {
        return TrayIcon::ownItem;
    }
    return situation.xembedTray ? TrayIcon::xembedIcon : TrayIcon::none;
}

} // namespace kestrava::app
