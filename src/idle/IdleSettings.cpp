/*
 * Parses the settings text line by line into IdleSettings, keeping each value that reads correctly
 * and recording a numbered problem for each one that does not. FormatIdleSettings writes settings
 * back as the same Key=value text. IdleSettingsPath finds the file from the environment, and
 * ReadIdleSettingsFile reads the whole file before handing it to the parser. Enabled is collected
 * separately while reading and applied only at the end, once it is known whether any line named a
 * saver.
 */
#include "idle/IdleSettings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace glimmer::idle {

namespace {

// Strips spaces, tabs and carriage returns from both ends, so CRLF lines read like LF ones; an
// all-blank line gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<bool> ParseBool(std::string_view value) {
    // Only these exact lowercase words count: "True" or "YES" becomes a problem.
    if (value == "true" || value == "yes" || value == "1" || value == "on") {
        return true;
    }
    if (value == "false" || value == "no" || value == "0" || value == "off") {
        return false;
    }
    return std::nullopt;
}

std::optional<double> ParseMinutes(std::string_view value) {
    double minutes = 0;
    // The whole value must be consumed, so "5x" fails. The range check rejects "0", while "0.5" is
    // accepted and means thirty seconds.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), minutes);
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(minutes) ||
        minutes < MinimumMinutes || minutes > MaximumMinutes) {
        return std::nullopt;
    }
    return minutes;
}

// A later line for the same key overwrites an earlier one; a rejected line leaves the earlier
// value in place.
void ReadLine(std::string_view line, int number, ReadSettings& read, bool& enabledAsked) {
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') {
        return;
    }
    const std::string where = "line " + std::to_string(number) + ": ";
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        read.Problems.push_back(where + "not Key=value");
        return;
    }
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (key == "Enabled") {
        if (const auto enabled = ParseBool(value)) {
            enabledAsked = *enabled;
        } else {
            read.Problems.push_back(where + "Enabled is true or false");
        }
    } else if (key == "Saver") {
        // An empty value is accepted and clears the saver, which at the end also turns Enabled
        // off.
        if (!value.empty() && value.front() != '/') {
            read.Problems.push_back(where + "Saver is an absolute path");
        } else {
            read.Settings.Saver = std::string(value);  // empty: none chosen
        }
    } else if (key == "Minutes") {
        if (const auto minutes = ParseMinutes(value)) {
            read.Settings.Minutes = *minutes;
        } else {
            read.Problems.push_back(where + "Minutes is a number from 1/60 (a second) to 1440");
        }
    } else {
        read.Problems.push_back(where + "unknown key " + std::string(key));
    }
}

}  // namespace

ReadSettings ParseIdleSettings(std::string_view text) {
    ReadSettings read;
    bool enabledAsked = false;
    int number = 0;
    // number counts blank and comment lines too, so it matches the file's own line numbers. A
    // final line without '\n' is still read, and a trailing '\n' adds no extra line.
    while (!text.empty()) {
        const auto end = text.find('\n');
        ReadLine(text.substr(0, end), ++number, read, enabledAsked);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    // Enabled=true without a Saver gives Enabled false plus this problem; Enabled=false without a
    // Saver gives no problem.
    if (enabledAsked && read.Settings.Saver.empty()) {
        read.Problems.push_back("Enabled without a Saver: off");
    }
    read.Settings.Enabled = enabledAsked && !read.Settings.Saver.empty();
    return read;
}

std::string FormatIdleSettings(const IdleSettings& settings) {
    std::ostringstream text;
    // Minutes uses the stream's default six significant digits: 1.0/60 is written as 0.0166667,
    // which reads back as slightly more than MinimumMinutes and so still passes.
    text << "# glimmer-idle: the screen saver it starts when the session is idle.\n"
         << "Enabled=" << (settings.Enabled ? "true" : "false") << "\n"
         << "Saver=" << settings.Saver << "\n"
         << "Minutes=" << settings.Minutes << "\n";
    return text.str();
}

std::optional<std::filesystem::path> IdleSettingsPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over and falls back to HOME, as an empty or unset one
    // does.
    if (config != nullptr && config[0] == '/') {
        return std::filesystem::path(config) / "Glimmerbox" / "idle.conf";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".config" / "Glimmerbox" / "idle.conf";
    }
    return std::nullopt;
}

ReadSettings ReadIdleSettingsFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives the same result as an empty text: default settings, off,
    // and no problems.
    if (!in) {
        return {};
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseIdleSettings(text);
}

}  // namespace glimmer::idle
