/*
 * Turns the runtime's arguments into a CommandLine in two passes: ReadOptions takes out the
 * double-dash options and keeps the screen-saver switches in order, then ParseCommandLine picks
 * the mode. A --window-id preview wins over everything else. Next comes a hosted full-screen run,
 * from --root or, when no switch is given, from the host's variable. Otherwise the first switch's
 * letter picks the mode, and the second switch may name the host window. InformationRequested
 * scans separately for --help and --version, skipping option values the same way ReadOptions
 * consumes them.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cstdint>

namespace glimmer {

namespace {

// Only exact upper-case letters match, which is enough because ModeLetterOf has already
// upper-cased them; "" and any other letter fall to the configuration dialog.
SaverMode ModeOf(const std::string& letter) {
    if (letter == "S") {
        return SaverMode::FullScreen;
    }
    if (letter == "P") {
        return SaverMode::Preview;
    }
    if (letter == "A") {
        return SaverMode::PasswordChange;
    }
    return SaverMode::Configuration;
}

// from_chars takes a leading minus but no plus sign or spaces, and the whole text must be
// consumed. So "12x", "" and a value beyond the int64 range all give nothing.
std::optional<std::int64_t> DecimalInteger(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::string> InformationRequested(const std::vector<std::string>& arguments,
                                                const std::string& version) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--package" || argument == "--window-id") {
            // Skipping the value means "--package --help" names a file called --help rather than
            // asking for help, as in ReadOptions.
            ++i;  // its value, whatever it says
        } else if (argument == "--help") {
            return std::string(UsageLine) + "\n" + HelpText;
        } else if (argument == "--version") {
            return "glimmer-saver " + version + "\n";
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ParseWindowId(const std::string& text) {
    // "0x" alone is too short to count as hex, so it is read as decimal and fails at the 'x'.
    // "0x1F" gives 31, and "4294967296" exceeds MaxWindowId and gives nothing. Zero is accepted
    // here.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    std::uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, hex ? 16 : 10);
    if (digits.empty() || error != std::errc() || stop != end || value > MaxWindowId) {
        return std::nullopt;
    }
    return value;
}

std::string ModeLetterOf(const std::string& firstArgument) {
    // A lone "s" or an empty first argument gives "", and so the configuration dialog.
    if (firstArgument.size() < 2) {
        return {};
    }
    char letter = firstArgument[1];
    // Only ASCII lower case is mapped; "/c:1234" gives "C".
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - 'a' + 'A');
    }
    return std::string(1, letter);
}

namespace {

// The command line's options (--package, --window-id, --root) into result; the other arguments,
// the screen-saver switches, are returned in their order.
Expected<std::vector<std::string>, UsageError> ReadOptions(
    const std::vector<std::string>& arguments, CommandLine& result) {
    std::vector<std::string> switches;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--package") {
            // An option at the end with no value is a usage error, not ignored.
            if (i + 1 >= arguments.size()) {
                return MakeUnexpected(UsageError{"--package needs a file"});
            }
            result.PackagePath = arguments[++i];
        } else if (argument == "--window-id") {
            if (i + 1 >= arguments.size()) {
                return MakeUnexpected(UsageError{"--window-id needs a window id"});
            }
            const auto window = ParseWindowId(arguments[++i]);
            if (!window) {
                return MakeUnexpected(UsageError{"--window-id: not a window id: " + arguments[i]});
            }
            // ParseWindowId's bound of MaxWindowId keeps this cast to int64 lossless.
            result.HostWindow = static_cast<std::int64_t>(*window);
            result.SettingsPreview = true;
        } else if (argument == "--root") {
            result.HostedOnRoot = true;
        } else if (argument.rfind("--", 0) == 0) {
            return MakeUnexpected(UsageError{"unknown option " + argument});
        } else {
            switches.push_back(argument);
        }
    }
    return switches;
}

// The hosted run's window named by the host's variable, when nothing else names the mode.
Expected<Ok, UsageError> ReadHostWindowVariable(const std::optional<std::string>& variable,
                                                CommandLine& result) {
    // Called only with a non-empty variable. Zero passes ParseWindowId but is rejected here, and
    // ShowUsage is false because the fault lies in the environment.
    const auto window = ParseWindowId(*variable);
    if (!window || *window == 0) {
        return MakeUnexpected(UsageError{
            std::string(HostWindowVariableName) + "=" + *variable + " is not a window id", false});
    }
    result.HostedWindow = window;
    return Ok{};
}

// The second switch: the host's window of a preview or a password change.
Expected<Ok, UsageError> ReadHostWindowSwitch(const std::string& text, CommandLine& result) {
    // Not a number leaves the window unparented; a number that no window can have would name
    // another window once cut to the window id's 32 bits.
    result.HostWindow = DecimalInteger(text);
    // Skips one leading minus, so "-5" counts as a number: DecimalInteger gives -5 and a preview
    // rejects it. "abc" is no number, leaves HostWindow empty and passes. "99999999999999999999"
    // is a number that overflows, so it is rejected.
    const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    const bool number =
        text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
    const bool handleUsed =
        result.Mode == SaverMode::Preview || result.Mode == SaverMode::PasswordChange;
    if (handleUsed && number &&
        (!result.HostWindow || *result.HostWindow < 0 ||
         *result.HostWindow > static_cast<std::int64_t>(MaxWindowId))) {
        return MakeUnexpected(UsageError{"not a window handle: " + text});
    }
    return Ok{};
}

}  // namespace

Expected<CommandLine, UsageError> ParseCommandLine(
    const std::vector<std::string>& arguments,
    const std::optional<std::string>& hostWindowVariable) {
    CommandLine result;
    TRY_ASSIGN(auto switches, ReadOptions(arguments, result));
    // The preview returns before the switches or the variable are looked at, so any switches are
    // ignored.
    if (result.SettingsPreview) {
        result.ModeLetter = "P";
        result.Mode = SaverMode::Preview;
        return result;
    }
    if (!result.Hosted() && switches.empty() && hostWindowVariable &&
        !hostWindowVariable->empty()) {
        TRY(ReadHostWindowVariable(hostWindowVariable, result));
    }
    // --root or a usable variable makes the run full-screen with letter "S", whatever switches
    // follow.
    if (result.Hosted()) {
        result.ModeLetter = "S";
        result.Mode = SaverMode::FullScreen;
        return result;
    }
    if (!switches.empty()) {
        result.ModeLetter = ModeLetterOf(switches[0]);
    }
    result.Mode = ModeOf(result.ModeLetter);
    // HostWindow is read for every mode, but only a preview or a password change rejects a bad
    // number.
    if (switches.size() >= 2) {
        TRY(ReadHostWindowSwitch(switches[1], result));
    }
    return result;
}

}  // namespace glimmer
