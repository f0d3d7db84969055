// The family routines the registry dispatches to. Each runs on the worker thread.
#pragma once

namespace glimmer {

class TTransThread;

// Effects 1 to 22: slides, doors and jaws; kind = effect number.
void RunSlides(TTransThread& thread, int kind);

// Effects 23 to 64: unfolds, lines, sweeps and downloads; kind = effect number - 22.
void RunFolds(TTransThread& thread, int kind);

// Effects 65 to 68: line drops; kind = effect number - 64.
void RunLineDrops(TTransThread& thread, int kind);

// Effect 69: box out.
void RunBoxOut(TTransThread& thread);

// Effect 70: box in.
void RunBoxIn(TTransThread& thread);

// Effects 71 to 76: ellipses; kind = effect number - 70.
void RunEllipses(TTransThread& thread, int kind);

// Effects 77 to 95: diagonals, propellers, clocks and diamonds; kind = effect number - 76.
void RunTriangleWipes(TTransThread& thread, int kind);

// Effects 96 to 100: random lines, rectangles and ellipses; kind = effect number - 95.
void RunRandomShapes(TTransThread& thread, int kind);

// Effects 101 and 102: inside-out and outside-in sweeps; kind = effect number - 100.
void RunSpiralSweeps(TTransThread& thread, int kind);

// Effects 103 to 114: zooms; kind = effect number - 102.
void RunZooms(TTransThread& thread, int kind);

// Effects 115 and 116: crossfade and fade to black; kind = effect number - 114.
void RunFades(TTransThread& thread, int kind);

}  // namespace glimmer
