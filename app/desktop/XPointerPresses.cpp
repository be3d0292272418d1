#include "app/desktop/XPointerPresses.hpp"

#include <cstdlib>
#include <xcb/xinput.h>

namespace kestrava::app {
namespace {

// The oldest XInput 2 under which raw events come whatever grab another client holds.
constexpr uint16_t rawEventsThroughGrabs = 1;

// The opcode of `x`'s XInput extension, where it is there at 2.1 or later.
std::optional<uint8_t> xinputOpcode(xcb_connection_t* x) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(x, &xcb_input_id);
    if (!extension || !extension->present) {
        return std::nullopt;
    }
    xcb_input_xi_query_version_reply_t* version =
        xcb_input_xi_query_version_reply(x, xcb_input_xi_query_version(x, 2, rawEventsThroughGrabs), nullptr);
    const bool recent =
        version && (version->major_version > 2 ||
                    (version->major_version == 2 && version->minor_version >= rawEventsThroughGrabs));
    std::free(version);
    return recent ? std::optional(extension->major_opcode) : std::nullopt;
}

} // namespace

XPointerPresses::XPointerPresses(const QString& display) : x_(display) {
    connect(&x_, &XConnection::received, this, &XPointerPresses::take);
    connect(&x_, &XConnection::renewed, this, &XPointerPresses::listen);
    listen();
}

XPointerPresses::~XPointerPresses() = default;

std::optional<uint64_t> XPointerPresses::count() {
    if (!xinput_ || !x_.connected()) {
        return std::nullopt;
    }
    // The server has sent every event it made before it answers; reading the answer queues them.
    xcb_connection_t* x = x_.get();
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(x)) {
        take(*event);
        std::free(event);
    }
    return presses_;
}

void XPointerPresses::listen() {
    if (!x_.connected()) {
        return;
    }
    xcb_connection_t* x = x_.get();
    xinput_ = xinputOpcode(x);
    if (!xinput_) {
        return;
    }
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    xcb_input_xi_select_events(x, x_.screen().root, 1, &mask.head);
    x_.flush();
}

void XPointerPresses::take(const xcb_generic_event_t& event) {
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if ((event.response_type & 0x7f) == XCB_GE_GENERIC && xinput_ && generic.extension == *xinput_ &&
        generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
        ++presses_;
    }
}

} // namespace kestrava::app
