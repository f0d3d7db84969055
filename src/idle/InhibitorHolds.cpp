/*
 * Keeps one flag per keeper, indexed by the enum's value. A change in any one flag becomes an
 * event for IdleMachine only when the combined answer flips.
 */
#include "idle/InhibitorHolds.h"

#include <algorithm>

namespace glimmer::idle {

std::string_view InhibitorKeeperName(InhibitorKeeper keeper) {
    switch (keeper) {
        case InhibitorKeeper::ScreenSaverService:
            return "org.freedesktop.ScreenSaver";
        case InhibitorKeeper::GnomeSession:
            return "gnome-session";
        case InhibitorKeeper::PowerDevil:
            return "PowerDevil";
    }
    return "?";
}

std::optional<IdleEvent> InhibitorHolds::Set(InhibitorKeeper keeper, bool held) {
    // Setting the same value twice, or a second keeper holding while another already holds,
    // returns nothing, so the machine sees one InhibitorsHeld for each run of holds.
    const bool before = Held();
    Holding[static_cast<std::size_t>(keeper)] = held;
    if (Held() == before) {
        return std::nullopt;
    }
    return Held() ? IdleEvent::InhibitorsHeld : IdleEvent::InhibitorsReleased;
}

bool InhibitorHolds::Held() const {
    return std::any_of(Holding.begin(), Holding.end(), [](bool held) { return held; });
}

}  // namespace glimmer::idle
