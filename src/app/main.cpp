// glimmer-saver: the screen-saver runtime. It reads the package appended to its own file (or the
// file given with --package) and plays it in the mode the command line asks for.
#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <iostream>

#include "app/CommandLine.h"
#include "package/PackageReader.h"
#include "package/Windows1252.h"

namespace {

constexpr const char* StartupTitle = "Screen Saver";

// Without any display a Qt program aborts at start; the runtime then still reports a bad
// package on stderr and exits with its status.
void UseOffscreenWithoutDisplay() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

// The failure of the package reader: one message box (when there is a screen to show it on),
// the same text on stderr, and the run ends with status 1.
int ShowReadFailure(const glimmer::ReadError& error) {
    const QString message =
        QString::fromLatin1(error.Message().data(), static_cast<qsizetype>(error.Message().size()));
    std::cerr << "glimmer-saver: " << error.Detail << "\n" << error.Message() << "\n";
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                        QMessageBox::Ok);
        box.exec();
    }
    return 1;
}

std::string OwnFile() {
    return "/proc/self/exe";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto commandLine = glimmer::ParseCommandLine(arguments);
    if (!commandLine) {
        std::cerr << "glimmer-saver: " << commandLine.Error().Detail << "\n"
                  << glimmer::UsageLine << "\n";
        return 2;
    }

    UseOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromLatin1(StartupTitle));

    const auto mode = commandLine->Mode;
    if (mode == glimmer::SaverMode::Preview || mode == glimmer::SaverMode::PasswordChange) {
        return 0;
    }
    auto file = glimmer::PackageFile::Open(commandLine->PackagePath.value_or(OwnFile()));
    if (!file) {
        return ShowReadFailure(glimmer::ReadError{"cannot open the package: " + file.Error()});
    }
    auto package = glimmer::ReadTrailerAndTexts(*file);
    if (!package) {
        return ShowReadFailure(package.Error());
    }
    // From here on a failure message carries the screen saver's own title.
    QApplication::setApplicationDisplayName(
        QString::fromStdString(glimmer::Windows1252ToUtf8(package->ExtraData.Title)));
    if (mode == glimmer::SaverMode::FullScreen) {
        if (auto tables = glimmer::ReadTables(*file, *package); !tables) {
            return ShowReadFailure(tables.Error());
        }
    }
    return 0;
}
