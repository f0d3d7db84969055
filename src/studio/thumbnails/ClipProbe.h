// A clip's first frame and a clip's or sound's length, read through GStreamer's own API.
//
// The runtime plays media through Qt Multimedia, whose player needs an event loop on its own
// thread and hands no frame over before playing. A thumbnail needs neither: a playbin paused on
// the file prerolls its first frame into an app sink and knows the length, and all of it is
// synchronous, so it runs on the store's worker threads as it is.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>

#include "core/Expected.h"

namespace glimmer::studio {

struct ClipProbe {
    QImage FirstFrame;                      // RGB32 in square pixels; null for a sound
    QSize FrameSize;                        // FirstFrame's size; empty for a sound
    std::chrono::milliseconds Duration{0};  // 0 when the file does not say
};

// Opens the file, waits for its first frame (at most limit), and closes it again. cancelled is
// asked every 100 ms while it waits. Any thread.
Expected<ClipProbe, Error> ProbeClip(const QString& path, const std::function<bool()>& cancelled,
                                     std::chrono::milliseconds limit = std::chrono::seconds(15));

}  // namespace glimmer::studio
