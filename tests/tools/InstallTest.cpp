// `glimmer-pack install` and `uninstall` through the real program, in a private home folder.
// The preferences file is read back the way XScreenSaver reads it (a reader of the test's own,
// below), and the program entries are run the way its daemon runs them: `/bin/sh -c "exec ..."`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "idle/IdleSettings.h"
#include "package/PackageWriter.h"
#include "support/Process.h"
#include "support/SamplePackage.h"
#include "support/TestFiles.h"

#ifndef GLIMMER_PACK_PATH
#error "GLIMMER_PACK_PATH must name the glimmer-pack program"
#endif

namespace glimmer {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as bytes into a string, keeping every byte as it is.
std::string Text(const fs::path& path) {
    const test::Bytes bytes = test::ReadFile(path.string());
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const fs::path& path, const std::string& text) {
    test::WriteFile(path.string(), test::Bytes(text.begin(), text.end()));
}

// True only for non-empty text whose single newline is its last character, that is, exactly one
// finished line.
bool IsOneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// XScreenSaver's reading of its preferences file: a line ending in a backslash goes on in the
// next, "\n" is a line break, any other backslash escapes the next character, and each logical
// line is "key: value".
std::map<std::string, std::string> Resources(const std::string& file) {
    std::map<std::string, std::string> resources;
    std::size_t start = 0;
    // Each pass of the outer loop builds one logical line by joining continued physical lines.
    while (start < file.size()) {
        std::string logical;
        for (;;) {
            const std::size_t end = file.find('\n', start);
            std::string line = file.substr(start, end == std::string::npos ? end : end - start);
            start = end == std::string::npos ? file.size() : end + 1;
            // Continuation stops at an empty line, at a line not ending in a backslash, or at the
            // file's last line, where a trailing backslash stays as text. For example, "a: x \\"
            // followed by " y" joins to "a: x  y".
            if (line.empty() || line.back() != '\\' || start >= file.size()) {
                logical += line;
                break;
            }
            line.pop_back();
            logical += line;
        }
        std::string decoded;
        for (std::size_t i = 0; i < logical.size(); ++i) {
            // A lone backslash at the very end is kept as is. "\n" becomes a real newline, which
            // is why the programs value ends up with one entry per line.
            if (logical[i] == '\\' && i + 1 < logical.size()) {
                const char next = logical[++i];
                decoded += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
            } else {
                decoded += logical[i];
            }
        }
        // Blank logical lines, and lines whose first non-blank character is #, ! or ;, are
        // comments and are skipped.
        const std::size_t key = decoded.find_first_not_of(" \t\r\n");
        if (key == std::string::npos ||
            std::string("#!;").find(decoded[key]) != std::string::npos) {
            continue;
        }
        // The key is everything before the first colon, so "timeout:\t0:11:00" gives key "timeout"
        // and value "0:11:00". Lines with no colon are ignored.
        const std::size_t colon = decoded.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string value = decoded.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t\r\n"));
        // A value of only whitespace becomes empty, because npos + 1 wraps to 0. A later duplicate
        // key replaces an earlier one.
        value.erase(value.find_last_not_of(" \t\r\n") + 1);
        resources[decoded.substr(key, colon - key)] = value;
    }
    return resources;
}

// One parsed entry of the programs list. The defaulted == lets tests compare whole lists field by
// field.
struct Program {
    bool Enabled = true;
    std::string Name;
    std::string Command;
    bool operator==(const Program&) const = default;
};

// Trims spaces and tabs only. All-blank text becomes empty because npos + 1 wraps to 0.
std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
}

// The programs list: one entry a line, "[-] [visual:] ["name"] command".
std::vector<Program> Programs(const std::string& file) {
    std::vector<Program> programs;
    const std::string list = Resources(file)["programs"];
    std::size_t start = 0;
    // The `<=` lets a last line without a newline still be read. Clamping end to the size then
    // sets start past the size and ends the loop.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find('\n', start), list.size());
        std::string line = Trimmed(list.substr(start, end - start));
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        Program program;
        // A leading '-' marks the entry as disabled.
        if (line[0] == '-') {
            program.Enabled = false;
            line = Trimmed(line.substr(1));
        }
        // A colon met before any quote or blank is a prefix such as "GL:" and is dropped. For
        // example, "- GL: superquadrics --root" becomes a disabled entry with command
        // "superquadrics --root".
        const std::size_t visual = line.find_first_of(":\" \t");
        if (visual != std::string::npos && line[visual] == ':') {
            line = Trimmed(line.substr(visual + 1));
        }
        // A leading quote starts the name. For example, "\"Qix (solid)\" qix --root --solid" gives
        // name "Qix (solid)" and command "qix --root --solid".
        if (!line.empty() && line[0] == '"') {
            const std::size_t close = line.find('"', 1);
            program.Name = line.substr(1, close - 1);
            line = Trimmed(line.substr(close + 1));
        }
        program.Command = line;
        programs.push_back(program);
    }
    return programs;
}

// A stand-in for the runtime: a shell script that notes how many arguments it was given, with
// the package appended after its last line.
test::Bytes ScriptRuntime() {
    // When run, the script writes its argument count to its own path plus ".args". This lets a
    // test see how a shell split the command line it was given.
    const std::string script = "#!/bin/sh\necho \"$#\" > \"$0.args\"\nexit 0\n";
    return test::Bytes(script.begin(), script.end());
}

class Install : public testing::Test {
protected:
    // HOME points at a fresh folder so that everything install writes lands in the temporary
    // folder. The XDG variables are cleared so the host chosen does not depend on the machine
    // running the tests.
    void SetUp() override {
        Home = Dir.Path() / "home";
        fs::create_directories(Home);
        setenv("HOME", Home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("WAYLAND_DISPLAY");  // which makes auto take glimmer-idle
    }

    void TearDown() override {
        // OldHome was captured when the fixture was constructed, before SetUp changed HOME.
        if (OldHome) {
            setenv("HOME", OldHome->c_str(), 1);
        }
    }

    // A screen saver file whose package has the given title (Windows-1252 bytes).
    std::string Saver(const std::string& title, const std::string& fileName = "saver") {
        PackageContent content = test::SamplePackageContent();
        content.Texts.Title = title;
        auto bytes = BuildPackageBytes(content);
        EXPECT_TRUE(bytes);
        // With the default name, each call writes the same file, so a later Saver replaces the
        // earlier one on disk.
        const std::string path = Dir.File(fileName);
        // The script comes first and the package follows it, so the file runs under /bin/sh and
        // still carries a package for install to read.
        test::WriteFile(path, test::Concat(ScriptRuntime(), *bytes));
        return path;
    }

    test::ProcessResult Pack(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{GLIMMER_PACK_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return test::Run(command);
    }

    void UseHome(const fs::path& home) {
        Home = home;
        fs::create_directories(Home);
        setenv("HOME", Home.c_str(), 1);
    }

    // These paths are all built from Home, so they follow any later UseHome.
    fs::path Executable(const std::string& name) const {
        return Home / ".local/libexec/glimmer" / name;
    }
    fs::path DesktopEntry(const std::string& name) const {
        return Home / ".local/share/applications" / ("glimmer-" + name + ".desktop");
    }
    fs::path Preferences() const { return Home / ".xscreensaver"; }

    test::TempDir Dir;
    fs::path Home;
    std::optional<std::string> OldHome =
        std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
};

TEST_F(Install, FreshHomeGetsTheProgramItsEntryAndAMenuEntry) {
    const std::string saver = Saver("Summer 2026");
    const auto result = Pack({"install", saver});
    ASSERT_TRUE(result.Exited);
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;

    // The name comes from the title: lower case, with the space turned into a hyphen.
    const fs::path executable = Executable("summer-2026");
    ASSERT_TRUE(fs::exists(executable));
    EXPECT_EQ(test::ReadFile(executable.string()), test::ReadFile(saver));
    // Expects mode 0755: everything for the owner, read and execute for group and others.
    EXPECT_EQ(fs::status(executable).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);

    const std::string preferences = Text(Preferences());
    auto resources = Resources(preferences);
    // With no file before, install writes one that selects a single program: mode "one" with index
    // 0, the new entry.
    EXPECT_EQ(resources["mode"], "one");
    EXPECT_EQ(resources["selected"], "0");
    EXPECT_EQ(Programs(preferences),
              (std::vector<Program>{{true, "Summer 2026", executable.string()}}));
    EXPECT_FALSE(fs::exists(Home / ".xscreensaver.bak")) << "nothing to back up";

    const std::string desktop = Text(DesktopEntry("summer-2026"));
    EXPECT_NE(desktop.find("[Desktop Entry]\nType=Application\nName=Summer 2026\n"),
              std::string::npos)
        << desktop;
    // The menu entry quotes the program's path and passes /c.
    EXPECT_NE(desktop.find("\nExec=\"" + executable.string() + "\" /c\n"), std::string::npos)
        << desktop;
}

// Shapes of an existing ~/.xscreensaver: as xscreensaver-settings writes it, without a programs
// list, with an unterminated last entry on the key's own line, with a list that ends in a
// continued blank line, and with an entry wrapped over two lines.
TEST_F(Install, ExistingPreferencesKeepEveryOtherEntryAndSetting) {
    // The header holds settings with tabs, escaped backslashes and quotes, so a rewrite that
    // changes any of them shows in the decoded comparison below.
    const std::string header =
        "# XScreenSaver Preferences File\n"
        "# Written by xscreensaver-settings 6.06 for someone on Tue Dec 15 08:20:44 2026.\n"
        "\n"
        "timeout:\t0:11:00\n"
        "fade:\t\tFalse\n"
        "mode:\t\tone\n"
        "selected:\t2\n"
        "textLiteral:\tback\\\\slash \"quoted\"\n"
        "\n";
    const std::string settingsAfter = "\n\npointerHysteresis:  10\nauthWarningSlack:   20\n";
    const std::vector<std::string> files = {
        header +
            "programs:\t\t\t\t\t\t\t\t      \\\n"
            "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
            "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
            "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
            "  \"Qix (solid)\" \tqix --root --solid\t\t    \\n\\\n"
            "\t\t\t\tattraction --root\t\t\t    \\n" +
            settingsAfter,
        header + "lock:\t\tFalse",
        header + "programs: qix -root\n" + settingsAfter,
        header + "programs:\t\\\n\tmaze --root \\n\\\n\tdeco --root \\n\\\n\n" + settingsAfter,
        header + "programs:\t\\\n\t\t\t\tattraction --root --mode balls --points 3     \\\n" +
            "\t\t\t\t  --segments 200 \\n\\\n\t\t\t\tdeco --root \\n\n" + settingsAfter,
    };
    const std::string saver = Saver("Winter Album");
    const fs::path executable = Executable("winter-album");
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file shape " + std::to_string(i));
        const std::string& original = files[i];
        WriteText(Preferences(), original);
        ::chmod(Preferences().c_str(), 0640);
        const auto before = Resources(original);
        std::vector<Program> expected = Programs(original);
        // The new entry is expected after all existing ones, enabled, and named by the title.
        expected.push_back({true, "Winter Album", executable.string()});

        ASSERT_EQ(Pack({"install", saver}).ExitCode, 0);
        const std::string installed = Text(Preferences());
        EXPECT_EQ(Programs(installed), expected) << installed;
        auto after = Resources(installed);
        // Every resource other than programs must decode to the same value as before. Exact bytes
        // are compared only for shape 0 after uninstall.
        after.erase("programs");
        auto unchanged = before;
        unchanged.erase("programs");
        EXPECT_EQ(after, unchanged);
        // The backup holds the file exactly as it was before this pass's first install.
        EXPECT_EQ(Text(Home / ".xscreensaver.bak"), original);
        EXPECT_EQ(fs::status(Preferences()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

        // Installing again changes nothing.
        ASSERT_EQ(Pack({"install", saver}).ExitCode, 0);
        EXPECT_EQ(Text(Preferences()), installed);

        ASSERT_EQ(Pack({"uninstall", "winter-album"}).ExitCode, 0);
        const std::string uninstalled = Text(Preferences());
        // Uninstall brings back the original programs list and removes the program and its menu
        // entry.
        EXPECT_EQ(Programs(uninstalled), Programs(original)) << uninstalled;
        auto left = Resources(uninstalled);
        left.erase("programs");
        EXPECT_EQ(left, unchanged);
        if (i == 0) {
            // The file as XScreenSaver wrote it comes back byte for byte.
            EXPECT_EQ(uninstalled, original);
        }
        EXPECT_FALSE(fs::exists(executable));
        EXPECT_FALSE(fs::exists(DesktopEntry("winter-album")));
    }
}

TEST_F(Install, ReinstallReplacesTheEntryInItsPlaceAndKeepsItDisabled) {
    WriteText(Preferences(), "programs:\t\\\n\tmaze --root \\n\\\n\tdeco --root \\n\n");
    ASSERT_EQ(Pack({"install", Saver("First Title"), "--name", "album"}).ExitCode, 0);
    // The user moves our entry up and turns it off, as the settings dialog may.
    const std::string command = Executable("album").string();
    // Rewrites the list by hand so that the entry sits between maze and deco and is disabled with
    // '-'.
    WriteText(Preferences(), "programs:\t\\\n\tmaze --root \\n\\\n-\t\"First Title\" " + command +
                                 " \\n\\\n\tdeco --root \\n\n");

    const auto result = Pack({"install", Saver("Second Title"), "--name", "album"});
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    // Reinstalling under the same --name keeps the entry's place and its disabled mark, but takes
    // the new title.
    EXPECT_EQ(Programs(Text(Preferences())), (std::vector<Program>{{true, "", "maze --root"},
                                                                   {false, "Second Title", command},
                                                                   {true, "", "deco --root"}}));
    EXPECT_NE(Text(DesktopEntry("album")).find("\nName=Second Title\n"), std::string::npos);
}

TEST_F(Install, UninstallOfTheLastLeavesAFreshHomeAsItWas) {
    struct HomeCase {
        const char* Name;
        std::optional<std::string> Before;  // ~/.xscreensaver before the first install
        // What the user does to the file between installing and uninstalling: nothing, or a
        // setting of their own (after the programs list, where the settings dialog may put it).
        std::string Appended;
        bool Kept;
    };
    const std::string existing = "programs:\t\\\n\tmaze --root \\n\n";
    // A fresh home loses the file, with no backup, on the last uninstall. A user setting appended
    // since keeps the file, with an empty programs list. The user's own file comes back byte for
    // byte.
    const std::vector<HomeCase> cases = {
        {"fresh home", std::nullopt, "", false},
        {"fresh home, a setting changed since", std::nullopt, "timeout:\t0:05:00\n", true},
        {"the user's own file", existing, "", true},
    };
    for (const HomeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UseHome(Dir.Path() / "homes" / c.Name);
        if (c.Before) {
            WriteText(Preferences(), *c.Before);
        }
        ASSERT_EQ(Pack({"install", Saver("One"), "--name", "one"}).ExitCode, 0);
        ASSERT_EQ(Pack({"install", Saver("Two"), "--name", "two"}).ExitCode, 0);
        if (!c.Appended.empty()) {
            WriteText(Preferences(), Text(Preferences()) + c.Appended);
        }
        ASSERT_EQ(Pack({"uninstall", "one"}).ExitCode, 0);
        // Removing one of two installed savers must keep the file.
        EXPECT_TRUE(fs::exists(Preferences())) << "another screen saver is still installed";
        const auto last = Pack({"uninstall", "two"});
        ASSERT_EQ(last.ExitCode, 0) << last.Stderr;
        EXPECT_EQ(fs::exists(Preferences()), c.Kept);
        if (!c.Kept) {
            EXPECT_FALSE(fs::exists(Home / ".xscreensaver.bak"));
        }
        if (c.Before) {
            EXPECT_EQ(Text(Preferences()), *c.Before);
        } else if (c.Kept) {
            EXPECT_TRUE(Programs(Text(Preferences())).empty());
            EXPECT_NE(Text(Preferences()).find(c.Appended), std::string::npos);
        }
    }
}

TEST_F(Install, UninstallOfWhatIsNotInstalledIsRefused) {
    // These are a name never installed, one that leaves the folder, and one with an upper-case
    // letter. Each is refused with one line.
    for (const char* name : {"nothing-here", "../etc", "Upper"}) {
        const auto result = Pack({"uninstall", name});
        EXPECT_EQ(result.ExitCode, 1) << name;
        EXPECT_TRUE(IsOneLine(result.Stderr)) << result.Stderr;
    }
}

// Titles and home folders that would run a command if they reached the shell unescaped, and
// names that would leave the folder. The installed program is a script that notes its argument
// count; the marker file shows an injection.
TEST_F(Install, HostileTitlesAndHomeFoldersCannotInjectCommands) {
    const std::string marker = Dir.File("INJECTED");
    // The titles cover double quotes, $(), backticks, single quotes, an escaped quote with a
    // backslash-n, and a real newline. Any of these reaching a shell unescaped would create the
    // marker.
    const std::vector<std::string> titles = {
        "x\"; touch " + marker + "; \"",    "$(touch " + marker + ")",
        "`touch " + marker + "`",           "'; touch " + marker + "; '",
        "a\\\" \\n touch " + marker + " #", "line\nbreak; touch " + marker,
    };
    const std::vector<fs::path> homes = {
        Dir.Path() / "home",
        Dir.Path() / ("home 'quoted' $(touch " + marker + ") `touch " + marker + "`"),
        Dir.Path() / "home \"dq\" back\\slash; touch INJECTED",
    };
    for (const fs::path& home : homes) {
        UseHome(home);
        for (const std::string& title : titles) {
            SCOPED_TRACE(home.string() + " | " + title);
            const auto result = Pack({"install", Saver(title), "--name", "hostile"});
            ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
            const std::vector<Program> programs = Programs(Text(Preferences()));
            ASSERT_EQ(programs.size(), 1u);
            // A newline in the title must not split the entry into two lines of the list.
            EXPECT_EQ(programs[0].Name.find('\n'), std::string::npos);

            // Run as XScreenSaver's daemon and its settings dialog run it.
            const std::string args = Executable("hostile").string() + ".args";
            fs::remove(args);
            // Each run overwrites .args, so "2" after the second run shows that the entry's
            // command expands to the program's path alone, however odd the home folder's name is.
            for (const std::string extra : {"", " --window-id 0x400BD9"}) {
                const auto run =
                    test::Run({"/bin/sh", "-c", "exec " + programs[0].Command + extra});
                EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
            }
            EXPECT_EQ(Text(args), "2\n") << "the settings' run comes last, with two arguments";
            EXPECT_FALSE(fs::exists(marker));

            // One Name line and one Exec line in the menu entry.
            const std::string desktop = Text(DesktopEntry("hostile"));
            // The entry has a fixed count of eight lines, so no title can add a line of its own.
            EXPECT_EQ(std::count(desktop.begin(), desktop.end(), '\n'), 8) << desktop;
            ASSERT_EQ(Pack({"uninstall", "hostile"}).ExitCode, 0);
        }
    }
    UseHome(Dir.Path() / "names");
    // These names leave the folder, use upper case, a space, a semicolon, a leading hyphen, or are
    // empty.
    for (const char* name : {"../escape", "Upper", "a b", "semi;colon", "-lead", ""}) {
        const auto result = Pack({"install", Saver("Plain"), "--name", name});
        EXPECT_EQ(result.ExitCode, 1) << name;
        EXPECT_TRUE(IsOneLine(result.Stderr)) << result.Stderr;
    }
    // Home is still empty, so nothing is written before a name is refused.
    EXPECT_TRUE(fs::is_empty(Home));
}

TEST_F(Install, NamesComeFromTheTitleOrElseTheFileName) {
    // Runs of other characters become one hyphen and the ends are trimmed, so the second title
    // gives "caf-paris" and its byte outside ASCII is dropped. A title with no usable letter falls
    // back to the file name without its extension: "holiday-photos".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Summer 2026", "summer-2026"},
        {"  Caf\xE9 -- \"Paris\"!  ", "caf-paris"},
        {"\xC9t\xE9", "t"},
        {"!!!", "holiday-photos"},
        {"", "holiday-photos"},
    };
    for (const auto& [title, name] : cases) {
        const auto result = Pack({"install", Saver(title, "Holiday Photos.scr")});
        ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
        EXPECT_TRUE(fs::exists(Executable(name))) << title << " -> " << name;
        ASSERT_EQ(Pack({"uninstall", name}).ExitCode, 0) << name;
    }
}

TEST_F(Install, FileWithoutAPackageIsRefusedWithOneLine) {
    WriteText(Dir.Path() / "plain.txt", "just some text, no package at its end\n");
    // One file has text but no package and the other does not exist. Each message must name the
    // file.
    for (const std::string& file : {Dir.File("plain.txt"), Dir.File("missing")}) {
        const auto result = Pack({"install", file});
        EXPECT_EQ(result.ExitCode, 1) << file;
        EXPECT_TRUE(IsOneLine(result.Stderr)) << result.Stderr;
        EXPECT_NE(result.Stderr.find(file), std::string::npos) << result.Stderr;
    }
    EXPECT_TRUE(fs::is_empty(Home));
}

// XScreenSaver finds a hack's settings page by the base name of its command, so a name that an
// installed hack has would show that hack's page for ours.
TEST_F(Install, NameOfAnInstalledHackIsRefused) {
    if (!fs::exists("/usr/share/xscreensaver/config/deco.xml")) {
        GTEST_SKIP() << "XScreenSaver's hack descriptions are not installed";
    }
    // The title "Deco" gives the name "deco", which an installed hack already has.
    const auto result = Pack({"install", Saver("Deco")});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(IsOneLine(result.Stderr)) << result.Stderr;
    EXPECT_TRUE(fs::is_empty(Home));
}

// How `--host auto` chooses: a daemon of this user that runs now (a real process, named as the
// daemon), else the desktop that XDG_CURRENT_DESKTOP names when its daemon is on PATH, else
// XScreenSaver. mate-screensaver and xfce4-screensaver run programs only from their system
// folders, so a per-user install for them is refused and writes nothing.
TEST_F(Install, AutoTakesTheSessionsDaemonAndSaysWhich) {
    const fs::path bin = Dir.Path() / "bin";
    fs::create_directories(bin);
    for (const char* daemon : {"mate-screensaver", "xfce4-screensaver"}) {
        // Copies of sleep under the daemons' names put them on PATH when a case asks for it.
        fs::copy_file("/bin/sleep", bin / daemon);
    }
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    struct HostCase {
        const char* Desktop;  // XDG_CURRENT_DESKTOP, or none
        const char* Running;  // a daemon this user runs, or none
        bool DaemonsOnPath;
        std::vector<std::string> Arguments;
        std::string Chosen;  // the line that says what was chosen
        bool Installed;
    };
    const std::vector<HostCase> cases = {
        {nullptr, nullptr, true, {}, "host: xscreensaver (", true},
        {"MATE",
         nullptr,
         true,
         {},
         "host: mate-screensaver (XDG_CURRENT_DESKTOP names MATE)",
         false},
        {"X-Cinnamon:xfce", nullptr, true, {}, "host: xfce4-screensaver (", false},
        {"XFCE", nullptr, false, {}, "host: xscreensaver (", true},
        {"MATE", "xscreensaver", true, {}, "host: xscreensaver (xscreensaver is running)", true},
        {nullptr, "mate-screensaver", false, {}, "host: mate-screensaver (", false},
        {"MATE", nullptr, true, {"--host", "xscreensaver"}, "", true},
        {nullptr, nullptr, true, {"--host", "xfce"}, "", false},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(std::string(c.Desktop ? c.Desktop : "-") + " " +
                     (c.Running ? c.Running : "-"));
        // Each case gets its own home, named by its index in the list.
        UseHome(Dir.Path() / "homes" / std::to_string(&c - cases.data()));
        if (c.Desktop != nullptr) {
            setenv("XDG_CURRENT_DESKTOP", c.Desktop, 1);
        } else {
            unsetenv("XDG_CURRENT_DESKTOP");
        }
        // The fake daemons' folder goes in front of PATH only for cases that ask for it.
        setenv("PATH", ((c.DaemonsOnPath ? bin.string() + ":" : "") + oldPath).c_str(), 1);
        std::optional<test::Process> daemon;
        if (c.Running != nullptr) {
            const fs::path program = Dir.Path() / "running" / c.Running;
            fs::create_directories(program.parent_path());
            fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
            // A real process under the daemon's name, sleeping for 30 seconds, counts as that
            // daemon running.
            daemon.emplace(std::vector<std::string>{program.string(), "30"});
        }
        std::vector<std::string> arguments{"install", Saver("Session")};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const auto result = Pack(arguments);
        // PATH is restored right away so that uninstall and later cases see it as before.
        setenv("PATH", oldPath.c_str(), 1);
        if (c.Chosen.empty()) {
            EXPECT_EQ(result.Stdout.find("host:"), std::string::npos) << result.Stdout;
        } else {
            // rfind with position 0 checks that the output starts with the given line.
            EXPECT_EQ(result.Stdout.rfind(c.Chosen, 0), 0u) << result.Stdout;
        }
        EXPECT_EQ(result.ExitCode, c.Installed ? 0 : 1) << result.Stderr;
        if (c.Installed) {
            EXPECT_TRUE(fs::exists(Executable("session")));
            ASSERT_EQ(Pack({"uninstall", "session"}).ExitCode, 0);
        } else {
            EXPECT_TRUE(IsOneLine(result.Stderr)) << result.Stderr;
            EXPECT_NE(result.Stderr.find("--system"), std::string::npos) << result.Stderr;
        }
        // After an install and uninstall, or a refusal, only folders may remain in the home.
        for (const auto& entry : fs::recursive_directory_iterator(Home)) {
            EXPECT_TRUE(entry.is_directory()) << entry.path() << " left in the home";
        }
        if (!c.Installed) {
            EXPECT_TRUE(fs::is_empty(Home)) << "a refused install wrote something";
        }
    }
    unsetenv("XDG_CURRENT_DESKTOP");
}

TEST_F(Install, UnknownHostAndSystemWideXScreenSaverAreRefused) {
    // The cases are an unknown host, --host with no value, and a system-wide install for
    // XScreenSaver.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--host", "gnome"},
                                                  {"--host"},
                                                  {"--host", "xscreensaver", "--system"}}) {
        std::vector<std::string> arguments{"install", Saver("Plain")};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto result = Pack(arguments);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_TRUE(IsOneLine(result.Stderr)) << result.Stderr;
    }
    EXPECT_TRUE(fs::is_empty(Home));
}

TEST_F(Install, IdleHostNamesTheSaverInIdleConfAndStartsTheDaemonAtLoginUntilUninstalled) {
    const fs::path config = Home / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const fs::path settings = config / "Glimmerbox/idle.conf";
    const fs::path autostart = config / "autostart/glimmer-idle.desktop";
    auto readSettings = [&] { return idle::ReadIdleSettingsFile(settings); };

    // Zero, a negative number, a non-number and 1441 minutes are all refused before anything is
    // written.
    for (const char* minutes : {"0", "-1", "ten", "1441"}) {
        const auto refused =
            Pack({"install", Saver("Night"), "--host", "idle", "--idle-minutes", minutes});
        EXPECT_EQ(refused.ExitCode, 1) << minutes;
        EXPECT_TRUE(IsOneLine(refused.Stderr)) << refused.Stderr;
    }
    EXPECT_TRUE(fs::is_empty(Home)) << "a refused install wrote something";

    // In a Wayland session auto takes glimmer-idle.
    setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    // A fractional time of half a minute is accepted and stored as 0.5.
    const auto installed = Pack({"install", Saver("Night"), "--idle-minutes", "0.5"});
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_EQ(installed.ExitCode, 0) << installed.Stderr;
    EXPECT_EQ(installed.Stdout.rfind("host: glimmer-idle (", 0), 0u) << installed.Stdout;
    EXPECT_TRUE(fs::exists(Executable("night")));
    EXPECT_TRUE(fs::exists(DesktopEntry("night")));
    EXPECT_FALSE(fs::exists(Preferences())) << "XScreenSaver's preferences were written";
    auto read = readSettings();
    EXPECT_TRUE(read.Problems.empty());
    EXPECT_TRUE(read.Settings.Enabled);
    EXPECT_EQ(read.Settings.Saver, Executable("night").string());
    EXPECT_DOUBLE_EQ(read.Settings.Minutes, 0.5);
    const auto entry = Text(autostart);
    // The daemon is expected in the same folder as the glimmer-pack program.
    const std::string daemon =
        (fs::path(GLIMMER_PACK_PATH).parent_path() / "glimmer-idle").string();
    EXPECT_NE(entry.find("\nExec=\"" + daemon + "\"\n"), std::string::npos) << entry;
    // The autostart entry carries no Hidden= line.
    EXPECT_EQ(entry.find("Hidden="), std::string::npos) << entry;

    // Another saver takes its place and keeps the idle time.
    ASSERT_EQ(Pack({"install", Saver("Day"), "--host", "idle"}).ExitCode, 0);
    // The new saver replaces the old one, and the minutes stay at 0.5 because none were given.
    read = readSettings();
    EXPECT_EQ(read.Settings.Saver, Executable("day").string());
    EXPECT_DOUBLE_EQ(read.Settings.Minutes, 0.5);

    // Uninstalling a saver glimmer-idle does not start leaves its settings alone; the one it
    // starts turns it off and removes its start at login.
    ASSERT_EQ(Pack({"uninstall", "night"}).ExitCode, 0);
    EXPECT_TRUE(readSettings().Settings.Enabled);
    EXPECT_TRUE(fs::exists(autostart));
    ASSERT_EQ(Pack({"uninstall", "day"}).ExitCode, 0);
    read = readSettings();
    EXPECT_TRUE(read.Problems.empty());
    // After the saver that glimmer-idle starts is removed, the settings stay readable: turned off,
    // no saver, and the idle time kept.
    EXPECT_FALSE(read.Settings.Enabled);
    EXPECT_TRUE(read.Settings.Saver.empty());
    EXPECT_DOUBLE_EQ(read.Settings.Minutes, 0.5);
    EXPECT_FALSE(fs::exists(autostart));
    EXPECT_FALSE(fs::exists(Executable("day")));
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace glimmer
