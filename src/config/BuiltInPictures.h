// Pictures drawn by the program itself: its icon and the two pictures the effect preview
// alternates between. They are drawn rather than shipped so that the runtime carries no files.
#pragma once

#include <QImage>

namespace glimmer {

// Size of the effect preview's pictures and of its box.
inline constexpr QSize PreviewPictureSize(119, 95);

// A sunset over hills, in warm colours (ImgPT1), drawn in the device pixels of a screen of ratio
// device pixels per logical pixel.
QImage PreviewPictureOne(qreal ratio = 1.0);
// A summer day by the sea, in cool colours (ImgPT2), likewise.
QImage PreviewPictureTwo(qreal ratio = 1.0);

// The program's icon: a small screen showing a landscape with a glint, side pixels wide, with
// a transparent surround.
QImage ProgramIcon(int side = 32);

}  // namespace glimmer
