// Real Wayland compositors for tests: headless sway, KDE's KWin on its virtual back end and
// GNOME's Mutter headless, each started by the test with outputs of a chosen size side by side,
// in a D-Bus session of its own and as the saver-daemon user (compositors refuse to run as root).
// Programs run as that user's clients of the compositor, or as the test's own user through the
// absolute path of the compositor's socket (which root may open); input reaches them through the
// compositor's own ways of taking input from programs, and screenshots come from grim where the
// compositor lets a client copy its outputs (wlroots' screencopy: sway).
#pragma once

#include <QImage>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/SaverDaemons.h"

namespace glimmer::test {

enum class CompositorKind { Sway, KWin, Mutter };

std::string NameOf(CompositorKind kind);

// Whether kind's program is installed here.
bool Installed(CompositorKind kind);

class Compositor {
public:
    // Starts kind with outputs outputs of width x height, left to right. Ready() says whether
    // it came up; Problem() says why not. With panel, sway draws its bar (in its layer shell's
    // bottom layer) on every output, at the top, PanelHeight high, in PanelColour; the other
    // compositors draw no panel of their own.
    Compositor(CompositorKind kind, int outputs, int width, int height, bool panel = false);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    static constexpr int PanelHeight = 30;
    static constexpr unsigned PanelColour = 0x0000FF;
    bool DrawsPanel() const { return Panel; }

    bool Ready() const { return Problem().empty(); }
    const std::string& Problem() const { return Failure; }
    CompositorKind Kind() const { return Which; }

    // The compositor's Wayland display (WAYLAND_DISPLAY): the absolute path of its socket.
    const std::string& Display() const { return DisplayName; }

    // command as a client of the compositor: the user's clean environment plus the compositor's
    // Wayland display, its D-Bus session (where Mutter serves its idle monitor) and variables
    // (NAME=VALUE) of the caller's.
    std::vector<std::string> AsClient(const std::vector<std::string>& command,
                                      const std::vector<std::string>& variables = {}) const;

    // The outputs' names, left to right, as the compositor names them.
    const std::vector<std::string>& Outputs() const { return OutputNames; }

    // Whether Screenshot works here, and a picture of one output (null when it failed).
    bool TakesScreenshots() const { return Which == CompositorKind::Sway; }
    QImage Screenshot(const std::string& output) const;

    // A top-level window as the compositor has placed it.
    struct Window {
        int Pid = 0;
        int X = 0, Y = 0, Width = 0, Height = 0;
        bool FullScreen = false;
        int Stacking = 0;  // KWin's place in its stack, higher above lower
    };
    // The windows on the desktop, where the compositor tells (sway's tree, KWin's scripting);
    // nothing where it does not.
    bool ListsWindows() const { return Which != CompositorKind::Mutter; }
    std::vector<Window> Windows() const;

    // KWin's windows (layer-shell surfaces, panels, included) from the bottom of its stack to
    // the top; nothing elsewhere.
    std::vector<Window> StackedWindows() const;

    // Presses and releases a key (an XKB key name such as "space", "F2", "Return") into the
    // window that has the keyboard. False when the compositor took no key.
    bool PressKey(const std::string& key) const;

    // Pointer input, where the compositor takes it from a program (KWin's fake input): the
    // pointer put at x,y of the desktop, or moved by dx,dy.
    bool MovesPointer() const { return Which == CompositorKind::KWin; }
    bool MovePointer(int x, int y) const;
    bool NudgePointer(int dx, int dy) const;

    // Moves sway's cursor by sway's own command (sway only): input that ends the session's idle
    // time. No test of a client's pointer handling: a run that ends on mouse moves outlived such
    // a move of 200 pixels.
    bool StirCursor() const;

    // What the compositor wrote so far (its log), for failure messages.
    std::string Log() const;

    SaverDaemonUser User;

private:
    void Start(int outputs, int width, int height);
    bool WaitForDisplay();
    void EndLeftovers() const;
    void HoldKeyboard(const std::vector<std::string>& holder);
    void AllowKWinFakeInput();
    std::vector<Window> KWinWindows() const;

    CompositorKind Which;
    bool Panel = false;
    std::string Failure;
    std::string DisplayName;  // WAYLAND_DISPLAY, a socket in the user's runtime folder
    std::string BusAddress;   // DBUS_SESSION_BUS_ADDRESS of the compositor's session
    std::string SwaySocket;   // sway's IPC socket
    std::vector<std::string> OutputNames;
    std::unique_ptr<Process> Server;
    std::unique_ptr<Process> KeyboardHolder;
    mutable int Listings = 0;  // KWin window listings so far, to tell them apart
};

}  // namespace glimmer::test
