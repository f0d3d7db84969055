// A wallpaper setter that records what it was asked to apply and changes no desktop, for tests
// of the wallpaper operation. It can be told to fail, as a desktop that refuses the setting.
#pragma once

#include <string>
#include <vector>

#include "platform/WallpaperSetter.h"

namespace glimmer {

class RecordingWallpaperSetter : public WallpaperSetter {
public:
    struct Call {
        std::string Path;
        WallpaperStyle Style = WallpaperStyle::Centred;
    };

    Expected<Ok, Error> Apply(const std::string& path, WallpaperStyle style) override {
        Calls.push_back({path, style});
        if (!Failure.empty()) {
            return Fail(Failure);
        }
        return Ok{};
    }

    std::vector<Call> Calls;
    std::string Failure;  // when set, every Apply fails with it
};

}  // namespace glimmer
