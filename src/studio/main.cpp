// glimmer-studio [MANIFEST.json | FOLDER]: makes a screen saver from a folder of photos.
#include <QApplication>
#include <QCommandLineParser>

#include "studio/StudioWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("glimmer-studio"));
    QApplication::setOrganizationName(QStringLiteral("Glimmerbox"));
    QApplication::setApplicationVersion(QStringLiteral(GLIMMER_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Makes a screen saver from your photos: order them, caption them, choose "
                       "the effects, build and install."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("project"),
                                 QStringLiteral("A manifest, or a folder of photos to start from."),
                                 QStringLiteral("[MANIFEST.json | FOLDER]"));
    parser.process(application);

    glimmer::studio::StudioWindow window;
    if (!parser.positionalArguments().isEmpty()) {
        window.OpenPath(parser.positionalArguments().front());
    }
    window.show();
    return QApplication::exec();
}
