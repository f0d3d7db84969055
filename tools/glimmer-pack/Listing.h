// What `glimmer-pack list` prints: the package as one JSON object, or as a summary for people.
// Both walk the field tables, so every field appears under the name the manifest uses.
#pragma once

#include <QJsonObject>

#include <ostream>

#include "package/PackageReader.h"

namespace glimmer::pack {

// The 16 text fields by name, as UTF-8; "Effect" as the list of its character codes.
QJsonObject TextsToJson(const TSCVarSizeInfo& texts);

// {"file", "header", "texts", "items", "masks", "sounds"}; flags and colours as numbers.
QJsonObject PackageToJson(const Package& package);

void PrintSummary(const Package& package, std::ostream& out);

}  // namespace glimmer::pack
