// The desktop's picture on an X11 desktop: the root window, read through a connection of its own
// to $DISPLAY that lasts for one Grab, so that a run that never starts from the desktop never
// connects.
#pragma once

#include "platform/DesktopSource.h"

namespace glimmer {

class X11DesktopSource final : public DesktopSource {
public:
    // Null without an X server, or with a root window that is not 24 or 32 bits deep.
    QImage Grab() override;
};

}  // namespace glimmer
