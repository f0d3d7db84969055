// Who holds the session's idleness back, from the several places inhibitors are kept: the
// org.freedesktop.ScreenSaver that glimmer-idle serves where no one else does, gnome-session's
// own inhibitors on GNOME, and PowerDevil's policy agent on KDE Plasma. The idle machine sees
// them as one: held while any holds, released when the last lets go.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "idle/IdleMachine.h"

namespace glimmer::idle {

enum class InhibitorKeeper { ScreenSaverService, GnomeSession, PowerDevil };

std::string_view InhibitorKeeperName(InhibitorKeeper keeper);

class InhibitorHolds {
public:
    // Records whether keeper holds an inhibitor; answers the machine's event when the whole
    // changed (the first hold, the last release), nothing otherwise.
    std::optional<IdleEvent> Set(InhibitorKeeper keeper, bool held);
    bool Held() const;

private:
    std::array<bool, 3> Holding{};
};

}  // namespace glimmer::idle
