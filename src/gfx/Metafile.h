// Metafile decoders, each in a file of its own: libwmf's headers define macros that clash with
// Qt's, so no other source file sees them.
#pragma once

#include <QImage>
#include <string>

#include "core/Expected.h"

namespace glimmer {

// Draws a Windows metafile at its own size onto white; maxBytes bounds the picture.
Expected<QImage, std::string> DecodeWmf(const std::string& path, qint64 maxBytes);

// Draws an enhanced metafile at its own size onto white; maxBytes bounds the picture.
Expected<QImage, std::string> DecodeEmf(const std::string& path, qint64 maxBytes);

}  // namespace glimmer
