// The preview-mode picture: one bitmap the builder stored in the package, shown stretched over
// the host's preview area. Only the package's trailer and its preview section are read, so a
// preview never touches the item tables, the options or the playlist.
#pragma once

#include <QImage>
#include <QSize>
#include <string>

namespace glimmer {

// The stored preview picture at its own size (opaque 32-bit), or a null picture when the file
// ends in no package, the package has no preview, or the picture cannot be read.
QImage ReadPreviewPicture(const std::string& packagePath);

// The preview picture stretched to area, aspect ratio not kept; black when there is none.
// A null picture for an empty area.
QImage LoadPreviewImage(const std::string& packagePath, QSize area);

// picture (as ReadPreviewPicture gives it) stretched to area in the same way, for a preview
// whose area changes size.
QImage StretchPreviewPicture(const QImage& picture, QSize area);

}  // namespace glimmer
