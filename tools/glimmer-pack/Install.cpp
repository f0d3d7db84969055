/*
 * Installs a packaged screen saver for one of several hosts and removes it again. Every install
 * path first reads the package through ReadScreenSaverFile, which picks and checks the name and
 * the title shown. It then copies the program and writes that host's files: a desktop entry and a
 * programs line in ~/.xscreensaver for XScreenSaver; the same program and desktop entry plus
 * idle.conf and an autostart entry for glimmer-idle; a theme entry and desktop entry under system
 * folders for every user. Uninstalling rebuilds the same paths from the name and removes only what
 * matches what install writes; it fails when nothing was found.
 */
#include "Install.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>

#include "DesktopEntry.h"
#include "InstallFiles.h"
#include "ProgramsList.h"
#include "idle/IdleSettings.h"
#include "package/PackageReader.h"
#include "package/Windows1252.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

// Bounds both the names IsValidName accepts and the names NameFrom derives.
constexpr std::size_t MaxNameLength = 64;

// XScreenSaver 6 reads a hack's description, options and settings page from this folder, by
// the base name of the hack's command: a NAME found there would take another hack's page.
constexpr const char* HackConfigFolder = "/usr/share/xscreensaver/config";

// Upper-case letters are not name characters; NameFrom lowers them first.
bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsValidName(const std::string& name) {
    // A name may end with '-', but not start with one.
    return !name.empty() && name.size() <= MaxNameLength && name.front() != '-' &&
           std::all_of(name.begin(), name.end(), IsNameCharacter);
}

// Lower-case ASCII letters and digits of text; every other run of characters becomes one '-'.
std::string NameFrom(std::string_view text) {
    std::string name;
    for (char c : text) {
        // Only ASCII letters are lowered. Bytes above 0x7F, such as Windows-1252 title letters,
        // are not name characters and act as separators.
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        // A '-' in the text counts as a separator too. "My Trip - 5!" gives "my-trip-5": the
        // space, dash and space collapse into one '-', and the trailing '!' is trimmed.
        if (IsNameCharacter(lower) && lower != '-') {
            name += lower;
        } else if (!name.empty() && name.back() != '-') {
            name += '-';
        }
    }
    // Truncated before trimming, so a cut that lands on a '-' still leaves no trailing one.
    if (name.size() > MaxNameLength) {
        name.resize(MaxNameLength);
    }
    while (!name.empty() && name.back() == '-') {
        name.pop_back();
    }
    return name;
}

std::string DefaultName(const std::string& title, const std::string& file) {
    // Falls back from the stored title to the file's stem and then to a fixed name, so the derived
    // name is never empty.
    std::string name = NameFrom(title);
    if (name.empty()) {
        name = NameFrom(fs::path(file).stem().string());
    }
    return name.empty() ? "glimmer-screen-saver" : name;
}

bool HasControlCharacter(std::string_view text) {
    // Control characters are bytes below 0x20 and DEL (0x7F).
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The title as the programs list shows it: one line, and no '"', which would end the name.
std::string VisibleName(std::string title, const std::string& name) {
    // Control characters become spaces and '"' becomes '\''. A title left with only spaces, or an
    // empty one, shows the name instead.
    std::replace_if(
        title.begin(), title.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    std::replace(title.begin(), title.end(), '"', '\'');
    const bool blank = title.find_first_not_of(' ') == std::string::npos;
    return blank ? name : title;
}

Expected<fs::path, Error> HomeFolder() {
    std::string home;
    // HOME is taken first; the password database is asked only when HOME is unset or empty.
    if (const char* variable = std::getenv("HOME"); variable != nullptr) {
        home = variable;
    }
    if (home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir) {
            home = user->pw_dir;
        }
    }
    // Only an absolute home is accepted, because every installed path is built from it.
    if (home.empty() || home.front() != '/') {
        return Fail("cannot find the home folder: set HOME to an absolute path");
    }
    if (HasControlCharacter(home)) {
        // A line break in a path cannot be written into XScreenSaver's one-line program entries.
        return Fail("the home folder's path holds a control character: " + home);
    }
    return fs::path(home);
}

fs::path DataHome(const fs::path& home) {
    const char* variable = std::getenv("XDG_DATA_HOME");
    // A relative or unset XDG_DATA_HOME is ignored, and ~/.local/share is used instead.
    if (variable != nullptr && variable[0] == '/') {
        return fs::path(variable);
    }
    return home / ".local" / "share";
}

struct InstalledPaths {
    fs::path Executable;
    fs::path DesktopEntry;
    fs::path Preferences;
};

InstalledPaths PathsFor(const fs::path& home, const std::string& name) {
    // The program lies in ~/.local/libexec/glimmer under the bare name, and the desktop entry's
    // file name gets the "glimmer-" prefix.
    return {home / ".local" / "libexec" / "glimmer" / name,
            DataHome(home) / "applications" / ("glimmer-" + name + ".desktop"),
            home / ".xscreensaver"};
}

// The preferences file as XScreenSaver writes it: through a symbolic link to its target, with
// the old file's permissions (readable and writable by its owner, executable by none).
Expected<Ok, Error> RewritePreferences(const fs::path& preferences, const std::string& old,
                                       const std::string& updated) {
    std::error_code error;
    // canonical follows links, so a linked preferences file has its target rewritten and the link
    // itself stays in place.
    const fs::path target = fs::canonical(preferences, error);
    if (error) {
        return Fail("cannot resolve " + preferences.string() + ": " + error.message());
    }
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        return Fail("cannot read " + target.string() + ": " + std::strerror(errno));
    }
    // Keeps the old permission bits, clears every execute bit and adds owner read and write. 0755
    // gives 0644, 0440 gives 0640, and 0600 stays 0600.
    const mode_t mode = (status.st_mode & 07777 & ~mode_t{0111}) | S_IRUSR | S_IWUSR;
    // The backup of the old text is written first. When it fails, the preferences file is left as
    // it was.
    TRY(ReplaceFile(target.string() + ".bak", mode, old));
    return ReplaceFile(target, mode, updated);
}

Expected<Ok, Error> AddProgramsEntry(const fs::path& preferences, const std::string& visibleName,
                                     const std::string& command) {
    // symlink_status makes even a dangling link count as present, so it is read rather than
    // replaced with a new file.
    if (!fs::exists(fs::symlink_status(preferences))) {
        return ReplaceFile(preferences, 0644, NewPreferencesFile(visibleName, command));
    }
    TRY_ASSIGN(auto old, ReadText(preferences));
    const std::string updated = WithProgramsEntry(old, visibleName, command);
    // An entry already present leaves the text unchanged, so nothing is written and no backup is
    // made.
    if (updated == old) {
        return Ok{};
    }
    return RewritePreferences(preferences, old, updated);
}

// True when an entry was removed.
Expected<bool, Error> RemoveProgramsEntry(const fs::path& preferences, const std::string& command) {
    if (!fs::exists(preferences)) {
        return false;
    }
    TRY_ASSIGN(auto old, ReadText(preferences));
    // An empty result means the file held no entry for this command.
    const auto updated = WithoutProgramsEntry(old, command);
    if (!updated) {
        return false;
    }
    // The file install made, untouched since but for our entries, is gone with the last of them:
    // the user never had one, nor the backup of it that a later install wrote.
    const auto made = WithoutProgramsEntry(NewPreferencesFile("-", command), command);
    // A preferences file reached through a symbolic link is never deleted, only rewritten.
    if (*updated == made && !fs::is_symlink(preferences)) {
        TRY(RemoveFile(preferences));
        const fs::path backup = preferences.string() + ".bak";
        if (const auto saved = ReadText(backup);
            saved && saved->rfind(NewPreferencesStart(), 0) == 0) {
            TRY(RemoveFile(backup));
        }
        return true;
    }
    TRY(RewritePreferences(preferences, old, *updated));
    return true;
}

Unexpected<Error> BadName(const std::string& name) {
    // Used both when a derived or given name fails IsValidName and for the name given to
    // uninstall.
    return Fail("not a screen saver name: \"" + name +
                "\" (use lower-case letters, digits and '-', at most 64)");
}

// mate-screensaver and xfce4-screensaver run a theme only when its program lies in one of the
// folders built into them; this one is in both (and is XScreenSaver's own hack folder).
constexpr const char* SystemProgramFolder = "/usr/libexec/xscreensaver";
// Both read theme entries from the "screensavers" folder of every applications folder; this
// one is the local administrator's, in the default XDG_DATA_DIRS.
constexpr const char* SystemApplications = "/usr/local/share/applications";

struct SystemPaths {
    fs::path Executable;
    fs::path ThemeEntry;
    fs::path DesktopEntry;
};

SystemPaths SystemPathsFor(const std::string& name) {
    const fs::path applications(SystemApplications);
    // All three file names carry the "glimmer-" prefix; the theme entry goes in the applications
    // folder's "screensavers" subfolder.
    return {fs::path(SystemProgramFolder) / ("glimmer-" + name),
            applications / "screensavers" / ("glimmer-" + name + ".desktop"),
            applications / ("glimmer-" + name + ".desktop")};
}

struct ScreenSaverFile {
    std::string Name;
    std::string VisibleName;
};

Expected<ScreenSaverFile, Error> ReadScreenSaverFile(const InstallRequest& request) {
    // The whole package is read, so a damaged file fails before anything is copied or written.
    auto package = ReadPackage(request.File, ReadScope::Everything);
    if (!package) {
        return MakeUnexpected(
            package.Error().WithContext(request.File + ": not a readable package"));
    }
    const std::string& storedTitle = package->ExtraData.Title;
    // A name given with --name is checked just like a derived one.
    const std::string name = request.Name.value_or(DefaultName(storedTitle, request.File));
    if (!IsValidName(name)) {
        return BadName(name);
    }
    // The check uses the name alone, so it applies to a name from --name too.
    if (fs::exists(fs::path(HackConfigFolder) / (name + ".xml"))) {
        return Fail("\"" + name + "\" is the name of an XScreenSaver hack; choose another with " +
                    "--name");
    }
    // The title is stored as Windows-1252 and converted to UTF-8 before it is shown or written
    // into entries.
    return ScreenSaverFile{name, VisibleName(Windows1252ToUtf8(storedTitle), name)};
}

Expected<Ok, Error> InstallForXScreenSaver(const InstallRequest& request, std::ostream& out) {
    TRY_ASSIGN(const auto saver, ReadScreenSaverFile(request));
    TRY_ASSIGN(const auto home, HomeFolder());
    const InstalledPaths paths = PathsFor(home, saver.Name);
    // Steps run in order and stop at the first failure. Files already written stay; later ones are
    // not made.
    TRY(CopyExecutable(request.File, paths.Executable));
    TRY(MakeFolder(paths.DesktopEntry.parent_path()));
    TRY(ReplaceFile(paths.DesktopEntry, 0644, DesktopEntry(saver.VisibleName, paths.Executable)));
    // The programs line holds the executable as a shell command. Uninstall rebuilds that same
    // command to find the line.
    TRY(AddProgramsEntry(paths.Preferences, saver.VisibleName,
                         ShellCommandFor(paths.Executable.string())));
    out << "installed \"" << saver.VisibleName << "\" as " << saver.Name << ": "
        << paths.Executable.string() << "\n";
    return Ok{};
}

fs::path ConfigHome(const fs::path& home) {
    const char* variable = std::getenv("XDG_CONFIG_HOME");
    return variable != nullptr && variable[0] == '/' ? fs::path(variable) : home / ".config";
}

fs::path IdleSettingsFile(const fs::path& home) {
    return ConfigHome(home) / "Glimmerbox" / "idle.conf";
}

fs::path IdleAutostartEntry(const fs::path& home) {
    return ConfigHome(home) / "autostart" / "glimmer-idle.desktop";
}

// glimmer-idle, installed beside the program that installs (glimmer-pack or glimmer-studio; both
// lie in one folder, installed and in the build tree alike).
fs::path IdleDaemonProgram() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path() / "glimmer-idle";
}

Expected<Ok, Error> InstallForIdle(const InstallRequest& request, std::ostream& out) {
    idle::IdleSettings settings;
    // The value goes through the idle settings parser as a "Minutes=" line, so --idle-minutes
    // follows the same rules as idle.conf.
    if (request.IdleMinutes) {
        const auto minutes = idle::ParseIdleSettings("Minutes=" + *request.IdleMinutes);
        if (!minutes.Problems.empty()) {
            return Fail("--idle-minutes takes a number of minutes from 1/60 to 1440, not " +
                        *request.IdleMinutes);
        }
        settings.Minutes = minutes.Settings.Minutes;
    }
    TRY_ASSIGN(const auto saver, ReadScreenSaverFile(request));
    TRY_ASSIGN(const auto home, HomeFolder());
    const InstalledPaths paths = PathsFor(home, saver.Name);
    // Without --idle-minutes, the minutes already in idle.conf are kept.
    if (!request.IdleMinutes) {
        settings.Minutes = idle::ReadIdleSettingsFile(IdleSettingsFile(home)).Settings.Minutes;
    }
    // Whatever idle.conf held before, it now names this program and is turned on.
    settings.Enabled = true;
    settings.Saver = paths.Executable.string();
    TRY(CopyExecutable(request.File, paths.Executable));
    TRY(MakeFolder(paths.DesktopEntry.parent_path()));
    TRY(ReplaceFile(paths.DesktopEntry, 0644, DesktopEntry(saver.VisibleName, paths.Executable)));
    TRY(MakeFolder(IdleSettingsFile(home).parent_path()));
    TRY(ReplaceFile(IdleSettingsFile(home), 0644, idle::FormatIdleSettings(settings)));
    const fs::path daemon = IdleDaemonProgram();
    TRY(MakeFolder(IdleAutostartEntry(home).parent_path()));
    // The autostart entry runs the glimmer-idle found beside this program.
    TRY(ReplaceFile(IdleAutostartEntry(home), 0644, AutostartEntry(daemon)));
    out << "installed \"" << saver.VisibleName << "\" as " << saver.Name
        << " for glimmer-idle, after " << settings.Minutes
        << " idle minutes: " << paths.Executable.string() << "\n"
        << "glimmer-idle starts at your next login; to start it now, run: "
        << ShellCommandFor(daemon.string()) << " &\n";
    return Ok{};
}

// idle.conf is turned off and glimmer-idle's start at login removed when they name this saver.
Expected<bool, Error> UninstallForIdle(const fs::path& home, const fs::path& executable) {
    const fs::path file = IdleSettingsFile(home);
    idle::IdleSettings settings = idle::ReadIdleSettingsFile(file).Settings;
    // Settings that name another saver are left alone, and false reports that nothing was done
    // here.
    if (settings.Saver != executable.string()) {
        return false;
    }
    // Only Enabled and Saver change; the minutes stay for a later install.
    settings.Enabled = false;
    settings.Saver.clear();
    TRY(ReplaceFile(file, 0644, idle::FormatIdleSettings(settings)));
    const auto entry = ReadText(IdleAutostartEntry(home));
    // The autostart entry is removed only when it is exactly what install writes for this
    // glimmer-idle.
    if (entry && *entry == AutostartEntry(IdleDaemonProgram())) {
        TRY(RemoveFile(IdleAutostartEntry(home)));
    }
    return true;
}

Expected<Ok, Error> InstallForEveryUser(const InstallRequest& request, std::ostream& out) {
    TRY_ASSIGN(const auto saver, ReadScreenSaverFile(request));
    const SystemPaths paths = SystemPathsFor(saver.Name);
    // Writes into system folders, so it needs the rights to write there, as OnlySystemWide's
    // message says.
    TRY(CopyExecutable(request.File, paths.Executable));
    TRY(MakeFolder(paths.ThemeEntry.parent_path()));
    TRY(ReplaceFile(paths.ThemeEntry, 0644, ThemeEntry(saver.VisibleName, paths.Executable)));
    TRY(ReplaceFile(paths.DesktopEntry, 0644, DesktopEntry(saver.VisibleName, paths.Executable)));
    out << "installed \"" << saver.VisibleName << "\" as " << saver.Name
        << " for every user, for mate-screensaver and xfce4-screensaver: "
        << paths.Executable.string() << "\n";
    return Ok{};
}

Unexpected<Error> OnlySystemWide(SaverHost host) {
    // Reached for a host other than XScreenSaver or glimmer-idle when --system was not given.
    return Fail(std::string(DaemonName(host)) + " runs screen savers only from its system " +
                "folders: install for every user with `glimmer-pack install --system FILE` " +
                "as root");
}

// The program at path is ours when it ends in a package.
bool IsScreenSaver(const fs::path& path) {
    // Reading only the trailer and texts is enough to tell a package apart from another program.
    return fs::is_regular_file(path) && ReadPackage(path.string(), ReadScope::TrailerAndTexts);
}

// An entry is ours when it runs our program: as a theme, or with /c for its settings.
Expected<bool, Error> RemoveEntryOf(const fs::path& entry, const fs::path& executable) {
    // The Exec line must match exactly, either as the bare path or as the quoted path with /c. An
    // entry that cannot be read counts as not ours.
    const auto text = ReadText(entry);
    const std::string path = executable.string();
    if (!text || (text->find("\nExec=" + path + "\n") == std::string::npos &&
                  text->find("\nExec=\"" + path + "\" /c\n") == std::string::npos)) {
        return false;
    }
    return RemoveFile(entry);
}

Expected<bool, Error> UninstallForEveryUser(const std::string& name) {
    const SystemPaths paths = SystemPathsFor(name);
    TRY_ASSIGN(const bool theme, RemoveEntryOf(paths.ThemeEntry, paths.Executable));
    TRY_ASSIGN(const bool menu, RemoveEntryOf(paths.DesktopEntry, paths.Executable));
    bool executable = false;
    // The program is removed only when it holds a package, so another program under the same name
    // stays.
    if (IsScreenSaver(paths.Executable)) {
        TRY_ASSIGN(executable, RemoveFile(paths.Executable));
    }
    // True when any one of the three was removed.
    return theme || menu || executable;
}

Expected<bool, Error> UninstallForThisUser(const std::string& name) {
    TRY_ASSIGN(const auto home, HomeFolder());
    const InstalledPaths paths = PathsFor(home, name);
    // All four steps run in turn, each of which may find nothing. The programs entry is looked up
    // by the same shell command install wrote.
    TRY_ASSIGN(auto entry,
               RemoveProgramsEntry(paths.Preferences, ShellCommandFor(paths.Executable.string())));
    TRY_ASSIGN(auto idle, UninstallForIdle(home, paths.Executable));
    TRY_ASSIGN(auto executable, RemoveFile(paths.Executable));
    TRY_ASSIGN(auto desktopEntry, RemoveFile(paths.DesktopEntry));
    return entry || idle || executable || desktopEntry;
}

}  // namespace

Expected<Ok, Error> InstallScreenSaver(const InstallRequest& request, std::ostream& out) {
    // --system goes straight to the system folders, without choosing a host from the session.
    SaverHost host = request.Host;
    if (request.System) {
        if (host == SaverHost::XScreenSaver) {
            return Fail(
                "XScreenSaver takes programs for every user only from "
                "/etc/X11/app-defaults/XScreenSaver, which install leaves to you: see "
                "docs/install.md");
        }
        return InstallForEveryUser(request, out);
    }
    if (host == SaverHost::Auto) {
        // Auto picks the host from the session and prints the choice and its reason before
        // installing.
        const HostChoice choice = ChooseHost(ReadSessionFacts());
        out << "host: " << DaemonName(choice.Host) << " (" << choice.Reason << ")\n";
        host = choice.Host;
    }
    if (host == SaverHost::Idle) {
        return InstallForIdle(request, out);
    }
    // Hosts other than XScreenSaver and glimmer-idle run savers only from system folders, so a
    // per-user install is refused.
    if (host != SaverHost::XScreenSaver) {
        return OnlySystemWide(host);
    }
    return InstallForXScreenSaver(request, out);
}

Expected<Ok, Error> UninstallScreenSaver(const std::string& name, bool system) {
    // The name is checked before any path is built from it, just as install checks it.
    if (!IsValidName(name)) {
        return BadName(name);
    }
    TRY_ASSIGN(const bool removed,
               system ? UninstallForEveryUser(name) : UninstallForThisUser(name));
    // Finding nothing at all is an error, so a mistyped name is not reported as uninstalled.
    if (!removed) {
        return Fail(name + " is not installed" + (system ? " for every user" : ""));
    }
    std::cout << "uninstalled " << name << "\n";
    return Ok{};
}

}  // namespace glimmer::pack
