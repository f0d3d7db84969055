#include "transitions/Regions.h"

#include <QPolygon>

namespace glimmer {

QRegion TriangleRegion(int x1, int y1, int x2, int y2, int x3, int y3) {
    QPolygon polygon;
    polygon << QPoint(x1, y1) << QPoint(x2, y2) << QPoint(x3, y3) << QPoint(x1, y1);
    return QRegion(polygon, Qt::WindingFill);
}

void AddRegion(QRegion& region, QRegion&& part) {
    region |= part;
    part = QRegion();
}

}  // namespace glimmer
