// What a slideshow run changes of the package's settings as it goes. The package stays as it was
// read; the run starts these from it and changes only its own copy. The background's colours
// and gradient kind are the background's own (Background).
#pragma once

#include <string>

#include "package/PackageReader.h"

namespace glimmer {

struct RunState {
    explicit RunState(const Package& package)
        : Effects(package.ExtraData.Effect), DesktopStart(package.Header.DesktopStart) {}

    // The transition effects an item change chooses from; emptied once the intro item has gone,
    // after which every change is direct.
    std::string Effects;
    // The show starts from a copy of the desktop; off once the show has started, or once a clip
    // plays.
    bool DesktopStart = false;
};

}  // namespace glimmer
