// Polling helpers for tests that wait for a program's window on the X server.
#pragma once

#include <chrono>
#include <optional>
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

}  // namespace glimmer::test
