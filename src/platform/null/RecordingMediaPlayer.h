// A media player for tests of the logic above it: it plays nothing, records every command, and
// ends a playback only when the test says so.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/MediaPlayer.h"

namespace glimmer {

class RecordingMediaPlayer : public MediaPlayer {
public:
    bool Open(const std::string& file) override {
        Close();
        Commands.push_back("open " + file);
        if (OnOpen) {
            OnOpen(file);
        }
        if (Unplayable.count(file) != 0) {
            return false;
        }
        OpenFile = file;
        return true;
    }

    std::optional<QSize> VideoSize() override {
        if (OpenFile.empty() || !PictureSize.isValid()) {
            return std::nullopt;
        }
        return PictureSize;
    }

    void SetDisplay(QWidget* window, QRect destination) override {
        Display = window;
        Destination = destination;
        Commands.push_back(window ? "display" : "no display");
    }

    void Play() override {
        Commands.push_back("play " + OpenFile);
        if (!OpenFile.empty()) {
            Played.push_back(OpenFile);
            Playing = true;
        }
    }

    void Close() override {
        if (!OpenFile.empty()) {
            Commands.push_back("close " + OpenFile);
        }
        OpenFile.clear();
        Playing = false;
    }

    std::string FileName() const override { return OpenFile; }

    void Preload(const std::string& file) override {
        Commands.push_back("preload " + file);
        Preloaded = file;
    }

    void DropPreload() override {
        if (!Preloaded.empty()) {
            Commands.push_back("drop preload " + Preloaded);
        }
        Preloaded.clear();
    }

    // Ends the playback as the test says; nothing happens when nothing plays.
    void Finish(MediaNotification value = MediaNotification::Successful) {
        if (!Playing) {
            return;
        }
        Playing = false;
        if (OnNotify) {
            OnNotify(value);
        }
    }

    // Called at every Open, for tests that look at the screen at that moment.
    std::function<void(const std::string&)> OnOpen;
    std::vector<std::string> Commands;
    std::vector<std::string> Played;   // every file Play started, in order
    std::set<std::string> Unplayable;  // files that Open refuses
    QSize PictureSize;                 // the open file's picture; invalid: a sound
    QWidget* Display = nullptr;
    QRect Destination;
    std::string OpenFile;
    std::string Preloaded;
    bool Playing = false;
};

}  // namespace glimmer
