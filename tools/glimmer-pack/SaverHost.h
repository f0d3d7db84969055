// Which screen-saver daemon `glimmer-pack install` registers a screen saver with, and how `auto`
// finds the one the user's session runs.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace glimmer::pack {

enum class SaverHost { Auto, XScreenSaver, Xfce, Mate, Idle };

// "xscreensaver", "xfce", "mate", "idle" or "auto"; nothing for any other word.
std::optional<SaverHost> ParseSaverHost(std::string_view word);

// The daemon's program name, as the user knows it.
std::string_view DaemonName(SaverHost host);

// What the session shows of its screen saver.
struct SessionFacts {
    std::set<std::string> RunningDaemons;    // daemon programs that this user runs now
    std::string CurrentDesktop;              // XDG_CURRENT_DESKTOP
    std::set<std::string> InstalledDaemons;  // daemon programs found on PATH
    bool WaylandSession = false;             // WAYLAND_DISPLAY is set
};

// Reads the facts of this session: /proc for the processes of the real user, the environment.
SessionFacts ReadSessionFacts();

struct HostChoice {
    SaverHost Host = SaverHost::XScreenSaver;
    std::string Reason;  // why, for the line that says what was chosen
};

// A daemon the user runs wins; else glimmer-idle in a Wayland session, where no X11 daemon can
// run savers; else the desktop named by XDG_CURRENT_DESKTOP when its daemon is installed (Xfce
// and MATE on Debian 12 may run XScreenSaver instead); else XScreenSaver.
HostChoice ChooseHost(const SessionFacts& facts);

}  // namespace glimmer::pack
