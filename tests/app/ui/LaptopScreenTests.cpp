// Every window of the application on the most common laptop screen, as the pictures for review draw them.
#include "tests/app-support/QtLoop.hpp"
#include "tests/app-support/Trayer.hpp"
#include "tests/app-support/XvfbDisplay.hpp"
#include "tests/support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace kestrava {
namespace {

using namespace std::chrono_literals;

// Servers and clients start slowly on a busy machine; the pictures take a minute or so.
constexpr auto patience = 60s;
constexpr auto picturesTime = 250s;

// The desktop's font: its family and its size in pixels.
struct DesktopFont {
    const char* family;
    int pixels;
};

void PrintTo(const DesktopFont& font, std::ostream* out) {
    *out << font.family << " at " << font.pixels << " px";
}

class LaptopScreen : public testing::TestWithParam<DesktopFont> {};

// On a screen of 1366 by 768 under a 32 px bar along its top, which the window manager leaves out of the
// free area, in the desktop's font of the test's family and size: the program that draws every window in
// each of its states (five phones, every alert, the panel at its tray among them) finds each window's frame
// within the free area, nothing cut off at a window's edge, a row too many being scrolled to instead, and
// nothing scrolled while the free area leaves the window room to grow.
TEST_P(LaptopScreen, EveryWindowFitsTheFreeAreaUnderATopBar) {
    if (const auto missing = test::XvfbDisplay::whyMissing(
            {QStringLiteral("openbox"), QStringLiteral("trayer"), QStringLiteral("xprop")})) {
        GTEST_SKIP() << *missing;
    }
    test::ensureQtApplication();
    const test::TemporaryDirectory home;
    const test::XvfbDisplay x(home.path(), {1366, 768});
    const auto windowManager = x.run(QStringLiteral("openbox"), {});
    // The bar starts once the window manager has, as in a session: a bar that came while openbox was still
    // starting was at times left out of its free area.
    ASSERT_TRUE(test::runQtUntil([&] { return x.freeArea().isValid(); }, {}, patience))
        << windowManager->output();
    const test::Trayer bar(x, 32);
    QRect freeArea;
    ASSERT_TRUE(
        test::runQtUntil([&] { return (freeArea = x.freeArea()) == QRect(0, 32, 1366, 736); }, {}, patience))
        << freeArea.y() << "+" << freeArea.height() << " " << windowManager->output();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("KESTRAVA_TEST_HARNESS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("DISPLAY"), x.name());
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
    // The program ends with the windows it drew still open, and the guide's pending waits with them: what
    // it holds at its end is no leak of the application's.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    QProcess screens;
    screens.setProcessEnvironment(environment);
    screens.start(QStringLiteral(KESTRAVA_SCREENS_PATH),
                  {QStringLiteral("--font"), QString::fromLatin1(GetParam().family),
                   QStringLiteral("--font-px"), QString::number(GetParam().pixels),
                   QString::fromStdString((home / "pictures").string())});
    ASSERT_TRUE(screens.waitForFinished(std::chrono::milliseconds(picturesTime).count()));
    EXPECT_EQ(screens.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(screens.exitCode(), 0) << screens.readAllStandardError().toStdString();
}

// Each size once, each in a family of its own: a run takes a minute or so.
INSTANTIATE_TEST_SUITE_P(DesktopFonts, LaptopScreen,
                         testing::Values(DesktopFont{"Cantarell", 12}, DesktopFont{"Noto Sans", 15},
                                         DesktopFont{"DejaVu Sans", 18}),
                         [](const testing::TestParamInfo<DesktopFont>& font) {
                             std::string name = font.param.family + std::to_string(font.param.pixels) + "px";
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace
} // namespace kestrava
