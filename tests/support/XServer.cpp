/*
 * Runs a private Xvfb and works with it through command-line X clients and Xlib. The constructor
 * learns the display name from what Xvfb prints, and every other method reaches the server through
 * that Name.
 */
#include "support/XServer.h"

#include <fstream>
#include <regex>
#include <thread>

#include "support/Process.h"

// Xlib after the standard headers: it defines names that others use.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace glimmer::test {

namespace {

// Runs an X client against display and returns what it printed.
ProcessResult RunOn(const std::string& display, std::vector<std::string> command) {
    // DISPLAY is passed in through env, so this process's own environment stays unchanged.
    command.insert(command.begin(), {"env", "DISPLAY=" + display});
    return Run(command);
}

}  // namespace

XServer::XServer(int width, int height) {
    // -displayfd 1: the server picks a free display and prints its number on stdout.
    Server = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                 std::to_string(width) + "x" + std::to_string(height) + "x24",
                                 "-noreset", "-nolisten", "tcp"});
    // Waits up to 100 x 50 ms, about five seconds, reading the first line of the server's output
    // each time; Name stays empty if no number appears.
    for (int attempt = 0; attempt < 100 && Name.empty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream out(Server->OutputPath());
        std::string number;
        if (std::getline(out, number) && !number.empty()) {
            Name = ":" + number;
        }
    }
}

XServer::~XServer() = default;

bool XServer::SplitIntoTwoMonitors(int width, int height) {
    // xrandr geometry is width/millimetres x height/millimetres: for 800x600 it is
    // 800/300x600/200, with the left monitor at +0+0 and the right at +800+0, bound to no output.
    const std::string size = std::to_string(width) + "/300x" + std::to_string(height) + "/200";
    const auto left = RunOn(Name, {"xrandr", "--setmonitor", "left", size + "+0+0", "screen"});
    const auto right = RunOn(Name, {"xrandr", "--setmonitor", "right",
                                    size + "+" + std::to_string(width) + "+0", "none"});
    return left.Exited && left.ExitCode == 0 && right.Exited && right.ExitCode == 0;
}

long XServer::Pixel(int x, int y) const {
    const auto result =
        RunOn(Name, {"import", "-window", "root", "-crop",
                     "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "txt:-"});
    std::smatch match;
    static const std::regex colour("#([0-9A-Fa-f]{6})");
    if (!result.Exited || !std::regex_search(result.Stdout, match, colour)) {
        return -1;
    }
    // The six hex digits become 0xRRGGBB: #FF0000 gives 16711680.
    return std::stol(match[1].str(), nullptr, 16);
}

int XServer::VisibleCursorPixels() const {
    ::Display* display = XOpenDisplay(Name.c_str());
    if (display == nullptr) {
        return -1;
    }
    int eventBase = 0;
    int errorBase = 0;
    int visible = -1;
    // The result stays -1 when the XFixes extension or the cursor image is missing; counting
    // starts at 0 only once an image was read.
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) {
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            visible = 0;
            for (int i = 0; i < image->width * image->height; ++i) {
                // Each pixel is ARGB in an unsigned long; alpha 0 draws nothing.
                if (((image->pixels[i] >> 24) & 0xFF) != 0) {
                    ++visible;
                }
            }
            XFree(image);
        }
    }
    XCloseDisplay(display);
    return visible;
}

}  // namespace glimmer::test
