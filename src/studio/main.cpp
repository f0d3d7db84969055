// glimmer-studio [MANIFEST.json | FOLDER]: makes a screen saver from a folder of photos.
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "gfx/Metafile.h"
#include "platform/linux/QtMediaPlayer.h"
#include "studio/StudioWindow.h"

int main(int argc, char** argv) {
    // The picture loader reads metafiles in a helper that is this program started again.
    glimmer::AnswerAsMetafileHelperIfAsked(argc, argv);
    // Read before the application starts, so that --help and --version need no display.
    QStringList arguments;
    // The parser works on a plain list here, so argv is copied in the local 8-bit encoding before
    // any QApplication exists.
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Makes a screen saver from your photos: order them, caption them, choose "
                       "the effects, build and install."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Shows the version."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("project"),
                                 QStringLiteral("A manifest, or a folder of photos to start from."),
                                 QStringLiteral("[MANIFEST.json | FOLDER]"));
    // Unknown options make parse fail with its own message. A second positional argument passes
    // parse with no error text, so it gets a message of its own. Both exit with 2.
    if (!parser.parse(arguments) || parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "glimmer-studio: %s\n",
                     qUtf8Printable(parser.errorText().isEmpty()
                                        ? QStringLiteral("give at most one manifest or folder")
                                        : parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        // Without an application object, the usage line carries a placeholder in place of the
        // program name, which is swapped for the real name.
        std::fputs(qUtf8Printable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                            QStringLiteral("glimmer-studio"))),
                   stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("glimmer-studio %s\n", GLIMMER_VERSION);
        return 0;
    }

    QApplication application(argc, argv);
    // Qt's settings and standard paths use these names.
    QApplication::setApplicationName(QStringLiteral("glimmer-studio"));
    QApplication::setOrganizationName(QStringLiteral("Glimmerbox"));
    QApplication::setApplicationVersion(QStringLiteral(GLIMMER_VERSION));
    // The window receives a maker that builds a new QtMediaPlayer on each call.
    glimmer::studio::StudioWindow window(nullptr,
                                         [] { return std::make_unique<glimmer::QtMediaPlayer>(); });
    // Only the one allowed argument is opened. If it fails, a warning shows and the window still
    // opens, empty.
    if (!parser.positionalArguments().isEmpty()) {
        window.OpenPath(parser.positionalArguments().front());
    }
    window.show();
    return QApplication::exec();
}
