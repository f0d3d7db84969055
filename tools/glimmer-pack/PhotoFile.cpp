/*
 * Reads a photo's leading bytes in growing steps until the header OrientationHeaderLength asks for
 * is whole, the file ends, or HeaderBound is passed.
 */
#include "PhotoFile.h"

#include "ExifOrientation.h"

namespace glimmer::pack {

bool ReadHeader(InputFile& in, ReadBuffer& header) {
    header.Size = 0;
    std::size_t target = FirstHeaderRead;
    while (true) {
        if (!in.ReadUpTo(header, target)) {
            return false;
        }
        const std::size_t needed = OrientationHeaderLength(header);
        if (header.Size < target || needed <= header.Size || needed > HeaderBound) {
            return true;  // the file's end, enough, or beyond the bound
        }
        // Steps at least double: 64 KiB read with 100 KiB needed asks for 128 KiB.
        target = std::min(HeaderBound, std::max(needed, 2 * header.Size));
    }
}

}  // namespace glimmer::pack
