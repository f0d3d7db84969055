// The build manifest: a JSON description of a package, read into the writer's PackageContent.
//
// Field names are the package's own (the tables of RecordFields.h), so the manifest, the listing
// and the format never disagree. Reading is strict: an unknown key, a field the packer sets, a
// value that does not fit its field or a file that cannot be read is an error naming its place
// ("items[2].CaptionSize: expected a number"), and every entry file is checked before anything
// is written. A manifest someone hands you may name files outside its folder, even private ones
// ("../../.ssh/id_rsa", a link): those are refused unless the builder allows them.
#pragma once

#include <QByteArray>

#include <ostream>
#include <string>

#include "FieldValues.h"
#include "package/PackageWriter.h"

namespace glimmer::pack {

struct ManifestOptions {
    // Entries whose file resolves outside the manifest's folder (through "..", an absolute path
    // or a link) are refused unless this is set; then each gets a warning on warnings.
    bool AllowOutside = false;
    std::ostream* Warnings = nullptr;
    // The folder entry names are relative to, when not the manifest's own (a manifest written
    // elsewhere for a project's folder).
    std::string Folder;
};

// Reads the manifest at path; entry paths in it are relative to its folder. Error messages start
// with path as given.
Expected<PackageContent, Error> ReadManifest(const std::string& path,
                                             const ManifestOptions& options = {});

// Item fields a manifest leaves out: white 24-point antialiased caption without a box; the item
// follows the package's display time and stretch mode and has no mask.
ItemRecord DefaultItemRecord();

// "line 3, column 14" of a byte offset in text, for JSON syntax errors.
std::string PlaceOf(const QByteArray& text, qsizetype offset);

}  // namespace glimmer::pack
