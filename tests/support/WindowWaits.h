// Helpers for tests that watch a program's window on the X server: polling and screen pixels.
#pragma once

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "support/Process.h"

namespace glimmer::test {

// Polls until check holds, for at most about ten seconds (a loaded machine paints slowly).
template <typename Check>
bool Eventually(Check check) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (check()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The id of the visible window whose name is exactly title, once it shows.
inline std::optional<std::string> WaitForWindow(const std::string& title) {
    std::optional<std::string> id;
    Eventually([&] {
        id = RunForLine({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        return id.has_value();
    });
    return id;
}

// The colour of one pixel of the root window as "#RRGGBB", or "" when it cannot be read.
inline std::string ScreenColour(int x, int y) {
    const auto pixel =
        Run({"import", "-window", "root", "-crop",
             "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "txt:-"});
    static const std::regex colour("#[0-9A-F]{6}\\b");
    std::smatch match;
    return std::regex_search(pixel.Stdout, match, colour) ? match.str() : std::string();
}

}  // namespace glimmer::test
