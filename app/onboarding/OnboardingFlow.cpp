/*
 * Runs the first-run guide as a state machine over the steps agent, power, fda, pair and summary.
 * It keeps one StepState per step, plus the machine's facts, the sleep reading and any move error.
 * Its coroutines call the injected environment's agent client, service manager and probes, and
 * record each outcome through assign; the views listen to the flow's changed signal. Each
 * coroutine first takes a shared_ptr to the flow so the flow outlives its own awaits.
 */
#include "app/onboarding/OnboardingFlow.hpp"

#include "app/async/Sleep.hpp"
#include "app/runtime/UiText.hpp"
#include "app/state/AppError.hpp"
#include "app/state/PowerSettings.hpp"
#include "app/system/ApplicationMove.hpp"

#include <algorithm>

namespace kestrava::app {
namespace {

// Upper bound on a single agent probe in waitForAgent. A shorter remaining time cuts the probe
// further.
constexpr Scheduler::Clock::duration probeLimit = std::chrono::seconds(2);

// True only for a ServiceManagerError of kind requiresApproval. Any other alternative of the
// variant, or any other kind, gives false.
bool isApprovalBlock(const ServiceFailure& failure) {
    const auto* error = std::get_if<ServiceManagerError>(&failure);
    return error && error->kind == ServiceManagerError::Kind::requiresApproval;
}

} // namespace

// Every coroutine calls shared_from_this, which needs the flow to be held by a shared_ptr from its
// first moment; this is why the flow is created here.
std::shared_ptr<OnboardingFlow> OnboardingFlow::make(OnboardingEnvironment environment, Scheduler& scheduler,
                                                     std::function<void()> onFinish) {
    return std::shared_ptr<OnboardingFlow>(
        new OnboardingFlow(std::move(environment), scheduler, std::move(onFinish)));
}

OnboardingFlow::OnboardingFlow(OnboardingEnvironment environment, Scheduler& scheduler,
                               std::function<void()> onFinish)
    : environment_(std::move(environment)), scheduler_(scheduler), onFinish_(std::move(onFinish)) {}

QString OnboardingFlow::agentStartFailureText() {
    return uiText("Agent không khởi động được — mở Login Items, tắt rồi bật Kestrava; nếu vẫn lỗi, xoá bản "
                  "Kestrava cũ rồi mở lại");
}

// An empty callback makes this do nothing.
void OnboardingFlow::finish() const {
    if (onFinish_) {
        onFinish_();
    }
}

// Maps a step to a pointer to its state member. Summary has no member and gives nullptr, so
// callers must handle that case; skip returns early on summary before it dereferences.
StepState OnboardingFlow::*OnboardingFlow::stateField(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::agent:
        return &OnboardingFlow::agentState_;
    case OnboardingStep::power:
        return &OnboardingFlow::powerState_;
    case OnboardingStep::fda:
        return &OnboardingFlow::fdaState_;
    case OnboardingStep::pair:
        return &OnboardingFlow::pairState_;
    case OnboardingStep::summary:
        break;
    }
    return nullptr;
}

StepState OnboardingFlow::state(OnboardingStep step) const {
    const auto field = stateField(step);
    // Summary, which has no field, reads as pending.
    return field ? this->*field : StepState::pending();
}

bool OnboardingFlow::isRelocated() const {
    return isRelocatedPath(environment_.bundlePath);
}

// Gates the Next button. On agent, the agent must be running and the bundle must not be relocated.
// On power, Next is blocked only while the operation is working. The later steps always allow
// continuing.
bool OnboardingFlow::canContinue() const {
    switch (step_) {
    case OnboardingStep::agent:
        return agentState_.is(StepState::Kind::done) && !isRelocated();
    case OnboardingStep::power:
        return !powerState_.is(StepState::Kind::working);
    case OnboardingStep::fda:
    case OnboardingStep::pair:
    case OnboardingStep::summary:
        break;
    }
    return true;
}

std::vector<OnboardingWarning> OnboardingFlow::warnings() const {
    std::vector<OnboardingWarning> found;
    // Warns about reboot when no user logs in automatically, or when disk encryption is on; the
    // flag says which case applies. The `== true` form counts only an encryption state known to be
    // on.
    if (facts_ && (!facts_->autoLoginUser || facts_->diskEncryptionOn == true)) {
        found.emplace_back(RebootNeedsLogin{facts_->diskEncryptionOn == true});
    }
    if (facts_ && facts_->isLaptop) {
        found.emplace_back(LaptopLid{});
    }
    // Any reading of 1 or more, for example 10, adds a SleepEnabled warning that carries that
    // value.
    if (pmsetSleep_ >= 1) {
        found.emplace_back(SleepEnabled{pmsetSleep_});
    }
    return found;
}

QCoro::Task<> OnboardingFlow::next() {
    const auto self = shared_from_this();
    if (step_ == OnboardingStep::summary) {
        co_return;
    }
    // Before leaving pair, the flow asks the agent for its paired phones. At least one phone marks
    // the step done; an error or an empty list marks it skipped. A step already done is not asked
    // again.
    if (step_ == OnboardingStep::pair && !pairState_.is(StepState::Kind::done)) {
        auto asking = environment_.agent->phones();
        const auto phones = co_await asking;
        assign(pairState_, phones && !phones.value().empty() ? StepState::done() : StepState::skipped());
    }
    auto advancing = advance();
    co_await advancing;
}

// Moves back one step in enum order, which assumes the steps are contiguous. On agent, the first
// step, it does nothing.
void OnboardingFlow::back() {
    if (step_ != OnboardingStep::agent) {
        assign(step_, static_cast<OnboardingStep>(static_cast<int>(step_) - 1));
    }
}

QCoro::Task<> OnboardingFlow::skip() {
    const auto self = shared_from_this();
    if (step_ == OnboardingStep::summary) {
        co_return;
    }
    // Summary returned above, so stateField is not null here.
    StepState& current = this->*stateField(step_);
    // A step that is done or already skipped keeps its state; any other kind becomes skipped.
    if (!current.is(StepState::Kind::done) && !current.is(StepState::Kind::skipped)) {
        assign(current, StepState::skipped());
    }
    auto advancing = advance();
    co_await advancing;
}

// Moves forward one step and never past summary. Arriving at summary rereads the sleep setting so
// the summary's warnings use a fresh value.
QCoro::Task<> OnboardingFlow::advance() {
    const auto self = shared_from_this();
    if (step_ != OnboardingStep::summary) {
        assign(step_, static_cast<OnboardingStep>(static_cast<int>(step_) + 1));
    }
    if (step_ == OnboardingStep::summary) {
        auto reading = environment_.currentSleep();
        assign(pmsetSleep_, co_await reading);
    }
}

// Runs the facts probe and then the sleep reading, one after the other. A nullopt from the probe
// replaces any earlier facts.
QCoro::Task<> OnboardingFlow::refreshFacts() {
    const auto self = shared_from_this();
    auto probing = environment_.facts();
    std::optional<SystemFacts> facts = co_await probing;
    assign(facts_, std::move(facts));
    auto reading = environment_.currentSleep();
    assign(pmsetSleep_, co_await reading);
}

// Registers the agent. Then it stops if approval is pending; otherwise it waits for the agent to
// answer, restarts it once if it does not, and waits again.
QCoro::Task<> OnboardingFlow::startAgent() {
    const auto self = shared_from_this();
    // A relocated bundle cannot run the agent, and the page offers the move instead, so nothing
    // starts.
    if (isRelocated()) {
        co_return;
    }
    assign(agentState_, StepState::working());

    auto registering = environment_.service->registerAgent();
    const auto registered = co_await registering;
    // A registration error can still leave the service enabled or awaiting approval. In those
    // cases the code goes on to the checks below instead of failing.
    if (!registered && !isApprovalBlock(registered.error())) {
        const ServiceStatus status = environment_.service->agentStatus();
        if (status != ServiceStatus::enabled && status != ServiceStatus::requiresApproval) {
            assign(agentState_, StepState::failed(failureText(appErrorOf(registered.error()))));
            co_return;
        }
    }
    // The service is asked again here, because approval may be required even after a successful
    // registration.
    if (environment_.service->agentStatus() == ServiceStatus::requiresApproval) {
        assign(agentState_, StepState::needsApproval());
        co_return;
    }

    auto waiting = waitForAgent();
    if (co_await waiting) {
        co_return;
    }
    // The poll may have found the agent answering meanwhile: a restart would stop it for nothing.
    if (agentState_.is(StepState::Kind::needsApproval) || agentState_.is(StepState::Kind::done)) {
        co_return;
    }

    auto restarting = environment_.service->restartAgent();
    const auto restarted = co_await restarting;
    if (!restarted) {
        if (isApprovalBlock(restarted.error())) {
            assign(agentState_, StepState::needsApproval());
        } else {
            // A failed restart may have stopped an agent the poll saw answering: "done" would be false.
            failAgentStart(true);
        }
        co_return;
    }

    // This is the second and last wait. On timeout, failAgentStart(false) leaves alone any done or
    // needsApproval state that polling set meanwhile.
    auto waitingAgain = waitForAgent();
    if (!co_await waitingAgain) {
        failAgentStart(false);
    }
}

// Polls until the deadline, which is now plus agentStartTimeout. Each round probes for at most 2s
// or the time left, then checks for approval, then sleeps for pollInterval or the time left. For
// example, with 3s left a probe may take 2s, leaving at most 1s of sleep. Returns true only if the
// agent answered.
QCoro::Task<bool> OnboardingFlow::waitForAgent() {
    const auto self = shared_from_this();
    const auto deadline = scheduler_.now() + environment_.agentStartTimeout;
    for (;;) {
        // pollOnce can set done while this coroutine sleeps, so the state is checked at the start
        // of each round.
        if (agentState_.is(StepState::Kind::done)) {
            co_return true;
        }
        auto remaining = deadline - scheduler_.now();
        if (remaining <= Scheduler::Clock::duration::zero()) {
            co_return false;
        }
        const auto agent = environment_.agent;
        auto probing = probe(
            scheduler_, [agent] { return agent->status(); }, std::min(probeLimit, remaining));
        if (co_await probing) {
            assign(agentState_, StepState::done());
            co_return true;
        }
        // Returns false with needsApproval set; startAgent sees that state and skips the restart.
        if (environment_.service->agentStatus() == ServiceStatus::requiresApproval) {
            assign(agentState_, StepState::needsApproval());
            co_return false;
        }
        remaining = deadline - scheduler_.now();
        if (remaining <= Scheduler::Clock::duration::zero()) {
            co_return false;
        }
        co_await sleepFor(scheduler_, std::min(environment_.pollInterval, remaining));
    }
}

// Never replaces needsApproval, and replaces done only when evenIfDone is set. Otherwise the
// service is asked again, and a pending approval takes priority over the generic failure text.
void OnboardingFlow::failAgentStart(bool evenIfDone) {
    if (agentState_.is(StepState::Kind::needsApproval) ||
        (agentState_.is(StepState::Kind::done) && !evenIfDone)) {
        return;
    }
    if (environment_.service->agentStatus() == ServiceStatus::requiresApproval) {
        assign(agentState_, StepState::needsApproval());
    } else {
        assign(agentState_, StepState::failed(FailureText::ours(agentStartFailureText())));
    }
}

// A single status probe used by pollOnce. It sets done when the agent answers, needsApproval when
// the service requires approval, and otherwise leaves the state unchanged.
QCoro::Task<bool> OnboardingFlow::checkAgentOnce() {
    const auto self = shared_from_this();
    auto asking = environment_.agent->status();
    const auto status = co_await asking;
    if (status) {
        assign(agentState_, StepState::done());
        co_return true;
    }
    if (environment_.service->agentStatus() == ServiceStatus::requiresApproval) {
        assign(agentState_, StepState::needsApproval());
    }
    co_return false;
}

// Marks power working, which blocks Next and disables Skip. It loads the facts first if there are
// none yet, and restricts the settings to AC power only for a laptop; unknown facts count as not a
// laptop.
QCoro::Task<> OnboardingFlow::applyPower() {
    const auto self = shared_from_this();
    assign(powerState_, StepState::working());
    if (!facts_) {
        auto refreshing = refreshFacts();
        co_await refreshing;
    }
    const bool onlyAC = facts_ && facts_->isLaptop;
    auto applying = applyPowerSettings(onlyAC, environment_.defaults, environment_.admin);
    const PowerSetupResult result = co_await applying;
    switch (result.kind) {
    case PowerSetupResult::Kind::applied:
        assign(powerState_, StepState::done());
        break;
    case PowerSetupResult::Kind::cancelled:
        assign(powerState_, StepState::skipped());
        break;
    case PowerSetupResult::Kind::failed:
        // The administrator runner's words, as the system gave them.
        assign(powerState_, StepState::failed(FailureText::systems(QString::fromStdString(result.failure))));
        break;
    }
    // The sleep setting is reread after every outcome, including cancel and failure, so the
    // warnings match the machine.
    auto reading = environment_.currentSleep();
    assign(pmsetSleep_, co_await reading);
}

QCoro::Task<> OnboardingFlow::checkFullDiskAccess() {
    const auto self = shared_from_this();
    auto asking = environment_.agent->hasFullDiskAccess();
    const auto access = co_await asking;
    // An error or a false answer turns a done step back to pending, so revoked access shows again;
    // other states stay as they are.
    if (access && access.value()) {
        assign(fdaState_, StepState::done());
    } else if (fdaState_.is(StepState::Kind::done)) {
        assign(fdaState_, StepState::pending());
    }
}

QCoro::Task<> OnboardingFlow::moveToApplications() {
    const auto self = shared_from_this();
    auto moving = environment_.moveToApplications();
    std::optional<QString> failure = co_await moving;
    // A nullopt, meaning the move succeeded, clears any earlier error.
    assign(moveError_, std::move(failure));
}

// One round of the current step's background check: fda while it is not done, or agent while it is
// not done and not relocated. Other steps check nothing.
QCoro::Task<> OnboardingFlow::pollOnce() {
    const auto self = shared_from_this();
    if (step_ == OnboardingStep::fda && !fdaState_.is(StepState::Kind::done)) {
        auto checking = checkFullDiskAccess();
        co_await checking;
    } else if (step_ == OnboardingStep::agent && !agentState_.is(StepState::Kind::done) && !isRelocated()) {
        auto checking = checkAgentOnce();
        co_await checking;
    }
}

// The token is checked only between rounds, so a check already in progress finishes and may still
// change the state.
QCoro::Task<> OnboardingFlow::poll(std::shared_ptr<CancelToken> stop) {
    const auto self = shared_from_this();
    while (!stop->cancelled()) {
        auto polling = pollOnce();
        co_await polling;
        auto pausing = CancelToken::sleep(scheduler_, environment_.pollInterval, stop);
        co_await pausing;
    }
}

} // namespace kestrava::app
