// Metafile decoders, each in a file of its own: libwmf's headers define macros that clash with
// Qt's, so no other source file sees them. The picture loader runs them in a child process
// under limits (MetafileChild.cpp): the libraries were not written for hostile input.
#pragma once

#include <QImage>
#include <string>

#include "core/Expected.h"

namespace glimmer {

// Draws a Windows metafile at its own size onto white; maxBytes bounds the picture.
Expected<QImage, Error> DecodeWmf(const std::string& path, qint64 maxBytes);

// Draws an enhanced metafile at its own size onto white; maxBytes bounds the picture.
Expected<QImage, Error> DecodeEmf(const std::string& path, qint64 maxBytes);

enum class MetafileKind { Wmf, Emf };

// What the child process that decodes one metafile may use.
struct MetafileChildLimits {
    // Address space the decoding may map beyond what the program mapped at its start: a picture
    // of about 9000 x 9000 pixels and its working copies.
    qint64 MemoryBytes = 768LL * 1024 * 1024;
    // CPU time of the decoding; clip art and drawings take milliseconds.
    int CpuSeconds = 4;
    // Time from the start of the child to the last byte of its picture, whatever the child does.
    int WallMilliseconds = 8000;
};

// The metafile child is this same executable, started again with a flag that no program of ours
// takes. So every program that decodes pictures (through the picture loader or the functions
// here) calls this as the first thing in main, with main's arguments, before it makes threads,
// an application object or any other state: started as the child, it decodes the one metafile
// its arguments name, writes the picture to its parent and ends the process without returning;
// started any other way, it returns at once and lets the program ask for children. A program
// whose main never called it gets an error from DecodeMetafileInChild instead of a child that
// would run the program's own main.
void AnswerAsMetafileHelperIfAsked(int argc, char** argv);

// Decodes the metafile at path in a child process (this executable in its helper mode) under
// limits, and returns its picture, or an error when the decoder fails, exceeds a limit or
// crashes. Blocks the calling thread for at most limits.WallMilliseconds (and the moments to
// start and reap the child); safe to call from any thread of a multithreaded program.
Expected<QImage, Error> DecodeMetafileInChild(const std::string& path, MetafileKind kind,
                                              qint64 maxBytes,
                                              const MetafileChildLimits& limits = {});

}  // namespace glimmer
