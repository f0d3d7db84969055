// `glimmer-pack extract`: every entry of a package written out as a file of its own.
#pragma once

#include <string>

#include "FieldValues.h"

namespace glimmer::pack {

// Writes item-0000<Ext>, mask-0000.<format>, sound-0000<Ext>, preview.bmp, banner.bin,
// background<BackgroundExt>, texts.json and manifest.json into folder, which is made when
// missing. The manifest names every author field and entry, so that `build` makes the same
// package of it again. Extensions come from the package, an untrusted file: they are made safe
// before they name a file. No file is written through a link already in folder.
Expected<Ok, Error> ExtractPackage(const std::string& path, const std::string& folder);

}  // namespace glimmer::pack
