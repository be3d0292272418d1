/*
 * Starts Xvfb on a display number it picks itself and runs programs against it with DISPLAY set to
 * that number, in the test's home folder. The constructor waits in the Qt loop until Xvfb has
 * printed its number, which sets name(); run, windowTree, prepareDesktop and freeArea all rely on
 * that name. Queries go through xwininfo and xprop as child processes whose standard output is
 * read, while prepareDesktop talks to the server directly over xcb.
 */
#include "tests/app-support/XvfbDisplay.hpp"

#include "tests/app-support/QtLoop.hpp"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <xcb/xcb.h>

namespace kestrava::test {
namespace {

using namespace std::chrono_literals;

// Servers and clients start slowly on a busy machine.
constexpr auto patience = 60s;

} // namespace

std::unique_ptr<AgentProcess> runProgram(const std::filesystem::path& home, const QString& program,
                                         const std::vector<std::string>& arguments,
                                         std::vector<std::pair<std::string, std::string>> environment) {
    AgentProcessOptions options;
    // findExecutable gives an empty path when the program is not on PATH.
    options.program = QStandardPaths::findExecutable(program).toStdString();
    options.environment = std::move(environment);
    return std::make_unique<AgentProcess>(home, arguments, options);
}

QString outputOnDisplay(const QString& display, const QString& program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Waits at most 60 000 ms; a program that could not start yields empty output.
    process.waitForFinished(std::chrono::milliseconds(patience).count());
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString windowTreeOf(const QString& display) {
    return outputOnDisplay(display, QStringLiteral("xwininfo"),
                           {QStringLiteral("-root"), QStringLiteral("-tree")});
}

std::optional<std::string> XvfbDisplay::whyMissing(const std::vector<QString>& programs) {
    // Xvfb and xwininfo are always checked, ahead of the caller's programs, and only the first
    // missing one is named.
    std::vector<QString> needed{QStringLiteral("Xvfb"), QStringLiteral("xwininfo")};
    needed.insert(needed.end(), programs.begin(), programs.end());
    for (const QString& program : needed) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            return program.toStdString() + " is not installed";
        }
    }
    return std::nullopt;
}

XvfbDisplay::XvfbDisplay(std::filesystem::path home, QSize screen) : home_(std::move(home)) {
    // The server picks a free display and writes its number on a line of its own once it answers.
    server_ = run(QStringLiteral("Xvfb"),
                  {"-displayfd", "2", "-nolisten", "tcp", "-noreset", "-screen", "0",
                   std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24"});
    // Multiline lets ^ and $ match at each line, so a line of only digits anywhere in the output
    // counts; "1\n" makes name_ ":1".
    const QRegularExpression numberLine(QStringLiteral("^(\\d+)$"), QRegularExpression::MultilineOption);
    const bool answered = runQtUntil(
        [&] {
            const auto found = numberLine.match(QString::fromStdString(server_->output()));
            // name_ was still empty when run() started the server above, so Xvfb itself got an
            // empty DISPLAY.
            name_ = found.hasMatch() ? ":" + found.captured(1) : QString();
            return found.hasMatch();
        },
        {}, patience);
    if (!answered) {
        throw std::runtime_error("Xvfb did not answer: " + server_->output());
    }
}

XvfbDisplay::~XvfbDisplay() {
    server_->signal(SIGTERM);
    // Waits at most 60 seconds for the exit, ignoring the result.
    server_->waitForExit(patience);
}

std::unique_ptr<AgentProcess>
XvfbDisplay::run(const QString& program, const std::vector<std::string>& arguments,
                 std::vector<std::pair<std::string, std::string>> environment) const {
    // Added after the caller's variables, as this server's ":N".
    environment.emplace_back("DISPLAY", name_.toStdString());
    return runProgram(home_, program, arguments, std::move(environment));
}

void XvfbDisplay::prepareDesktop(int dotsPerInch, QPoint pointer) const {
    xcb_connection_t* connection = xcb_connect(name_.toLocal8Bit().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // For 192 this is "Xft.dpi:\t192\n", twice the 96 baseline.
    const std::string resources = "Xft.dpi:\t" + std::to_string(dotsPerInch) + "\n";
    // Replaces the root's whole resource string, so any resources set there before are lost.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING,
                        8, resources.size(), resources.data());
    // Coordinates are absolute on the root, with no source window; they are cast to 16 bits, so
    // values past 32767 wrap.
    xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0, qint16(pointer.x()), qint16(pointer.y()));
    // Done once the server answers a later request.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

QString XvfbDisplay::windowTree() const {
    return windowTreeOf(name_);
}

QRect XvfbDisplay::freeArea() const {
    // The first desktop's area: "_NET_WORKAREA = x, y, width, height, ..." when one is published.
    static const QRegularExpression area(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    // "_NET_WORKAREA = 0, 30, 1280, 770, 0, 30, ..." gives QRect(0, 30, 1280, 770); output without
    // four such numbers, as when the property is absent, gives a null QRect.
    const auto found = area.match(outputOnDisplay(
        name_, QStringLiteral("xprop"),
        {QStringLiteral("-root"), QStringLiteral("-notype"), QStringLiteral("_NET_WORKAREA")}));
    return found.hasMatch() ? QRect(found.captured(1).toInt(), found.captured(2).toInt(),
                                    found.captured(3).toInt(), found.captured(4).toInt())
                            : QRect();
}

} // namespace kestrava::test
