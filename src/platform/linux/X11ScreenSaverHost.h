// The screen-saver host on an X11 desktop.
//
// X11 has no system screen-saver password, no "screen saver running" flag that programs read and
// no message that starts a second saver, so those operations do nothing; the password check
// accepts. Foreign windows are reached through the application's own XCB connection.
#pragma once

#include <memory>

#include "platform/ScreenSaverHost.h"

namespace glimmer {

class X11ScreenSaverHost : public ScreenSaverHost {
public:
    X11ScreenSaverHost();
    ~X11ScreenSaverHost() override;

    void HideTaskbarEntry(QWidget& window) override;
    void SetScreenSaverRunning(bool) override {}
    void ShowCursor(bool show) override;
    int CursorCount() const override { return Cursor; }
    void MakeFullScreen(QWidget& window) override;
    void CoverMonitor(QWidget& window, QScreen& monitor) override;
    bool EmbedInto(QWidget& window, NativeWindowId host, QSize size) override;
    std::optional<QSize> WindowSize(NativeWindowId window) override;
    std::optional<NativeWindowId> RootWindow() override;
    void WatchWindow(NativeWindowId window,
                     std::function<void(std::optional<QSize>)> changed) override;
    void ShowAsCentredDialog(QWidget& window, QSize clientSize) override;
    std::optional<NativeWindowId> FindTopLevelWindow(const std::string& title) override;
    void SetWindowEnabled(NativeWindowId window, bool enabled) override;
    void BringToForeground(NativeWindowId window) override;
    void ReportHeldKeysAsPresses() override;
    void IgnoreStartRequests(QWidget&, bool) override {}
    bool VerifyPassword(NativeWindowId) override { return true; }
    void ChangePassword(NativeWindowId) override {}

private:
    class WindowWatcher;
    std::unique_ptr<WindowWatcher> Watcher;
    int Cursor = 0;
};

}  // namespace glimmer
