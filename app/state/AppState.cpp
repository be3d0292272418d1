/*
 * Implements AppState. The constructor reads the service status, the launch-at-login state and the
 * onboarding flag at once. start launches two unawaited loops, one for agent events and one for
 * the poll, and both feed refresh. refresh folds overlapping requests into one running
 * runRefreshes loop, tracked by refreshRun_ and refreshAgain_, and each pass of that loop is one
 * refreshOnce. Actions keep themselves alive with shared_from_this, call the client or service
 * manager, and mostly end in finishAction. Every field write goes through assign, which emits
 * changed only on a new value.
 */
#include "app/state/AppState.hpp"

#include "agent-core/runtime/TestHarness.hpp"
#include "app/async/Sleep.hpp"
#include "app/runtime/UiText.hpp"
#include "app/state/AfterUpdate.hpp"

namespace kestrava::app {
namespace {

// Measured from the end of one refresh to the start of the next, so the real period is 15 s plus
// the refresh's own time.
constexpr auto pollInterval = std::chrono::seconds(15);
constexpr const char* onboardingDoneKey = "onboardingDone";

} // namespace

// Built with new because the constructor is private and make_shared cannot reach it. Shared
// ownership is required, since start and the actions call weak_from_this and shared_from_this.
std::shared_ptr<AppState> AppState::make(std::shared_ptr<ServiceManager> serviceManager,
                                         std::shared_ptr<AgentClient> client,
                                         std::shared_ptr<Defaults> defaults, Scheduler& scheduler) {
    return std::shared_ptr<AppState>(
        new AppState(std::move(serviceManager), std::move(client), std::move(defaults), scheduler));
}

// Reads synchronously, before any refresh. Launch at login counts only the enabled status, and a
// missing onboarding setting reads as false.
AppState::AppState(std::shared_ptr<ServiceManager> serviceManager, std::shared_ptr<AgentClient> client,
                   std::shared_ptr<Defaults> defaults, Scheduler& scheduler)
    : serviceManager_(std::move(serviceManager)), client_(std::move(client)), defaults_(std::move(defaults)),
      scheduler_(scheduler), serviceStatus_(serviceManager_->agent().status()),
      launchAtLogin_(serviceManager_->mainApp().status() == ServiceStatus::enabled),
      onboardingDone_(defaults_->boolean(onboardingDoneKey).value_or(false)) {}

// The field and its signal change only on a new value, but the setting is written every time.
void AppState::setOnboardingDone(bool done) {
    assign(onboardingDone_, done);
    defaults_->setBoolean(onboardingDoneKey, done);
}

// Compared before the move so an equal value emits nothing; the field's own signal comes before
// changed.
void AppState::setPendingPairing(std::optional<PendingPairingInfo> pending) {
    if (pendingPairing_ != pending) {
        pendingPairing_ = std::move(pending);
        emit pendingPairingChanged();
        emit changed();
    }
}

void AppState::start() {
    // exchange returns the old flag, so a second call sees true and leaves; only one pair of loops
    // ever runs.
    if (std::exchange(started_, true)) {
        return;
    }
    // Neither task is awaited, so both run on their own. Each holds only a weak pointer, so
    // AppState can be destroyed while they wait.
    observeEvents(weak_from_this(), client_->events());
    poll(weak_from_this(), &scheduler_);
}

QCoro::Task<> AppState::observeEvents(std::weak_ptr<AppState> weak,
                                      std::shared_ptr<BoundedChannel<AgentEvent>> events) {
    // Events that arrive during a refresh wait in the stream; the stream ends with the client.
    while (co_await events->next()) {
        // Once AppState is gone the loop keeps taking events without refreshing, until the stream
        // ends.
        if (const auto state = weak.lock()) {
            co_await state->refresh();
        }
    }
}

QCoro::Task<> AppState::poll(std::weak_ptr<AppState> weak, Scheduler* scheduler) {
    for (;;) {
        // The first pass runs at once; the loop ends at the first wake-up that finds AppState
        // gone.
        if (const auto state = weak.lock()) {
            co_await state->refresh();
        } else {
            co_return;
        }
        co_await sleepFor(*scheduler, pollInterval);
    }
}

QCoro::Task<> AppState::refresh() {
    // A pass is running: ask for one more and wait for the same run. For example, A starts pass 1,
    // then B and C call during it. Both set refreshAgain_, a single pass 2 follows, and A, B and C
    // all return when it ends.
    if (const auto run = refreshRun_) {
        refreshAgain_ = true;
        co_await run->wait();
        co_return;
    }
    // Stored before the loop starts, so a call arriving during the first pass finds it. The loop
    // is not awaited directly; callers wait on the Completion.
    const auto run = std::make_shared<Completion>(scheduler_);
    refreshRun_ = run;
    runRefreshes(weak_from_this(), run);
    co_await run->wait();
}

QCoro::Task<> AppState::runRefreshes(std::weak_ptr<AppState> weak, std::shared_ptr<Completion> run) {
    for (;;) {
        // Locked anew on each pass. If AppState is gone, the loop still completes `run`, so
        // waiters resume.
        const auto state = weak.lock();
        if (!state) {
            break;
        }
        // Cleared before the pass, so only requests made during this pass cause another one.
        state->refreshAgain_ = false;
        co_await state->refreshOnce();
        if (!state->refreshAgain_) {
            // Reset before completing, so the next refresh call starts a new run instead of
            // joining a finished one.
            state->refreshRun_.reset();
            break;
        }
    }
    run->complete();
}

QCoro::Task<> AppState::refreshOnce() {
    // The first failing call supplies lastError_; later failures are dropped. When all three calls
    // succeed, lastError_ is cleared.
    std::optional<AppError> first;
    assign(serviceStatus_, serviceManager_->agent().status());

    const auto status = co_await client_->status();
    if (status) {
        // lastUpdated_ moves only on success and keeps the time of the last good status. The
        // status itself is cleared on failure, while phones and the pending request keep their
        // previous values.
        assign(status_, std::optional(status.value()));
        assign(lastUpdated_, std::optional(wallClockNow()));
    } else {
        assign(status_, std::optional<AgentStatus>());
        first = status.error();
    }

    const auto phones = co_await client_->phones();
    if (phones) {
        assign(phones_, phones.value());
    } else if (!first) {
        first = phones.error();
    }

    const auto pending = co_await client_->pendingPairing();
    if (pending) {
        setPendingPairing(pending.value());
    } else if (!first) {
        first = pending.error();
    }

    assign(lastError_, first ? std::optional(failureText(*first)) : std::nullopt);
}

// requiresApproval reuses the sentence from the failure table so both places read the same. An
// out-of-range status gets the last text.
std::optional<QString> AppState::serviceStatusText() const {
    switch (serviceStatus_) {
    case ServiceStatus::notRegistered:
        return uiText("Agent chưa được bật");
    case ServiceStatus::enabled:
        return std::nullopt;
    case ServiceStatus::requiresApproval:
        return failureText(ServiceManagerError::requiresApproval()).sentence;
    case ServiceStatus::notFound:
        return uiText("Không tìm thấy agent trong app");
    }
    return uiText("Trạng thái agent không rõ");
}

// The text is built first and set after the refresh. Since refreshOnce never touches actionError_,
// a success clears an earlier action error.
QCoro::Task<> AppState::finishAction(std::optional<AppError> failure) {
    const std::optional<FailureText> text = failure ? std::optional(failureText(*failure)) : std::nullopt;
    co_await refresh();
    assign(actionError_, text);
}

// Registration failure goes to lastError_. The refresh runs only when the service ended up
// enabled, and that refresh replaces lastError_ with the agent's own result.
QCoro::Task<> AppState::enableAgent() {
    const auto self = shared_from_this();
    const auto registered = co_await serviceManager_->registerAgent();
    if (!registered) {
        assign(lastError_, std::optional(failureText(registered.error())));
    }
    assign(serviceStatus_, serviceManager_->agent().status());
    if (serviceStatus_ == ServiceStatus::enabled) {
        co_await refresh();
    }
}

QCoro::Task<> AppState::setMonitoringPaused(bool paused) {
    const auto self = shared_from_this();
    const auto sent = co_await client_->setMonitoringPaused(paused);
    const std::optional<AppError> failure = sent ? std::nullopt : std::optional<AppError>(sent.error());
    co_await finishAction(failure);
}

QCoro::Task<> AppState::reregister() {
    const auto self = shared_from_this();
    const auto answer = co_await client_->reregister();
    if (answer && !answer.value()) {
        // Refused: phones are still paired, or a registration is already under way (then none is listed
        // and the status shows it).
        co_await refresh();
        // When no phones are listed after the refresh, no error is shown and any earlier action
        // error is cleared.
        assign(actionError_,
               phones_.empty() ? std::nullopt : std::optional(failureText(ActionFailure::reregisterRefused)));
        co_return;
    }
    // An accepted request and a failed call both end through finishAction.
    const std::optional<AppError> failure = answer ? std::nullopt : std::optional<AppError>(answer.error());
    co_await finishAction(failure);
}

QCoro::Task<> AppState::revoke(std::string phoneId) {
    const auto self = shared_from_this();
    // Made apart from the co_await: GCC 12 destroys a coroutine argument built inside one twice.
    auto asked = client_->revoke(std::move(phoneId));
    const auto answer = co_await asked;
    std::optional<AppError> failure;
    // A failed call gives its transport error; an answer of false means the agent refused.
    if (!answer) {
        failure = answer.error();
    } else if (!answer.value()) {
        failure = ActionFailure::revokeRefused;
    }
    co_await finishAction(failure);
}

QCoro::Task<> AppState::restartAgent() {
    const auto self = shared_from_this();
    const auto restarted = co_await serviceManager_->restartAgent();
    const std::optional<AppError> failure =
        restarted ? std::nullopt : std::optional(appErrorOf(restarted.error()));
    co_await finishAction(failure);
    // Copied after finishAction, whose refresh would otherwise have replaced lastError_, so the
    // restart failure stays until the next refresh.
    if (actionError_) {
        assign(lastError_, actionError_);
    }
}

QCoro::Task<> AppState::setLaunchAtLogin(bool enabled) {
    const auto self = shared_from_this();
    AppServiceBackend& mainApp = serviceManager_->mainApp();
    std::optional<AppError> failure;
    // Disabling issues no call when the item is already unregistered. Either way the flag is
    // re-read from the status, failure or not, and no refresh follows.
    if (enabled) {
        const auto registered = co_await mainApp.registerService();
        if (!registered) {
            failure = registered.error();
        }
    } else if (mainApp.status() != ServiceStatus::notRegistered) {
        const auto unregistered = co_await mainApp.unregisterService();
        if (!unregistered) {
            failure = unregistered.error();
        }
    }
    assign(actionError_, failure ? std::optional(failureText(*failure)) : std::nullopt);
    assign(launchAtLogin_, mainApp.status() == ServiceStatus::enabled);
}

QCoro::Task<> AppState::checkAfterUpdate() {
    // Under a test harness nothing is checked, so tests do not restart anything.
    if (isRunningUnderTests()) {
        co_return;
    }
    auto check = checkAfterUpdate(currentAppVersion());
    co_await check;
}

QCoro::Task<> AppState::checkAfterUpdate(std::string version) {
    const auto self = shared_from_this();
    auto restart = restartAgentIfAppUpdated(std::move(version), defaults_, serviceManager_);
    const auto outcome = co_await restart;
    // A refresh runs only after a restart was tried. The failure is written after it so the
    // refresh cannot overwrite lastError_.
    if (outcome.attempted) {
        co_await refresh();
    }
    if (outcome.failure) {
        assign(actionError_, outcome.failure);
        assign(lastError_, outcome.failure);
    }
}

} // namespace kestrava::app
