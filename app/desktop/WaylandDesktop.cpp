#include "app/desktop/WaylandDesktop.hpp"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace kestrava::app {
namespace {

using Clock = std::chrono::steady_clock;

// One output and where the compositor says it lies.
struct Output {
    uint32_t name = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* logical = nullptr;
    QPoint position;
    QSize size;

    Output(uint32_t name, wl_output* output) : name(name), output(output) {}
    ~Output() {
        if (logical) {
            zxdg_output_v1_destroy(logical);
        }
        wl_output_destroy(output);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
};

void logicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    static_cast<Output*>(data)->position = {x, y};
}
void logicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    static_cast<Output*>(data)->size = {width, height};
}
void done(void*, zxdg_output_v1*) {}
void name(void*, zxdg_output_v1*, const char*) {}
void description(void*, zxdg_output_v1*, const char*) {}

constexpr zxdg_output_v1_listener outputListener{logicalPosition, logicalSize, done, name, description};

// The compositor's socket, connected without waiting: a compositor too busy to take the connection is one
// that does not answer. -1 where none is named or it takes none.
int connectToCompositor() {
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const bool absolute = name.startsWith('/');
    if (name.isEmpty() || (!absolute && runtime.isEmpty())) {
        return -1;
    }
    const QByteArray path = absolute ? name : runtime + '/' + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Deletes a notifier once the event loop is back, as one may be dropped from inside its own signal.
struct DeleteLater {
    void operator()(QSocketNotifier* notifier) const {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
};

} // namespace

// An open connection, what its registry offers that this reads, and whether the compositor has told it
// its outputs' logical places yet: its answer to a second round of requests, sent once the first tells
// every output and the output manager are known.
struct WaylandDesktop::Connection {
    std::unique_ptr<wl_display, void (*)(wl_display*)> display;
    wl_registry* registry = nullptr;
    zxdg_output_manager_v1* manager = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    wl_callback* round = nullptr;
    int roundsLeft = 2;
    std::unique_ptr<QSocketNotifier, DeleteLater> notifier;

    explicit Connection(wl_display* opened) : display(opened, wl_display_disconnect) {
        registry = wl_display_get_registry(opened);
        wl_registry_add_listener(registry, &registryListener, this);
        startRound();
    }
    ~Connection() {
        notifier.reset();
        outputs.clear();
        if (manager) {
            zxdg_output_manager_v1_destroy(manager);
        }
        if (round) {
            wl_callback_destroy(round);
        }
        wl_registry_destroy(registry);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool answered() const { return roundsLeft == 0; }

    std::optional<QRect> desktop() const {
        QRect desktop;
        for (const auto& output : outputs) {
            if (output->size.isValid()) {
                desktop |= QRect(output->position, output->size);
            }
        }
        return desktop.isEmpty() ? std::nullopt : std::optional(desktop);
    }

    void startRound() {
        round = wl_display_sync(display.get());
        wl_callback_add_listener(round, &roundListener, this);
    }

    void follow(Output& output) {
        output.logical = zxdg_output_manager_v1_get_xdg_output(manager, output.output);
        zxdg_output_v1_add_listener(output.logical, &outputListener, &output);
    }

    static void announced(void* data, wl_registry* registry, uint32_t name, const char* interface,
                          uint32_t version) {
        auto& connection = *static_cast<Connection*>(data);
        if (std::strcmp(interface, wl_output_interface.name) == 0) {
            auto& output = *connection.outputs.emplace_back(std::make_unique<Output>(
                name, static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1))));
            if (connection.manager) {
                connection.follow(output);
            }
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
                   !connection.manager) {
            connection.manager = static_cast<zxdg_output_manager_v1*>(
                wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2U)));
            for (const auto& output : connection.outputs) {
                connection.follow(*output);
            }
        }
    }
    static void removed(void* data, wl_registry*, uint32_t name) {
        auto& outputs = static_cast<Connection*>(data)->outputs;
        std::erase_if(outputs, [name](const auto& output) { return output->name == name; });
    }
    static constexpr wl_registry_listener registryListener{announced, removed};

    static void roundDone(void* data, wl_callback* callback, uint32_t) {
        auto& connection = *static_cast<Connection*>(data);
        wl_callback_destroy(callback);
        connection.round = nullptr;
        if (--connection.roundsLeft > 0) {
            connection.startRound();
        }
    }
    static constexpr wl_callback_listener roundListener{roundDone};
};

WaylandDesktop::WaylandDesktop(Patience patience, QObject* parent) : QObject(parent), patience_(patience) {
    open();
}

WaylandDesktop::~WaylandDesktop() = default;

std::optional<QRect> WaylandDesktop::logical() {
    if (!connection_ && Clock::now() - closedAt_ >= patience_.retry) {
        open();
    }
    if (connection_) {
        readWhatCame();
    }
    while (connection_ && !connection_->answered()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(openedAt_ + patience_.answer - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd readable{wl_display_get_fd(connection_->display.get()), POLLIN, 0};
        if (::poll(&readable, 1, int(left.count())) > 0) {
            readWhatCame();
        }
    }
    return told_;
}

void WaylandDesktop::open() {
    openedAt_ = Clock::now();
    const int socket = connectToCompositor();
    wl_display* display = socket >= 0 ? wl_display_connect_to_fd(socket) : nullptr;
    if (!display) {
        closedAt_ = openedAt_;
        return;
    }
    connection_ = std::make_unique<Connection>(display);
    connection_->notifier.reset(new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read));
    connect(connection_->notifier.get(), &QSocketNotifier::activated, this, &WaylandDesktop::readWhatCame);
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        lose();
    }
}

void WaylandDesktop::readWhatCame() {
    wl_display* display = connection_->display.get();
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            lose();
            return;
        }
    }
    // Reads what is there without waiting for more; an end of the stream is an error here.
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0 ||
        (wl_display_flush(display) < 0 && errno != EAGAIN)) {
        lose();
        return;
    }
    if (connection_->answered()) {
        told_ = connection_->desktop();
    }
}

void WaylandDesktop::lose() {
    connection_.reset();
    closedAt_ = Clock::now();
}

} // namespace kestrava::app
