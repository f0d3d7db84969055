// What a run of the screen saver is given from outside: its command line and the desktop's
// services.
#pragma once

#include <functional>
#include <string>

#include "app/CommandLine.h"
#include "platform/Links.h"
#include "platform/MediaPlayer.h"
#include "platform/OptionStore.h"
#include "platform/ScreenSaverHost.h"
#include "platform/Wallpaper.h"

namespace glimmer {

struct RunContext {
    CommandLine Arguments;
    std::string PackagePath;
    ScreenSaverHost& Host;
    OptionStore& Options;
    LinkOpener& Links;
    // The desktop's wallpaper, for F2; without one F2 sets none.
    WallpaperSetter* Wallpaper = nullptr;
    // Makes the player of the sounds and the video items of a full-screen run, called only when
    // the package has something to play, and only once the first item is on screen or is a clip
    // (starting the media framework costs time); the caller owns the player. Without one
    // neither plays.
    std::function<MediaPlayer*()> Player = nullptr;
};

// The builder's web page: F1 during a run opens it instead of the package's exit link.
extern const char* const BuilderPage;

}  // namespace glimmer
