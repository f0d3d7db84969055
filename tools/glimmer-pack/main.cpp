// glimmer-pack: builds screen savers from a manifest and inspects their packages.
//
// Every command either does its whole job or prints one line on stderr and exits with status 1;
// errors travel back to main as values.
#include <QJsonDocument>

#include <csignal>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Build.h"
#include "Extract.h"
#include "Init.h"
#include "Install.h"
#include "Listing.h"
#include "Render.h"
#include "core/TerminationWatchdog.h"
#include "gfx/Metafile.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"

namespace {

using glimmer::Error;
using glimmer::Expected;
using glimmer::Fail;
using glimmer::Ok;

// Printed to stdout for --help or -h; usage errors from a single command quote only that command's
// shorter form instead.
constexpr std::string_view Usage =
    "Usage: glimmer-pack build MANIFEST.json -o OUT [--runtime PATH] [--max-size WxH]\n"
    "                          [--allow-outside]\n"
    "       glimmer-pack init DIR [--title T] [--force]\n"
    "       glimmer-pack list FILE [--json]\n"
    "       glimmer-pack extract FILE DIR\n"
    "       glimmer-pack render FILE INDEX --size WxH -o OUT.png [--seed N]\n"
    "       glimmer-pack install FILE [--name NAME] [--host HOST] [--system]\n"
    "                    [--idle-minutes M]\n"
    "       glimmer-pack uninstall NAME [--system]\n"
    "\n"
    "  build    write OUT: a copy of the runtime (default: glimmer-saver beside glimmer-pack)\n"
    "           with the package that MANIFEST.json describes appended to it; JPEG photos\n"
    "           are turned upright by their EXIF orientation, and --max-size reduces\n"
    "           pictures larger than WxH to fit; entries are checked as the runtime reads\n"
    "           them, and files outside the manifest's folder are refused unless\n"
    "           --allow-outside is given\n"
    "  init     write DIR/manifest.json, a starter manifest listing the pictures, video clips\n"
    "           and sounds in DIR by name; --force replaces an existing one\n"
    "  list     show the package at the end of FILE: header, texts, items, masks, sounds;\n"
    "           --json prints it as one JSON object\n"
    "  extract  write every entry of the package in FILE into DIR, with its texts as texts.json\n"
    "           and a manifest.json that builds the same package\n"
    "  render   write the picture the runtime composes for item INDEX (0-based) on a WxH\n"
    "           screen: background, placed picture, mask and caption; --seed N fixes the\n"
    "           random choices\n"
    "  install  make the screen saver FILE one of XScreenSaver's programs for this user, with\n"
    "           a menu entry for its settings; NAME (lower-case letters, digits, '-') defaults\n"
    "           to one made from the title; HOST is xscreensaver, xfce, mate, idle or auto\n"
    "           (the default: the daemon this user runs, else glimmer-idle in a Wayland\n"
    "           session, else the desktop's); --system installs it for every user of\n"
    "           mate-screensaver and xfce4-screensaver (as root); idle makes glimmer-idle start\n"
    "           it after M idle minutes (default 10, or what idle.conf had)\n"
    "  uninstall  remove what install put in place for NAME (--system: for every user)\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// Splits the arguments after the command into positional ones and known options.
struct Arguments {
    // Arguments taken neither as an option nor as an option's value, in the order given; options
    // and positional arguments may be mixed freely.
    std::vector<std::string> Positional;
    std::string Output;
    std::string Runtime;
    bool Json = false;
    std::string Size;
    std::string Seed;
    // Optional so install can tell a missing --name, which Usage says makes a name from the title,
    // from a given one.
    std::optional<std::string> Name;
    std::string MaxSize;
    std::string Title;
    bool Force = false;
    bool AllowOutside = false;
    // Stays Auto unless --host names another host, leaving the choice to the session facts.
    glimmer::pack::SaverHost Host = glimmer::pack::SaverHost::Auto;
    bool System = false;
    // Kept as text and passed on as it is; the install command turns it into minutes.
    std::optional<std::string> IdleMinutes;
};

// Each option is recognised only for the commands that take it, so "--json" given to build is
// refused as unknown rather than ignored. A repeated option keeps its last value.
Expected<Arguments, Error> ParseArguments(std::string_view command,
                                          const std::vector<std::string>& args) {
    Arguments parsed;
    const bool building = command == "build";
    const bool rendering = command == "render";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Consumes the next argument as this option's value by advancing the loop index, so a
        // value such as "-x" is taken as it is and never parsed as an option.
        auto takeValue = [&](std::string& into) -> bool {
            if (i + 1 >= args.size()) {
                return false;
            }
            into = args[++i];
            return true;
        };
        if ((building || rendering) && (arg == "-o" || arg == "--output")) {
            if (!takeValue(parsed.Output)) {
                return Fail(arg + " needs a file name");
            }
        } else if (building && arg == "--runtime") {
            if (!takeValue(parsed.Runtime)) {
                return Fail("--runtime needs a file name");
            }
        } else if (building && arg == "--allow-outside") {
            parsed.AllowOutside = true;
        } else if (building && arg == "--max-size") {
            if (!takeValue(parsed.MaxSize)) {
                return Fail("--max-size needs a size WxH");
            }
        } else if (rendering && (arg == "--size" || arg == "--seed")) {
            // One branch serves both options; the conditional picks which field receives the
            // value.
            if (!takeValue(arg == "--size" ? parsed.Size : parsed.Seed)) {
                return Fail(arg + " needs a value");
            }
        } else if (command == "install" && arg == "--name") {
            std::string name;
            if (!takeValue(name)) {
                return Fail("--name needs a name");
            }
            parsed.Name = name;
        } else if (command == "install" && arg == "--host") {
            std::string host;
            // ParseSaverHost runs only when a value exists, so a missing value and an unknown word
            // both reach the same message.
            const auto parsedHost =
                takeValue(host) ? glimmer::pack::ParseSaverHost(host) : std::nullopt;
            if (!parsedHost) {
                return Fail("--host takes xscreensaver, xfce, mate, idle or auto");
            }
            parsed.Host = *parsedHost;
        } else if (command == "install" && arg == "--idle-minutes") {
            std::string minutes;
            if (!takeValue(minutes)) {
                return Fail("--idle-minutes needs a number of minutes");
            }
            parsed.IdleMinutes = minutes;
        } else if ((command == "install" || command == "uninstall") && arg == "--system") {
            parsed.System = true;
        } else if (command == "init" && arg == "--title") {
            if (!takeValue(parsed.Title)) {
                return Fail("--title needs a title");
            }
        } else if (command == "init" && arg == "--force") {
            parsed.Force = true;
        } else if (command == "list" && arg == "--json") {
            parsed.Json = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Fail("unknown option " + arg + " for " + std::string(command) +
                        " (see glimmer-pack --help)");
        } else {
            parsed.Positional.push_back(arg);
        }
    }
    return parsed;
}

// Demands exactly count positional arguments, so a stray extra file name fails as surely as a
// missing one.
Expected<Ok, Error> WantPositional(const Arguments& args, std::size_t count,
                                   std::string_view form) {
    if (args.Positional.size() != count) {
        return Fail("usage: glimmer-pack " + std::string(form));
    }
    return Ok{};
}

Expected<Ok, Error> List(const std::string& path, bool json) {
    auto package = glimmer::ReadPackage(path, glimmer::ReadScope::Everything);
    if (!package) {
        return MakeUnexpected(package.Error().WithContext(path + ": not a readable package"));
    }
    if (json) {
        std::cout << QJsonDocument(glimmer::pack::PackageToJson(*package)).toJson().toStdString();
    } else {
        glimmer::pack::PrintSummary(*package, std::cout);
    }
    // Flushing before the stream check makes a failed write to stdout, such as on a full disk,
    // show up here as an error instead of a silently short listing.
    std::cout.flush();
    if (!std::cout) {
        return Fail("cannot write the listing");
    }
    return Ok{};
}

Expected<Ok, Error> Render(const Arguments& args) {
    TRY(WantPositional(args, 2, "render FILE INDEX --size WxH -o OUT.png [--seed N]"));
    glimmer::pack::RenderRequest request;
    request.PackagePath = args.Positional[0];
    try {
        std::size_t end = 0;
        // stoi skips leading spaces and stops at the first non-digit, so the end check is what
        // rejects "3x"; "-1" passes here and is refused by RenderItem's range check.
        request.Index = std::stoi(args.Positional[1], &end);
        if (end != args.Positional[1].size()) {
            throw std::invalid_argument("trailing characters");
        }
        if (!args.Seed.empty()) {
            // stoull accepts a leading minus and wraps it, so "-1" becomes the largest unsigned
            // value and is refused by the limit check, as "4294967296" is.
            const unsigned long long seed = std::stoull(args.Seed, &end);
            if (end != args.Seed.size() || seed > 0xFFFFFFFFull) {
                throw std::invalid_argument("not a 32-bit seed");
            }
            request.Seed = static_cast<std::uint32_t>(seed);
        }
    } catch (const std::exception&) {
        return Fail("render: INDEX must be a number and --seed a number from 0 to 4294967295");
    }
    // A missing --size leaves Size empty, which ParseScreenSize refuses, so a missing and a
    // malformed size share one message.
    const auto size = glimmer::pack::ParseScreenSize(args.Size);
    if (!size) {
        return Fail("render needs --size WxH, each side from 1 to 16384 pixels");
    }
    request.Size = *size;
    if (args.Output.empty()) {
        return Fail("render needs -o OUT.png");
    }
    request.Output = args.Output;
    return glimmer::pack::RenderItem(request);
}

Expected<Ok, Error> Build(const Arguments& args) {
    constexpr std::string_view Form =
        "build MANIFEST.json -o OUT [--runtime PATH] [--max-size WxH] [--allow-outside]";
    TRY(WantPositional(args, 1, Form));
    if (args.Output.empty()) {
        return Fail("build needs -o OUT");
    }
    glimmer::pack::BuildRequest request;
    request.Manifest = args.Positional[0];
    request.Output = args.Output;
    request.Runtime = args.Runtime;
    request.AllowOutside = args.AllowOutside;
    // Left unset when --max-size is absent, so pictures keep their size.
    if (!args.MaxSize.empty()) {
        request.Photos.MaxSize = glimmer::pack::ParseScreenSize(args.MaxSize);
        if (!request.Photos.MaxSize) {
            return Fail("--max-size takes WxH, each side from 1 to 16384 pixels");
        }
    }
    return glimmer::pack::BuildScreenSaver(request, std::cout);
}

Expected<Ok, Error> Run(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return Fail("no command given (see glimmer-pack --help)");
    }
    const std::string& command = argv[0];
    // Checked before parsing, so an unknown command is reported as such and not through an option
    // that no command takes.
    if (command != "build" && command != "init" && command != "list" && command != "extract" &&
        command != "render" && command != "install" && command != "uninstall") {
        return Fail("unknown command " + command + " (see glimmer-pack --help)");
    }
    // The command word itself is left out of what ParseArguments splits.
    TRY_ASSIGN(const Arguments args, ParseArguments(command, {argv.begin() + 1, argv.end()}));
    if (command == "build") {
        return Build(args);
    }
    if (command == "init") {
        TRY(WantPositional(args, 1, "init DIR [--title T] [--force]"));
        return glimmer::pack::WriteStarterManifest({args.Positional[0], args.Title, args.Force},
                                                   std::cout);
    }
    if (command == "list") {
        TRY(WantPositional(args, 1, "list FILE [--json]"));
        return List(args.Positional[0], args.Json);
    }
    if (command == "render") {
        return Render(args);
    }
    if (command == "install") {
        TRY(WantPositional(args, 1,
                           "install FILE [--name NAME] [--host HOST] [--system] "
                           "[--idle-minutes M]"));
        return glimmer::pack::InstallScreenSaver(
            {args.Positional[0], args.Name, args.Host, args.System, args.IdleMinutes}, std::cout);
    }
    if (command == "uninstall") {
        TRY(WantPositional(args, 1, "uninstall NAME [--system]"));
        return glimmer::pack::UninstallScreenSaver(args.Positional[0], args.System);
    }
    // Only extract can reach here, since the check above refuses every other word.
    TRY(WantPositional(args, 2, "extract FILE DIR"));
    return glimmer::pack::ExtractPackage(args.Positional[0], args.Positional[1]);
}

// A signal ends a command at once, with what it wrote on the way removed: the private folder
// (prepared photos, a rendered item's file) and a build's unfinished output. The program then
// ends by the signal itself, as a shell expects of an interrupted command.
void RemoveWorkOnSignals() {
    glimmer::TerminationWatch watch;
    watch.LastResort = [](int signalNumber) {
        glimmer::AbandonTempFolder();
        glimmer::pack::RemovePendingOutput();
        // Resetting to SIG_DFL first means the raised signal takes its default action and ends the
        // process, rather than reaching any handler installed for it.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
    };
    glimmer::WatchTerminationSignals(std::move(watch));
}

}  // namespace

int main(int argc, char** argv) {
    // Runs first of all, ahead of the signal watch and the sweep of stale temporary folders.
    glimmer::AnswerAsMetafileHelperIfAsked(argc, argv);
    RemoveWorkOnSignals();
    // Runs on every start, before any command is known or its arguments are checked.
    glimmer::RemoveStaleTempFolders();
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Every argument is scanned, not only the first, so "glimmer-pack build --help" or even "init
    // DIR --title --help" prints the usage and exits 0 before any parsing.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "glimmer-pack " << GLIMMER_VERSION << "\n";
            return 0;
        }
    }
    try {
        // Every failing command ends here with one line on stderr and status 1, whatever the
        // command.
        if (auto ok = Run(args); !ok) {
            std::cerr << "glimmer-pack: " << ok.Error().Detail << "\n";
            return 1;
        }
    } catch (const std::exception& error) {
        // Out of memory or a file system error the commands did not foresee: still one line.
        std::cerr << "glimmer-pack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
