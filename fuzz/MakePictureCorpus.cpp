// Writes the seed corpus of fuzz-pictures: one small picture of each format the loader reads,
// each behind the two bytes that pick its extension and the reduction (see FuzzPictures.cpp).
//
//   fuzz-make-picture-corpus DIR
//
// Qt writes the BMP, ICO, JPEG (baseline and progressive), PNG and TIFF seeds; the GIF, the RLE8
// bitmap and the two metafiles are assembled here byte by byte.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Extension indices of FuzzPictures.cpp.
enum Format : std::uint8_t { Bmp, Rle, Ico, Wmf, Emf, Jpg, Gif, Png, Tif };

void Put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

QImage Picture() {
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 6, 8, Qt::red);
    painter.fillRect(6, 4, 6, 4, Qt::blue);
    return picture;
}

Bytes Encode(const QImage& picture, const char* format, bool progressive = false) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return Bytes(data.begin(), data.end());
}

// A 4 x 2 GIF of two colours, its pixel codes stored without compression (LZW minimum code size
// 2, a clear code before every three pixels).
Bytes GifSeed() {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0x80, 0, 0};
    for (int c : {255, 0, 0, 0, 0, 255}) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    for (int c : {0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0, 2}) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    // Codes of 3 bits: clear (4), then 0 1 0 1 0 1 0 1 split by clears, end (5), packed LSB first.
    const std::vector<int> codes = {4, 0, 1, 0, 4, 1, 0, 1, 4, 0, 1, 5};
    Bytes packed;
    std::uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        bits |= static_cast<std::uint32_t>(code) << count;
        count += 3;
        while (count >= 8) {
            packed.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) {
        packed.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    }
    out.push_back(static_cast<std::uint8_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

// A 4 x 2 RLE8 bitmap of two colours.
Bytes Rle8Seed() {
    const Bytes pixels = {2, 0, 2, 1, 0, 0, 4, 1, 0, 1};  // runs, end of line, run, end of bitmap
    Bytes out = {'B', 'M'};
    Put32(out, 14 + 40 + 8 + static_cast<std::uint32_t>(pixels.size()));
    Put32(out, 0);
    Put32(out, 14 + 40 + 8);
    for (std::uint32_t v : {40u, 4u, 2u}) {
        Put32(out, v);
    }
    Put16(out, 1);
    Put16(out, 8);
    for (std::uint32_t v : {1u, static_cast<std::uint32_t>(pixels.size()), 2835u, 2835u, 2u, 0u,
                            0x0000FFu, 0xFF0000u}) {
        Put32(out, v);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A placeable metafile of 40 x 20 units at 96 an inch: a red rectangle and a line.
Bytes WmfSeed() {
    Bytes records;
    auto record = [&](unsigned function, std::initializer_list<unsigned> words) {
        Put32(records, 3 + static_cast<std::uint32_t>(words.size()));
        Put16(records, function);
        for (unsigned word : words) {
            Put16(records, word);
        }
    };
    record(0x020B, {0, 0});
    record(0x020C, {20, 40});
    record(0x02FC, {0, 0x00FF, 0x0000, 0});
    record(0x012D, {0});
    record(0x041B, {15, 30, 5, 5});
    record(0x0213, {19, 39});  // LineTo
    record(0x0000, {});
    Bytes out;
    Put32(out, 0x9AC6CDD7);
    Put16(out, 0);
    for (unsigned v : {0u, 0u, 40u, 20u, 96u}) {
        Put16(out, v);
    }
    Put32(out, 0);
    unsigned checksum = 0;
    for (std::size_t i = 0; i < 20; i += 2) {
        checksum ^= static_cast<unsigned>(out[i] | out[i + 1] << 8);
    }
    Put16(out, checksum);
    for (unsigned v : {1u, 9u, 0x0300u}) {
        Put16(out, v);
    }
    Put32(out, 9 + static_cast<std::uint32_t>(records.size()) / 2);
    Put16(out, 1);
    Put32(out, 7);
    Put16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// An enhanced metafile of 40 x 20 pixels: a red brush and a polygon.
Bytes EmfSeed() {
    Bytes records;
    for (std::uint32_t v : {39u, 24u, 1u, 0u, 0x0000FFu, 0u, 37u, 12u, 1u}) {
        Put32(records, v);
    }
    for (std::uint32_t v : {86u, 40u, 0u, 0u, 39u, 19u, 3u}) {
        Put32(records, v);
    }
    for (unsigned v : {0u, 0u, 39u, 0u, 20u, 19u}) {
        Put16(records, v);
    }
    for (std::uint32_t v : {14u, 20u, 0u, 0u, 20u}) {
        Put32(records, v);
    }
    Bytes out;
    for (std::uint32_t v : {1u, 88u, 0u, 0u, 39u, 19u, 0u, 0u, 1058u, 529u, 0x464D4520u, 0x10000u,
                            88u + static_cast<std::uint32_t>(records.size()), 5u}) {
        Put32(out, v);
    }
    Put16(out, 2);
    Put16(out, 0);
    for (std::uint32_t v : {0u, 0u, 0u, 1920u, 1080u, 508u, 286u}) {
        Put32(out, v);
    }
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

bool Write(const std::string& folder, const char* name, Format format, std::uint8_t reduction,
           const Bytes& file) {
    Bytes input = {static_cast<std::uint8_t>(format), reduction};
    input.insert(input.end(), file.begin(), file.end());
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(input.data()),
              static_cast<std::streamsize>(input.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-make-picture-corpus DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const std::string folder = argv[1];
    const QImage picture = Picture();
    const bool written =
        Write(folder, "seed-bmp", Bmp, 0, Encode(picture, "bmp")) &&
        Write(folder, "seed-rle8", Rle, 0, Rle8Seed()) &&
        Write(folder, "seed-ico", Ico, 0, Encode(picture, "ico")) &&
        Write(folder, "seed-wmf", Wmf, 0, WmfSeed()) &&
        Write(folder, "seed-emf", Emf, 0, EmfSeed()) &&
        Write(folder, "seed-jpg", Jpg, 0, Encode(picture, "jpg")) &&
        Write(folder, "seed-jpg-progressive-half", Jpg, 1, Encode(picture, "jpg", true)) &&
        Write(folder, "seed-gif", Gif, 0, GifSeed()) &&
        Write(folder, "seed-png", Png, 0, Encode(picture, "png")) &&
        Write(folder, "seed-tif", Tif, 0, Encode(picture, "tiff"));
    if (!written) {
        std::fprintf(stderr, "fuzz-make-picture-corpus: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
