/*
 * Picks one way of setting the wallpaper for the running session and carries it out. Apply reads
 * XDG_CURRENT_DESKTOP once, lets ChooseWallpaperRoute pick GSettings, xfconf or the root window
 * from the first listed desktop that fits, and hands off to that route's function. Only when the
 * root window is chosen in a Wayland session does it ask ChooseWaylandWallpaperRoute, which leads
 * either to Plasma's own tool or to a failure carrying WallpaperInstructions. External programs go
 * through Run, with an argument vector and a time limit.
 */
#include "platform/linux/DesktopWallpaper.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace glimmer {

namespace {

// Several desktop names in SchemaOfDesktop share GnomeSchema, so these ids are kept once here.
constexpr std::string_view GnomeSchema = "org.gnome.desktop.background";
constexpr std::string_view CinnamonSchema = "org.cinnamon.desktop.background";
constexpr std::string_view MateSchema = "org.mate.background";
// Bounds every wait in Run, for each program it starts and not only xfconf-query.
constexpr int XfconfTimeoutMs = 5000;

// Lowers byte by byte through unsigned char, so bytes above 0x7F never reach tolower as negative
// values.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The background schema of a desktop name, or empty for a desktop without one.
std::string_view SchemaOfDesktop(std::string_view desktop) {
    // Entries are lower case because callers lower each name first; an empty name matches none and
    // gets an empty schema.
    static constexpr std::pair<std::string_view, std::string_view> Schemas[] = {
        {"gnome", GnomeSchema},
        {"gnome-classic", GnomeSchema},
        {"gnome-flashback", GnomeSchema},
        {"ubuntu", GnomeSchema},
        {"unity", GnomeSchema},
        {"budgie", GnomeSchema},
        {"budgie-desktop", GnomeSchema},
        {"pantheon", GnomeSchema},
        {"x-cinnamon", CinnamonSchema},
        {"cinnamon", CinnamonSchema},
        {"mate", MateSchema},
    };
    for (const auto& [name, schema] : Schemas) {
        if (name == desktop) {
            return schema;
        }
    }
    return {};
}

// Ok holds only for a normal exit with code 0; Detail is the trimmed standard error, or the exit
// status when a failure printed nothing.
struct RunResult {
    bool Ok = false;
    QString Output;
    QString Detail;
};

// Runs program with arguments (no shell) and waits for it.
RunResult Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // A program that cannot start also lands here, because waitForFinished returns false when
    // nothing is running; on a timeout the process is killed and reaped, and its output is
    // dropped.
    if (!process.waitForFinished(XfconfTimeoutMs)) {
        process.kill();
        process.waitForFinished(XfconfTimeoutMs);
        return {false, {}, process.errorString()};
    }
    RunResult result;
    result.Ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    result.Output = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.Detail = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (!result.Ok && result.Detail.isEmpty()) {
        result.Detail = QStringLiteral("exit status %1").arg(process.exitCode());
    }
    return result;
}

}  // namespace

WallpaperChoice ChooseWallpaperRoute(std::string_view desktops,
                                     const std::function<bool(std::string_view)>& schemaInstalled,
                                     bool xfconfInstalled) {
    // Walks the names in order and returns at the first that fits. For example, "Budgie:GNOME"
    // lowers "Budgie" to "budgie", which gives GnomeSchema if it is installed; if it is not,
    // "gnome" is tried next.
    std::string_view rest = desktops;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string desktop = Lower(rest.substr(0, colon));
        // Without a colon, the last name is taken whole and rest becomes empty, which ends the
        // loop; a trailing colon ends it the same way.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // Without xfconf-query, "xfce" falls through to SchemaOfDesktop, which has no entry for
        // it, so the walk goes on to the next name.
        if (desktop == "xfce" && xfconfInstalled) {
            return {WallpaperRoute::Xfconf, {}};
        }
        const std::string_view schema = SchemaOfDesktop(desktop);
        // schemaInstalled is asked only about ids from the table, never about arbitrary names from
        // the environment.
        if (!schema.empty() && schemaInstalled(schema)) {
            return {WallpaperRoute::GSettings, std::string(schema)};
        }
    }
    return {WallpaperRoute::RootWindow, {}};
}

Expected<Ok, Error> ApplyXfconfWallpaper(const std::string& xfconfQuery, const std::string& path,
                                         WallpaperStyle style) {
    const QString program = QString::fromStdString(xfconfQuery);
    const QString channel = QStringLiteral("xfce4-desktop");
    // Lists the channel's properties one path per line, so every monitor's and workspace's
    // backdrop is found from the channel itself.
    const RunResult listed = Run(program, {QStringLiteral("-c"), channel, QStringLiteral("-l")});
    if (!listed.Ok) {
        return Fail("xfconf-query: " + listed.Detail.toStdString());
    }
    QStringList properties;
    for (const QString& line : listed.Output.split(u'\n', Qt::SkipEmptyParts)) {
        properties << line.trimmed();
    }
    // XFCE's own image-style numbers: 1 centred, 3 stretched.
    const QString imageStyle =
        style == WallpaperStyle::Stretched ? QStringLiteral("3") : QStringLiteral("1");
    const QString file = QString::fromStdString(path);
    const QString lastImage = QStringLiteral("/last-image");
    int backdrops = 0;
    for (const QString& property : properties) {
        // Only /backdrop/…/last-image paths count. For each one, the sibling style path is built
        // by swapping the suffix, so ".../workspace0/last-image" gives
        // ".../workspace0/image-style".
        if (!property.startsWith(QLatin1String("/backdrop/")) || !property.endsWith(lastImage)) {
            continue;
        }
        ++backdrops;
        const QString styleProperty =
            property.chopped(lastImage.size()) + QStringLiteral("/image-style");
        QStringList setStyle{QStringLiteral("-c"), channel, QStringLiteral("-p"), styleProperty};
        // A property that does not exist yet must be created with -n and a type; xfconf-query will
        // not set it otherwise.
        if (!properties.contains(styleProperty)) {
            setStyle << QStringLiteral("-n") << QStringLiteral("-t") << QStringLiteral("int");
        }
        setStyle << QStringLiteral("-s") << imageStyle;
        // For each backdrop the style is set before the picture. The first failing call returns at
        // once, and backdrops set before it stay changed.
        for (const QStringList& arguments :
             {setStyle, QStringList{QStringLiteral("-c"), channel, QStringLiteral("-p"), property,
                                    QStringLiteral("-s"), file}}) {
            if (const RunResult set = Run(program, arguments); !set.Ok) {
                return Fail("xfconf-query: " + set.Detail.toStdString());
            }
        }
    }
    // A channel with no last-image property means nothing was set.
    if (backdrops == 0) {
        return Fail("xfconf-query: the desktop has no backdrop");
    }
    return Ok{};
}

// The first of "kde" or "sway" in the list wins; SWAYSOCK decides only when neither is named.
WaylandWallpaperRoute ChooseWaylandWallpaperRoute(std::string_view desktops, bool swaySession) {
    std::string_view rest = desktops;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string desktop = Lower(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (desktop == "kde") {
            return WaylandWallpaperRoute::Plasma;
        }
        if (desktop == "sway") {
            return WaylandWallpaperRoute::Sway;
        }
    }
    return swaySession ? WaylandWallpaperRoute::Sway : WaylandWallpaperRoute::Other;
}

namespace {

// path in single quotes for a POSIX shell.
std::string ShellQuoted(const std::string& path) {
    // Each single quote becomes '\'' (close, escaped quote, reopen), so a'b becomes 'a'\''b'.
    std::string quoted = "'";
    for (const char c : path) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::string WallpaperInstructions(WaylandWallpaperRoute route, const std::string& path,
                                  WallpaperStyle style) {
    const bool stretched = style == WallpaperStyle::Stretched;
    // The path appears as is in the prose and shell-quoted inside the commands meant to be pasted.
    if (route == WaylandWallpaperRoute::Sway) {
        const std::string arguments =
            " bg " + ShellQuoted(path) + (stretched ? " stretch" : " center");
        return "sway keeps its wallpaper in its own configuration. The picture is saved as " +
               path + "; to show it now, run: swaymsg output '*'" + arguments +
               " -- and to keep it, add this line to sway's configuration: output *" + arguments;
    }
    return "This desktop gives programs no way to set its wallpaper. The picture is saved as " +
           path +
           "; set it with the desktop's own wallpaper settings or tool (on wlroots "
           "compositors, for example: swaybg -i " +
           ShellQuoted(path) + (stretched ? " -m stretch" : " -m center") + ")";
}

namespace {

Expected<Ok, Error> ApplyPlasmaWallpaper(const std::string& path) {
    const QString tool =
        QStandardPaths::findExecutable(QStringLiteral("plasma-apply-wallpaperimage"));
    // The tool is looked up on PATH first, so a missing install gets a message naming the saved
    // picture instead of a start failure from Run.
    if (tool.isEmpty()) {
        return Fail(
            "KDE Plasma sets its wallpaper with plasma-apply-wallpaperimage, which is not "
            "installed (Debian's plasma-workspace). The picture is saved as " +
            path + "; choose it in the desktop's wallpaper settings");
    }
    if (const RunResult set = Run(tool, {QString::fromStdString(path)}); !set.Ok) {
        return Fail("plasma-apply-wallpaperimage: " + set.Detail.toStdString());
    }
    return Ok{};
}

bool WaylandSession() {
    // Qt's Wayland platform plugins are named "wayland" or start with it, as "wayland-egl" does.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

Expected<Ok, Error> DesktopWallpaperSetter::Apply(const std::string& path, WallpaperStyle style) {
    // May be unset; both choosers then get an empty string and fall back.
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    // Looked up once, so the program that decides the route is the same one that is run.
    const QString xfconfQuery = QStandardPaths::findExecutable(QStringLiteral("xfconf-query"));
    const WallpaperChoice choice = ChooseWallpaperRoute(
        desktops != nullptr ? desktops : "", GSettingsSchemaInstalled, !xfconfQuery.isEmpty());
    switch (choice.Route) {
        case WallpaperRoute::GSettings:
            return ApplyGSettingsWallpaper(choice.Schema, path, style);
        case WallpaperRoute::Xfconf:
            return ApplyXfconfWallpaper(xfconfQuery.toStdString(), path, style);
        case WallpaperRoute::RootWindow:
            break;
    }
    // RootWindow is only the last choice; under Wayland it is refined by the second chooser
    // instead of drawing on an X root window.
    if (!WaylandSession()) {
        return ApplyRootWindowWallpaper(path, style);
    }
    const WaylandWallpaperRoute route = ChooseWaylandWallpaperRoute(
        desktops != nullptr ? desktops : "", std::getenv("SWAYSOCK") != nullptr);
    if (route == WaylandWallpaperRoute::Plasma) {
        return ApplyPlasmaWallpaper(path);
    }
    // Sway and Other both end here, with the instructions as the error message.
    return Fail(WallpaperInstructions(route, path, style));
}

}  // namespace glimmer
