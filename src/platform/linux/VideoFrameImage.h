// A decoded video frame as a 32-bit picture, in the colours the clip was made with.
//
// Qt 6.4's QVideoFrame::toImage treats every YCbCr frame as limited range (a full-range BT.601
// yellow of 254,255,0 comes out as 255,235,45) and starts an OpenGL context for its first frame,
// so the common planar and packed YCbCr layouts are converted here, honouring the frame's colour
// space (BT.601, BT.709, BT.2020) and range (limited or full). Other layouts fall back to Qt.
#pragma once

#include <QImage>

class QVideoFrame;

namespace glimmer {

// Converts frame into picture (Format_RGB32, reused when its size already fits). False when
// the frame cannot be read; picture is then unchanged.
bool ConvertVideoFrame(const QVideoFrame& frame, QImage& picture);

}  // namespace glimmer
