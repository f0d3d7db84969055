// Region helpers for the shape effects: polygons and unions on top of QRegion.
#pragma once

#include <QRegion>

namespace glimmer {

// The triangle (x1, y1), (x2, y2), (x3, y3), filled with the winding rule.
QRegion TriangleRegion(int x1, int y1, int x2, int y2, int x3, int y3);

// region becomes region OR part; part is consumed.
void AddRegion(QRegion& region, QRegion&& part);

}  // namespace glimmer
