// glimmer-fx's command line: its options, their checks, and the two pictures they describe.
#pragma once

#include <QCommandLineParser>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace glimmer {

struct FxOptions {
    std::vector<int> EffectNumbers;
    QSize Size{800, 600};
    int Steps = 32;
    int FrameDelay = 10;
    QString From;
    QString To;
    QString FramesDir;
    QString FrameDigests;
    int AbortAfter = 0;
    std::optional<std::uint32_t> Seed;
    bool Json = false;
};

// The command line's options, or the message of the first one that is wrong.
struct ParsedOptions {
    FxOptions Options;
    QString Error;
};

// Declares the options on parser.
void AddOptions(QCommandLineParser& parser);

// The options parser was given, or the message of the first that is wrong (--size and the
// pictures are checked by Pictures).
ParsedOptions ParseOptions(const QCommandLineParser& parser);

// The old and the new picture, at options' size and in one 32-bit format: read from --from and
// --to (whose size is the default then), or generated. Null pictures when a file cannot be read.
std::pair<QImage, QImage> Pictures(FxOptions& options, const QCommandLineParser& parser,
                                   QString& error);

}  // namespace glimmer
