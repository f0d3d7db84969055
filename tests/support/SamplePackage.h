// A small package with every kind of entry and every field set to a telling value, for the
// reader, the extraction and the tools' tests.
#pragma once

#include "package/PackageWriter.h"
#include "support/TestFiles.h"

namespace glimmer::test {

PackageContent SamplePackageContent();

// A 24-bit BMP file of the given size with a colour ramp.
Bytes SmallBitmapFile(int width, int height);

// A 24-bit BMP file of one colour (0xRRGGBB); width * 3 must be a multiple of 4.
Bytes SolidBitmapFile(int width, int height, std::uint32_t rgb);

// A stand-in for the runtime that the package is appended to.
Bytes FakeRuntime();

}  // namespace glimmer::test
