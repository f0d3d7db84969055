// A private X server (Xvfb) for a test that needs its own screen layout.
#pragma once

#include <memory>
#include <string>

namespace glimmer::test {

class Process;

class XServer {
public:
    // Starts Xvfb with one screen of width x height; Display() is empty when it failed.
    XServer(int width, int height);
    ~XServer();

    const std::string& Display() const { return Name; }

    // Splits the screen into two monitors side by side, as a two-monitor desktop shows.
    bool SplitIntoTwoMonitors(int width, int height);

    // The colour of one pixel of the root window, as 0xRRGGBB; -1 when it cannot be read.
    long Pixel(int x, int y) const;

    // How many pixels of the pointer's image the server draws now (not fully transparent);
    // 0 for a hidden pointer, -1 when the image cannot be read.
    int VisibleCursorPixels() const;

private:
    std::unique_ptr<Process> Server;
    std::string Name;
};

}  // namespace glimmer::test
