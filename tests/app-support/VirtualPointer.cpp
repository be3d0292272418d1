/*
 * Drives a wlroots compositor through its virtual pointer protocol by declaring that protocol's
 * interface tables by hand and sending requests by opcode with wl_proxy_marshal_flags. The
 * constructor connects, binds the manager found in the registry and creates one pointer on the
 * compositor's default seat. click sends an absolute move, a press and a release, each closed by
 * frame, which waits on a round trip. The destructor destroys the pointer, then the manager,
 * before disconnecting.
 */
#include "tests/app-support/VirtualPointer.hpp"

#include <cstring>
#include <stdexcept>
#include <thread>
#include <wayland-client.h>

namespace kestrava::test {
namespace {

// The requests of the compositor's virtual pointer protocol, in their order: what its generated glue holds.
extern const wl_interface virtualPointerInterface;
// The types for create_virtual_pointer's signature "?on": a nullable wl_seat, then the new virtual
// pointer object.
const wl_interface* createTypes[] = {&wl_seat_interface, &virtualPointerInterface};
const wl_message managerRequests[] = {{"create_virtual_pointer", "?on", createTypes},
                                      {"destroy", "", nullptr}};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr};
// Five null type slots cover motion_absolute's five arguments, the longest signature here, none of
// which are objects.
const wl_interface* noTypes[5] = {};
const wl_message pointerRequests[] = {{"motion", "uff", noTypes},   {"motion_absolute", "uuuuu", noTypes},
                                      {"button", "uuu", noTypes},   {"axis", "uuf", noTypes},
                                      {"frame", "", nullptr},       {"axis_source", "u", noTypes},
                                      {"axis_stop", "uu", noTypes}, {"axis_discrete", "uufi", noTypes},
                                      {"destroy", "", nullptr}};
const wl_interface virtualPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr};

// Opcodes are indexes into pointerRequests: motion_absolute is entry 1, button 2, frame 4 and
// destroy 8.
enum Request : uint32_t { motionAbsolute = 1, button = 2, frameEnd = 4, destroyPointer = 8 };
constexpr uint32_t leftButton = 0x110;

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    // data points at manager_, so a matching global is bound at version 1 and stored there for the
    // constructor to check.
    if (std::strcmp(interface, managerInterface.name) == 0) {
        *static_cast<wl_proxy**>(data) =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &managerInterface, 1));
    }
}
void onGlobalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemoved};

} // namespace

VirtualPointer::VirtualPointer(const std::filesystem::path& socket, QSize screen)
    : display_(wl_display_connect(socket.c_str())), screen_(screen) {
    if (!display_) {
        throw std::runtime_error("no compositor answers at " + socket.string());
    }
    wl_registry* registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &registryListener, &manager_);
    // One round trip makes the compositor send its globals, so onGlobal has run for each before
    // manager_ is checked.
    wl_display_roundtrip(display_);
    wl_registry_destroy(registry);
    if (!manager_) {
        // The destructor does not run for a throwing constructor, so the connection is closed
        // here.
        wl_display_disconnect(display_);
        throw std::runtime_error("the compositor has no virtual pointers");
    }
    // On the compositor's own seat.
    pointer_ = wl_proxy_marshal_flags(manager_, 0, &virtualPointerInterface, 1, 0, nullptr, nullptr);
    wl_display_roundtrip(display_);
}

VirtualPointer::~VirtualPointer() {
    // Opcodes 8 and 1 are each interface's destroy request; the round trip has both sent before
    // the connection closes.
    wl_proxy_marshal_flags(pointer_, destroyPointer, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    wl_proxy_marshal_flags(manager_, 1, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    wl_display_roundtrip(display_);
    wl_display_disconnect(display_);
}

void VirtualPointer::click(QPoint at, std::chrono::milliseconds held) {
    // Timestamps are milliseconds since construction, cut to 32 bits for the protocol's time
    // argument.
    const auto now = [&] {
        return uint32_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
                .count());
    };
    // motion_absolute places the pointer at x and y out of the given extents, so (640, 400) on a
    // 1280 by 800 screen is its centre.
    wl_proxy_marshal_flags(pointer_, motionAbsolute, nullptr, 1, 0, now(), uint32_t(at.x()), uint32_t(at.y()),
                           uint32_t(screen_.width()), uint32_t(screen_.height()));
    frame();
    wl_proxy_marshal_flags(pointer_, button, nullptr, 1, 0, now(), leftButton,
                           WL_POINTER_BUTTON_STATE_PRESSED);
    frame();
    std::this_thread::sleep_for(held);
    wl_proxy_marshal_flags(pointer_, button, nullptr, 1, 0, now(), leftButton,
                           WL_POINTER_BUTTON_STATE_RELEASED);
    frame();
}

void VirtualPointer::frame() {
    wl_proxy_marshal_flags(pointer_, frameEnd, nullptr, 1, 0);
    wl_display_roundtrip(display_);
}

} // namespace kestrava::test
