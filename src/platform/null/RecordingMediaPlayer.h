// A media player for tests of the logic above it: it plays nothing, records every command,
// answers an Open as the real one does (posted to the event loop, never after a Close or a newer
// Open), and ends a playback only when the test says so.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/MediaPlayer.h"

namespace glimmer {

class RecordingMediaPlayer : public MediaPlayer {
public:
    RecordingMediaPlayer() = default;
    // A fresh player in place of a used one: what the old one had posted is dropped.
    RecordingMediaPlayer& operator=(RecordingMediaPlayer&& other) {
        Close();
        ++Generation;
        OnOpen = std::move(other.OnOpen);
        Commands = std::move(other.Commands);
        Played = std::move(other.Played);
        Unplayable = std::move(other.Unplayable);
        PictureSize = other.PictureSize;
        Display = other.Display;
        Destination = other.Destination;
        OpenFile = std::move(other.OpenFile);
        Preloaded = std::move(other.Preloaded);
        Playing = other.Playing;
        return *this;
    }

    void Open(const std::string& file, OpenDone done) override {
        Close();
        Commands.push_back("open " + file);
        if (OnOpen) {
            OnOpen(file);
        }
        Opening = file;
        QTimer::singleShot(0, &Answers, [this, file, done = std::move(done), open = Generation] {
            if (open != Generation) {
                return;  // closed, or another Open came
            }
            Opening.clear();
            const bool opened = Unplayable.count(file) == 0;
            if (opened) {
                OpenFile = file;
            }
            ++OpensAnswered;
            done(opened,
                 opened && PictureSize.isValid() ? std::optional(PictureSize) : std::nullopt);
        });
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
        ++Generation;
        if (!OpenFile.empty()) {
            Commands.push_back("close " + OpenFile);
        }
        OpenFile.clear();
        Opening.clear();
        Playing = false;
    }

    std::string FileName() const override { return Opening.empty() ? OpenFile : Opening; }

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
    std::string Opening;  // the file of an Open that has not answered yet
    std::string Preloaded;
    bool Playing = false;
    int OpensAnswered = 0;

private:
    QObject Answers;  // the answers' context: none arrives once the player is gone
    std::uint64_t Generation = 0;
};

}  // namespace glimmer
