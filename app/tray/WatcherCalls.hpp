#pragma once

#include "app/async/Scheduler.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <vector>

class QDBusPendingCallWatcher;

namespace kestrava::app {

// Calls to the panel's watcher of status notifier items, one at a time: each goes once the one before is
// answered. The bus keeps a call until the watcher answers it or leaves, whoever gave up on it meanwhile,
// so the call under way is waited for as long as the watcher takes: a hung panel is asked once, not again
// and again until the bus refuses the application's calls. One unanswered for `answerLimit` makes the
// watcher silent, and what was still to be asked is dropped; its answer, whenever it comes, makes the
// watcher heard again. Where the bus itself gives up on a call, a silent watcher is asked again after a
// growing wait. Interface thread.
class WatcherCalls final : public QObject {
    Q_OBJECT

public:
    // How long the watcher may take to answer before it counts as silent.
    static constexpr std::chrono::seconds answerLimit{3};
    // The waits before a silent watcher is asked again, once the bus gave up on the call before; the last
    // repeats.
    static constexpr std::array<std::chrono::seconds, 6> askAgainAfter{
        std::chrono::seconds(2),  std::chrono::seconds(4),  std::chrono::seconds(8),
        std::chrono::seconds(16), std::chrono::seconds(32), std::chrono::seconds(60)};

    using Answered = std::function<void(const QDBusMessage& answer)>;

    WatcherCalls(QDBusConnection bus, Scheduler& scheduler);

    // Calls `method` of the watcher's `interface` with `argument` once the calls before it are answered,
    // and runs `answered` with its answer. The same call already waiting takes `answered` along. Nothing
    // is asked of a silent watcher; nothing is answered once the watcher falls silent or the calls are
    // dropped.
    void call(const QString& interface, const QString& method, const QString& argument, Answered answered);
    // Drops every call, and the answer to the one under way: the watcher left, or another came.
    void drop();

    bool silent() const noexcept { return silent_; }

signals:
    // A call went unanswered for `answerLimit`, or the bus gave up on it.
    void fellSilent();
    // The silent watcher answered.
    void heardAgain();

private:
    struct Call {
        QString interface;
        QString method;
        QString argument;
        std::vector<Answered> answered;
    };

    void sendNext();
    void send(const QString& interface, const QString& method, const QString& argument);
    void finished(QDBusPendingCallWatcher* answer);
    void fallSilent();
    // Probes the silent watcher after the next of the waits.
    void askAgainLater();

    QDBusConnection bus_;
    Scheduler& scheduler_;
    std::deque<Call> waiting_;
    QDBusPendingCallWatcher* underWay_ = nullptr;
    // Who waits for the answer to the call under way: none once the watcher fell silent.
    std::vector<Answered> underWayAnswered_;
    QTimer answerLimit_;
    bool silent_ = false;
    std::size_t askedAgain_ = 0;
    Timer askAgain_;
};

} // namespace kestrava::app
