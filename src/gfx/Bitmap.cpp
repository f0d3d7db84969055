#include "gfx/Bitmap.h"

#include "gfx/PixelBands.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace glimmer {

namespace {

// The rows of a 32-bit picture as plain memory. Taken once on the calling thread (scanLine may
// detach a shared picture, which must not happen on several threads at once); bands then
// address their rows through it.
struct Rows32 {
    explicit Rows32(QImage& picture) : Bits(picture.bits()), Stride(picture.bytesPerLine()) {}
    explicit Rows32(const QImage& picture)
        : Bits(const_cast<uchar*>(picture.constBits())), Stride(picture.bytesPerLine()) {}

    QRgb* Row(int y) const { return reinterpret_cast<QRgb*>(Bits + Stride * y); }

    uchar* Bits;
    qsizetype Stride;
};

// Runs rows(first, last) over top..bottom, split into bands when there are bands to run them on.
template <typename RowRange>
void InBands(PixelBands* bands, int top, int bottom, int width, const RowRange& rows) {
    if (bands == nullptr) {
        rows(top, bottom);
        return;
    }
    bands->Run(bottom - top, width, [&](int first, int last) { rows(top + first, top + last); });
}

// The part of a same-size copy inside both pictures: source rows and columns left..right x
// top..bottom, landing shifted by (dx, dy). Empty when nothing overlaps.
struct SameSizeSpan {
    int Left;
    int Top;
    int Right;
    int Bottom;
    int DX;
    int DY;

    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

// Clips once against both pictures, shifting the other rectangle along.
SameSizeSpan ClipSameSize(const QImage& dest, const Rect& destRect, const QImage& source,
                          const Rect& sourceRect) {
    const int dx = destRect.Left - sourceRect.Left;
    const int dy = destRect.Top - sourceRect.Top;
    return {std::max({sourceRect.Left, 0, -dx}),
            std::max({sourceRect.Top, 0, -dy}),
            std::min({sourceRect.Right, source.width(), dest.width() - dx}),
            std::min({sourceRect.Bottom, source.height(), dest.height() - dy}),
            dx,
            dy};
}

// Copies rows first..last of a clipped same-size span between plain 32-bit pictures.
void CopySpanRows(const Rows32& dest, const Rows32& source, const SameSizeSpan& span, int first,
                  int last) {
    const auto rowBytes = static_cast<std::size_t>(span.Right - span.Left) * 4;
    for (int y = first; y < last; ++y) {
        std::memcpy(dest.Row(y + span.DY) + span.Left + span.DX, source.Row(y) + span.Left,
                    rowBytes);
    }
}

void CopySameSize(QImage& dest, const Rect& destRect, const QImage& source, const Rect& sourceRect,
                  PixelBands* bands) {
    const SameSizeSpan span = ClipSameSize(dest, destRect, source, sourceRect);
    if (span.IsEmpty()) {
        return;
    }
    if (dest.format() == source.format() && IsPlain32(source.format())) {
        const Rows32 to(dest);
        const Rows32 from(source);
        InBands(bands, span.Top, span.Bottom, span.Right - span.Left,
                [&](int first, int last) { CopySpanRows(to, from, span, first, last); });
        return;
    }
    QPainter painter(&dest);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(span.Left + span.DX, span.Top + span.DY), source,
                      QRect(span.Left, span.Top, span.Right - span.Left, span.Bottom - span.Top));
}

// Where dest pixel i of a span of destLength samples a span of sourceLength: the source pixel
// under its centre, floor((i + 0.5)·sourceLength / destLength).
int Sample(int i, int destLength, int sourceLength) {
    return static_cast<int>((2LL * i + 1) * sourceLength / (2LL * destLength));
}

// The run of dest positions along one axis whose samples lie within source: the positions of
// the span destFrom..destTo that are inside dest (0..destLimit) and sample source pixels inside
// 0..sourceLimit. The samples rise with the position, so these form one run.
struct SampledRun {
    int From;
    int To;
};

SampledRun SampledRunOf(int destFrom, int destTo, int destLimit, int sourceFrom, int sourceLimit,
                        int destLength, int sourceLength) {
    int from = std::max(destFrom, 0);
    int to = std::min(destTo, destLimit);
    while (from < to && sourceFrom + Sample(from - destFrom, destLength, sourceLength) < 0) {
        ++from;
    }
    while (to > from &&
           sourceFrom + Sample(to - 1 - destFrom, destLength, sourceLength) >= sourceLimit) {
        --to;
    }
    return {from, to};
}

// One dest row of a stretch from source row in: a plain copy (no horizontal scaling), a fill (a
// one-pixel column, as the line drops stretch) or a gather through the column table.
void StretchRow(QRgb* out, const QRgb* in, const std::vector<int>& columns, int destWidth,
                int sourceWidth) {
    const auto count = static_cast<int>(columns.size());
    if (sourceWidth == destWidth) {
        std::memcpy(out, in + columns.front(), static_cast<std::size_t>(count) * 4);
    } else if (sourceWidth == 1) {
        std::fill(out, out + count, in[columns.front()]);
    } else {
        // A plain loop: hardware gathers measured slower here.
        const int* table = columns.data();
        for (int i = 0; i < count; ++i) {
            out[i] = in[table[i]];
        }
    }
}

// A nearest-neighbour stretch of 32-bit pixels of one format: a table of source columns, and per
// row either a copy of the row above (when both sample the same source row) or a StretchRow.
// Dest pixels that would sample outside source are left alone. Returns false for other formats.
bool Stretch(QImage& dest, const Rect& destRect, const QImage& source, const Rect& sourceRect,
             PixelBands* bands) {
    if (dest.format() != source.format() || !IsPlain32(source.format())) {
        return false;
    }
    const int dw = destRect.Width();
    const int dh = destRect.Height();
    const int sw = sourceRect.Width();
    const int sh = sourceRect.Height();
    // Plain names, not structured bindings: the band lambda below captures them.
    const SampledRun across = SampledRunOf(destRect.Left, destRect.Right, dest.width(),
                                           sourceRect.Left, source.width(), dw, sw);
    const SampledRun down = SampledRunOf(destRect.Top, destRect.Bottom, dest.height(),
                                         sourceRect.Top, source.height(), dh, sh);
    const int left = across.From;
    const int right = across.To;
    const int top = down.From;
    const int bottom = down.To;
    if (right <= left || bottom <= top) {
        return true;
    }
    std::vector<int> columns(static_cast<std::size_t>(right - left));
    for (int x = left; x < right; ++x) {
        columns[static_cast<std::size_t>(x - left)] =
            sourceRect.Left + Sample(x - destRect.Left, dw, sw);
    }
    const Rows32 to(dest);
    const Rows32 from(source);
    // Each band starts afresh: its first row never copies a row of another band.
    InBands(bands, top, bottom, right - left, [&](int first, int last) {
        int previous = -1;
        for (int y = first; y < last; ++y) {
            const int sy = sourceRect.Top + Sample(y - destRect.Top, dh, sh);
            QRgb* out = to.Row(y) + left;
            if (sy == previous) {
                std::memcpy(out, to.Row(y - 1) + left, static_cast<std::size_t>(right - left) * 4);
                continue;
            }
            StretchRow(out, from.Row(sy), columns, dw, sw);
            previous = sy;
        }
    });
    return true;
}

}  // namespace

bool IsPlain32(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ||
           format == QImage::Format_ARGB32;
}

void CopyThroughRegion(QImage& dest, const QImage& source, const QRegion& region,
                       PixelBands* bands) {
    if (region.isEmpty()) {
        return;
    }
    if (bands == nullptr || dest.format() != source.format() || !IsPlain32(source.format())) {
        for (const QRect& rect : region) {
            const Rect box{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
            CopySameSize(dest, box, source, box, nullptr);
        }
        return;
    }
    // Bands of the region's rows: each copies the part of every rectangle within its rows. The
    // rectangles come in rows from top to bottom, so a band starts at the first that reaches it.
    const Rows32 to(dest);
    const Rows32 from(source);
    const QRect bounds = region.boundingRect();
    const auto rects = region.begin();
    const auto end = region.end();
    InBands(bands, bounds.top(), bounds.bottom() + 1, bounds.width(), [&](int first, int last) {
        auto rect = std::partition_point(rects, end,
                                         [first](const QRect& r) { return r.bottom() < first; });
        for (; rect != end && rect->top() < last; ++rect) {
            const Rect box{rect->left(), std::max(rect->top(), first), rect->right() + 1,
                           std::min(rect->bottom() + 1, last)};
            const SameSizeSpan span = ClipSameSize(dest, box, source, box);
            if (!span.IsEmpty()) {
                CopySpanRows(to, from, span, span.Top, span.Bottom);
            }
        }
    });
}

void CopyPixels(QImage& dest, const Rect& destRect, const QImage& source, const Rect& sourceRect,
                PixelBands* bands) {
    if (destRect.IsEmpty() || sourceRect.IsEmpty() || dest.isNull() || source.isNull()) {
        return;
    }
    if (destRect.Width() == sourceRect.Width() && destRect.Height() == sourceRect.Height()) {
        CopySameSize(dest, destRect, source, sourceRect, bands);
        return;
    }
    if (Stretch(dest, destRect, source, sourceRect, bands)) {
        return;
    }
    // A stretched copy; the painter clips to dest, and the source rectangle is clipped in
    // proportion so that no pixel outside source is sampled.
    const QRect sourceBounds = source.rect().intersected(sourceRect.ToQRect());
    if (sourceBounds.isEmpty()) {
        return;
    }
    const double scaleX = double(destRect.Width()) / sourceRect.Width();
    const double scaleY = double(destRect.Height()) / sourceRect.Height();
    const QRectF target(destRect.Left + (sourceBounds.left() - sourceRect.Left) * scaleX,
                        destRect.Top + (sourceBounds.top() - sourceRect.Top) * scaleY,
                        sourceBounds.width() * scaleX, sourceBounds.height() * scaleY);
    QPainter painter(&dest);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target, source, QRectF(sourceBounds));
}

QImage NewFrame(int width, int height, QImage::Format format) {
#if defined(__linux__)
    constexpr std::size_t HugePage = std::size_t{2} << 20;
    if (width > 0 && height > 0 && IsPlain32(format)) {
        const std::size_t bytesPerLine = static_cast<std::size_t>(width) * 4;
        const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(height);
        if (bytes >= HugePage) {
            const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
            if (void* memory = std::aligned_alloc(HugePage, rounded)) {
                // Only a hint: without huge pages the buffer is simply made of small ones.
                madvise(memory, rounded, MADV_HUGEPAGE);
                return QImage(
                    static_cast<uchar*>(memory), width, height,
                    static_cast<qsizetype>(bytesPerLine), format,
                    [](void* pixels) { std::free(pixels); }, memory);
            }
        }
    }
#endif
    return QImage(width, height, format);
}

QImage DetachedCopy(const QImage& picture, QImage::Format format) {
    if (picture.format() != format) {
        return picture.convertToFormat(format);
    }
    QImage copy = NewFrame(picture.width(), picture.height(), format);
    const Rect whole{0, 0, picture.width(), picture.height()};
    CopyPixels(copy, whole, picture, whole);
    return copy;
}

}  // namespace glimmer
