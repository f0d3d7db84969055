// Real input and what the screen shows, for the studio's window tests: xdotool's keys, clicks and
// drags, thumbnails found on the screen by their colour, and the listing of a built saver.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/Process.h"

namespace glimmer::test::studio {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    Run(args);
}

// Where a colour shows on the screen: the middle of its pixels, if any.
struct Spot {
    int X = 0, Y = 0;
};

class Screen {
public:
    explicit Screen(fs::path folder) : File((folder / "screen.png").string()) {}

    // The middle of the pixels whose strongest channel is channel (0 red, 1 green, 2 blue) by
    // far: a thumbnail keeps its colour class when the selection tints it.
    std::optional<Spot> Find(int channel) {
        Run({"import", "-window", "root", File});
        const QImage image(QString::fromStdString(File));
        long sumX = 0, sumY = 0, count = 0;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                const QRgb pixel = image.pixel(x, y);
                const int values[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
                bool strong = values[channel] > 150;
                for (int other = 0; other < 3; ++other) {
                    strong = strong && (other == channel || values[other] < 100);
                }
                if (strong) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
            }
        }
        LastCount = count;
        // A thumbnail, not a stray pixel of a frame or a selection.
        if (count < 200) {
            return std::nullopt;
        }
        return Spot{static_cast<int>(sumX / count), static_cast<int>(sumY / count)};
    }

    // How many sampled pixels the last Find saw of its colour.
    long LastCount = 0;

private:
    std::string File;
};

inline void Drag(Spot from, Spot to) {
    Xdotool({"mousemove", "--sync", std::to_string(from.X), std::to_string(from.Y)});
    Xdotool({"mousedown", "1"});
    // Qt starts a drag once the pointer has gone some pixels with the button down; then the drag
    // follows each motion.
    for (int step = 1; step <= 12; ++step) {
        const int x = from.X + (to.X - from.X) * step / 12;
        const int y = from.Y + (to.Y - from.Y) * step / 12;
        Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
        std::this_thread::sleep_for(50ms);
    }
    Xdotool({"mouseup", "1"});
}

inline void Click(Spot at) {
    Xdotool({"mousemove", "--sync", std::to_string(at.X), std::to_string(at.Y), "click", "1"});
}

inline void Keys(const std::string& keys) {
    Xdotool({"key", "--delay", "40", keys});
}

inline void Type(const std::string& text) {
    Xdotool({"type", "--delay", "40", text});
}

inline QJsonObject Listing(const std::string& saver) {
    const auto listed = Run({GLIMMER_PACK, "list", "--json", saver});
    EXPECT_EQ(listed.ExitCode, 0) << listed.Stderr;
    return QJsonDocument::fromJson(QByteArray::fromStdString(listed.Stdout)).object();
}

inline std::string ReadText(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

}  // namespace glimmer::test::studio
