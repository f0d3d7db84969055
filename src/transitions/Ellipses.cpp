// Effects 71 to 76: ellipses.
//
// A rounded box grows (or, for "Ellipse In", a rounded hole shrinks) frame by frame; the new
// picture is copied into WorkBuffer through it, and the whole buffer is shown. WorkBuffer starts
// as the old screen and is never reset, so each frame only adds to what came before (and copies
// only what it adds).
//
// Frame i of a kind is one row: the box (Left, Top, Right, Bottom) and the size of its corner
// ellipse. The centred kinds grow their half-axes by cw = Ceil(W / S) and ch = Ceil(H / S) per
// frame and end after the frame in which i > S / 1.5. The edge kinds grow an ellipse centred on
// one edge until it passes the opposite edge, then square off the corners by shrinking the
// corner ellipse once i passes 0.9·S; they end after the frame in which i > 1.5·S.
#include <algorithm>

#include "transitions/Families.h"
#include "transitions/Pieces.h"
#include "transitions/Regions.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

struct EllipseGeometry : Geometry {
    EllipseGeometry(int width, int height, int steps)
        : Geometry(width, height, steps),
          CW(Ceil(w / s)),
          CH(Ceil(h / s)),
          H1(height + 1),
          CH1(Ceil((h + 1) / s)) {}

    int CW;
    int CH;
    int H1;   // kind 5 works on one row more than the picture
    int CH1;  // Ceil(H1 / S)

    // The corner size for length: shrinks once i passes 0.9·S, and is 0 from i = 1.4·S on.
    int Closing(int i, int length) const {
        return std::max(0, length - Ceil((i - 0.9L * s) * (length / s) * 2));
    }
};

// A rounded box and its corner ellipse.
struct RoundBox {
    int Left;
    int Top;
    int Right;
    int Bottom;
    int CornerWidth;
    int CornerHeight;
};

struct EllipseRow {
    int Kind;
    bool Centred;  // ends after i > S / 1.5 rather than 1.5·S
    bool Hole;     // the picture minus the box rather than the box
    // The box of frame i >= 1 (frame 0 has none, except for the hole, which always has one).
    RoundBox (*Box)(const EllipseGeometry& g, int i);
};

constexpr EllipseRow EllipseRows[] = {
    // "Ellipse Out".
    {1, true, false,
     [](const EllipseGeometry& g, int i) -> RoundBox {
         return {g.W2 - i * g.CW, g.H2 - i * g.CH, g.W2 + i * g.CW, g.H2 + i * g.CH, g.W, g.H};
     }},
    // "Ellipse In": the hole starts at about four thirds of the picture and closes by the end.
    {2, true, true,
     [](const EllipseGeometry& g, int i) -> RoundBox {
         const int j = Round(g.s / 1.5L - i);
         return {g.W2 - j * g.CW, g.H2 - j * g.CH, g.W2 + j * g.CW, g.H2 + j * g.CH, g.W, g.H};
     }},
    // "Ellipse From Left".
    {3, false, false,
     [](const EllipseGeometry& g, int i) -> RoundBox {
         if (i * g.CW <= g.W) {
             return {-i * g.CW, 0, std::min(g.W, i * g.CW), g.H + 1, g.W, g.H};
         }
         return {-g.W, 0, g.W, g.H + 1, g.Closing(i, g.W), g.Closing(i, g.H)};
     }},
    // "Ellipse From Right".
    {4, false, false,
     [](const EllipseGeometry& g, int i) -> RoundBox {
         if (i * g.CW <= g.W) {
             return {g.W - std::min(g.W, i * g.CW), 0, g.W + i * g.CW, g.H + 1, g.W, g.H};
         }
         return {0, 0, 2 * g.W, g.H + 1, g.Closing(i, g.W), g.Closing(i, g.H)};
     }},
    // "Ellipse From Up".
    {5, false, false,
     [](const EllipseGeometry& g, int i) -> RoundBox {
         if (i * g.CH1 <= g.H1) {
             return {0, -i * g.CH1, g.W + 1, std::min(g.H1, i * g.CH1), g.W, g.H1};
         }
         return {0, -g.H1, g.W + 1, g.H1, g.Closing(i, g.W), g.Closing(i, g.H1)};
     }},
    // "Ellipse From Bottom".
    {6, false, false,
     [](const EllipseGeometry& g, int i) -> RoundBox {
         if (i * g.CH <= g.H) {
             return {0, g.H - std::min(g.H, i * g.CH), g.W + 1, g.H + i * g.CH, g.W, g.H};
         }
         return {0, 0, g.W + 1, 2 * g.H, g.Closing(i, g.W), g.Closing(i, g.H)};
     }},
};

}  // namespace

void RunEllipses(TTransThread& thread, int kind) {
    const EllipseGeometry g(thread.Width, thread.Height, thread.TransitionSteps);
    const auto row = std::find_if(std::begin(EllipseRows), std::end(EllipseRows),
                                  [kind](const EllipseRow& r) { return r.Kind == kind; });
    if (row == std::end(EllipseRows)) {
        return;
    }
    const QRect picture(0, 0, g.W, g.H);
    const long double last = row->Centred ? g.s / 1.5L : 1.5L * g.s;
    CopyPixels(thread.WorkBuffer, {0, 0, g.W, g.H}, thread.OldScreen, {0, 0, g.W, g.H},
               &thread.Bands);
    // What WorkBuffer already shows of the new picture: a frame copies only the part of its
    // shape outside it, the thin ring by which the shape has grown, instead of the whole shape.
    QRegion shown;
    int i = 0;
    thread.RunFrames([&] {
        if (i > 0 || row->Hole) {
            const RoundBox box = row->Box(g, i);
            QRegion region = RoundRectRegion(box.Left, box.Top, box.Right, box.Bottom,
                                             box.CornerWidth, box.CornerHeight, picture);
            if (row->Hole) {
                region = QRegion(picture).xored(region);
            }
            CopyThroughRegion(thread.WorkBuffer, thread.NewPicture, region.subtracted(shown),
                              &thread.Bands);
            shown = shown.united(region);
        }
        thread.SourceRect = thread.DestRect = Rect{0, 0, g.W, g.H};
        thread.PaintFromWork();
        const bool finished = i > last;
        ++i;
        return FrameOutcome{!finished};
    });
}

}  // namespace glimmer
