// A Wayland window that inhibits idleness as a video player does: a small toplevel with a
// buffer, so that the compositor shows it, and a zwp_idle_inhibitor_v1 on its surface. Prints
// "inhibiting" once the compositor has shown it, then holds the inhibitor until it is ended.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Client gathers what the callbacks report: Global fills the four global pointers during main's
// first roundtrip, and SurfaceConfigure sets Configured. main stops with status 1 unless all four
// globals were bound. The steps then run in order: make the surface a toplevel, commit it with no
// buffer, wait for the first configure, create the inhibitor, attach a buffer and commit, and do a
// roundtrip before printing. Pings are answered throughout, including in the final dispatch loop.
// The inhibitor proxy is never stored or destroyed, so it lasts until the connection closes.
struct Client {
    wl_compositor* Compositor = nullptr;
    wl_shm* Shm = nullptr;
    xdg_wm_base* WmBase = nullptr;
    zwp_idle_inhibit_manager_v1* InhibitManager = nullptr;
    // Set only after the configure has been acknowledged; main's first dispatch loop waits on this
    // before it attaches any buffer.
    bool Configured = false;
};

// Binds the compositor at version 4 and the other three at version 1, and ignores every other
// interface. If an interface is advertised twice, the later bind replaces the stored pointer.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* client = static_cast<Client*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        client->Compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        client->Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        client->WmBase =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    } else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
        client->InhibitManager = static_cast<zwp_idle_inhibit_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
    }
}
// Removals are ignored, so a pointer can outlive its global.
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

// Answering each ping with its own serial tells the compositor the client is still responsive
// while it sits in the final dispatch loop.
void Ping(void*, xdg_wm_base* base, uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener WmBaseListener = {Ping};

// The ack comes before the flag, so the buffer commit in main always follows an acknowledged
// configure, as xdg-shell requires.
void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    static_cast<Client*>(data)->Configured = true;
}
const xdg_surface_listener SurfaceListener = {SurfaceConfigure};

// For 64 by 64 pixels the stride is 256 bytes and the size is 16384 bytes. A failed memfd_create
// or ftruncate returns nullptr.
wl_buffer* GreyBuffer(wl_shm* shm, int width, int height) {
    const int stride = width * 4;
    const int size = stride * height;
    const int fd = memfd_create("idle-inhibit-client", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) {
        return nullptr;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // If the mapping fails, the buffer is still created, and its pixels stay as ftruncate left
    // them, all zero.
    if (pixels != MAP_FAILED) {
        // Setting every byte to 0x80 gives each XRGB8888 pixel equal red, green and blue, which is
        // mid grey.
        std::memset(pixels, 0x80, size);
        munmap(pixels, size);
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The pool and the fd can go once the buffer exists, because a wl_buffer keeps its pool's
    // memory alive.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot connect to the compositor\n");
        return 1;
    }
    Client client;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &client);
    wl_display_roundtrip(display);
    if (client.Compositor == nullptr || client.Shm == nullptr || client.WmBase == nullptr ||
        client.InhibitManager == nullptr) {
        std::fprintf(stderr, "the compositor lacks a global this client needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(client.WmBase, &WmBaseListener, nullptr);
    wl_surface* surface = wl_compositor_create_surface(client.Compositor);
    xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(client.WmBase, surface);
    xdg_surface_add_listener(shellSurface, &SurfaceListener, &client);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_set_title(toplevel, "Video Player");
    wl_surface_commit(surface);
    // This loop also ends if dispatch fails with -1, and the code then carries on without a
    // configure.
    while (!client.Configured && wl_display_dispatch(display) != -1) {
    }
    // The inhibitor is tied to the surface, so it takes effect only once the surface is visible,
    // which is why the buffer commit follows.
    zwp_idle_inhibit_manager_v1_create_inhibitor(client.InhibitManager, surface);
    wl_surface_attach(surface, GreyBuffer(client.Shm, 64, 64), 0, 0);
    wl_surface_commit(surface);
    // The roundtrip makes sure the compositor has handled the commit and the inhibitor before
    // "inhibiting" is printed.
    wl_display_roundtrip(display);
    std::printf("inhibiting\n");
    // Flushing makes the line reach a reader of a pipe at once rather than when the buffer fills.
    std::fflush(stdout);
    // The inhibitor is held until the connection breaks and dispatch returns -1. The process then
    // exits with 0.
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
}
