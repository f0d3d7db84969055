// idle.conf as glimmer-pack writes it and glimmer-idle reads it, and the choice of the idle
// interface from what the session offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idle/IdleSettings.h"
#include "idle/SourceChoice.h"

namespace glimmer::idle {
namespace {

// The saver path contains a space and the minutes are a fraction, so the written form must keep a
// value with spaces whole and bring a fractional minute count back exactly.
TEST(IdleSettings, WhatIsWrittenReadsBackTheSame) {
    const IdleSettings written{true, "/home/a b/.local/libexec/glimmer/red", 0.05};
    const ReadSettings read = ParseIdleSettings(FormatIdleSettings(written));
    EXPECT_TRUE(read.Problems.empty());
    EXPECT_TRUE(read.Settings.Enabled);
    EXPECT_EQ(read.Settings.Saver, written.Saver);
    EXPECT_DOUBLE_EQ(read.Settings.Minutes, 0.05);
}

TEST(IdleSettings, WhatCannotBeUnderstoodIsNamedAndLeftAtItsDefault) {
    // Each row holds the input text, the Enabled and Minutes it must parse to, and how many
    // problems must be reported. A refused value falls back to its default (Enabled false, Minutes
    // 10) and adds one problem.
    struct Case {
        const char* Text;
        bool Enabled;
        double Minutes;
        std::size_t Problems;
    };
    // The second row shows what parses without a problem: comment lines, blank lines, spaces
    // around key and value, "yes" for true, CRLF line ends, and a missing Minutes line, which
    // simply keeps 10. The last row counts one problem for the unknown key and one for the line
    // with no '='.
    const std::vector<Case> cases = {
        {"Enabled=true\nSaver=/s\nMinutes=2\n", true, 2, 0},
        {"# comment\n\n  Enabled = yes \r\nSaver=/s\r\n", true, 10, 0},
        {"Enabled=true\n", false, 10, 1},                    // no saver: off
        {"Enabled=true\nSaver=relative/s\n", false, 10, 2},  // a relative saver is refused
        {"Enabled=maybe\nSaver=/s\n", false, 10, 1},
        {"Enabled=false\nSaver=/s\nMinutes=5\n", false, 5, 0},
        {"Enabled=true\nSaver=/s\nMinutes=0\n", true, 10, 1},  // zero would fire at once
        {"Enabled=true\nSaver=/s\nMinutes=-3\n", true, 10, 1},
        {"Enabled=true\nSaver=/s\nMinutes=5x\n", true, 10, 1},
        {"Enabled=true\nSaver=/s\nMinutes=nan\n", true, 10, 1},
        {"Enabled=true\nSaver=/s\nMinutes=100000\n", true, 10, 1},
        {"Enabled=true\nSaver=/s\nColour=red\nnonsense\n", true, 10, 2},
    };
    for (const Case& row : cases) {
        // Tags any failure below with the input text of its row.
        SCOPED_TRACE(row.Text);
        const ReadSettings read = ParseIdleSettings(row.Text);
        EXPECT_EQ(read.Settings.Enabled, row.Enabled);
        EXPECT_DOUBLE_EQ(read.Settings.Minutes, row.Minutes);
        EXPECT_EQ(read.Problems.size(), row.Problems);
    }
}

// A session may offer several idle interfaces at once, and each row fixes the one that must win.
TEST(SourceChoice, PrefersTheCompositorsOwnProtocolsAndStandsAsideForASaverDaemon) {
    struct Case {
        const char* Name;
        SessionOffer Offer;
        IdleSourceKind Expected;
    };
    SessionOffer sway;  // sway 1.7: KDE's protocol only
    sway.WaylandSession = true;
    sway.KdeIdle = true;
    // Offers both protocols. The expected ExtIdleNotify shows it is preferred to KdeIdle when both
    // are there.
    SessionOffer kwin = sway;
    kwin.ExtIdleNotify = true;
    SessionOffer gnomeWayland;
    gnomeWayland.WaylandSession = true;
    gnomeWayland.MutterIdleMonitor = true;
    // Offers the X11 extension inside a Wayland session, yet the expected result is None, so the
    // extension is used only when the session is not Wayland.
    SessionOffer bareWayland;
    bareWayland.WaylandSession = true;
    bareWayland.X11Session = true;  // Xwayland's extension sees only X clients' input
    bareWayland.X11ScreenSaverExtension = true;
    SessionOffer x11;
    x11.X11Session = true;
    x11.X11ScreenSaverExtension = true;
    // Adding a running saver daemon turns a usable X11 extension into None.
    SessionOffer x11WithDaemon = x11;
    x11WithDaemon.X11SaverDaemon = "xscreensaver";
    // MutterIdleMonitor is expected here, so it is preferred to the X11 extension when both are
    // offered.
    SessionOffer gnomeX11 = x11;
    gnomeX11.MutterIdleMonitor = true;
    SessionOffer x11WithoutExtension;
    x11WithoutExtension.X11Session = true;
    const std::vector<Case> cases = {
        {"sway", sway, IdleSourceKind::KdeIdle},
        {"KWin", kwin, IdleSourceKind::ExtIdleNotify},
        {"GNOME on Wayland", gnomeWayland, IdleSourceKind::MutterIdleMonitor},
        {"a compositor with no idle protocol", bareWayland, IdleSourceKind::None},
        {"X11", x11, IdleSourceKind::X11ScreenSaver},
        {"X11 with xscreensaver", x11WithDaemon, IdleSourceKind::None},
        {"GNOME on X11", gnomeX11, IdleSourceKind::MutterIdleMonitor},
        {"X11 without the extension", x11WithoutExtension, IdleSourceKind::None},
        {"no display", SessionOffer{}, IdleSourceKind::None},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        const SourceChoice choice = ChooseIdleSource(row.Offer);
        // Compared through IdleSourceName, so a mismatch is reported by name.
        EXPECT_EQ(IdleSourceName(choice.Kind), IdleSourceName(row.Expected));
        // Every choice, None included, must give a reason.
        EXPECT_FALSE(choice.Reason.empty());
    }
}

}  // namespace
}  // namespace glimmer::idle
