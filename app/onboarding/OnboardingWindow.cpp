/*
 * Lays out the guide and hosts it in a window. OnboardingContent builds the indicator, a scroll
 * area for the step's page and a footer, and redraws on each change of the flow, replacing the
 * page and restarting the poll when the step moves. OnboardingWindow creates the flow and the
 * content when it is shown without a flow, sizes itself to the page, and drops both on a hide that
 * is not spontaneous. The finish callback holds only weak references, so it does nothing once the
 * state or the window is gone.
 */
#include "app/onboarding/OnboardingWindow.hpp"

#include "app/onboarding/LiveOnboardingEnvironment.hpp"
#include "app/onboarding/OnboardingSummaryView.hpp"
#include "app/onboarding/StatusLine.hpp"
#include "app/onboarding/StepAgentView.hpp"
#include "app/onboarding/StepFDAView.hpp"
#include "app/onboarding/StepIndicator.hpp"
#include "app/onboarding/StepPairView.hpp"
#include "app/onboarding/StepPowerView.hpp"
#include "app/runtime/UiText.hpp"
#include "app/ui/Buttons.hpp"
#include "app/ui/Discard.hpp"
#include "app/ui/Divider.hpp"
#include "app/ui/FitToScreen.hpp"
#include "app/ui/WindowSize.hpp"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrava::app {
namespace {

// The window's size at the body text the interface is laid out for.
constexpr QSize windowSize(620, 660);

// A plain button named for tests; callers set its look and connect it.
QPushButton* footerButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

OnboardingContent::OnboardingContent(std::shared_ptr<OnboardingFlow> flow, std::shared_ptr<AppState> state,
                                     std::shared_ptr<PairingService> pairing, QWidget* parent)
    : QWidget(parent), flow_(std::move(flow)), state_(std::move(state)), pairing_(std::move(pairing)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* indicator = new StepIndicator(flow_, this);
    indicator->setContentsMargins(24, 18, 24, 14);
    layout->addWidget(indicator);
    layout->addWidget(ui::divider(this));
    // The viewport's layout requests reach eventFilter through this filter, and eventFilter emits
    // pageResized.
    scroll_ = ui::verticalScrollArea(nullptr, this);
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_, 1);
    layout->addWidget(ui::divider(this));

    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 12, 20, 12);
    back_ = footerButton(uiText("Quay lại"), "back", footer);
    skip_ = footerButton(uiText("Bỏ qua"), "skip", footer);
    next_ = footerButton(uiText("Tiếp"), "next", footer);
    finish_ = footerButton(uiText("Hoàn tất"), "finish", footer);
    // Both buttons are prominent, but render shows only one of them: finish on summary, next
    // everywhere else.
    ui::makeProminent(next_);
    ui::makeProminent(finish_);
    row->addWidget(back_);
    row->addStretch();
    row->addWidget(skip_);
    row->addWidget(next_);
    row->addWidget(finish_);
    layout->addWidget(footer);

    // Each press starts the flow's operation and leaves it to run.
    connect(back_, &QPushButton::clicked, this, [this] { flow_->back(); });
    connect(skip_, &QPushButton::clicked, this, [this] { flow_->skip(); });
    connect(next_, &QPushButton::clicked, this, [this] { flow_->next(); });
    connect(finish_, &QPushButton::clicked, this, [this] { flow_->finish(); });
    // Return and Enter both go to pressDefault.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                &OnboardingContent::pressDefault);
    }

    // Connected before refreshFacts so that changes caused by the facts redraw the page. render
    // then draws the first page and starts its poll.
    connect(flow_.get(), &OnboardingFlow::changed, this, &OnboardingContent::render);
    flow_->refreshFacts();
    render();
}

// The poll coroutine holds the flow, and its loop ends only when the token is cancelled; without
// this cancel it would keep polling.
OnboardingContent::~OnboardingContent() {
    if (poll_) {
        poll_->cancel();
    }
}

// The page is rebuilt only when the step differs from the one shown. Within a step, a new state
// scrolls the status into view. For example, agent going from working to failed calls
// revealStatus, while moving from agent to power calls showStep.
void OnboardingContent::render() {
    const bool moved = shownStep_ != flow_->step();
    if (moved) {
        showStep();
    }
    const OnboardingStep step = flow_->step();
    const StepState state = flow_->state(step);
    if (!moved && shownState_ != state) {
        revealStatus();
    }
    shownState_ = state;
    const bool summary = step == OnboardingStep::summary;
    back_->setVisible(step != OnboardingStep::agent);
    // Skip is hidden on summary and once the step is done, and disabled while the step is working.
    skip_->setVisible(!summary && !state.is(StepState::Kind::done));
    skip_->setEnabled(!state.is(StepState::Kind::working));
    next_->setVisible(!summary);
    next_->setEnabled(flow_->canContinue());
    finish_->setVisible(summary);
}

// A new page and a new poll for the step now shown; the old step's poll ends.
void OnboardingContent::showStep() {
    // On the first render shownStep_ is empty, so the step counts as moved and this runs.
    shownStep_ = flow_->step();
    if (poll_) {
        poll_->cancel();
    }
    poll_ = std::make_shared<CancelToken>();
    flow_->poll(poll_);

    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(24, 24, 24, 24);
    switch (*shownStep_) {
    case OnboardingStep::agent:
        page_ = new StepAgentView(flow_, holder);
        break;
    case OnboardingStep::power:
        page_ = new StepPowerView(flow_, holder);
        break;
    case OnboardingStep::fda:
        page_ = new StepFDAView(flow_, holder);
        break;
    case OnboardingStep::pair:
        page_ = new StepPairView(flow_, state_, pairing_, holder);
        break;
    case OnboardingStep::summary:
        page_ = new OnboardingSummaryView(flow_, holder);
        break;
    }
    layout->addWidget(page_);
    layout->addStretch();
    // The step may change in a click on the old page's own button: that page goes once the click is over.
    if (QWidget* old = scroll_->takeWidget()) {
        old->setParent(this); // out of the scroll area, still in this window until it goes
        ui::discardLater(old);
    }
    scroll_->setWidget(holder);
}

// What an action brought (its outcome, an error) is said in the page's last status line: once the page has
// laid it out, it is scrolled into view where the window is too low to show the whole page.
void OnboardingContent::revealStatus() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The page may be replaced and destroyed before this queued call runs; the QPointer
            // then reads null.
            if (!page_) {
                return;
            }
            // Pending layout requests are flushed so the page has its final geometry before the
            // scroll target is computed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const auto lines = page_->findChildren<StatusLine*>();
            // Takes the last visible StatusLine in the order findChildren returns.
            const auto shown = std::find_if(lines.rbegin(), lines.rend(),
                                            [this](StatusLine* line) { return line->isVisibleTo(page_); });
            if (shown != lines.rend()) {
                scroll_->ensureWidgetVisible(*shown);
            }
        },
        Qt::QueuedConnection);
}

// Computes the height of the indicator, dividers and footer (the whole layout minus the scroll
// area's hint), then adds the holder's height at this width. For example, a layout of 700 with a
// scroll hint of 300 and a page of 520 gives 920.
int OnboardingContent::heightWithThePageWhole(int width) const {
    const QLayoutItem* pageArea = layout()->itemAt(layout()->indexOf(scroll_));
    const int around = ui::heightAtWidth(*layout(), width) - pageArea->sizeHint().height();
    const QWidget* holder = scroll_->widget();
    return around + (holder ? ui::heightAtWidth(*holder->layout(), width) : 0);
}

void OnboardingContent::scrollThePageOnlyWhen(bool scrolls) {
    ui::scrollOnlyWhen(*scroll_, scrolls);
}

bool OnboardingContent::eventFilter(QObject* watched, QEvent* event) {
    // The page's own layout, having settled, tells the viewport it lies in.
    if (watched == scroll_->viewport() && event->type() == QEvent::LayoutRequest) {
        emit pageResized();
    }
    return QWidget::eventFilter(watched, event);
}

// Next is tried before finish. render never shows both, so at most one is clicked.
void OnboardingContent::pressDefault() {
    for (QPushButton* button : {next_, finish_}) {
        if (button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
    }
}

OnboardingWindow::OnboardingWindow(std::shared_ptr<AppState> state, Scheduler& scheduler,
                                   MakeEnvironment makeEnvironment, std::shared_ptr<PairingService> pairing,
                                   QWidget* parent)
    : QWidget(parent), state_(std::move(state)), scheduler_(scheduler),
      makeEnvironment_(std::move(makeEnvironment)), pairing_(std::move(pairing)) {
    setWindowTitle(uiText("Hướng dẫn Kestrava"));
    ui::keepFitting(*this, [this] { fitToScreen(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// The flow is built only when the window has none. After hideEvent resets it, the next show starts
// again from the first step; a show after minimising keeps the current flow.
void OnboardingWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (flow_) {
        return;
    }
    // An injected environment takes priority over the live one.
    OnboardingEnvironment environment =
        makeEnvironment_ ? makeEnvironment_() : liveOnboardingEnvironment(state_);
    const std::weak_ptr<AppState> weakState = state_;
    const QPointer<OnboardingWindow> window = this;
    flow_ = OnboardingFlow::make(std::move(environment), scheduler_, [weakState, window] {
        if (const auto state = weakState.lock()) {
            state->setOnboardingDone(true);
        }
        if (window) {
            window->close();
        }
    });
    content_ = new OnboardingContent(flow_, state_, pairing_, this);
    layout()->addWidget(content_);
    connect(content_, &OnboardingContent::pageResized, this, &OnboardingWindow::fitToScreen);
    fitToScreen();
}

// For example, a grown size of 620×660 with a page that needs 900 gives a height of 900. If the
// screen leaves only 800, the page scrolls.
void OnboardingWindow::fitToScreen() {
    QSize wanted = ui::grownWithFont(windowSize);
    if (content_) {
        const int whole = content_->heightWithThePageWhole(wanted.width());
        wanted.setHeight(std::max(wanted.height(), whole));
        content_->scrollThePageOnlyWhen(whole > ui::roomOnScreen(*this).height());
    }
    ui::fixSizeOnScreen(*this, wanted);
}

void OnboardingWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A window minimised is still open; only a window that goes away ends its guide.
    if (event->spontaneous()) {
        return;
    }
    // The content is removed later, not now, because the finish click that closes the window is
    // still running inside it. Its destructor then cancels the poll.
    if (content_) {
        ui::discardLater(content_);
    }
    // After the reset, the flow lives only as long as coroutines that are still running hold it.
    flow_.reset();
}

} // namespace kestrava::app
