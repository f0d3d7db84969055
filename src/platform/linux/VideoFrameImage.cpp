/*
 * Converts a decoded YCbCr video frame into an opaque Format_RGB32 QImage, one row at a time.
 * ConvertVideoFrame maps the frame and uses LayoutOf to find each row's luma and chroma samples.
 * TablesFor picks fixed-point tables for the frame's colour space and range, and ConvertRow turns
 * each luma sample and its chroma pair into a pixel through Pixel. Pixel formats that LayoutOf
 * does not describe are unmapped and passed to QVideoFrame::toImage instead. Each set of tables is
 * built on first use and then shared by every later call.
 */
#include "platform/linux/VideoFrameImage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace glimmer {

namespace {

// Fixed-point tables of one colour matrix and range: R = Y + RCr, G = Y + GCb + GCr,
// B = Y + BCb, each in 1/65536 of a level.
struct YCbCrTables {
    std::array<int, 256> Y{};
    std::array<int, 256> RCr{};
    std::array<int, 256> GCb{};
    std::array<int, 256> GCr{};
    std::array<int, 256> BCb{};
};

YCbCrTables MakeTables(double kr, double kb, bool fullRange) {
    constexpr double one = 65536.0;
    const double kg = 1.0 - kr - kb;
    // Limited range stretches luma 16..235 (219 levels) and chroma 16..240 (224 levels) to full
    // scale, so Y=235 gives (235-16)*255/219 = 255 and Y=16 gives 0.
    const double yScale = fullRange ? 1.0 : 255.0 / 219.0;
    const double yOffset = fullRange ? 0.0 : 16.0;
    const double cScale = fullRange ? 1.0 : 255.0 / 224.0;
    YCbCrTables t;
    for (int v = 0; v < 256; ++v) {
        const double c = (v - 128) * cScale;
        // Half a level is added once, in Y, so that the shift in Pixel rounds.
        t.Y[static_cast<std::size_t>(v)] =
            static_cast<int>(std::lround(((v - yOffset) * yScale + 0.5) * one));
        // For BT.601, 2*(1-0.299) = 1.402, so full-range Cr=255 (c=127) adds about 178 levels to
        // red. Casting to int truncates toward zero.
        t.RCr[static_cast<std::size_t>(v)] = static_cast<int>(c * 2.0 * (1.0 - kr) * one);
        t.BCb[static_cast<std::size_t>(v)] = static_cast<int>(c * 2.0 * (1.0 - kb) * one);
        t.GCb[static_cast<std::size_t>(v)] =
            static_cast<int>(-c * 2.0 * kb * (1.0 - kb) / kg * one);
        t.GCr[static_cast<std::size_t>(v)] =
            static_cast<int>(-c * 2.0 * kr * (1.0 - kr) / kg * one);
    }
    return t;
}

const YCbCrTables& TablesFor(const QVideoFrameFormat& format) {
    // Function-local statics are each built once, on the first call, and C++ makes that
    // initialisation thread-safe.
    static const YCbCrTables bt601Limited = MakeTables(0.299, 0.114, false);
    static const YCbCrTables bt601Full = MakeTables(0.299, 0.114, true);
    static const YCbCrTables bt709Limited = MakeTables(0.2126, 0.0722, false);
    static const YCbCrTables bt709Full = MakeTables(0.2126, 0.0722, true);
    static const YCbCrTables bt2020Limited = MakeTables(0.2627, 0.0593, false);
    static const YCbCrTables bt2020Full = MakeTables(0.2627, 0.0593, true);
    // Any range other than Full, including an unknown one, uses the limited-range tables.
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    switch (format.colorSpace()) {
        case QVideoFrameFormat::ColorSpace_BT709:
            return full ? bt709Full : bt709Limited;
        case QVideoFrameFormat::ColorSpace_BT2020:
            return full ? bt2020Full : bt2020Limited;
        default:
            // BT.601 is what decoders assume for a clip that does not say.
            return full ? bt601Full : bt601Limited;
    }
}

inline std::uint32_t Pixel(const YCbCrTables& t, int y, int cb, int cr) {
    const int luma = t.Y[static_cast<std::size_t>(y)];
    const auto level = [](int value) {
        // The top bits are kept as the whole level. Because of the half level added in Y, this
        // rounds to nearest. Clamping catches chroma combinations that land outside 0..255.
        return static_cast<std::uint32_t>(std::clamp(value >> 16, 0, 255));
    };
    const std::uint32_t r = level(luma + t.RCr[static_cast<std::size_t>(cr)]);
    const std::uint32_t g =
        level(luma + t.GCb[static_cast<std::size_t>(cb)] + t.GCr[static_cast<std::size_t>(cr)]);
    const std::uint32_t b = level(luma + t.BCb[static_cast<std::size_t>(cb)]);
    // Alpha is forced to opaque, and the channels are packed as 0xAARRGGBB, the word layout of
    // Format_RGB32.
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Where one row's samples are: a luma row and the chroma samples that go with it, each chroma
// pointer advancing by its step every chromaEvery luma samples.
struct RowLayout {
    const uchar* Y;
    // Bytes between consecutive luma samples of the row.
    int YStep;
    const uchar* Cb;
    const uchar* Cr;
    // Bytes between consecutive samples of one chroma component.
    int CStep;
    int ChromaEvery;  // luma samples per chroma sample along the row
};

void ConvertRow(const YCbCrTables& t, const RowLayout& row, int width, std::uint32_t* out) {
    if (row.ChromaEvery == 2) {
        // Each pair of luma samples shares one chroma sample.
        for (int x = 0; x + 1 < width; x += 2) {
            const int c = (x / 2) * row.CStep;
            const int cb = row.Cb[c];
            const int cr = row.Cr[c];
            out[x] = Pixel(t, row.Y[x * row.YStep], cb, cr);
            out[x + 1] = Pixel(t, row.Y[(x + 1) * row.YStep], cb, cr);
        }
        // For width 5 the loop covers x=0..3, and x=4 then uses chroma index 2 on its own.
        if (width % 2 == 1) {
            const int x = width - 1;
            const int c = (x / 2) * row.CStep;
            out[x] = Pixel(t, row.Y[x * row.YStep], row.Cb[c], row.Cr[c]);
        }
        return;
    }
    // Reached when every pixel has its own chroma sample, as in AYUV.
    for (int x = 0; x < width; ++x) {
        const int c = x * row.CStep;
        out[x] = Pixel(t, row.Y[x * row.YStep], row.Cb[c], row.Cr[c]);
    }
}

// The layout of row y of a mapped frame, or nullopt for a pixel format not handled here.
std::optional<RowLayout> LayoutOf(const QVideoFrame& frame, int y) {
    const auto plane = [&](int index) { return frame.bits(index); };
    const auto stride = [&](int index) { return frame.bytesPerLine(index); };
    switch (frame.pixelFormat()) {
        case QVideoFrameFormat::Format_YUV420P:
        case QVideoFrameFormat::Format_YV12: {
            const bool yv12 = frame.pixelFormat() == QVideoFrameFormat::Format_YV12;
            // With 4:2:0, two luma rows share one chroma row, hence y/2. YV12 stores V before U,
            // so the plane indices swap.
            const uchar* u = plane(yv12 ? 2 : 1) + (y / 2) * stride(yv12 ? 2 : 1);
            const uchar* v = plane(yv12 ? 1 : 2) + (y / 2) * stride(yv12 ? 1 : 2);
            return RowLayout{plane(0) + y * stride(0), 1, u, v, 1, 2};
        }
        case QVideoFrameFormat::Format_YUV422P:
            return RowLayout{plane(0) + y * stride(0), 1, plane(1) + y * stride(1),
                             plane(2) + y * stride(2), 1, 2};
        case QVideoFrameFormat::Format_NV12:
        case QVideoFrameFormat::Format_NV21: {
            // Chroma is interleaved in one half-height plane: U then V for NV12, V then U for
            // NV21, so each component steps 2 bytes.
            const uchar* uv = plane(1) + (y / 2) * stride(1);
            const bool nv21 = frame.pixelFormat() == QVideoFrameFormat::Format_NV21;
            return RowLayout{plane(0) + y * stride(0), 1, nv21 ? uv + 1 : uv,
                             nv21 ? uv : uv + 1,       2, 2};
        }
        case QVideoFrameFormat::Format_YUYV: {
            const uchar* row = plane(0) + y * stride(0);
            // Each 4-byte group is Y0 U Y1 V.
            return RowLayout{row, 2, row + 1, row + 3, 4, 2};
        }
        case QVideoFrameFormat::Format_UYVY: {
            const uchar* row = plane(0) + y * stride(0);
            // Each 4-byte group is U Y0 V Y1.
            return RowLayout{row + 1, 2, row, row + 2, 4, 2};
        }
        case QVideoFrameFormat::Format_AYUV:
        case QVideoFrameFormat::Format_AYUV_Premultiplied: {
            const uchar* row = plane(0) + y * stride(0);
            // Each pixel is 4 bytes, A Y U V. The alpha byte is never read.
            return RowLayout{row + 1, 4, row + 2, row + 3, 4, 1};
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

bool ConvertVideoFrame(const QVideoFrame& frame, QImage& picture) {
    QVideoFrame mapped(frame);
    if (!mapped.isValid() || mapped.size().isEmpty()) {
        return false;
    }
    if (!mapped.map(QVideoFrame::ReadOnly)) {
        return false;
    }
    const int width = mapped.width();
    const int height = mapped.height();
    // Row 0's layout only tests whether the format is handled. The loop below recomputes the
    // layout for every row.
    if (!LayoutOf(mapped, 0)) {
        // Unmapped first, so the frame is not left mapped on the fallback path.
        mapped.unmap();
        const QImage converted = frame.toImage();
        if (converted.isNull()) {
            return false;
        }
        picture = converted.convertToFormat(QImage::Format_RGB32);
        return true;
    }
    // The existing picture is reused only when both its size and format already match. Otherwise
    // it is reallocated, and the result is null if allocation fails.
    if (picture.size() != mapped.size() || picture.format() != QImage::Format_RGB32) {
        picture = QImage(mapped.size(), QImage::Format_RGB32);
        if (picture.isNull()) {
            mapped.unmap();
            return false;
        }
    }
    const YCbCrTables& tables = TablesFor(mapped.surfaceFormat());
    for (int y = 0; y < height; ++y) {
        // Dereferencing is sound because the pixel format was checked above and does not depend on
        // the row.
        ConvertRow(tables, *LayoutOf(mapped, y), width,
                   reinterpret_cast<std::uint32_t*>(picture.scanLine(y)));
    }
    mapped.unmap();
    return true;
}

}  // namespace glimmer
