#include "transitions/Blit.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace glimmer {

namespace {

bool IsPlain32(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ||
           format == QImage::Format_ARGB32;
}

// Same-size copy: clip once against both pictures, shifting the other rectangle along.
void CopySameSize(QImage& dest, PixelRect destRect, const QImage& source, PixelRect sourceRect) {
    const int dx = destRect.Left - sourceRect.Left;
    const int dy = destRect.Top - sourceRect.Top;
    int left = std::max({sourceRect.Left, 0, -dx});
    int top = std::max({sourceRect.Top, 0, -dy});
    int right = std::min({sourceRect.Right, source.width(), dest.width() - dx});
    int bottom = std::min({sourceRect.Bottom, source.height(), dest.height() - dy});
    if (right <= left || bottom <= top) {
        return;
    }
    if (dest.format() == source.format() && IsPlain32(source.format())) {
        const auto rowBytes = static_cast<std::size_t>(right - left) * 4;
        for (int y = top; y < bottom; ++y) {
            std::memcpy(dest.scanLine(y + dy) + static_cast<std::size_t>(left + dx) * 4,
                        source.constScanLine(y) + static_cast<std::size_t>(left) * 4, rowBytes);
        }
        return;
    }
    QPainter painter(&dest);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(left + dx, top + dy), source,
                      QRect(left, top, right - left, bottom - top));
}

// Where dest pixel i of a span of destLength samples a span of sourceLength: the source pixel
// under its centre, floor((i + 0.5)·sourceLength / destLength).
int Sample(int i, int destLength, int sourceLength) {
    return static_cast<int>((2LL * i + 1) * sourceLength / (2LL * destLength));
}

// A nearest-neighbour stretch of 32-bit pixels of one format: a table of source columns, and per
// row either a copy of the row above (when both sample the same source row), a plain row copy
// (no horizontal scaling), a fill (a one-pixel column, as the line drops stretch) or a gather. Dest
// pixels that would sample outside source are left alone. Returns false for other formats.
bool Stretch(QImage& dest, const PixelRect& destRect, const QImage& source,
             const PixelRect& sourceRect) {
    if (dest.format() != source.format() || !IsPlain32(source.format())) {
        return false;
    }
    auto range = [](int destFrom, int destTo, int destLimit, int sourceFrom, int sourceLength,
                    int sourceLimit, int destLength) {
        // The dest positions within dest whose samples lie within source; the samples rise
        // with the position, so these form one run.
        int from = std::max(destFrom, 0);
        int to = std::min(destTo, destLimit);
        while (from < to && sourceFrom + Sample(from - destFrom, destLength, sourceLength) < 0) {
            ++from;
        }
        while (to > from &&
               sourceFrom + Sample(to - 1 - destFrom, destLength, sourceLength) >= sourceLimit) {
            --to;
        }
        return std::pair{from, to};
    };
    const int dw = destRect.Width();
    const int dh = destRect.Height();
    const int sw = sourceRect.Width();
    const int sh = sourceRect.Height();
    const auto [left, right] =
        range(destRect.Left, destRect.Right, dest.width(), sourceRect.Left, sw, source.width(), dw);
    const auto [top, bottom] = range(destRect.Top, destRect.Bottom, dest.height(), sourceRect.Top,
                                     sh, source.height(), dh);
    if (right <= left || bottom <= top) {
        return true;
    }
    std::vector<int> columns(static_cast<std::size_t>(right - left));
    for (int x = left; x < right; ++x) {
        columns[static_cast<std::size_t>(x - left)] =
            sourceRect.Left + Sample(x - destRect.Left, dw, sw);
    }
    const auto rowBytes = static_cast<std::size_t>(right - left) * 4;
    int previous = -1;
    for (int y = top; y < bottom; ++y) {
        const int sy = sourceRect.Top + Sample(y - destRect.Top, dh, sh);
        auto* out = reinterpret_cast<QRgb*>(dest.scanLine(y)) + left;
        if (sy == previous) {
            std::memcpy(out, reinterpret_cast<const QRgb*>(dest.constScanLine(y - 1)) + left,
                        rowBytes);
            continue;
        }
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        if (sw == dw) {
            std::memcpy(out, in + columns.front(), rowBytes);
        } else if (sw == 1) {
            std::fill(out, out + (right - left), in[columns.front()]);
        } else {
            // A plain loop: hardware gathers measured slower here.
            const int* table = columns.data();
            const int count = right - left;
            for (int i = 0; i < count; ++i) {
                out[i] = in[table[i]];
            }
        }
        previous = sy;
    }
    return true;
}

constexpr quint32 Black = 0xff000000u;  // opaque black

// One byte mixed from top and base with weights wTop + wBase = 255, rounded to nearest:
// t / 255 is (t + 128 + ((t + 128) >> 8)) >> 8, exact for every t up to 255·255.
inline quint32 MixByte(quint32 top, quint32 base, quint32 wTop, quint32 wBase) {
    const quint32 t = top * wTop + base * wBase + 128;
    return (t + (t >> 8)) >> 8;
}

inline quint32 MixPixel(quint32 top, quint32 base, quint32 wTop, quint32 wBase) {
    quint32 pixel = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        pixel |= MixByte((top >> shift) & 0xff, (base >> shift) & 0xff, wTop, wBase) << shift;
    }
    return pixel;
}

// One row of BlendPixels; base is null for black. The vector forms mix 16-bit lanes, where
// (t + 128)·257 >> 16 is the same rounded t / 255 as MixByte's.
template <bool WithBase>
int BlendRowScalar(quint32* dest, const quint32* base, const quint32* top, int from, int width,
                   quint32 wTop) {
    for (int x = from; x < width; ++x) {
        dest[x] = MixPixel(top[x], WithBase ? base[x] : Black, wTop, 255 - wTop);
    }
    return width;
}

#if defined(__x86_64__)
// Four pixels at a time; SSE2 is part of every x86-64.
template <bool WithBase>
int BlendRowSse2(quint32* dest, const quint32* base, const quint32* top, int width, quint32 wTop) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i topWeight = _mm_set1_epi16(static_cast<short>(wTop));
    const __m128i baseWeight = _mm_set1_epi16(static_cast<short>(255 - wTop));
    const __m128i half = _mm_set1_epi16(128);
    const __m128i by257 = _mm_set1_epi16(257);
    auto mix = [&](__m128i t, __m128i b) {
        const __m128i sum =
            _mm_add_epi16(_mm_mullo_epi16(t, topWeight), _mm_mullo_epi16(b, baseWeight));
        return _mm_mulhi_epu16(_mm_add_epi16(sum, half), by257);
    };
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
        __m128i b = _mm_set1_epi32(static_cast<int>(Black));
        if constexpr (WithBase) {
            b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + x));
        }
        const __m128i low = mix(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + x), _mm_packus_epi16(low, high));
    }
    return x;
}

__attribute__((target("avx2"), always_inline)) inline __m256i Mix256(__m256i t, __m256i b,
                                                                     __m256i topWeight,
                                                                     __m256i baseWeight) {
    const __m256i sum =
        _mm256_add_epi16(_mm256_mullo_epi16(t, topWeight), _mm256_mullo_epi16(b, baseWeight));
    return _mm256_mulhi_epu16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)),
                              _mm256_set1_epi16(257));
}

// Eight pixels at a time, on processors that have AVX2.
template <bool WithBase>
__attribute__((target("avx2"))) int BlendRowAvx2(quint32* dest, const quint32* base,
                                                 const quint32* top, int width, quint32 wTop) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i topWeight = _mm256_set1_epi16(static_cast<short>(wTop));
    const __m256i baseWeight = _mm256_set1_epi16(static_cast<short>(255 - wTop));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x));
        __m256i b = _mm256_set1_epi32(static_cast<int>(Black));
        if constexpr (WithBase) {
            b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + x));
        }
        // Unpacking works within each 128-bit half, and packing puts the halves back in place.
        const __m256i low = Mix256(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(b, zero),
                                   topWeight, baseWeight);
        const __m256i high = Mix256(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(b, zero),
                                    topWeight, baseWeight);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + x), _mm256_packus_epi16(low, high));
    }
    return x;
}
#endif

template <bool WithBase>
void BlendRow(quint32* dest, const quint32* base, const quint32* top, int width, quint32 wTop) {
    int done = 0;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    done = avx2 ? BlendRowAvx2<WithBase>(dest, base, top, width, wTop)
                : BlendRowSse2<WithBase>(dest, base, top, width, wTop);
#endif
    BlendRowScalar<WithBase>(dest, base, top, done, width, wTop);
}

}  // namespace

void CopyThroughRegion(QImage& dest, const QImage& source, const QRegion& region) {
    for (const QRect& rect : region) {
        const PixelRect box{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
        CopySameSize(dest, box, source, box);
    }
}

void BlendPixels(QImage& dest, const QImage* base, const QImage& top, int weight) {
    if (dest.size() != top.size() || (base && base->size() != top.size()) ||
        !IsPlain32(dest.format()) || dest.format() != top.format() ||
        (base && base->format() != top.format())) {
        return;
    }
    const auto wTop = static_cast<quint32>(std::clamp(weight, 0, 255));
    for (int y = 0; y < dest.height(); ++y) {
        const auto* topRow = reinterpret_cast<const quint32*>(top.constScanLine(y));
        auto* destRow = reinterpret_cast<quint32*>(dest.scanLine(y));
        if (base) {
            BlendRow<true>(destRow, reinterpret_cast<const quint32*>(base->constScanLine(y)),
                           topRow, dest.width(), wTop);
        } else {
            BlendRow<false>(destRow, nullptr, topRow, dest.width(), wTop);
        }
    }
}

void CopyPixels(QImage& dest, const PixelRect& destRect, const QImage& source,
                const PixelRect& sourceRect) {
    if (destRect.IsEmpty() || sourceRect.IsEmpty() || dest.isNull() || source.isNull()) {
        return;
    }
    if (destRect.Width() == sourceRect.Width() && destRect.Height() == sourceRect.Height()) {
        CopySameSize(dest, destRect, source, sourceRect);
        return;
    }
    if (Stretch(dest, destRect, source, sourceRect)) {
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
    const PixelRect whole{0, 0, picture.width(), picture.height()};
    CopyPixels(copy, whole, picture, whole);
    return copy;
}

}  // namespace glimmer
