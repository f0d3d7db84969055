// `glimmer-pack init`: a starter manifest for a folder of pictures.
//
// The manifest lists the folder's pictures and video clips as items and its sounds as the
// playlist, each sorted by name (numbers in names compare as numbers, so "photo 9" comes before
// "photo 10"), with the options people most often change written out at their defaults. It is
// meant to be built at once and edited afterwards. The runtime's own tables say what is a
// picture, a clip or a sound. Only regular files of the folder itself are listed: other files,
// hidden files, folders and symbolic links (which may lead out of the folder) are left out, and
// each is named with the reason.
#pragma once

#include <string>

#include "FieldValues.h"

namespace glimmer::pack {

struct InitRequest {
    std::string Folder;
    std::string Title;   // empty: the folder's name
    bool Force = false;  // replace an existing manifest.json
};

// The starter manifest for Folder, and what it lists ("5 pictures, 1 video clip, 2 sounds.\n" and
// the files left out with the reason, a line each), without writing anything.
struct StarterManifestText {
    std::string Text;
    std::string Listing;
};
Expected<StarterManifestText, Error> StarterManifest(const InitRequest& request);

// Writes Folder/manifest.json and prints what it listed and how to build it on out.
Expected<Ok, Error> WriteStarterManifest(const InitRequest& request, std::ostream& out);

}  // namespace glimmer::pack
