#include "app/desktop/WaylandDesktop.hpp"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <wayland-client.h>

namespace kestrava::app {
namespace {

// One output and where the compositor says it lies.
struct Output {
    wl_output* output = nullptr;
    zxdg_output_v1* logical = nullptr;
    QPoint position;
    QSize size;
};

// What the compositor's registry offers that this reads: its outputs and their logical places.
struct Globals {
    std::vector<std::unique_ptr<Output>> outputs;
    zxdg_output_manager_v1* manager = nullptr;
};

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<Output>();
        output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        globals.outputs.push_back(std::move(output));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        globals.manager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2U)));
    }
}

void removed(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener registryListener{announced, removed};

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

} // namespace

std::optional<QRect> waylandLogicalDesktop() {
    const std::unique_ptr<wl_display, void (*)(wl_display*)> display(wl_display_connect(nullptr),
                                                                     wl_display_disconnect);
    if (!display) {
        return std::nullopt;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display.get());
    if (globals.manager) {
        for (const auto& output : globals.outputs) {
            output->logical = zxdg_output_manager_v1_get_xdg_output(globals.manager, output->output);
            zxdg_output_v1_add_listener(output->logical, &outputListener, output.get());
        }
        wl_display_roundtrip(display.get());
    }
    QRect desktop;
    for (const auto& output : globals.outputs) {
        if (output->size.isValid()) {
            desktop |= QRect(output->position, output->size);
        }
        if (output->logical) {
            zxdg_output_v1_destroy(output->logical);
        }
        wl_output_destroy(output->output);
    }
    if (globals.manager) {
        zxdg_output_manager_v1_destroy(globals.manager);
    }
    wl_registry_destroy(registry);
    return desktop.isEmpty() ? std::nullopt : std::optional(desktop);
}

} // namespace kestrava::app
