// Shrinking a picture by area averaging, row by row.
//
// Every pixel of the smaller picture is the average of the part of the larger picture it
// covers, each source pixel weighted by how much of it lies inside: the smooth reduction that
// photographs need (no aliasing of fine texture, as point or bilinear sampling gives when a
// picture is more than halved). The source is fed one row at a time, so a decoder can shrink a
// picture while it decodes it and never hold the large picture whole. A side that is not
// shrunk (the same length) is copied exactly.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

namespace glimmer {

class AreaShrinker {
public:
    // Shrinks a picture of source's size into target, which must be a 32-bit picture no larger
    // than source on either side (and not empty). target must outlive the shrinker.
    AreaShrinker(QSize source, QImage& target);

    // Adds the next row of the source: source.width() pixels 0xffRRGGBB (the alpha byte is
    // ignored). The target's rows are written as soon as all the rows they cover are in.
    void AddRow(const QRgb* row);

    // Whether every row of the source has been added.
    bool Done() const { return NextSourceRow == SourceSize.height(); }

private:
    // The source pixels that make one target pixel along a side, with their weights.
    struct Taps {
        std::vector<int> First;              // per target pixel, its first source pixel
        std::vector<int> Count;              // per target pixel, how many source pixels
        std::vector<std::uint32_t> Weights;  // all target pixels' weights, in order
    };
    static Taps TapsFor(int source, int target);

    void WriteRow(int y, const std::vector<std::uint64_t>& sums);

    QSize SourceSize;
    QImage& Target;
    Taps Across;
    std::vector<std::uint32_t> RowSums;  // the current source row shrunk across, 3 per pixel
    // Sums of the target row under way and of the next one, 3 per pixel: a source row may lie
    // across the boundary of two target rows.
    std::vector<std::uint64_t> Current;
    std::vector<std::uint64_t> Next;
    int NextSourceRow = 0;
    int CurrentTargetRow = 0;
};

// picture shrunk to size by area averaging; size must be no larger than picture on either side.
// A null picture when memory runs out.
QImage ShrinkByArea(const QImage& picture, QSize size);

}  // namespace glimmer
