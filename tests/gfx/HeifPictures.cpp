/*
 * Builds HEIC and AVIF test files by running heif-enc on a PNG of the picture in a temporary
 * folder, and rewrites such a file so that its primary item carries an irot rotation. The rewrite
 * walks the file's boxes with big-endian read and write helpers. It rebuilds ipco with one extra
 * irot box and rebuilds ipma so the primary item points at it. It then moves each file offset in
 * iloc by the bytes added, because everything after meta, mdat included, moves back by that
 * amount. Box recomputes the sizes of the enclosing boxes as it wraps each new body.
 */
#include "gfx/HeifPictures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/TestPictures.h"
#include "support/Process.h"

namespace glimmer::test {

// The picture goes through a PNG file, and the encoder runs with a 60-second limit. A run that
// does not exit, or that exits with a nonzero code, throws with the encoder's error output.
Bytes EncodeHeif(const QImage& picture, bool avif) {
    TempDir folder;
    const std::string source = folder.File("source.png");
    const std::string target = folder.File(avif ? "picture.avif" : "picture.heic");
    WriteFile(source, Encode(picture, "png"));
    std::vector<std::string> command = {"heif-enc", "-q", "100", "-o", target, source};
    if (avif) {
        // The option is inserted at position 1 so that it comes before the file names.
        command.insert(command.begin() + 1, "--avif");
    }
    const ProcessResult result = Run(command, std::chrono::seconds(60));
    if (!result.Exited || result.ExitCode != 0) {
        throw std::runtime_error("heif-enc could not write " + target + ": " + result.Stderr);
    }
    return ReadFile(target);
}

namespace {

// Reads size bytes, most significant first: the bytes 0x01 0x02 give 0x0102. bytes.at throws when
// the range passes the end.
std::uint32_t ReadBig(const Bytes& bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value = value << 8 | bytes.at(at + i);
    }
    return value;
}

// Stores the low byte last and drops any bits beyond size bytes: 0x0102 with size 2 becomes 0x01
// 0x02.
void WriteBig(Bytes& bytes, std::size_t at, std::size_t size, std::uint32_t value) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes.at(at + size - 1 - i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The boxes inside [start, end): type to (offset, size).
std::map<std::string, std::pair<std::size_t, std::size_t>> Boxes(const Bytes& bytes,
                                                                 std::size_t start,
                                                                 std::size_t end) {
    // Each box starts with a 4-byte size and a 4-byte type. A size below 8 throws, which stops the
    // walk from never advancing. A later box of the same type replaces an earlier one, and a tail
    // shorter than a header is ignored.
    std::map<std::string, std::pair<std::size_t, std::size_t>> boxes;
    for (std::size_t at = start; at + 8 <= end;) {
        const std::size_t size = ReadBig(bytes, at, 4);
        if (size < 8) {
            throw std::runtime_error("a HEIF box of size " + std::to_string(size));
        }
        boxes[std::string(bytes.begin() + at + 4, bytes.begin() + at + 8)] = {at, size};
        at += size;
    }
    return boxes;
}

// The size written counts the 8-byte header, so an irot box with a 1-byte body is 9 bytes.
Bytes Box(const char* type, const Bytes& body) {
    Bytes box(8 + body.size());
    WriteBig(box, 0, 4, static_cast<std::uint32_t>(box.size()));
    std::memcpy(box.data() + 4, type, 4);
    std::copy(body.begin(), body.end(), box.begin() + 8);
    return box;
}

// Copies a whole box, header included, from the (offset, size) pair that Boxes gives.
Bytes Slice(const Bytes& bytes, std::pair<std::size_t, std::size_t> box) {
    return Bytes(bytes.begin() + box.first, bytes.begin() + box.first + box.second);
}

}  // namespace

// Adds an irot property to ipco, associates it with the primary item in ipma and moves iloc's
// file offsets past the bytes added to meta (heif-enc writes meta before mdat).
Bytes WithHeifRotation(const Bytes& heif, int quarterTurns) {
    const auto top = Boxes(heif, 0, heif.size());
    const auto [metaAt, metaSize] = top.at("meta");
    auto meta = Boxes(heif, metaAt + 12, metaAt + metaSize);  // a full box
    const auto [iprpAt, iprpSize] = meta.at("iprp");
    const auto iprp = Boxes(heif, iprpAt + 8, iprpAt + iprpSize);
    const auto [ipcoAt, ipcoSize] = iprp.at("ipco");
    // The count includes repeated types, so the new irot's 1-based index is properties + 1.
    std::size_t properties = 0;  // a map of boxes by type would fold repeated types together
    for (std::size_t at = ipcoAt + 8; at < ipcoAt + ipcoSize; at += ReadBig(heif, at, 4)) {
        ++properties;
    }
    // pitm is a full box, so the item ID follows its 4 bytes of version and flags, 12 bytes in.
    const std::uint32_t primary = ReadBig(heif, meta.at("pitm").first + 12, 2);

    Bytes ipco(heif.begin() + ipcoAt + 8, heif.begin() + ipcoAt + ipcoSize);
    const Bytes irot = Box("irot", {static_cast<std::uint8_t>(quarterTurns)});
    ipco.insert(ipco.end(), irot.begin(), irot.end());
    // 9 bytes of irot plus 1 association byte make meta 10 bytes longer, and the same 10 bytes
    // move every later byte of the file.
    const std::size_t added = irot.size() + 1;  // and one association byte

    const auto [ipmaAt, ipmaSize] = iprp.at("ipma");
    // Version 0 with flag bit 0 clear means 2-byte item IDs and 1-byte associations with 7-bit
    // indexes, which is the layout the loop below writes.
    if (heif.at(ipmaAt + 8) != 0 || (heif.at(ipmaAt + 11) & 1) != 0) {
        throw std::runtime_error("an ipma box of another version");
    }
    // Version, flags and the entry count are copied unchanged, because no entry is added.
    Bytes ipma(heif.begin() + ipmaAt + 8, heif.begin() + ipmaAt + 16);
    const std::uint32_t entries = ReadBig(heif, ipmaAt + 12, 4);
    // Each entry is a 2-byte item ID, a 1-byte association count, then count association bytes.
    for (std::size_t at = ipmaAt + 16, i = 0; i < entries; ++i) {
        const std::uint32_t item = ReadBig(heif, at, 2);
        const std::size_t count = heif.at(at + 2);
        ipma.insert(ipma.end(), heif.begin() + at, heif.begin() + at + 3 + count);
        if (item == primary) {
            // After 3 + count bytes are copied, the entry's count byte sits count + 1 bytes from
            // the end.
            ipma[ipma.size() - count - 1] = static_cast<std::uint8_t>(count + 1);
            // With 5 properties the byte is 0x86: the high bit plus index 6.
            ipma.push_back(static_cast<std::uint8_t>(0x80 | (properties + 1)));  // essential
        }
        at += 3 + count;
    }

    Bytes iloc = Slice(heif, meta.at("iloc"));
    const int version = iloc.at(8);
    if (version > 1) {
        throw std::runtime_error("an iloc box of another version");
    }
    // Byte 12 holds the offset and length sizes, and byte 13 holds the base offset size and, from
    // version 1 on, the index size.
    const std::size_t offsetSize = iloc.at(12) >> 4;
    const std::size_t lengthSize = iloc.at(12) & 15;
    const std::size_t baseSize = iloc.at(13) >> 4;
    const std::size_t indexSize = version >= 1 ? iloc.at(13) & 15 : 0;
    const std::uint32_t items = ReadBig(iloc, 14, 2);
    for (std::size_t at = 16, i = 0; i < items; ++i) {
        at += 2;  // item
        // Only version 1 has a construction method, in the low 4 bits of the 2 bytes after the
        // item ID.
        const int method = version >= 1 ? iloc.at(at + 1) & 15 : 0;
        at += version >= 1 ? 2 : 0;
        at += 2;  // data reference
        const std::size_t base = at;
        at += baseSize;
        const std::uint32_t extents = ReadBig(iloc, at, 2);
        at += 2;
        for (std::uint32_t e = 0; e < extents; ++e) {
            at += indexSize;
            // Only method 0 positions count from the start of the file, so only those are moved.
            // When offsets take no bytes, the item's base offset is moved instead.
            if (method == 0 && offsetSize > 0) {
                WriteBig(iloc, at, offsetSize,
                         ReadBig(iloc, at, offsetSize) + static_cast<std::uint32_t>(added));
            } else if (method == 0 && baseSize > 0) {
                WriteBig(iloc, base, baseSize,
                         ReadBig(iloc, base, baseSize) + static_cast<std::uint32_t>(added));
            }
            at += offsetSize + lengthSize;
        }
    }

    // The new iprp body holds the new ipco followed by the new ipma.
    Bytes iprpBody = Box("ipco", ipco);
    const Bytes ipmaBox = Box("ipma", Bytes(ipma.begin(), ipma.end()));
    iprpBody.insert(iprpBody.end(), ipmaBox.begin(), ipmaBox.end());
    // Starts with meta's 4 bytes of version and flags, then each child in its original order, with
    // iprp and iloc replaced by their rebuilt versions.
    Bytes metaBody(heif.begin() + metaAt + 8, heif.begin() + metaAt + 12);
    for (std::size_t at = metaAt + 12; at < metaAt + metaSize;) {
        const std::size_t size = ReadBig(heif, at, 4);
        const std::string type(heif.begin() + at + 4, heif.begin() + at + 8);
        const Bytes box = type == "iprp"   ? Box("iprp", iprpBody)
                          : type == "iloc" ? iloc
                                           : Slice(heif, {at, size});
        metaBody.insert(metaBody.end(), box.begin(), box.end());
        at += size;
    }
    // Bytes before meta and after it are copied as they are, so the media data sits exactly
    // `added` bytes later, as the new iloc offsets expect.
    Bytes out(heif.begin(), heif.begin() + metaAt);
    const Bytes metaBox = Box("meta", metaBody);
    out.insert(out.end(), metaBox.begin(), metaBox.end());
    out.insert(out.end(), heif.begin() + metaAt + metaSize, heif.end());
    return out;
}

}  // namespace glimmer::test
