// The family routines the registry dispatches to. Each runs on the worker thread.
#pragma once

namespace glimmer {

class TTransThread;

// Effects 1 to 22: slides, doors and jaws; kind = effect number.
void RunSlides(TTransThread& thread, int kind);

// Effects 23 to 64: unfolds, lines, sweeps and downloads; kind = effect number - 22.
void RunFolds(TTransThread& thread, int kind);

}  // namespace glimmer
