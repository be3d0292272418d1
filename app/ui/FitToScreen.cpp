/*
 * Keeps windows fitted to the free area of their screen. Each keep function creates a Fitter, a
 * QObject child of the widget that is deleted with it. The Fitter watches the window's show
 * events, its native window's screen and exposures, and optionally a content widget's layout
 * requests, and calls the supplied fit each time. In keepScrollingToFit, the fit sizes the window
 * to its scroll area's content and turns the vertical bar on when the content is taller than the
 * room on screen.
 */
#include "app/ui/FitToScreen.hpp"

#include "app/ui/WindowSize.hpp"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

namespace kestrava::app::ui {
namespace {

// Calls its fit whenever the window's room may have changed, and when `content`'s layout asks for a new size.
class Fitter final : public QObject {
public:
    // Parented to the view, so it ends with the view; the first fit runs at once.
    Fitter(QWidget& view, std::function<void()> fit, QWidget* content = nullptr)
        : QObject(&view), window_(*view.window()), fit_(std::move(fit)), content_(content) {
        window_.installEventFilter(this);
        if (content_) {
            content_->installEventFilter(this);
        }
        watchNativeWindow();
        refit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each show may bring a native window not watched before.
        if (watched == &window_ && event->type() == QEvent::Show) {
            watchNativeWindow();
            refit();
        } else if (watched == content_ && event->type() == QEvent::LayoutRequest) {
            refit();
        } else if (watched == nativeWindow_ && event->type() == QEvent::Expose &&
                   frameAround(window_) != frame_) {
            refit();
        }
        // Never consumes an event: the widgets still handle it.
        return false;
    }

private:
    // The native window, made once the window is shown or asked for its id, tells its screen and its frame.
    void watchNativeWindow() {
        QWindow* native = window_.windowHandle();
        // Null until Qt creates the native window; a handle already watched is not watched twice.
        if (!native || native == nativeWindow_) {
            return;
        }
        nativeWindow_ = native;
        native->installEventFilter(this);
        connect(native, &QWindow::screenChanged, this, &Fitter::watchScreen);
        watchScreen(native->screen());
    }

    void watchScreen(QScreen* screen) {
        // Drops the previous screen's connection, so that only the current screen's free area
        // triggers fits.
        disconnect(screenWatch_);
        if (screen) {
            screenWatch_ = connect(screen, &QScreen::availableGeometryChanged, this, &Fitter::refit);
        }
        refit();
    }

    void refit() {
        // Recorded before fitting, so that eventFilter can compare the next exposure's frame.
        frame_ = frameAround(window_);
        fit_();
    }

    QWidget& window_;
    const std::function<void()> fit_;
    QWidget* const content_;
    QWindow* nativeWindow_ = nullptr;
    QMetaObject::Connection screenWatch_;
    // The frame the window was last fitted with: a guess until the window manager tells its own.
    QMargins frame_;
};

} // namespace

QScrollArea* verticalScrollArea(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    // Resizable, so the content takes the area's width while the horizontal bar stays off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (content) {
        scroll->setWidget(content);
    }
    return scroll;
}

void scrollOnlyWhen(QScrollArea& scroll, bool scrolls) {
    scroll.setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void keepFitting(QWidget& view, std::function<void()> fit) {
    new Fitter(view, std::move(fit));
}

void keepScrollingToFit(QWidget& window, QScrollArea& scroll, std::optional<int> width) {
    QWidget* content = scroll.widget();
    const auto fit = [&window, &scroll, content, width] {
        const QLayout& rows = *content->layout();
        const int contentWidth = width.value_or(rows.totalSizeHint().width());
        const int contentHeight = heightAtWidth(rows, contentWidth);
        // Example: content 300 wide and 800 high, with 600 of room, turns the bar on and gives
        // fixSizeOnScreen 300 plus the bar's width by 800.
        const bool scrolls = contentHeight > roomOnScreen(window).height();
        scrollOnlyWhen(scroll, scrolls);
        const int bar = scrolls ? scroll.verticalScrollBar()->sizeHint().width() : 0;
        fixSizeOnScreen(window, {contentWidth + bar, contentHeight});
    };
    // The content is passed so that its layout requests refit too; fit dereferences its layout, so
    // it must have one.
    new Fitter(window, fit, content);
}

} // namespace kestrava::app::ui
