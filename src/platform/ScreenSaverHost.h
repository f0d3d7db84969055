// What the runtime needs of the screen-saver host and the desktop around it.
//
// The mode logic (app/ScreenSaver) calls these operations on the GUI thread while it arranges the
// main window for its mode, when it checks the password, and at the end of the run. Windows are
// passed by reference and stay owned by the caller; foreign windows are named by their native
// ids. An implementation may do nothing where its desktop has no such notion, but must keep the
// counted cursor state and report it.
#pragma once

#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QScreen;
class QWidget;

namespace glimmer {

using NativeWindowId = std::uint64_t;

class ScreenSaverHost {
public:
    virtual ~ScreenSaverHost() = default;

    // Keeps the window out of the taskbar and the pagers for as long as it lives, also when its
    // native window is made again; called for every top-level window of a run before it shows.
    virtual void HideTaskbarEntry(QWidget& window) = 0;

    // The desktop's flag that a screen saver is running (set for the full-screen run).
    virtual void SetScreenSaverRunning(bool running) = 0;

    // One step of the counted cursor state: the cursor shows while the count is 0 or more.
    virtual void ShowCursor(bool show) = 0;
    virtual int CursorCount() const = 0;

    // Maximised, borderless and above every other window, on the screen it is on.
    virtual void MakeFullScreen(QWidget& window) = 0;

    // Puts a further window of a full-screen run over the whole of monitor, before it shows.
    virtual void CoverMonitor(QWidget& window, QScreen& monitor) = 0;

    // Re-parents window into the foreign window host at (0, 0) with the given size. False when
    // host does not exist.
    virtual bool EmbedInto(QWidget& window, NativeWindowId host, QSize size) = 0;

    // The size of a foreign window, or nothing when it does not exist.
    virtual std::optional<QSize> WindowSize(NativeWindowId window) = 0;

    // The desktop's root window, for a run drawn on the whole desktop.
    virtual std::optional<NativeWindowId> RootWindow() = 0;

    // Calls changed with the foreign window's new size whenever it changes, and with nothing
    // when it is destroyed. One window at a time; the callback runs on the GUI thread.
    virtual void WatchWindow(NativeWindowId window,
                             std::function<void(std::optional<QSize>)> changed) = 0;

    // A normal dialog-style window with the given client size, centred on the screen.
    virtual void ShowAsCentredDialog(QWidget& window, QSize clientSize) = 0;

    // A top-level window whose title is exactly title, ours or another program's.
    virtual std::optional<NativeWindowId> FindTopLevelWindow(const std::string& title) = 0;
    virtual void SetWindowEnabled(NativeWindowId window, bool enabled) = 0;
    virtual void BringToForeground(NativeWindowId window) = 0;

    // From now on a held key repeats as presses alone, without a release before each repeat, so
    // that every key release the application sees is the key's real release. A desktop that
    // cannot do this keeps its own way.
    virtual void ReportHeldKeysAsPresses() = 0;

    // While ignoring, the host's requests to start another screen saver are swallowed.
    virtual void IgnoreStartRequests(QWidget& window, bool ignore) = 0;

    // Asks the user for the screen-saver password; true when the run may end.
    virtual bool VerifyPassword(NativeWindowId owner) = 0;

    // Lets the user change the screen-saver password.
    virtual void ChangePassword(NativeWindowId owner) = 0;
};

}  // namespace glimmer
