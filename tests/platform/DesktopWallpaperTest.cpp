// The desktop's wallpaper routes: which one a session gets, GSettings through GIO's real keyfile
// back end (read back by the gsettings program, as another process of the desktop would), and
// the xfconf route's argument vectors, recorded by a stand-in for xfconf-query.
#include "platform/linux/DesktopWallpaper.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "support/TestFiles.h"

namespace glimmer {
namespace {

// These schema names are the keys that each row's installed set is checked against.
constexpr std::string_view Gnome = "org.gnome.desktop.background";
constexpr std::string_view Cinnamon = "org.cinnamon.desktop.background";
constexpr std::string_view Mate = "org.mate.background";

// A GNOME entry anywhere in the colon list picks GNOME's schema. Cinnamon and MATE take their own
// schema even when GNOME's is installed. XFCE goes through xfconf only when xfconf is there. Every
// other case, including KDE, "" and ":", falls to the root window with an empty schema.
TEST(WallpaperRoute, FollowsTheDesktopAndWhatIsInstalled) {
    const struct {
        const char* Desktops;
        std::set<std::string_view> Installed;
        bool Xfconf;
        WallpaperRoute Route;
        std::string_view Schema;
    } cases[] = {
        {"GNOME", {Gnome}, false, WallpaperRoute::GSettings, Gnome},
        {"ubuntu:GNOME", {Gnome}, false, WallpaperRoute::GSettings, Gnome},
        {"Budgie:GNOME", {Gnome}, false, WallpaperRoute::GSettings, Gnome},
        {"X-Cinnamon", {Gnome, Cinnamon}, false, WallpaperRoute::GSettings, Cinnamon},
        {"MATE", {Gnome, Mate}, false, WallpaperRoute::GSettings, Mate},
        // A desktop whose own schema is missing does not read GNOME's either.
        {"MATE", {Gnome}, true, WallpaperRoute::RootWindow, ""},
        {"GNOME", {}, false, WallpaperRoute::RootWindow, ""},
        {"XFCE", {Gnome}, true, WallpaperRoute::Xfconf, ""},
        {"XFCE", {Gnome}, false, WallpaperRoute::RootWindow, ""},
        {"KDE", {Gnome}, true, WallpaperRoute::RootWindow, ""},
        {"", {Gnome}, true, WallpaperRoute::RootWindow, ""},
        {":", {Gnome}, true, WallpaperRoute::RootWindow, ""},
    };
    for (const auto& row : cases) {
        // The installed check is a lambda over the row's set, so no real schemas are looked up.
        const WallpaperChoice choice = ChooseWallpaperRoute(
            row.Desktops, [&](std::string_view schema) { return row.Installed.count(schema) > 0; },
            row.Xfconf);
        EXPECT_EQ(choice.Route, row.Route) << row.Desktops;
        EXPECT_EQ(choice.Schema, row.Schema) << row.Desktops;
    }
}

// KDE goes to Plasma. Sway is chosen by name or by a sway socket, even when the desktop list is
// empty. Every other session is Other.
TEST(WallpaperRoute, WaylandSessionsGoToPlasmaOrAreTold) {
    const struct {
        const char* Desktops;
        bool SwaySocket;
        WaylandWallpaperRoute Route;
    } cases[] = {
        {"KDE", false, WaylandWallpaperRoute::Plasma},
        {"sway", false, WaylandWallpaperRoute::Sway},
        {"", true, WaylandWallpaperRoute::Sway},
        {"Hyprland", false, WaylandWallpaperRoute::Other},
        {"", false, WaylandWallpaperRoute::Other},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ChooseWaylandWallpaperRoute(row.Desktops, row.SwaySocket), row.Route)
            << row.Desktops;
    }
    // The path is quoted for the shell the user pastes it into, a quote in it too.
    const std::string told = WallpaperInstructions(WaylandWallpaperRoute::Sway, "/home/a'b/w.bmp",
                                                   WallpaperStyle::Stretched);
    // The output selector '*' is quoted as well, and Stretched maps to sway's stretch mode.
    EXPECT_NE(told.find(R"(swaymsg output '*' bg '/home/a'\''b/w.bmp' stretch)"), std::string::npos)
        << told;
}

// Runs the separate gsettings program and returns its trimmed output, which for a string key is
// single-quoted, e.g. 'stretched'. After a 10-second timeout or a nonzero exit it returns a
// "gsettings failed:" message instead, so a failed comparison shows the cause.
std::string GSettingsGet(const char* key) {
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QString::fromLatin1(Gnome.data(), Gnome.size()),
                     QString::fromLatin1(key)});
    if (!gsettings.waitForFinished(10000) || gsettings.exitCode() != 0) {
        return "gsettings failed: " + gsettings.readAllStandardError().toStdString();
    }
    return gsettings.readAllStandardOutput().trimmed().toStdString();
}

TEST(GSettingsWallpaper, GnomeSessionGetsThePictureAndItsOption) {
    // The test main made GSETTINGS_BACKEND=keyfile under a private XDG_CONFIG_HOME.
    ASSERT_TRUE(GSettingsSchemaInstalled(Gnome)) << "gsettings-desktop-schemas is needed";
    // The space and the '#' in the name must reach the URI percent-encoded, as %20 and %23.
    const std::string path = std::string(std::getenv("XDG_DATA_HOME")) + "/Screen Saver #1.bmp";
    const std::string uri =
        "'file://" + std::string(std::getenv("XDG_DATA_HOME")) + "/Screen%20Saver%20%231.bmp'";
    // The desktop list is set before the setter is made and is cleared at the end, so that later
    // tests do not see it.
    setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    DesktopWallpaperSetter desktop;

    const struct {
        WallpaperStyle Style;
        const char* Option;
    } cases[] = {{WallpaperStyle::Stretched, "'stretched'"},
                 {WallpaperStyle::Centred, "'centered'"}};
    // Both the light key and the dark key get the same URI; Centred maps to GNOME's 'centered'
    // spelling.
    for (const auto& row : cases) {
        const auto applied = desktop.Apply(path, row.Style);
        ASSERT_TRUE(applied) << applied.Error().Detail;
        EXPECT_EQ(GSettingsGet("picture-uri"), uri);
        EXPECT_EQ(GSettingsGet("picture-uri-dark"), uri);
        EXPECT_EQ(GSettingsGet("picture-options"), row.Option);
    }
    // The keyfile under the private XDG_CONFIG_HOME shows that the writes went through the keyfile
    // back end.
    EXPECT_TRUE(std::filesystem::exists(std::string(std::getenv("XDG_CONFIG_HOME")) +
                                        "/glib-2.0/settings/keyfile"));
    unsetenv("XDG_CURRENT_DESKTOP");
}

TEST(GSettingsWallpaper, MissingSchemaIsAFailureNotAnAbort) {
    EXPECT_FALSE(GSettingsSchemaInstalled("org.example.glimmer.nothing"));
    const auto applied = ApplyGSettingsWallpaper("org.example.glimmer.nothing", "/tmp/x.bmp",
                                                 WallpaperStyle::Centred);
    ASSERT_FALSE(applied);
    EXPECT_NE(applied.Error().Detail.find("not installed"), std::string::npos);
}

// A stand-in for xfconf-query that logs each call's arguments, one per line, and lists two
// backdrops (one without an image style yet) and an unrelated property.
std::string FakeXfconfQuery(const test::TempDir& folder, bool listingFails) {
    // The script logs each argument on its own line and ends each call's entry with "--". Any call
    // whose third argument is not -l exits at once, so only the listing prints properties.
    const std::string script = folder.File("xfconf-query");
    std::ofstream out(script);
    out << "#!/bin/sh\n"
        << "printf '%s\\n' \"$@\" >> '" << folder.File("log") << "'\n"
        << "printf -- '--\\n' >> '" << folder.File("log") << "'\n"
        << "[ \"$3\" = -l ] || exit 0\n"
        << (listingFails ? "echo 'Channel not found' >&2; exit 1\n" : "")
        << "echo /backdrop/screen0/monitorVirtual1/workspace0/image-style\n"
        << "echo /backdrop/screen0/monitorVirtual1/workspace0/last-image\n"
        << "echo /backdrop/screen0/monitorVirtual1/workspace1/last-image\n"
        << "echo /desktop-icons/style\n";
    out.close();
    // The default replace option sets rwx for the owner, so the script can be executed.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

// After the one listing, each workspace that has a last-image gets its style set to 3 for
// Stretched, then its picture. Workspace1 has no image-style yet, so it is created with -n -t int,
// and /desktop-icons/style is left untouched.
TEST(XfconfWallpaper, EveryBackdropGetsThePictureAndStyleWithoutAShell) {
    test::TempDir folder;
    const std::string xfconfQuery = FakeXfconfQuery(folder, false);
    const std::string path = "/home/u/My $(touch pwned) 'Wallpaper'.bmp";

    const auto applied = ApplyXfconfWallpaper(xfconfQuery, path, WallpaperStyle::Stretched);

    ASSERT_TRUE(applied) << applied.Error().Detail;
    const test::Bytes log = test::ReadFile(folder.File("log"));
    const std::string prefix = "-c\nxfce4-desktop\n-p\n/backdrop/screen0/monitorVirtual1/";
    EXPECT_EQ(std::string(log.begin(), log.end()),
              "-c\nxfce4-desktop\n-l\n--\n" +                                    //
                  prefix + "workspace0/image-style\n-s\n3\n--\n" +               //
                  prefix + "workspace0/last-image\n-s\n" + path + "\n--\n" +     //
                  prefix + "workspace1/image-style\n-n\n-t\nint\n-s\n3\n--\n" +  //
                  prefix + "workspace1/last-image\n-s\n" + path + "\n--\n");
    // The path reaches the tool as one verbatim argument. No "pwned" file appears, so its $(...)
    // was never run.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(XfconfWallpaper, FailedListingIsReported) {
    test::TempDir folder;
    const auto applied =
        ApplyXfconfWallpaper(FakeXfconfQuery(folder, true), "/x.bmp", WallpaperStyle::Centred);
    ASSERT_FALSE(applied);
    // The error detail carries the listing's stderr text.
    EXPECT_NE(applied.Error().Detail.find("Channel not found"), std::string::npos);
}

}  // namespace
}  // namespace glimmer
