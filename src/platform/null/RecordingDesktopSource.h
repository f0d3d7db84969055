// A desktop source for tests: it reads no screen, gives the picture the test set (null by
// default, as a desktop that cannot be read) and counts how often it was asked.
#pragma once

#include <QImage>

#include "platform/DesktopSource.h"

namespace glimmer {

class RecordingDesktopSource final : public DesktopSource {
public:
    RecordingDesktopSource() = default;
    explicit RecordingDesktopSource(QImage desktop) : Desktop(std::move(desktop)) {}

    QImage Grab() override {
        ++Grabs;
        return Desktop;
    }

    QImage Desktop;
    int Grabs = 0;
};

}  // namespace glimmer
