// Region helpers for the shape effects: triangles, rounded boxes and ellipses, and their unions,
// on top of QRegion.
//
// Every shape covers the pixels whose centres lie inside it or on its edge, so two shapes that
// share an edge leave no gap between them, and a shape of no area covers nothing. Shapes are
// scan-converted row by row, only within a clip rectangle (a shape much larger than the picture
// costs no more than one of its size). A RegionBuilder joins many shapes row by row in one pass,
// which gives the same pixels as uniting their regions one after another at a fraction of the
// cost; the shape effects build a frame's region with it, on the worker thread.
#pragma once

#include <QRect>
#include <QRegion>
#include <vector>

namespace glimmer {

class RegionBuilder {
public:
    explicit RegionBuilder(const QRect& clip);

    // The box (left, top, right, bottom), right and bottom exclusive.
    void AddRect(int left, int top, int right, int bottom);
    // The triangle (x1, y1), (x2, y2), (x3, y3).
    void AddTriangle(int x1, int y1, int x2, int y2, int x3, int y3);
    // The box (left, top, right, bottom) whose corners are quarters of an ellipse cornerWidth
    // wide and cornerHeight high. A corner ellipse wider or higher than the box is reduced to the
    // box's width or height, so a box no larger than the ellipse gives the ellipse inscribed in
    // it; a corner size of 0 gives the plain box. A box given with its edges swapped is put in
    // order first.
    void AddRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    // The ellipse inscribed in the box (left, top, right, bottom).
    void AddEllipse(int left, int top, int right, int bottom);

    // The union of the shapes added since the last call; the builder is empty afterwards.
    QRegion Take();

private:
    struct Span {
        int Left;
        int Right;
        friend bool operator==(const Span&, const Span&) = default;
    };
    // Pixels of row y whose centres lie within [from, to].
    void AddCentres(int y, double from, double to);

    QRect Clip;
    std::vector<std::vector<Span>> Rows;  // by row, from Clip.top()
    int FirstRow;
    int LastRow;
};

// The triangle (x1, y1), (x2, y2), (x3, y3). The pixels inside a closed triangle are the same
// whatever its winding.
QRegion TriangleRegion(int x1, int y1, int x2, int y2, int x3, int y3);

// region becomes region OR part; part is consumed.
void AddRegion(QRegion& region, QRegion&& part);

// RegionBuilder::AddRoundRect alone, within clip.
QRegion RoundRectRegion(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
                        const QRect& clip);

// RegionBuilder::AddEllipse alone, within clip.
QRegion EllipseRegion(int left, int top, int right, int bottom, const QRect& clip);

}  // namespace glimmer
