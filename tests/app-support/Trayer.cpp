/*
 * Starts trayer on a test's X display and waits until its XEmbed tray can be seen, then stops it
 * with SIGTERM when the object goes. It also reads xwininfo's tree text to find the first
 * application window nested under trayer's panel, with its absolute place. The constructor opens
 * its own X connection to the display, so the display must already answer.
 */
#include "tests/app-support/Trayer.hpp"

#include "app/desktop/XConnection.hpp"
#include "app/tray/XEmbedTrayWatch.hpp"
#include "tests/app-support/QtLoop.hpp"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrava::test {
namespace {

using namespace std::chrono_literals;

// It starts slowly on a busy machine.
constexpr auto patience = 60s;

// trayer's arguments for a tray at the right of `edge`, reserving a strip of `reservedHeight` where given.
std::vector<std::string> argumentsFor(std::optional<int> reservedHeight, TrayerEdge edge) {
    // For a bottom edge and a height of 30 this gives "--edge bottom --align right --height 30
    // --SetDockType true --SetPartialStrut true"; with no height only the first four strings are
    // passed.
    std::vector<std::string> arguments{"--edge", edge == TrayerEdge::top ? "top" : "bottom", "--align",
                                       "right"};
    if (reservedHeight) {
        arguments.insert(arguments.end(), {"--height", std::to_string(*reservedHeight), "--SetDockType",
                                           "true", "--SetPartialStrut", "true"});
    }
    return arguments;
}

// The spaces before a line of xwininfo's tree: its depth.
qsizetype depthOf(const QString& line) {
    qsizetype spaces = 0;
    // "   0x400001 ..." gives 3; an empty line gives 0.
    while (spaces < line.size() && line[spaces] == QLatin1Char(' ')) {
        ++spaces;
    }
    return spaces;
}

} // namespace

Trayer::Trayer(const XvfbDisplay& display, std::optional<int> reservedHeight, TrayerEdge edge)
    : process_(display.run(QStringLiteral("trayer"), argumentsFor(reservedHeight, edge))) {
    app::XConnection x(display.name());
    const app::XEmbedTrayWatch tray(x);
    // Polls through the Qt loop, for at most 60 seconds, whether a tray is present on the display;
    // the error carries trayer's gathered output.
    if (!runQtUntil([&] { return tray.present(); }, {}, patience)) {
        throw std::runtime_error("trayer's tray did not come: " + process_->output());
    }
}

Trayer::~Trayer() {
    process_->signal(SIGTERM);
    // Waits at most patience for the exit and ignores the result.
    process_->waitForExit(patience);
}

std::optional<DockedWindow> dockedInTrayer(const QString& tree) {
    const QStringList lines = tree.split(QLatin1Char('\n'));
    const QRegularExpression window(QStringLiteral("^\\s*0x([0-9a-f]+) "));
    // Captures, in order, width, height, and the absolute x and y that xwininfo prints last on the
    // line; only lines whose class list's first string contains "kestrava", in any case, match.
    const QRegularExpression ours(QStringLiteral("\\(\"[^\"]*kestrava.*\\s(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+"
                                                 "\\s+\\+(-?\\d+)\\+(-?\\d+)$"),
                                  QRegularExpression::CaseInsensitiveOption);
    const auto panel = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QLatin1String("(\"panel\" \"trayer\")"));
    });
    if (panel == lines.end()) {
        return std::nullopt;
    }
    for (auto below = panel + 1; below != lines.end(); ++below) {
        const auto found = window.match(*below);
        if (!found.hasMatch()) {
            continue;
        }
        // A window line no deeper than the panel's has left the panel's subtree, so the search
        // ends there even if that line would match ours.
        if (depthOf(*below) <= depthOf(*panel)) {
            return std::nullopt;
        }
        if (const auto place = ours.match(*below); place.hasMatch()) {
            // For `0x2a00005 "Kestrava": ("kestrava" "Kestrava")  24x24+0+0  +1256+0` this gives
            // id 0x2a00005 and QRect(1256, 0, 24, 24).
            return DockedWindow{found.captured(1).toUInt(nullptr, 16),
                                QRect(place.captured(3).toInt(), place.captured(4).toInt(),
                                      place.captured(1).toInt(), place.captured(2).toInt())};
        }
    }
    return std::nullopt;
}

} // namespace kestrava::test
