// A panel for tests: a strip of one colour along the top of the first output, as a desktop's
// panel or dock draws it, in a layer of the compositor's layer shell.
//   layer-panel top|overlay HEIGHT RRGGBB
// It stays until it is ended; exit status 1 where the compositor has no layer shell.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace {

// The registry binds these globals during the first roundtrip; main exits when any of them is
// still null.
wl_compositor* Compositor = nullptr;
wl_shm* Shm = nullptr;
zwlr_layer_shell_v1* Shell = nullptr;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    // Binds at fixed versions: 4 for wl_compositor and 1 for the other two.
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        Compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        Shell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    }
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener RegistryListener = {Global, GlobalRemove};

// Holds the state that reaches the configure handler through the listener's data pointer; Buffer
// stays null until the first configure gives a width.
struct Panel {
    wl_surface* Surface = nullptr;
    int Height = 0;
    std::uint32_t Colour = 0;
    wl_buffer* Buffer = nullptr;
};

// A buffer of width x height pixels, all of colour.
wl_buffer* SolidBuffer(int width, int height, std::uint32_t colour) {
    // Each XRGB8888 pixel takes four bytes: a strip 1920 wide and 30 high needs 7680-byte rows and
    // 230400 bytes.
    const int stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int file = memfd_create("layer-panel", MFD_CLOEXEC);
    if (file < 0 || ftruncate(file, static_cast<off_t>(size)) != 0) {
        return nullptr;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (pixels == MAP_FAILED) {
        return nullptr;
    }
    auto* words = static_cast<std::uint32_t*>(pixels);
    for (std::size_t index = 0; index < size / 4; ++index) {
        words[index] = 0xFF000000u | colour;
    }
    // The pixels are written through a mapping that is dropped at once; the compositor reads them
    // from the memfd.
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(Shm, file, static_cast<std::int32_t>(size));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The pool and the file descriptor are released once the buffer exists; the buffer keeps its
    // memory.
    wl_shm_pool_destroy(pool);
    close(file);
    return buffer;
}

void Configure(void* data, zwlr_layer_surface_v1* surface, std::uint32_t serial,
               std::uint32_t width, std::uint32_t) {
    auto* panel = static_cast<Panel*>(data);
    // A configure must be acknowledged before the commit that answers it.
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    // The compositor supplies the width, because the surface is anchored to the left and right
    // edges with width 0. The buffer is made and attached only on the first configure; later
    // configures only commit.
    if (panel->Buffer == nullptr) {
        panel->Buffer = SolidBuffer(static_cast<int>(width), panel->Height, panel->Colour);
        wl_surface_attach(panel->Surface, panel->Buffer, 0, 0);
    }
    wl_surface_commit(panel->Surface);
}

// The compositor closed the surface, so the program ends with status 0.
void Closed(void*, zwlr_layer_surface_v1*) {
    std::exit(0);
}

const zwlr_layer_surface_v1_listener SurfaceListener = {Configure, Closed};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: layer-panel top|overlay HEIGHT RRGGBB\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "layer-panel: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (Compositor == nullptr || Shm == nullptr || Shell == nullptr) {
        std::fprintf(stderr, "layer-panel: the compositor has no layer shell\n");
        return 1;
    }
    Panel panel;
    panel.Height = std::atoi(argv[2]);
    // The colour is parsed as hex with no prefix, so FF0000 gives 0xFF0000. Any layer name other
    // than overlay selects the top layer.
    panel.Colour = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 16));
    panel.Surface = wl_compositor_create_surface(Compositor);
    const std::uint32_t layer = std::string(argv[1]) == "overlay"
                                    ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY
                                    : ZWLR_LAYER_SHELL_V1_LAYER_TOP;
    zwlr_layer_surface_v1* surface =
        zwlr_layer_shell_v1_get_layer_surface(Shell, panel.Surface, nullptr, layer, "panel");
    zwlr_layer_surface_v1_set_anchor(surface, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(surface, 0, static_cast<std::uint32_t>(panel.Height));
    // An exclusive zone of Height asks the compositor to keep other surfaces out of the strip.
    zwlr_layer_surface_v1_set_exclusive_zone(surface, panel.Height);
    zwlr_layer_surface_v1_add_listener(surface, &SurfaceListener, &panel);
    // This first commit carries no buffer; it asks the compositor for the first configure.
    wl_surface_commit(panel.Surface);
    // Dispatches events until the connection fails or ends, so the panel stays up until then.
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
}
