/*
 * Turns triangles, rounded boxes and ellipses into QRegions by scan-converting each shape row by
 * row inside a clip rectangle. Each Add method works out, for every row, the range of x where
 * pixel centres fall inside the shape and passes it to AddCentres. AddCentres rounds that range to
 * whole pixels, clips it, files it under its row and widens FirstRow/LastRow. Take merges each
 * row's spans, groups equal rows into bands and packs them into one QRegion, then leaves the
 * builder empty for reuse. The free functions each run one builder for a single shape.
 */
#include "transitions/Regions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace glimmer {

// FirstRow INT_MAX and LastRow INT_MIN mean no row is filled, so a Take before any Add produces an
// empty region.
RegionBuilder::RegionBuilder(const QRect& clip)
    : Clip(clip.normalized()),
      Rows(static_cast<std::size_t>(std::max(Clip.height(), 0))),
      FirstRow(INT_MAX),
      LastRow(INT_MIN) {}

void RegionBuilder::AddCentres(int y, double from, double to) {
    if (y < Clip.top() || y > Clip.bottom()) {
        return;
    }
    // Pixel x has its centre at x + 0.5.
    const double left = std::max(std::ceil(from - 0.5), static_cast<double>(Clip.left()));
    const double right = std::min(std::floor(to - 0.5) + 1, static_cast<double>(Clip.right() + 1));
    if (right <= left) {
        return;
    }
    const int row = y - Clip.top();
    Rows[static_cast<std::size_t>(row)].push_back(
        {static_cast<int>(left), static_cast<int>(right)});
    FirstRow = std::min(FirstRow, row);
    LastRow = std::max(LastRow, row);
}

void RegionBuilder::AddRect(int left, int top, int right, int bottom) {
    const int from = std::max(top, Clip.top());
    const int to = std::min(bottom, Clip.bottom() + 1);
    for (int y = from; y < to; ++y) {
        // The centres of columns left to right - 1: left 2, right 5 covers pixels 2, 3 and 4.
        AddCentres(y, left + 0.5, right - 0.5);
    }
}

void RegionBuilder::AddTriangle(int x1, int y1, int x2, int y2, int x3, int y3) {
    // Twice the signed area, in 64 bits: a triangle of no area covers nothing.
    const long long area = 1LL * (x2 - x1) * (y3 - y1) - 1LL * (x3 - x1) * (y2 - y1);
    if (area == 0) {
        return;
    }
    // Each edge with its ends ordered by y, so that an edge two triangles share gives both the
    // same crossing.
    struct Edge {
        double X0, Y0, X1, Y1;
    };
    auto edge = [](int ax, int ay, int bx, int by) {
        return ay <= by ? Edge{double(ax), double(ay), double(bx), double(by)}
                        : Edge{double(bx), double(by), double(ax), double(ay)};
    };
    const Edge edges[] = {edge(x1, y1, x2, y2), edge(x2, y2, x3, y3), edge(x3, y3, x1, y1)};
    // Only rows whose centre y + 0.5 lies between the lowest and highest vertex; a min of 3 gives
    // ceil(2.5) = 3.
    const int top = std::max(Clip.top(), static_cast<int>(std::ceil(std::min({y1, y2, y3}) - 0.5)));
    const int bottom =
        std::min(Clip.bottom(), static_cast<int>(std::floor(std::max({y1, y2, y3}) - 0.5)));
    for (int y = top; y <= bottom; ++y) {
        const double centre = y + 0.5;
        double from = HUGE_VAL;
        double to = -HUGE_VAL;
        for (const Edge& e : edges) {
            // A horizontal edge would divide by zero; its two ends are also the ends of the other
            // two edges, so their crossings still count.
            if (e.Y0 == e.Y1 || centre < e.Y0 || centre > e.Y1) {
                continue;
            }
            const double x = e.X0 + (centre - e.Y0) * (e.X1 - e.X0) / (e.Y1 - e.Y0);
            from = std::min(from, x);
            to = std::max(to, x);
        }
        // When no edge crosses this row's centre, from stays above to and the row is skipped.
        if (from <= to) {
            AddCentres(y, from, to);
        }
    }
}

void RegionBuilder::AddRoundRect(int left, int top, int right, int bottom, int cornerWidth,
                                 int cornerHeight) {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    // Half-axes of the corner ellipse, reduced to the box.
    const double rx = std::min(std::max(cornerWidth, 0), right - left) / 2.0;
    const double ry = std::min(std::max(cornerHeight, 0), bottom - top) / 2.0;
    const int from = std::max(top, Clip.top());
    const int to = std::min(bottom, Clip.bottom() + 1);
    for (int y = from; y < to; ++y) {
        double inset = 0;
        if (rx > 0 && ry > 0) {
            const double centre = y + 0.5;
            double dy = 0;
            // dy is how far the row centre lies from the corner ellipse's centre row; rows between
            // the corners keep dy 0 and inset 0.
            if (centre < top + ry) {
                dy = top + ry - centre;
            } else if (centre > bottom - ry) {
                dy = centre - (bottom - ry);
            }
            const double ratio = std::min(dy / ry, 1.0);
            // With rx = ry = 10 and the top row, centre 0.5 gives dy 9.5, ratio 0.95 and inset 10
            // - 10 * 0.312 ≈ 6.88.
            inset = rx - rx * std::sqrt(1.0 - ratio * ratio);
        }
        // With inset 0 this covers columns left to right - 1, the same as AddRect.
        AddCentres(y, left + inset, right - inset);
    }
}

void RegionBuilder::AddEllipse(int left, int top, int right, int bottom) {
    AddRoundRect(left, top, right, bottom, std::abs(right - left), std::abs(bottom - top));
}

QRegion RegionBuilder::Take() {
    // One band per run of rows with the same spans, each band's rectangles from left to right:
    // the banded order QRegion keeps.
    std::vector<QRect> rects;
    std::vector<Span> band;
    std::vector<Span> merged;
    int bandTop = 0;
    auto flush = [&](int bandEnd) {
        for (const Span& s : band) {
            rects.emplace_back(s.Left, Clip.top() + bandTop, s.Right - s.Left, bandEnd - bandTop);
        }
    };
    // The extra pass after LastRow compares an empty row with the last band, so that band gets
    // flushed.
    for (int row = FirstRow; row <= LastRow + 1; ++row) {
        merged.clear();
        if (row <= LastRow) {
            auto& spans = Rows[static_cast<std::size_t>(row)];
            std::sort(spans.begin(), spans.end(),
                      [](const Span& a, const Span& b) { return a.Left < b.Left; });
            for (const Span& s : spans) {
                // Right is exclusive, so touching spans merge too: [2, 5) and [5, 8) become [2,
                // 8).
                if (!merged.empty() && s.Left <= merged.back().Right) {
                    merged.back().Right = std::max(merged.back().Right, s.Right);
                } else {
                    merged.push_back(s);
                }
            }
            spans.clear();
        }
        if (row == FirstRow) {
            band.swap(merged);
            bandTop = row;
        } else if (merged != band) {
            flush(row);
            band.swap(merged);
            bandTop = row;
        }
    }
    // Each row's spans were already cleared while merging, so resetting the range empties the
    // builder.
    FirstRow = INT_MAX;
    LastRow = INT_MIN;
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

QRegion TriangleRegion(int x1, int y1, int x2, int y2, int x3, int y3) {
    // Within the reach of any picture: the clip only bounds the rows scanned.
    const int left = std::min({x1, x2, x3});
    const int top = std::min({y1, y2, y3});
    RegionBuilder builder(
        QRect(QPoint(left, top), QPoint(std::max({x1, x2, x3}), std::max({y1, y2, y3}))));
    builder.AddTriangle(x1, y1, x2, y2, x3, y3);
    return builder.Take();
}

void AddRegion(QRegion& region, QRegion&& part) {
    region |= part;
    // part is reset to empty after the union.
    part = QRegion();
}

QRegion RoundRectRegion(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
                        const QRect& clip) {
    RegionBuilder builder(clip);
    builder.AddRoundRect(left, top, right, bottom, cornerWidth, cornerHeight);
    return builder.Take();
}

QRegion EllipseRegion(int left, int top, int right, int bottom, const QRect& clip) {
    RegionBuilder builder(clip);
    builder.AddEllipse(left, top, right, bottom);
    return builder.Take();
}

}  // namespace glimmer
