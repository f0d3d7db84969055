// Enhanced metafiles through libemf2svg, drawn by QtSvg.
#include <QByteArray>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/Metafile.h"

#include <emf2svg.h>

namespace glimmer {

namespace {

// Reads a little-endian signed 32-bit value. The loop starts at the highest byte (offset + 3) and
// shifts each lower byte in, so the bytes 01 00 00 00 give 1. The caller must make sure that
// offset + 3 lies inside bytes.
std::int32_t ReadInt32(const QByteArray& bytes, int offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    }
    return static_cast<std::int32_t>(value);
}

// The size the header gives: the frame (0.01 mm) at 96 dots per inch, or the bounds in device
// pixels when the frame is empty.
QSize OwnSize(const QByteArray& bytes) {
    // EMR_HEADER: type 1, size, rclBounds (8), rclFrame (24), signature " EMF" at 40.
    if (bytes.size() < 88 || ReadInt32(bytes, 0) != 1 ||
        std::memcmp(bytes.constData() + 40, " EMF", 4) != 0) {
        return {};
    }
    // The subtraction is done in 64 bits, so extreme coordinates cannot overflow. The frame is in
    // 0.01 mm, so a width of 2540 (one inch) becomes 2540 * 96 / 2540 = 96 pixels.
    const auto frameW = static_cast<std::int64_t>(ReadInt32(bytes, 32)) - ReadInt32(bytes, 24);
    const auto frameH = static_cast<std::int64_t>(ReadInt32(bytes, 36)) - ReadInt32(bytes, 28);
    if (frameW > 0 && frameH > 0) {
        // Each side is capped at 1 << 20 so the cast to int cannot overflow. DecodeEmf then
        // rejects any side above 65535.
        return QSize(static_cast<int>(std::min<std::int64_t>(
                         std::llround(static_cast<double>(frameW) * 96.0 / 2540.0), 1 << 20)),
                     static_cast<int>(std::min<std::int64_t>(
                         std::llround(static_cast<double>(frameH) * 96.0 / 2540.0), 1 << 20)));
    }
    // The bounds are inclusive, hence the + 1: left 0 and right 99 give 100 pixels.
    const auto boundsW = static_cast<std::int64_t>(ReadInt32(bytes, 16)) - ReadInt32(bytes, 8) + 1;
    const auto boundsH = static_cast<std::int64_t>(ReadInt32(bytes, 20)) - ReadInt32(bytes, 12) + 1;
    if (boundsW > 0 && boundsH > 0 && boundsW <= (1 << 20) && boundsH <= (1 << 20)) {
        return QSize(static_cast<int>(boundsW), static_cast<int>(boundsH));
    }
    return {};
}

}  // namespace

// The file goes through three steps: its header size, then SVG from emf2svg, then QtSvg rendering.
// maxBytes bounds the picture at 4 bytes a pixel, so a 1000 x 1000 picture needs 4,000,000.
Expected<QImage, Error> DecodeEmf(const std::string& path, qint64 maxBytes) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        // Fails on a damaged file instead of returning a partial picture: either a zero return
        // from emf2svg or empty SVG output counts as damage.
        return Fail("cannot open the file");
    }
    QByteArray bytes = file.readAll();
    const QSize size = OwnSize(bytes);
    if (size.isEmpty() || size.width() > 65535 || size.height() > 65535 ||
        static_cast<qint64>(size.width()) * size.height() * 4 > maxBytes) {
        return Fail("not an enhanced metafile of a usable size");
    }
    generatorOptions options{};
    char nameSpace[] = "";
    options.nameSpace = nameSpace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    // The SVG is asked for at the header's own size, so the render rectangle below maps it one to
    // one.
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    char* svg = nullptr;
    std::size_t svgLength = 0;
    const int converted =
        emf2svg(bytes.data(), static_cast<std::size_t>(bytes.size()), &svg, &svgLength, &options);
    QByteArray svgBytes;
    // The converter's buffer is copied and released with free before its result is checked, so it
    // is freed on both success and failure.
    if (svg != nullptr) {
        svgBytes = QByteArray(svg, static_cast<qsizetype>(svgLength));
        std::free(svg);
    }
    if (converted == 0 || svgBytes.isEmpty()) {
        return Fail("a damaged enhanced metafile");
    }
    QSvgRenderer renderer(svgBytes);
    if (!renderer.isValid()) {
        return Fail("a damaged enhanced metafile");
    }
    // The opaque RGB32 picture is filled with white first, so areas the SVG leaves transparent
    // come out white.
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull()) {
        return Fail("out of memory");
    }
    picture.fill(Qt::white);
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    painter.end();
    return picture;
}

}  // namespace glimmer
