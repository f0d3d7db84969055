// A desktop source for tests: it reads no screen, gives the picture the test set (null by
// default, as a desktop that cannot be read) and counts how often it was asked. With AnswersLater
// a request is kept in Pending for the test to answer, as the desktop portal answers.
#pragma once

#include <QImage>
#include <functional>
#include <utility>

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

    void Request(std::function<void(QImage)> answer) override {
        if (AnswersLater) {
            ++Grabs;
            Pending = std::move(answer);
        } else {
            answer(Grab());
        }
    }

    QImage Desktop;
    int Grabs = 0;
    bool AnswersLater = false;
    std::function<void(QImage)> Pending;
};

}  // namespace glimmer
