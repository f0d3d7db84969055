// `glimmer-pack render`: the composed picture of one item, as the runtime builds it for a screen
// of a given size (background, placed picture, mask, caption), written as a PNG. A builder uses
// it to see an item before building; tests use it to check composition at pixels.
#pragma once

#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FieldValues.h"

class QGuiApplication;

namespace glimmer::pack {

struct RenderRequest {
    std::string PackagePath;
    int Index = 0;
    QSize Size;
    std::string Output;
    // Seeds the run's random generator (random colours, gradient, places, effect); without it
    // the clock seeds it, as in a run.
    std::optional<std::uint32_t> Seed;
};

Expected<Ok, Error> RenderItem(const RenderRequest& request);

// A headless GUI application for what needs Qt's font database (captions, metafiles' text),
// with Qt's own notes silenced; nothing when an application exists already.
std::unique_ptr<QGuiApplication> StartGuiApplication();

// "WxH" with both sides from 1 to 16384; nothing for anything else.
std::optional<QSize> ParseScreenSize(const std::string& text);

}  // namespace glimmer::pack
