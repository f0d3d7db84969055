/*
 * Turns a render request into a PNG by replaying a run's steps on one item. It starts a Qt
 * application for fonts, reads the whole package and seeds the run's random generator. It then
 * colours and paints the background, keeps one sound, and has the item loader compose the item
 * before writing it out. StartGuiApplication and ParseScreenSize are small helpers that main.cpp
 * also calls. The random generator is shared run state, so the order of draws here decides which
 * colours, sound and placement a given seed gives.
 */
#include "Render.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <cstdlib>
#include <memory>
#include <regex>

#include "core/Random.h"
#include "display/Background.h"
#include "display/ItemLoader.h"
#include "display/RunState.h"
#include "package/PackageReader.h"

namespace glimmer::pack {

std::unique_ptr<QGuiApplication> StartGuiApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return nullptr;
    }
    // Fills in the platform only when it is unset, so a user's own QT_QPA_PLATFORM still wins;
    // offscreen needs no display server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The tool's output is its own one line on failure; Qt's start-up notes are not for users.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Static because QGuiApplication keeps references to argc and argv, which must outlive it, and
    // the application returned here lives past this function.
    static int argc = 1;
    static char name[] = "glimmer-pack";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::optional<QSize> ParseScreenSize(const std::string& text) {
    // At most five digits per side keeps stoi from overflowing; "1920X1080" matches, while "0x10"
    // passes the pattern but fails the range check below.
    static const std::regex form("([0-9]{1,5})[xX]([0-9]{1,5})");
    std::smatch match;
    if (!std::regex_match(text, match, form)) {
        return std::nullopt;
    }
    const int width = std::stoi(match[1].str());
    const int height = std::stoi(match[2].str());
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        return std::nullopt;
    }
    return QSize(width, height);
}

Expected<Ok, Error> RenderItem(const RenderRequest& request) {
    // Held until the function returns so fonts stay available while the item is composed; when an
    // application already exists this is null and that one is used.
    const auto application = StartGuiApplication();
    auto package = ReadPackage(request.PackagePath, ReadScope::Everything);
    if (!package) {
        return MakeUnexpected(
            package.Error().WithContext(request.PackagePath + ": not a readable package"));
    }
    // Checked before seeding, so a bad index fails without touching the run's random state.
    if (request.Index < 0 || static_cast<std::size_t>(request.Index) >= package->Items.size()) {
        return Fail(request.PackagePath + ": there is no item " + std::to_string(request.Index) +
                    " (the package has " + std::to_string(package->Items.size()) + ")");
    }
    RandomGenerator& random = RunRandom();
    if (request.Seed) {
        random.Seed(*request.Seed);
    } else {
        random.SeedFromClock();
    }
    // The random draws come in the order of a run: colours, the playlist's sound, then the item.
    Background background;
    background.ChooseColors(package->Header, random);
    ReduceToOneRandomSound(*package, random);
    if (auto painted = background.Paint(*package, request.Size); !painted) {
        return MakeUnexpected(painted.Error().WithContext(request.PackagePath));
    }
    const RunState run(*package);
    ItemLoader loader(*package, run, background, request.Size, random);
    auto item = loader.LoadImage(request.Index, false);
    if (!item) {
        return MakeUnexpected(item.Error().WithContext(request.PackagePath));
    }
    if (item->What == ComposedItem::Kind::Video) {
        return Fail(request.PackagePath + ": item " + std::to_string(request.Index) +
                    " is a video clip, which has no composed picture");
    }
    // The format is given as "png", so the file is PNG whatever its extension.
    QImageWriter writer(QString::fromStdString(request.Output), "png");
    if (!writer.write(item->Picture)) {
        return Fail("cannot write " + request.Output + ": " + writer.errorString().toStdString());
    }
    return Ok{};
}

}  // namespace glimmer::pack
