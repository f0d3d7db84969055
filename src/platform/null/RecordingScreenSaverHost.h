// A screen-saver host that records every call and changes nothing on screen, for tests of the
// mode logic.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ScreenSaverHost.h"

namespace glimmer {

// Overrides either record their call as a string in Calls, in call order, or answer from fields
// the test sets or from fixed values; no window or screen is changed.
class RecordingScreenSaverHost : public ScreenSaverHost {
public:
    void HideTaskbarEntry(QWidget&) override { Calls.push_back("HideTaskbarEntry"); }
    void SetScreenSaverRunning(bool running) override {
        Running = running;
        Calls.push_back(running ? "SetScreenSaverRunning(1)" : "SetScreenSaverRunning(0)");
    }
    void ShowCursor(bool show) override {
        // Cursor is a running count, +1 per show and -1 per hide, so two hides then one show leave
        // -1; CursorCount reports it so a test can check that shows and hides balance.
        Cursor += show ? 1 : -1;
        Calls.push_back(show ? "ShowCursor(1)" : "ShowCursor(0)");
    }
    int CursorCount() const override { return Cursor; }
    void MakeFullScreen(QWidget&) override { Calls.push_back("MakeFullScreen"); }
    void CoverMonitor(QWidget&, QScreen&) override { Calls.push_back("CoverMonitor"); }
    bool EmbedInto(QWidget&, NativeWindowId host, QSize size) override {
        // The text carries the host id and size, e.g. host 7 at 800x600 gives
        // "EmbedInto(7,800x600)"; embedding always succeeds here.
        Calls.push_back("EmbedInto(" + std::to_string(host) + "," + std::to_string(size.width()) +
                        "x" + std::to_string(size.height()) + ")");
        return true;
    }
    // Every window reports 640x480 whatever id is asked, and the root window is id 1.
    std::optional<QSize> WindowSize(NativeWindowId) override { return QSize(640, 480); }
    std::optional<NativeWindowId> RootWindow() override { return 1; }
    void WatchWindow(NativeWindowId window,
                     std::function<void(std::optional<QSize>)> changed) override {
        Calls.push_back("WatchWindow(" + std::to_string(window) + ")");
        // Only the latest callback is kept; a test calls Watcher itself, with a size or nullopt,
        // to play the host window's change.
        Watcher = std::move(changed);
    }
    void ShowAsCentredDialog(QWidget&, QSize size) override {
        Calls.push_back("ShowAsCentredDialog(" + std::to_string(size.width()) + "x" +
                        std::to_string(size.height()) + ")");
    }
    std::optional<NativeWindowId> FindTopLevelWindow(const std::string& title) override {
        // Only titles a test put in Windows are found, and this lookup is not recorded in Calls.
        const auto found = Windows.find(title);
        if (found == Windows.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    void SetWindowEnabled(NativeWindowId window, bool enabled) override {
        // Enabled keeps the last state per window, while Calls keeps every change in order.
        Enabled[window] = enabled;
        Calls.push_back(std::string(enabled ? "Enable(" : "Disable(") + std::to_string(window) +
                        ")");
    }
    void BringToForeground(NativeWindowId window) override {
        Calls.push_back("BringToForeground(" + std::to_string(window) + ")");
    }
    void ReportHeldKeysAsPresses() override { Calls.push_back("ReportHeldKeysAsPresses"); }
    void IgnoreStartRequests(QWidget&, bool ignore) override {
        Calls.push_back(ignore ? "IgnoreStartRequests(1)" : "IgnoreStartRequests(0)");
    }
    bool VerifyPassword(NativeWindowId) override {
        Calls.push_back("VerifyPassword");
        // Answers whatever the test set in PasswordAnswer, true unless changed.
        return PasswordAnswer;
    }
    void ChangePassword(NativeWindowId owner) override {
        Calls.push_back("ChangePassword(" + std::to_string(owner) + ")");
    }

    std::vector<std::string> Calls;
    std::function<void(std::optional<QSize>)> Watcher;
    std::map<std::string, NativeWindowId> Windows;  // what FindTopLevelWindow finds
    std::map<NativeWindowId, bool> Enabled;
    bool Running = false;
    bool PasswordAnswer = true;
    int Cursor = 0;
};

}  // namespace glimmer
