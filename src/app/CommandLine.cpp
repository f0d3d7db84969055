#include "app/CommandLine.h"

#include <charconv>

namespace glimmer {

namespace {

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

std::string ModeLetterOf(const std::string& firstArgument) {
    if (firstArgument.size() < 2) {
        return {};
    }
    char letter = firstArgument[1];
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - 'a' + 'A');
    }
    return std::string(1, letter);
}

Expected<CommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    std::vector<std::string> switches;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--package") {
            if (i + 1 >= arguments.size()) {
                return MakeUnexpected(UsageError{"--package needs a file"});
            }
            result.PackagePath = arguments[++i];
        } else if (argument.rfind("--", 0) == 0) {
            return MakeUnexpected(UsageError{"unknown option " + argument});
        } else {
            switches.push_back(argument);
        }
    }
    if (!switches.empty()) {
        result.ModeLetter = ModeLetterOf(switches[0]);
    }
    result.Mode = ModeOf(result.ModeLetter);
    if (switches.size() >= 2) {
        result.HostWindow = DecimalInteger(switches[1]);
    }
    return result;
}

}  // namespace glimmer
