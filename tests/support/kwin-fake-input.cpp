// Input for tests under KWin, through its fake-input protocol (what remote-control programs use):
//   kwin-fake-input key CODE          presses and releases the key of Linux key code CODE
//   kwin-fake-input move X Y          puts the pointer at X,Y of the desktop
//   kwin-fake-input nudge DX DY       moves the pointer by DX,DY
//   kwin-fake-input hold -            keeps its input device until it is ended, so that the
//                                     seat has a keyboard and a pointer from the start
// Exit status 0 once the compositor has taken the requests, 1 without the protocol.
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* FakeInput = nullptr;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        FakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener Listener = {Global, GlobalRemove};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kwin-fake-input key CODE | move X Y | nudge DX DY\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "kwin-fake-input: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &Listener, nullptr);
    wl_display_roundtrip(display);
    if (FakeInput == nullptr) {
        std::fprintf(stderr, "kwin-fake-input: the compositor has no fake input\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(FakeInput, "glimmer tests", "input for a test");
    const std::string what = argv[1];
    if (what == "key") {
        const auto code = static_cast<std::uint32_t>(std::atoi(argv[2]));
        org_kde_kwin_fake_input_keyboard_key(FakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        org_kde_kwin_fake_input_keyboard_key(FakeInput, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (what == "hold") {
        while (wl_display_dispatch(display) != -1) {
        }
    } else if (what == "move" && argc == 4) {
        org_kde_kwin_fake_input_pointer_motion_absolute(FakeInput,
                                                        wl_fixed_from_int(std::atoi(argv[2])),
                                                        wl_fixed_from_int(std::atoi(argv[3])));
    } else if (what == "nudge" && argc == 4) {
        org_kde_kwin_fake_input_pointer_motion(FakeInput, wl_fixed_from_int(std::atoi(argv[2])),
                                               wl_fixed_from_int(std::atoi(argv[3])));
    } else {
        std::fprintf(stderr, "kwin-fake-input: unknown request %s\n", argv[1]);
        return 2;
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
