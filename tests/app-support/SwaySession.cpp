/*
 * Runs sway headless in a test's home folder, and lets tests start programs in it and ask where it
 * shows X windows. whyNot checks the programs it needs and, as root, that unshare can make a user
 * namespace and that user 1000 has a name. The constructor writes a configuration whose start-up
 * command writes the Wayland and X display names to a file, starts sway (through unshare as root),
 * and waits on the Qt loop for that file. run, press, windowTree and shownAt then use those names,
 * and the command socket found in the runtime folder. The destructor sends SIGTERM and waits for
 * sway to exit.
 */
#include "tests/app-support/SwaySession.hpp"

#include "app/desktop/XAtom.hpp"
#include "tests/app-support/QtLoop.hpp"
#include "tests/app-support/XvfbDisplay.hpp"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace kestrava::test {
namespace {

using namespace std::chrono_literals;

// Servers and clients start slowly on a busy machine.
constexpr auto patience = 60s;

// Sway as root: user 1000 of a namespace in which root's files are its own.
constexpr uid_t userOfItsOwn = 1000;
// unshare's -U makes a new user namespace, and the map options show the caller, root here, as user
// and group 1000 inside it.
const std::vector<std::string> asUserOfItsOwn{"-U", "--map-user=" + std::to_string(userOfItsOwn),
                                              "--map-group=" + std::to_string(userOfItsOwn)};

bool asRoot() {
    return ::geteuid() == 0;
}

// The rectangle of a node of sway's tree, as sway gives it.
QRect rectangleOf(const QJsonValue& rectangle) {
    return {rectangle[u"x"].toInt(), rectangle[u"y"].toInt(), rectangle[u"width"].toInt(),
            rectangle[u"height"].toInt()};
}

// Where the node of sway's tree below `node` that shows the X `window` puts its content; nothing where none
// shows it.
std::optional<QRect> contentOf(const QJsonObject& node, xcb_window_t window) {
    // A node with no window field reads as -1, which no 32-bit X window id widened to qint64 can
    // equal.
    if (node[u"window"].toInteger(-1) == qint64(window)) {
        const QRect whole = rectangleOf(node[u"rect"]);
        const QRect content = rectangleOf(node[u"window_rect"]);
        // window_rect is relative to the node's rect: a rect at (100, 50) with a window_rect at
        // (2, 24) puts the content at (102, 74).
        return content.translated(whole.topLeft());
    }
    // Depth first, tiled children before floating ones; the first node that shows the window wins.
    for (const char16_t* children : {u"nodes", u"floating_nodes"}) {
        for (const QJsonValue child : node[children].toArray()) {
            if (const auto found = contentOf(child.toObject(), window)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// The socket sway takes commands on, in its runtime folder `run`.
QString commandSocketIn(const std::filesystem::path& run) {
    const QDir folder(QString::fromStdString(run.string()));
    // Sockets are listed only with QDir::System; among several matches the first listed is taken.
    return folder.filePath(folder.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System).value(0));
}

} // namespace

std::optional<std::string> SwaySession::whyNot() {
    // The first program not found on the path is the one named.
    for (const char* program : {"sway", "swaymsg", "Xwayland", "xwininfo", "wtype", "unshare"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            return std::string(program) + " is not installed";
        }
    }
    if (asRoot()) {
        QProcess probe;
        QStringList arguments;
        for (const std::string& argument : asUserOfItsOwn) {
            arguments << QString::fromStdString(argument);
        }
        probe.start(QStringLiteral("unshare"), arguments << QStringLiteral("true"));
        // The probe runs true inside a new namespace: a timeout or a nonzero exit means root
        // cannot get one here.
        if (!probe.waitForFinished(std::chrono::milliseconds(patience).count()) || probe.exitCode() != 0) {
            return "sway refuses root, and this machine gives root no user namespace to run it in: " +
                   QString::fromLocal8Bit(probe.readAllStandardError()).trimmed().toStdString();
        }
        // Xwayland lets in the clients of its own user, whom it finds by name.
        if (::getpwuid(userOfItsOwn) == nullptr) {
            return "Xwayland would let no client in: user " + std::to_string(userOfItsOwn) +
                   ", as whom sway runs, has no name here (useradd -u " + std::to_string(userOfItsOwn) + ")";
        }
    }
    return std::nullopt;
}

SwaySession::SwaySession(std::filesystem::path home) : home_(std::move(home)) {
    // create_directories also succeeds when the folders already exist.
    std::filesystem::create_directories(home_ / "run");
    // Sway runs its start-up command once its displays are named: it writes them down.
    const std::filesystem::path named = home_ / "sway-displays";
    const std::filesystem::path config = home_ / "sway.conf";
    // The names go to a .new file that is then renamed, so the exists check below never sees a
    // half-written file.
    std::ofstream(config) << "output HEADLESS-1 resolution 1280x800 position 0 0\n"
                             "xwayland enable\n"
                             "exec echo \"$WAYLAND_DISPLAY $DISPLAY\" > "
                          << named.string() << ".new && mv " << named.string() << ".new " << named.string()
                          << "\n";
    AgentProcessOptions options;
    options.program = QStandardPaths::findExecutable(QStringLiteral("sway")).toStdString();
    std::vector<std::string> arguments{"-c", config.string()};
    if (asRoot()) {
        // Inserted at the front in this order, the command becomes unshare -U --map-user=1000
        // --map-group=1000 <sway> -c <config>.
        arguments.insert(arguments.begin(), options.program.string());
        arguments.insert(arguments.begin(), asUserOfItsOwn.begin(), asUserOfItsOwn.end());
        options.program = QStandardPaths::findExecutable(QStringLiteral("unshare")).toStdString();
    }
    // Headless backend, pixman software rendering and no input devices; both display variables are
    // set empty, so the test's own values are not handed on.
    options.environment = {{"WLR_BACKENDS", "headless"},
                           {"WLR_RENDERER", "pixman"},
                           {"WLR_LIBINPUT_NO_DEVICES", "1"},
                           {"WAYLAND_DISPLAY", ""},
                           {"DISPLAY", ""}};
    sway_ = std::make_unique<AgentProcess>(home_, arguments, options);
    // Waits on the Qt loop, up to 60 seconds, for the file of names.
    const bool started = runQtUntil([&] { return std::filesystem::exists(named); }, {}, patience);
    if (!started) {
        throw std::runtime_error("sway did not start: " + sway_->output());
    }
    std::string x;
    // The file holds two whitespace-separated words: a line "wayland-1 :1" gives the Wayland
    // display "wayland-1" and the X display ":1".
    std::istringstream(std::string(std::istreambuf_iterator<char>(std::ifstream(named).rdbuf()), {})) >>
        waylandDisplay_ >> x;
    xDisplay_ = QString::fromStdString(x);
}

SwaySession::~SwaySession() {
    sway_->signal(SIGTERM);
    // Waits up to 60 seconds for sway to exit.
    sway_->waitForExit(patience);
}

std::unique_ptr<AgentProcess>
SwaySession::run(const QString& program, const std::vector<std::string>& arguments,
                 std::vector<std::pair<std::string, std::string>> environment) const {
    // Each of the three is added only when the caller's environment lacks a variable of that name,
    // so passing DISPLAY overrides Xwayland's. The command socket is looked up again on every
    // call.
    for (const auto& variable : {std::pair<std::string, std::string>("DISPLAY", xDisplay_.toStdString()),
                                 {"WAYLAND_DISPLAY", waylandDisplay_},
                                 {"SWAYSOCK", commandSocketIn(home_ / "run").toStdString()}}) {
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const auto& given) { return given.first == variable.first; })) {
            environment.push_back(variable);
        }
    }
    return runProgram(home_, program, arguments, std::move(environment));
}

bool SwaySession::press(const std::string& key) const {
    // Its keyboard comes with a keymap of its own, which Xwayland takes a moment to make its own: a key
    // pressed before then reaches X clients released only.
    return run(QStringLiteral("wtype"), {"-s", "500", "-k", key})->waitForExit(patience) == 0;
}

QString SwaySession::windowTree() const {
    return windowTreeOf(xDisplay_);
}

std::optional<QRect> SwaySession::shownAt(xcb_window_t window, const QRect& place) const {
    // Each call opens a connection of its own, and closes it before the tree is asked for.
    xcb_connection_t* x = xcb_connect(xDisplay_.toLocal8Bit().constData(), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
    // No reply, as for a window that is gone, counts as not viewable.
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    // A window manager gives every window it manages its state.
    const xcb_atom_t state = app::internAtom(x, "WM_STATE");
    xcb_get_property_reply_t* managed =
        xcb_get_property_reply(x, xcb_get_property(x, false, window, state, state, 0, 1), nullptr);
    const bool byTheWindowManager = managed && managed->type == state;
    std::free(managed);
    xcb_disconnect(x);
    if (!viewable) {
        return std::nullopt;
    }
    if (!byTheWindowManager) {
        // A viewable window without WM_STATE is shown where Xwayland has it.
        return place;
    }
    QProcess tree;
    tree.start(QStringLiteral("swaymsg"), {QStringLiteral("-s"), commandSocketIn(home_ / "run"),
                                           QStringLiteral("-t"), QStringLiteral("get_tree")});
    tree.waitForFinished(std::chrono::milliseconds(patience).count());
    // Output that is empty or not JSON parses to an empty object, which finds nothing.
    return contentOf(QJsonDocument::fromJson(tree.readAllStandardOutput()).object(), window);
}

} // namespace kestrava::test
