/*
 * Builds the text of three desktop-entry files: a launcher for a screen saver's settings, a theme
 * entry that screen-saver hosts list and run, and an autostart entry for the idle daemon. Each is
 * a fixed block of keys with the title and a program path spliced in. DesktopString escapes any
 * value for a string key, and DesktopExecArgument first quotes a path for an Exec line and then
 * escapes the result the same way.
 */
#include "DesktopEntry.h"

#include <string_view>

namespace glimmer::pack {

namespace {

// A desktop entry's string value: backslash escapes for the characters that need them.
std::string DesktopString(std::string_view text) {
    // Each character is copied as is, except backslash, newline, tab and carriage return, which
    // become two-character escapes; an empty text gives an empty value.
    std::string escaped;
    for (char c : text) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c == '\r') {
            escaped += "\\r";
        } else {
            escaped += c;
        }
    }
    // Only a leading space is written as \s, so that it is not read as spacing after the '='; "
    // Night" becomes "\sNight", while later spaces stay as they are.
    if (!escaped.empty() && escaped.front() == ' ') {
        escaped.replace(0, 1, "\\s");
    }
    return escaped;
}

// One argument of an Exec line: double-quoted with '"', '`', '$' and '\' escaped, '%' doubled
// (a field code otherwise), then escaped once more as a string value.
std::string DesktopExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        // A '%' is doubled so that it is not read as a field code, so "50%" comes out as
        // "\"50%%\"".
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    // The quoting comes first and the string escaping second, so each backslash in the path ends
    // up as four: a\b is quoted as "a\\b" and then written as "a\\\\b".
    return DesktopString(quoted + "\"");
}

}  // namespace

std::string DesktopEntry(const std::string& title, const std::filesystem::path& executable) {
    // The Exec line runs the quoted program with the argument /c after it.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           DesktopString(title) +
           "\n"
           "Comment=Screen saver settings\n"
           "Exec=" +
           DesktopExecArgument(executable.string()) +
           " /c\n"
           "Icon=preferences-desktop-screensaver\n"
           "Categories=Settings;DesktopSettings;\n"
           "Terminal=false\n";
}

std::string ThemeEntry(const std::string& title, const std::filesystem::path& executable) {
    // The path is string-escaped but never quoted, and the same text serves both Exec and TryExec.
    const std::string path = DesktopString(executable.string());
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           DesktopString(title) +
           "\n"
           "Comment=A Glimmer slideshow screen saver\n"
           "Exec=" +
           path +
           "\n"
           "TryExec=" +
           path +
           "\n"
           "StartupNotify=false\n"
           "Terminal=false\n"
           "Categories=Screensaver;\n";
}

std::string AutostartEntry(const std::filesystem::path& daemon) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Glimmer idle start\n"
           "Comment=Starts the chosen Glimmer screen saver when the session is idle\n"
           "Exec=" +
           DesktopExecArgument(daemon.string()) +
           "\n"
           "NoDisplay=true\n";
}

}  // namespace glimmer::pack
