// Packages for the item tests: assembled in memory by the package writer, appended to a stand-in
// runtime and read back by the package reader, as a run reads its own file.
#pragma once

#include <memory>
#include <string>

#include "package/PackageReader.h"
#include "package/PackageWriter.h"
#include "support/TestFiles.h"

namespace glimmer::test {

struct PackageOnDisk {
    TempDir Folder;
    std::string Path;
    Package Data;
};

// Writes content after a stand-in runtime and reads the whole package back.
std::unique_ptr<PackageOnDisk> WriteTestPackage(const PackageContent& content);

// A package of the options panel's defaults with a solid background of colour.
PackageContent PlainContent(ColorRef background);

// A picture item of the file bytes, with its extension.
ItemInput PictureItem(const Bytes& file, const std::string& extension, int stretch = -1);

}  // namespace glimmer::test
