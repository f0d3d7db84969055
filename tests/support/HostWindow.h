// A plain X window made by the test, standing in for a screen-saver host's window.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace glimmer::test {

struct ChildWindow {
    std::uint32_t Id;
    int X, Y, Width, Height;
    bool Mapped;
};

// The children of any window on the display, such as a screen-saver daemon's window.
std::vector<ChildWindow> ChildrenOf(std::uint32_t window);

// The size of the display's first screen, as {width, height}.
std::pair<int, int> ScreenSize();

class HostWindow {
public:
    HostWindow(int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    std::uint32_t Id() const { return Window; }
    std::vector<ChildWindow> Children() const;
    void Destroy();

private:
    xcb_connection_t* Connection = nullptr;
    std::uint32_t Window = 0;
};

}  // namespace glimmer::test
