// The runtime's command line: the screen-saver switches and --package FILE.
//
// The mode is the second character of the first argument, upper-cased: S full-screen, P preview
// (the next argument names the host window), A password change, anything else or nothing opens
// the configuration dialog. So /s, -S and /screen all mean full-screen, and /c:1234 or a lone
// "s" mean configuration.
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
    std::optional<std::int64_t> HostWindow;  // the second argument, when it is a decimal integer
};

struct UsageError {
    std::string Detail;
};

// Parses the arguments after the program name.
Expected<CommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& arguments);

// The mode letter of a first argument: its second character, upper-cased, or "".
std::string ModeLetterOf(const std::string& firstArgument);

inline constexpr const char* UsageLine =
    "usage: glimmer-saver [--package FILE] [/s | /p WINDOW | /c | /a WINDOW]";

}  // namespace glimmer
