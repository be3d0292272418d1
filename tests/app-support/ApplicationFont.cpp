/*
 * ApplicationFont swaps the QApplication's font for a test and puts back, in its destructor, the
 * font saved on construction. Each setter builds its font from that saved one, not from the one in
 * use. LookKeeper is a GoogleTest listener. It records the font, style sheet and palette at each
 * test's start. At the test's end it restores whichever changed and fails that test for it.
 */
#include "tests/app-support/ApplicationFont.hpp"

#include "tests/app-support/QtLoop.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

namespace kestrava::test {
namespace {

class LookKeeper : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        font_ = QApplication::font();
        styleSheet_ = qApp->styleSheet();
        palette_ = QApplication::palette();
    }

    // Each of the three is checked and restored on its own, so a test that changed several gets a
    // failure for each.
    void OnTestEnd(const ::testing::TestInfo&) override {
        // Put back either way, so one failure does not become many.
        if (QApplication::font() != font_) {
            QApplication::setFont(font_);
            ADD_FAILURE() << "the test left the application's font changed";
        }
        if (qApp->styleSheet() != styleSheet_) {
            qApp->setStyleSheet(styleSheet_);
            ADD_FAILURE() << "the test left the application's style sheet changed";
        }
        if (QApplication::palette() != palette_) {
            QApplication::setPalette(palette_);
            ADD_FAILURE() << "the test left the application's palette changed";
        }
    }

private:
    QFont font_;
    QString styleSheet_;
    QPalette palette_;
};

} // namespace

// The font to put back is the one the program's QApplication starts with, so it is made first.
ApplicationFont::ApplicationFont() : saved_((ensureQtApplication(), QApplication::font())) {}

// Delegating first fills saved_ before any change, so setPixelSize starts from the untouched font.
ApplicationFont::ApplicationFont(int pixelSize) : ApplicationFont() {
    setPixelSize(pixelSize);
}

ApplicationFont::ApplicationFont(const QFont& font) : ApplicationFont() {
    set(font);
}

ApplicationFont::~ApplicationFont() {
    QApplication::setFont(saved_);
}

void ApplicationFont::set(const QFont& font) {
    QApplication::setFont(font);
}

void ApplicationFont::setPixelSize(int pixelSize) {
    // Starting from saved_ keeps calls from compounding. After setFamily, setPixelSize(12) gives
    // the saved family at 12, not the set one.
    QFont font = saved_;
    font.setPixelSize(pixelSize);
    set(font);
}

bool ApplicationFont::setFamily(const QString& family, int pixelSize) {
    // When the family is missing, the font in use is left as it was.
    if (!QFontDatabase::hasFamily(family)) {
        ADD_FAILURE() << "no font of the family " << family.toStdString()
                      << " is installed: ./scripts/setup installs it";
        return false;
    }
    QFont font = saved_;
    font.setFamilies({family});
    font.setPixelSize(pixelSize);
    set(font);
    return true;
}

const std::vector<QString>& desktopFontFamilies() {
    // Built once on first call and shared by every later call.
    static const std::vector<QString> families{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                                               QStringLiteral("Cantarell"), QStringLiteral("Liberation Sans"),
                                               QStringLiteral("Open Sans")};
    return families;
}

void failTestsThatLeaveTheLookChanged() {
    // The QApplication is made inside a test, which the keeper must not blame for the font it starts with.
    auto* keeper = new LookKeeper;
    ::testing::UnitTest::GetInstance()->listeners().Append(keeper);
    // current_test_info is null outside a running test. Inside one, recording now makes that
    // test's end compare against the look the new QApplication starts with.
    const ::testing::TestInfo* current = ::testing::UnitTest::GetInstance()->current_test_info();
    if (current) {
        keeper->OnTestStart(*current);
    }
}

} // namespace kestrava::test
