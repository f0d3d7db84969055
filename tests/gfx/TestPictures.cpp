/*
 * Builds small test pictures with QImage and turns them into encoded file bytes, using Qt's image
 * writer for the formats it can write and assembling GIF, 8-bit run-length bitmaps, icons with
 * several images and SVG by hand. The hand-built encoders share ToIndexed, which gives each pixel
 * a palette index, and Put16/Put32, which append little-endian numbers. The JPEG helpers walk the
 * marker segments with JpegSegmentStarts so that scans can be counted, or the last scan repeated
 * before the end-of-image marker.
 */
#include "gfx/TestPictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace glimmer::test {

namespace {

// Appends the low 16 bits low byte first, so 0x1234 becomes 0x34, 0x12.
void Put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The low half goes first, so 40 becomes 28 00 00 00.
void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The picture's colours as a palette, and each pixel's index.
struct Indexed {
    std::vector<QRgb> Palette;
    std::vector<std::uint8_t> Pixels;  // row by row from the top
};

// Indices follow the order in which colours first appear, scanning rows from the top; red, blue,
// red gives the palette {red, blue} and the pixels 0, 1, 0. A 257th distinct colour throws because
// an index must fit in one byte.
Indexed ToIndexed(const QImage& picture) {
    Indexed indexed;
    std::map<QRgb, std::uint8_t> index;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The alpha byte is masked off, so colours that differ only in alpha share one palette
            // entry.
            const QRgb color = picture.pixel(x, y) & 0x00FFFFFFu;
            auto found = index.find(color);
            if (found == index.end()) {
                if (indexed.Palette.size() == 256) {
                    throw std::runtime_error("more than 256 colours");
                }
                found =
                    index.emplace(color, static_cast<std::uint8_t>(indexed.Palette.size())).first;
                indexed.Palette.push_back(color);
            }
            indexed.Pixels.push_back(found->second);
        }
    }
    return indexed;
}

}  // namespace

QImage Solid(int width, int height, QRgb color) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    return picture;
}

QImage TwoHalves(int width, int height, QRgb left, QRgb right) {
    QImage picture = Solid(width, height, right);
    QPainter painter(&picture);
    // Integer halving: a width of 5 gives 2 left columns and 3 right ones.
    painter.fillRect(0, 0, width / 2, height, QColor::fromRgb(left));
    return picture;
}

Bytes Encode(const QImage& picture, const char* format, int quality) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(picture)) {
        throw std::runtime_error("cannot encode a test picture as " + std::string(format));
    }
    return Bytes(data.begin(), data.end());
}

Bytes EncodeProgressiveJpeg(const QImage& picture) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    if (!writer.write(picture)) {
        throw std::runtime_error("cannot encode a progressive test JPEG");
    }
    return Bytes(data.begin(), data.end());
}

namespace {

// Where each marker segment of a JPEG starts: SOI, the header segments, each scan (its SOS
// segment followed by coded data up to the next marker that is neither a stuffed 0xFF00 nor a
// restart marker), and EOI.
std::vector<std::size_t> JpegSegmentStarts(const Bytes& jpeg) {
    std::vector<std::size_t> starts;
    std::size_t i = 0;
    // Each pass records one segment start and jumps past it; a byte other than 0xFF where a marker
    // should be throws.
    while (i + 1 < jpeg.size()) {
        if (jpeg[i] != 0xFF) {
            throw std::runtime_error("not a JPEG the tests wrote");
        }
        const std::uint8_t marker = jpeg[i + 1];
        starts.push_back(i);
        // SOI and EOI have no length field after the marker.
        if (marker == 0xD8 || marker == 0xD9) {
            i += 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the marker's two, hence the extra
        // 2.
        i += 2 + (static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3]);
        if (marker != 0xDA) {
            continue;
        }
        // Steps through the entropy-coded data: 0xFF00 is a stuffed byte and 0xFFD0 to 0xFFD7 are
        // restart markers inside the scan, so only any other 0xFF pair ends it.
        while (i + 1 < jpeg.size() && !(jpeg[i] == 0xFF && jpeg[i + 1] != 0x00 &&
                                        (jpeg[i + 1] < 0xD0 || jpeg[i + 1] > 0xD7))) {
            ++i;
        }
    }
    return starts;
}

}  // namespace

Bytes RepeatLastJpegScan(const Bytes& jpeg, int copies) {
    const std::vector<std::size_t> starts = JpegSegmentStarts(jpeg);
    // Offset 0 is always SOI, so 0 left here means no scan was found.
    std::size_t lastScan = 0;
    for (std::size_t start : starts) {
        if (jpeg[start + 1] == 0xDA) {
            lastScan = start;
        }
    }
    // The last recorded segment is taken as the end marker, which the next check confirms.
    const std::size_t end = starts.back();  // EOI
    if (lastScan == 0 || jpeg[end + 1] != 0xD9) {
        throw std::runtime_error("a JPEG without scans");
    }
    // The prefix keeps the original last scan, so copies of 0 or less return the input unchanged.
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    for (int copy = 0; copy < copies; ++copy) {
        out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(lastScan),
                   jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    }
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(end), jpeg.end());
    return out;
}

int CountJpegScans(const Bytes& jpeg) {
    int scans = 0;
    for (std::size_t start : JpegSegmentStarts(jpeg)) {
        scans += jpeg[start + 1] == 0xDA ? 1 : 0;
    }
    return scans;
}

Bytes EncodeGif(const QImage& picture) {
    const Indexed indexed = ToIndexed(picture);
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, static_cast<unsigned>(picture.width()));
    Put16(out, static_cast<unsigned>(picture.height()));
    // Bits: global table present, 8-bit colour resolution, size field 7 meaning 2^(7+1) = 256
    // entries.
    out.push_back(0xF7);  // a global colour table of 256 entries
    // Background colour index 0 and no pixel aspect ratio.
    out.push_back(0);
    out.push_back(0);
    for (std::size_t i = 0; i < 256; ++i) {
        const QRgb color = i < indexed.Palette.size() ? indexed.Palette[i] : 0;
        out.push_back(static_cast<std::uint8_t>(qRed(color)));
        out.push_back(static_cast<std::uint8_t>(qGreen(color)));
        out.push_back(static_cast<std::uint8_t>(qBlue(color)));
    }
    // Image descriptor: origin (0, 0), full size, then flags 0 for no local table and no
    // interlace.
    out.push_back(0x2C);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<unsigned>(picture.width()));
    Put16(out, static_cast<unsigned>(picture.height()));
    out.push_back(0);
    out.push_back(8);  // minimum code size
    // 9-bit codes, each pixel a literal, a clear code before the table would need 10 bits.
    Bytes packed;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    auto put = [&](unsigned code) {
        // Codes are packed least significant bit first; at most 7 leftover bits plus 9 new ones
        // means the buffer never holds more than 16.
        bitBuffer |= code << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            packed.push_back(static_cast<std::uint8_t>(bitBuffer & 0xFF));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    for (std::size_t i = 0; i < indexed.Pixels.size(); ++i) {
        // After a clear code the table holds 258 entries, and each later code adds one: 254
        // literals bring it to 511, just under the 512 at which codes would widen to 10 bits.
        if (i % 254 == 0) {
            put(256);
        }
        put(indexed.Pixels[i]);
    }
    put(257);
    // Flushes the up to 7 bits still waiting after the end code 257.
    if (bitCount > 0) {
        packed.push_back(static_cast<std::uint8_t>(bitBuffer & 0xFF));
    }
    // Data goes out in sub-blocks of at most 255 bytes, each led by its length; a zero-length
    // block then ends the image, and 0x3B ends the file.
    for (std::size_t i = 0; i < packed.size(); i += 255) {
        const std::size_t length = std::min<std::size_t>(255, packed.size() - i);
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                   packed.begin() + static_cast<std::ptrdiff_t>(i + length));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

Bytes EncodeRle8Bitmap(const QImage& picture) {
    const Indexed indexed = ToIndexed(picture);
    const int width = picture.width();
    const int height = picture.height();
    Bytes data;
    // Bitmap rows are stored from the bottom row up.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = indexed.Pixels.data() + static_cast<std::size_t>(y) * width;
        int x = 0;
        while (x < width) {
            int run = 1;
            // Only encoded runs are written, each a count from 1 to 255 followed by the palette
            // index.
            while (x + run < width && run < 255 && row[x + run] == row[x]) {
                ++run;
            }
            data.push_back(static_cast<std::uint8_t>(run));
            data.push_back(row[x]);
            x += run;
        }
        data.push_back(0);
        data.push_back(0);  // end of line
    }
    data.push_back(0);
    data.push_back(1);  // end of bitmap
    const std::uint32_t paletteBytes = 256 * 4;
    // 14-byte file header plus 40-byte info header plus a 1024-byte palette puts the pixel data at
    // offset 1078.
    const std::uint32_t offset = 14 + 40 + paletteBytes;
    Bytes out = {'B', 'M'};
    Put32(out, offset + static_cast<std::uint32_t>(data.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 1);  // BI_RLE8
    Put32(out, static_cast<std::uint32_t>(data.size()));
    // Horizontal and vertical resolution fields, in pixels per metre.
    Put32(out, 3780);
    Put32(out, 3780);
    // All 256 palette entries are in use, and 0 marks none of them as important.
    Put32(out, 256);
    Put32(out, 0);
    for (std::size_t i = 0; i < 256; ++i) {
        const QRgb color = i < indexed.Palette.size() ? indexed.Palette[i] : 0;
        // Bitmap palette entries are blue, green, red and a reserved zero byte.
        out.push_back(static_cast<std::uint8_t>(qBlue(color)));
        out.push_back(static_cast<std::uint8_t>(qGreen(color)));
        out.push_back(static_cast<std::uint8_t>(qRed(color)));
        out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes EncodeIcon(const std::vector<QImage>& pictures) {
    std::vector<Bytes> entries;
    for (const QImage& picture : pictures) {
        const int width = picture.width();
        const int height = picture.height();
        Bytes entry;
        // Each entry is a 40-byte info header, pixels written bottom row first as 32-bit values
        // with alpha forced opaque, then an all-zero AND mask.
        Put32(entry, 40);
        Put32(entry, static_cast<std::uint32_t>(width));
        Put32(entry, static_cast<std::uint32_t>(2 * height));  // colour rows, then mask rows
        Put16(entry, 1);
        Put16(entry, 32);
        // Compression, image size, both resolutions and both colour counts are left 0.
        for (int i = 0; i < 6; ++i) {
            Put32(entry, 0);
        }
        for (int y = height - 1; y >= 0; --y) {
            for (int x = 0; x < width; ++x) {
                Put32(entry, picture.pixel(x, y) | 0xFF000000u);
            }
        }
        // Mask rows are padded to 32 bits: a width of 16 gives ((16 + 31) / 32) * 4 = 4 bytes.
        const int maskRowBytes = ((width + 31) / 32) * 4;
        entry.insert(entry.end(), static_cast<std::size_t>(maskRowBytes * height), 0);
        entries.push_back(std::move(entry));
    }
    Bytes out;
    // Directory header: reserved 0, type 1 for an icon, then the image count.
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(pictures.size()));
    // Image data starts after the 6-byte header and a 16-byte directory entry per picture; two
    // pictures start at 38.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Only the low byte is kept, so a size of 256 is written as 0, which the icon format reads
        // as 256.
        out.push_back(static_cast<std::uint8_t>(pictures[i].width() & 0xFF));
        out.push_back(static_cast<std::uint8_t>(pictures[i].height() & 0xFF));
        // No palette colour count, and a reserved zero byte.
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, static_cast<std::uint32_t>(entries[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(entries[i].size());
    }
    for (const Bytes& entry : entries) {
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

}  // namespace glimmer::test

namespace glimmer::test {

// Each row is split into runs of equal colour, and each run becomes a one-pixel-high rectangle
// with crisp edges.
Bytes EncodeSvg(const QImage& picture) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(picture.width()) + "\" height=\"" +
                      std::to_string(picture.height()) + "\">";
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width();) {
            const QRgb colour = picture.pixel(x, y);
            int end = x + 1;
            // Runs compare the whole QRgb, alpha included, though the fill written below drops
            // alpha.
            while (end < picture.width() && picture.pixel(end, y) == colour) {
                ++end;
            }
            // Holds '#', six hex digits and the terminating zero.
            char fill[8];
            std::snprintf(fill, sizeof fill, "#%06x", colour & 0xFFFFFFu);
            svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                   "\" width=\"" + std::to_string(end - x) + "\" height=\"1\" fill=\"" + fill +
                   "\" shape-rendering=\"crispEdges\"/>";
            x = end;
        }
    }
    svg += "</svg>";
    return Bytes(svg.begin(), svg.end());
}

}  // namespace glimmer::test
