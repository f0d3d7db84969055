/*
 * Decides which screen-saver daemon to install for by gathering facts about the session and
 * ranking them. ReadSessionFacts scans this user's processes for the daemons in the Daemons table
 * and reads WAYLAND_DISPLAY and XDG_CURRENT_DESKTOP. It also looks each daemon up on PATH.
 * ChooseHost then works only from those facts, so it can be given made-up facts without a real
 * session. ParseSaverHost and DaemonName convert between the words the user types and the enum.
 */
#include "SaverHost.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "idle/UserProcesses.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

// Order matters: ChooseHost walks it first to last, so when several daemons run at once
// XScreenSaver wins over MATE, and MATE over Xfce.
constexpr std::array<std::pair<SaverHost, std::string_view>, 3> Daemons = {{
    {SaverHost::XScreenSaver, "xscreensaver"},
    {SaverHost::Mate, "mate-screensaver"},
    {SaverHost::Xfce, "xfce4-screensaver"},
}};

// The cast to unsigned char keeps toupper defined for bytes above 127.
std::string UpperCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// XDG_CURRENT_DESKTOP is a colon-separated list, such as "MATE" or "XFCE" or "ubuntu:GNOME".
bool DesktopNames(const std::string& list, std::string_view wanted) {
    const std::string upper = UpperCase(list);
    std::size_t start = 0;
    // Each field runs from start to the next colon or the end: for "UBUNTU:GNOME" and "GNOME",
    // "UBUNTU" is checked (end 6), then start 7, where find gives npos, end clamps to 12 and
    // "GNOME" matches; an empty list is checked once as one empty field.
    while (start <= upper.size()) {
        const std::size_t end = std::min(upper.find(':', start), upper.size());
        if (std::string_view(upper).substr(start, end - start) == wanted) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::set<std::string> DaemonsRunByThisUser() {
    std::set<std::string> running;
    // Matches on the executable's file name only, so a daemon started from any folder counts.
    idle::ForEachProcessOfThisUser([&](long, const fs::path& program) {
        for (const auto& [host, name] : Daemons) {
            if (program.filename() == name) {
                running.insert(std::string(name));
            }
        }
        return false;
    });
    return running;
}

bool OnPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to /usr/bin:/bin; a PATH that is set but empty searches nowhere and
    // gives false.
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
        // An empty entry, as in "a::b", stands for the current folder, as the shell treats it.
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
        // X_OK asks whether this process may execute the file, not merely whether it exists.
        if (::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<SaverHost> ParseSaverHost(std::string_view word) {
    if (word == "auto") {
        return SaverHost::Auto;
    }
    if (word == "xscreensaver") {
        return SaverHost::XScreenSaver;
    }
    if (word == "xfce") {
        return SaverHost::Xfce;
    }
    if (word == "mate") {
        return SaverHost::Mate;
    }
    if (word == "idle") {
        return SaverHost::Idle;
    }
    return std::nullopt;
}

std::string_view DaemonName(SaverHost host) {
    if (host == SaverHost::Idle) {
        return "glimmer-idle";
    }
    for (const auto& [known, name] : Daemons) {
        if (known == host) {
            return name;
        }
    }
    // Reached only for Auto, the one value that is neither Idle nor in Daemons.
    return "auto";
}

SessionFacts ReadSessionFacts() {
    SessionFacts facts;
    facts.RunningDaemons = DaemonsRunByThisUser();
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    facts.WaylandSession = wayland != nullptr && wayland[0] != '\0';
    if (const char* desktop = std::getenv("XDG_CURRENT_DESKTOP"); desktop != nullptr) {
        facts.CurrentDesktop = desktop;
    }
    for (const auto& [host, name] : Daemons) {
        if (OnPath(name)) {
            facts.InstalledDaemons.insert(std::string(name));
        }
    }
    return facts;
}

HostChoice ChooseHost(const SessionFacts& facts) {
    for (const auto& [host, name] : Daemons) {
        // A running daemon decides before Wayland or the desktop are looked at.
        if (facts.RunningDaemons.count(std::string(name)) != 0) {
            return {host, std::string(name) + " is running"};
        }
    }
    if (facts.WaylandSession) {
        return {SaverHost::Idle, "a Wayland session, where no X11 screen-saver daemon runs savers"};
    }
    const std::array<std::pair<SaverHost, std::string_view>, 2> desktops = {{
        {SaverHost::Mate, "MATE"},
        {SaverHost::Xfce, "XFCE"},
    }};
    for (const auto& [host, desktop] : desktops) {
        // The desktop alone is not enough: its daemon must also be on PATH, or the search goes on
        // and ends in XScreenSaver below.
        if (DesktopNames(facts.CurrentDesktop, desktop) &&
            facts.InstalledDaemons.count(std::string(DaemonName(host))) != 0) {
            return {host, "XDG_CURRENT_DESKTOP names " + std::string(desktop)};
        }
    }
    return {SaverHost::XScreenSaver, "no other screen saver runs in this session"};
}

}  // namespace glimmer::pack
