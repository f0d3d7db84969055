// The runtime's command line: the screen-saver switches and --package FILE.
//
// The mode is the second character of the first argument, upper-cased: S full-screen, P preview
// (the next argument names the host window), A password change, anything else or nothing opens
// the configuration dialog. So /s, -S and /screen all mean full-screen, and /c:1234 or a lone
// "s" mean configuration.
//
// XScreenSaver's conventions: its daemon names the window of a hosted full-screen run in the
// XSCREENSAVER_WINDOW variable (or the hack draws on the root window with --root), while its
// settings dialog names its preview area with --window-id ID (decimal or 0x-hex), setting the
// variable as well. So --window-id selects the preview, filling that window; the variable, when
// no switch is given, and --root select the hosted full-screen run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Expected.h"

namespace glimmer {

enum class SaverMode { FullScreen, Preview, Configuration, PasswordChange };

struct CommandLine {
    std::optional<std::string> PackagePath;  // --package FILE; else the program's own file
    std::string ModeLetter;                  // "" or one upper-case character
    SaverMode Mode = SaverMode::Configuration;
    std::optional<std::int64_t> HostWindow;  // /p, /a: a decimal second argument; --window-id
    bool SettingsPreview = false;  // --window-id: the preview ends when its window is gone
    std::optional<std::uint64_t> HostedWindow;  // a hosted full-screen run draws into this window
    bool HostedOnRoot = false;                  // ... or into the root window
    bool Hosted() const { return HostedWindow.has_value() || HostedOnRoot; }
};

struct UsageError {
    std::string Detail;
    bool ShowUsage = true;  // false where the fault is not in the arguments
};

// --help or --version among the arguments after the program name (not as the value of another
// option): the text to print on standard output instead of running, with version the program's.
std::optional<std::string> InformationRequested(const std::vector<std::string>& arguments,
                                                const std::string& version);

// Parses the arguments after the program name; hostWindowVariable is XSCREENSAVER_WINDOW's value.
// A variable that is to name the hosted run's window but is no window id (not a number, 0, more
// than X's 32 bits) is a usage error: a host that set it wants no configuration dialog. An empty
// variable counts as unset.
Expected<CommandLine, UsageError> ParseCommandLine(
    const std::vector<std::string>& arguments,
    const std::optional<std::string>& hostWindowVariable = std::nullopt);

// X window ids are 32-bit.
inline constexpr std::uint64_t MaxWindowId = 0xFFFFFFFFu;

// A window id written in decimal or as 0x-hex, up to MaxWindowId.
std::optional<std::uint64_t> ParseWindowId(const std::string& text);

// The mode letter of a first argument: its second character, upper-cased, or "".
std::string ModeLetterOf(const std::string& firstArgument);

// The name of the variable in which XScreenSaver's daemon names the window of a hosted run.
inline constexpr const char* HostWindowVariableName = "XSCREENSAVER_WINDOW";

inline constexpr const char* UsageLine =
    "usage: glimmer-saver [--package FILE] [/s | /p WINDOW | /c | /a WINDOW | --window-id ID | "
    "--root]";

inline constexpr const char* HelpText =
    "Plays the screen saver whose package is appended to this program (or to FILE).\n"
    "\n"
    "  /s              the full-screen slideshow (the first argument's second letter, in\n"
    "                  either case, picks the mode: /S, -s and /screen are the same)\n"
    "  /p WINDOW       the preview inside the host window WINDOW (decimal), filling it\n"
    "                  and following its size: the preview picture in a small window,\n"
    "                  the silent slideshow in miniature in a larger one\n"
    "  /c              the configuration dialog; also with no argument\n"
    "  /a WINDOW       the host's password change: nothing to do on Linux\n"
    "  --window-id ID  the same preview in the window ID (decimal or 0x-hex), as\n"
    "                  XScreenSaver's settings ask\n"
    "  --root          the slideshow on the root window, ended by the host\n"
    "  --package FILE  read the package from FILE instead of this program's own file\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "XSCREENSAVER_WINDOW=ID runs the slideshow inside the window ID when no switch is given,\n"
    "as XScreenSaver's daemon asks. Exit status: 0 after a run, 1 when the package cannot be\n"
    "read, 2 for unusable arguments.\n";

}  // namespace glimmer
