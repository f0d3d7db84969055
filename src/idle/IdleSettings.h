// glimmer-idle's settings file, $XDG_CONFIG_HOME/Glimmerbox/idle.conf: which installed screen
// saver to start, after how many idle minutes, and whether to start it at all. One "Key=value"
// a line; '#' begins a comment line. `glimmer-pack install --host idle` writes it, the daemon
// reads it at start and whenever it changes. Plain C++ so that both programs share it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmer::idle {

struct IdleSettings {
    bool Enabled = false;
    std::string Saver;    // absolute path of the screen saver program; empty: none chosen
    double Minutes = 10;  // idle time; fractions allowed (0.1 is six seconds)
};

// The idle time is kept within one second and one day: a zero would start the saver at once
// on every input, and an interval past a day is surely a typing error.
constexpr double MinimumMinutes = 1.0 / 60;
constexpr double MaximumMinutes = 24 * 60;

struct ReadSettings {
    IdleSettings Settings;
    std::vector<std::string> Problems;  // one line each: what was ignored and why
};

// Reads the text of a settings file; what cannot be understood is named in Problems and left at
// its default. Enabled also needs a saver: without one the settings read as off.
ReadSettings ParseIdleSettings(std::string_view text);

std::string FormatIdleSettings(const IdleSettings& settings);

// $XDG_CONFIG_HOME/Glimmerbox/idle.conf, with ~/.config for an unset or relative
// XDG_CONFIG_HOME; nothing when neither it nor HOME is an absolute path.
std::optional<std::filesystem::path> IdleSettingsPath();

// Reads the file at path: a missing file gives the defaults (off) with no problem.
ReadSettings ReadIdleSettingsFile(const std::filesystem::path& path);

}  // namespace glimmer::idle
