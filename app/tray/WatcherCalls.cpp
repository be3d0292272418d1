/*
 * Sends calls to the status notifier watcher one at a time: call queues them, sendNext sends the
 * front once nothing is under way, and finished passes the reply to every callback of that call
 * before sending the next. A late answer or a call the bus ended marks the watcher silent; its
 * next real answer clears that.
 */
#include "app/tray/WatcherCalls.hpp"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <algorithm>
#include <limits>
#include <utility>

namespace kestrava::app {
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// Whether an answer says that none came: the bus gave up on the call, or the watcher left without one.
bool unanswered(const QDBusMessage& answer) {
    const QDBusError::ErrorType error = QDBusError(answer).type();
    return answer.type() == QDBusMessage::ErrorMessage &&
           (error == QDBusError::NoReply || error == QDBusError::Timeout);
}

} // namespace

WatcherCalls::WatcherCalls(QDBusConnection bus, Scheduler& scheduler)
    : bus_(std::move(bus)), scheduler_(scheduler) {
    answerLimit_.setSingleShot(true);
    answerLimit_.setInterval(answerLimit);
    // The timer only marks silence: underWay_ stays set, so the late answer is still recognised in
    // finished.
    connect(&answerLimit_, &QTimer::timeout, this, &WatcherCalls::fallSilent);
}

void WatcherCalls::call(const QString& interface, const QString& method, const QString& argument,
                        Answered answered) {
    if (silent_) {
        return;
    }
    // A call equal in all three strings to one still waiting adds its callback there rather than
    // sending a second message; the call under way is not in waiting_.
    const auto same = std::find_if(waiting_.begin(), waiting_.end(), [&](const Call& waiting) {
        return waiting.interface == interface && waiting.method == method && waiting.argument == argument;
    });
    if (same != waiting_.end()) {
        same->answered.push_back(std::move(answered));
        return;
    }
    waiting_.push_back({interface, method, argument, {std::move(answered)}});
    sendNext();
}

void WatcherCalls::drop() {
    waiting_.clear();
    underWayAnswered_.clear();
    // Its answer is not waited for: the bus has ended the call of a watcher that left.
    underWay_ = nullptr;
    answerLimit_.stop();
    askAgain_.cancel();
    silent_ = false;
    askedAgain_ = 0;
}

void WatcherCalls::sendNext() {
    if (underWay_ || waiting_.empty()) {
        return;
    }
    Call next = std::move(waiting_.front());
    waiting_.pop_front();
    send(next.interface, next.method, next.argument);
    underWayAnswered_ = std::move(next.answered);
}

void WatcherCalls::send(const QString& interface, const QString& method, const QString& argument) {
    auto message = QDBusMessage::createMethodCall(watcherService, watcherPath, interface, method);
    message << argument;
    // No limit of the application's own: giving up here would not end the call at the bus.
    underWay_ = new QDBusPendingCallWatcher(bus_.asyncCall(message, std::numeric_limits<int>::max()), this);
    connect(underWay_, &QDBusPendingCallWatcher::finished, this, &WatcherCalls::finished);
    answerLimit_.start();
}

void WatcherCalls::finished(QDBusPendingCallWatcher* answer) {
    answer->deleteLater();
    if (answer != underWay_) {
        return;
    }
    underWay_ = nullptr;
    answerLimit_.stop();
    const QDBusMessage reply = answer->reply();
    // NoReply or Timeout means the bus ended the call: the watcher turns silent at once, even
    // before the limit, and a probe is scheduled.
    if (unanswered(reply)) {
        fallSilent();
        askAgainLater();
        return;
    }
    // The first real answer after silence is spent as the sign of life; fallSilent already cleared
    // its callbacks and the queue.
    if (std::exchange(silent_, false)) {
        askedAgain_ = 0;
        emit heardAgain();
        return;
    }
    for (const Answered& answered : std::exchange(underWayAnswered_, {})) {
        answered(reply);
    }
    sendNext();
}

void WatcherCalls::fallSilent() {
    underWayAnswered_.clear();
    waiting_.clear();
    // When the timer and then an unanswered reply both lead here, fellSilent is emitted only once.
    if (!std::exchange(silent_, true)) {
        emit fellSilent();
    }
}

void WatcherCalls::askAgainLater() {
    // min caps the index at the last entry, so successive probes wait 2, 4, 8, 16 and 32 seconds,
    // then 60 seconds each time.
    const auto wait = askAgainAfter[std::min(askedAgain_++, askAgainAfter.size() - 1)];
    askAgain_ = scheduler_.after(wait, [this] {
        // Going through send directly skips call's silent check and the queue; the answer then
        // reaches finished like any other.
        send(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"), watcherService);
    });
}

} // namespace kestrava::app
