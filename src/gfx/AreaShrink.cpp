/*
 * Shrinks pictures by area averaging, row by row. TapsFor precomputes each target column's source
 * columns and overlap weights. AddRow reduces each incoming row across into RowSums and adds it,
 * weighted by vertical overlap, to the sums of the current and next target rows. WriteRow divides
 * a completed row down to 8-bit channels. Rows must arrive top to bottom, one call each.
 */
#include "gfx/AreaShrink.h"

#include <algorithm>
#include <utility>

namespace glimmer {

// Lengths are measured in units that make both sides whole: a source pixel is target units long
// and a target pixel source units, so that target pixel i covers [i * source, (i + 1) * source)
// and each target pixel's weights add up to source.
AreaShrinker::Taps AreaShrinker::TapsFor(int source, int target) {
    // Example with source 5 and target 2: target pixel 0 takes weights 2, 2, 1 from source pixels
    // 0, 1, 2, and pixel 1 takes 1, 2, 2 from pixels 2, 3, 4. Each target pixel's weights total 5.
    Taps taps;
    taps.First.resize(static_cast<std::size_t>(target));
    taps.Count.resize(static_cast<std::size_t>(target));
    // Neighbouring target pixels share at most one source pixel, so there are at most source +
    // target − 1 weights.
    taps.Weights.reserve(static_cast<std::size_t>(source) + static_cast<std::size_t>(target));
    for (int i = 0; i < target; ++i) {
        const std::int64_t begin = static_cast<std::int64_t>(i) * source;
        const std::int64_t end = begin + source;
        const auto first = static_cast<int>(begin / target);
        const auto last = static_cast<int>((end - 1) / target);
        taps.First[static_cast<std::size_t>(i)] = first;
        taps.Count[static_cast<std::size_t>(i)] = last - first + 1;
        for (int j = first; j <= last; ++j) {
            const std::int64_t from = std::max(begin, static_cast<std::int64_t>(j) * target);
            const std::int64_t to = std::min(end, static_cast<std::int64_t>(j + 1) * target);
            taps.Weights.push_back(static_cast<std::uint32_t>(to - from));
        }
    }
    return taps;
}

AreaShrinker::AreaShrinker(QSize source, QImage& target)
    : SourceSize(source),
      Target(target),
      Across(TapsFor(source.width(), target.width())),
      RowSums(static_cast<std::size_t>(target.width()) * 3),
      Current(RowSums.size()),
      Next(RowSums.size()) {}

void AreaShrinker::AddRow(const QRgb* row) {
    if (Done()) {
        return;
    }
    // Across: each target pixel sums its source pixels, weighted.
    const std::uint32_t* weight = Across.Weights.data();
    for (std::size_t x = 0; x < Across.First.size(); ++x) {
        const QRgb* in = row + Across.First[x];
        std::uint32_t r = 0;
        std::uint32_t g = 0;
        std::uint32_t b = 0;
        for (int k = 0; k < Across.Count[x]; ++k) {
            // Weights are read in target-pixel order, the order in which TapsFor pushed them.
            const std::uint32_t w = *weight++;
            r += w * qRed(in[k]);
            g += w * qGreen(in[k]);
            b += w * qBlue(in[k]);
        }
        RowSums[3 * x] = r;
        RowSums[3 * x + 1] = g;
        RowSums[3 * x + 2] = b;
    }
    // Down: the source row's part inside the current target row goes there, the rest (a source
    // row is never longer than a target row) to the next one.
    const std::int64_t source = SourceSize.height();
    const std::int64_t target = Target.height();
    // Rows use the same units: source row n spans [n·target, (n+1)·target) and target row t spans
    // [t·source, (t+1)·source).
    const std::int64_t rowBegin = NextSourceRow * target;
    const std::int64_t rowEnd = rowBegin + target;
    const std::int64_t currentEnd = (CurrentTargetRow + 1) * source;
    // With source height 5 and target height 2, source row 2 spans 4..6 against target row 0's
    // 0..5. So 1 unit goes to row 0 and 1 unit to row 1.
    const auto inCurrent = static_cast<std::uint64_t>(
        std::min(rowEnd, currentEnd) - std::max(rowBegin, CurrentTargetRow * source));
    const auto inNext = static_cast<std::uint64_t>(target) - inCurrent;
    for (std::size_t i = 0; i < RowSums.size(); ++i) {
        Current[i] += inCurrent * RowSums[i];
    }
    if (inNext > 0) {
        for (std::size_t i = 0; i < RowSums.size(); ++i) {
            Next[i] += inNext * RowSums[i];
        }
    }
    ++NextSourceRow;
    // Reaching the end of the current target row completes it, and Next becomes the partial sums
    // of the following row.
    if (rowEnd >= currentEnd) {
        WriteRow(CurrentTargetRow, Current);
        std::swap(Current, Next);
        std::fill(Next.begin(), Next.end(), 0);
        ++CurrentTargetRow;
    }
}

void AreaShrinker::WriteRow(int y, const std::vector<std::uint64_t>& sums) {
    if (y >= Target.height()) {
        return;
    }
    // Each target pixel's weights total the source width across times the source height down, so
    // dividing by that product averages. Adding half first rounds to nearest.
    const std::uint64_t total = static_cast<std::uint64_t>(SourceSize.width()) *
                                static_cast<std::uint64_t>(SourceSize.height());
    auto* out = reinterpret_cast<QRgb*>(Target.scanLine(y));
    auto average = [&](std::uint64_t sum) { return static_cast<int>((sum + total / 2) / total); };
    for (int x = 0; x < Target.width(); ++x) {
        const auto i = static_cast<std::size_t>(x) * 3;
        out[x] = qRgb(average(sums[i]), average(sums[i + 1]), average(sums[i + 2]));
    }
}

QImage ShrinkByArea(const QImage& picture, QSize size) {
    // AddRow's split needs a source row no longer than a target row, so no side may grow.
    if (picture.isNull() || size.isEmpty() || size.width() > picture.width() ||
        size.height() > picture.height()) {
        return {};
    }
    // ARGB32 is used as it is because the alpha byte is ignored; other formats are converted
    // first.
    const QImage source =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    QImage shrunk(size, QImage::Format_RGB32);
    if (source.isNull() || shrunk.isNull()) {
        return {};
    }
    AreaShrinker shrinker(source.size(), shrunk);
    for (int y = 0; y < source.height(); ++y) {
        shrinker.AddRow(reinterpret_cast<const QRgb*>(source.constScanLine(y)));
    }
    return shrunk;
}

}  // namespace glimmer
