// Whether the runtime can use every entry of a package, asked before the package is written.
//
// The runtime fails quietly on an entry it cannot use: a picture it cannot decode, an item or a
// sound of a format it does not play shows only the background or leaves the playlist silent.
// So the builder asks the runtime's own code about each entry, as the run will: item pictures,
// masks, the background and the preview picture are decoded by the runtime's picture loader
// under the extension the package will give them; video items and sounds are judged by the
// runtime's tables of clip and sound extensions; the banner by the first bytes, as the options
// panel judges it.
#pragma once

#include <string>

#include "FieldValues.h"
#include "package/PackageWriter.h"

namespace glimmer::pack {

// Ok when every entry can be used; otherwise one line per entry that cannot, joined into one
// error, each naming the manifest, the entry, its file and the reason.
Expected<Ok, Error> CheckEntries(const PackageContent& content, const std::string& manifest);

}  // namespace glimmer::pack
