// BlendPixels: the crossfade's mix of two whole frames, with SSE2 and AVX2 forms of the row.
#include <algorithm>

#include "gfx/Bitmap.h"
#include "gfx/PixelBands.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace glimmer {

namespace {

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

void BlendPixels(QImage& dest, const QImage* base, const QImage& top, int weight,
                 PixelBands* bands) {
    if (dest.size() != top.size() || (base && base->size() != top.size()) ||
        !IsPlain32(dest.format()) || dest.format() != top.format() ||
        (base && base->format() != top.format())) {
        return;
    }
    const auto wTop = static_cast<quint32>(std::clamp(weight, 0, 255));
    // Row addresses are taken here, on the calling thread: bits() may detach dest, and bands run
    // on several threads.
    uchar* const destBits = dest.bits();
    const qsizetype destStride = dest.bytesPerLine();
    const uchar* const topBits = top.constBits();
    const qsizetype topStride = top.bytesPerLine();
    const uchar* const baseBits = base ? base->constBits() : nullptr;
    const qsizetype baseStride = base ? base->bytesPerLine() : 0;
    const int width = dest.width();
    auto blendRows = [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            auto* destRow = reinterpret_cast<quint32*>(destBits + destStride * y);
            const auto* topRow = reinterpret_cast<const quint32*>(topBits + topStride * y);
            if (baseBits) {
                BlendRow<true>(destRow, reinterpret_cast<const quint32*>(baseBits + baseStride * y),
                               topRow, width, wTop);
            } else {
                BlendRow<false>(destRow, nullptr, topRow, width, wTop);
            }
        }
    };
    if (bands) {
        bands->Run(dest.height(), width, blendRows);
    } else {
        blendRows(0, dest.height());
    }
}

}  // namespace glimmer
