// Effects 23 to 64: unfolds, lines, sweeps and downloads.
//
// None of these moves the picture: TFold bands sweep across the target and copy the new picture
// inside themselves. A band at least one step wide leaves a solid area behind it (the unfolds,
// kinds 1-20); a narrower one leaves lines that a second band fills in (kinds 21-38); bands that
// start one or more picture-sizes outside arrive later and so run one after another (the
// sweeps and downloads, kinds 39-42). Every band is handed to the target every frame, also when
// it is off the picture or finished, which keeps the frame's paint count fixed.
//
// The effects are rows of band arguments (X0, Y0, BandWidth, BandHeight, Steps, DX, DY), kept in
// FoldRows.cpp; a row builds one band, or one per i = 1..Count. The striped lines, kinds 25-34,
// are so regular that their rows are plain numbers (StripedRow).
#include <array>

#include "transitions/FoldRows.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

// The step count that a kind divides by; below 1 the kind has nothing to animate.
int DivisorSteps(const FoldGeometry& g, int kind) {
    switch (kind) {
        case 21:
        case 23:
            return g.NW;
        case 22:
        case 24:
        case 35:
        case 36:
        case 37:
        case 38:
            return g.NH;
        case 41:
        case 42:
            return g.N4;
        default:
            return g.S;
    }
}

}  // namespace

void RunFolds(TTransThread& thread, int kind) {
    const FoldGeometry g(thread.Width, thread.Height, thread.TransitionSteps);
    if (DivisorSteps(g, kind) < 1) {
        return;
    }
    std::array<TFold, MaxFoldBands> bands;
    std::size_t bandCount = 0;
    auto add = [&](const FoldSetup& s) {
        bands[bandCount++].Init(s.X0, s.Y0, s.BandWidth, s.BandHeight, s.Steps, s.DX, s.DY, g.W,
                                g.H);
    };
    for (const FoldRow& row : FoldRowTable()) {
        if (row.Kind == kind) {
            for (int i = 1; i <= row.Count; ++i) {
                add(row.Build(g, i));
            }
        }
    }
    for (const StripedRow& row : StripedRowTable()) {
        if (row.Kind == kind) {
            for (int i = 1; i <= StripeCount; ++i) {
                add(StripeBand(g, row, i));
            }
        }
    }

    // StepFolds: one frame.
    thread.RunFrames([&] {
        bool stepsLeft = false;
        for (std::size_t n = 0; n < bandCount; ++n) {
            TFold& band = bands[n];
            stepsLeft |= band.Step();
            thread.SourceRect = band.SourceRect;
            thread.DestRect = band.DestRect;
            thread.PaintFromNew();
        }
        return FrameOutcome{stepsLeft};
    });
}

}  // namespace glimmer
