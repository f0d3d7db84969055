#include "platform/linux/QtMediaPlayer.h"

#include <QFileInfo>
#include <QUrl>
#include <QVideoFrame>
#include <algorithm>

#include "platform/linux/VideoFrameImage.h"
#include "platform/linux/VideoScreen.h"

namespace glimmer {

namespace {

std::string AbsolutePath(const std::string& file) {
    return QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString();
}

}  // namespace

QtMediaPlayer::QtMediaPlayer(Limits limits) : Limit(limits), Active(MakeDeck()) {
    Output();
    Watchdog.setSingleShot(true);
    connect(&Watchdog, &QTimer::timeout, this, &QtMediaPlayer::OnWatchdog);
    OpenLimit.setSingleShot(true);
    connect(&OpenLimit, &QTimer::timeout, this, &QtMediaPlayer::OnOpenLimit);
}

QtMediaPlayer::~QtMediaPlayer() {
    Close();
    DropPreload();
    delete VideoOut.data();
}

// The signals of a deck reach this player with the deck they came from; a deck that is not the
// active one only cues its file. Decks are swapped, never destroyed before the player.
std::unique_ptr<QtMediaPlayer::Deck> QtMediaPlayer::MakeDeck() {
    auto deck = std::make_unique<Deck>();
    deck->Audio = std::make_unique<QAudioOutput>();
    deck->Player = std::make_unique<QMediaPlayer>();
    deck->Sink = std::make_unique<QVideoSink>();
    deck->Player->setAudioOutput(deck->Audio.get());
    deck->Player->setVideoOutput(deck->Sink.get());
    Deck* d = deck.get();
    connect(d->Player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this, d](QMediaPlayer::MediaStatus status) {
                if (d == Active.get()) {
                    OnStatusChanged(status);
                } else {
                    OnLoaded(*d, status);
                }
            });
    connect(d->Player.get(), &QMediaPlayer::errorOccurred, this, [this, d] {
        if (d == Active.get()) {
            OnError();
        } else {
            Unload(*d);  // Open will find it unusable on its own
        }
    });
    connect(d->Player.get(), &QMediaPlayer::durationChanged, this, [this, d] {
        if (d == Active.get()) {
            OnDurationChanged();
        }
    });
    connect(d->Sink.get(), &QVideoSink::videoFrameChanged, this,
            [this, d](const QVideoFrame& frame) { OnFrame(*d, frame); });
    return deck;
}

VideoScreen& QtMediaPlayer::Output() {
    if (!VideoOut) {
        VideoOut = new VideoScreen;
    }
    return *VideoOut;
}

void QtMediaPlayer::Unload(Deck& deck) {
    deck.Player->stop();
    deck.Player->setSource(QUrl());
    deck.File.clear();
    deck.FirstFrame = QImage();
    deck.Cueing = false;
    deck.Cued = false;
    deck.Audio->setMuted(false);
}

// Plays the deck muted until its first frame is in; OnFrame keeps that frame and pauses.
void QtMediaPlayer::Cue(Deck& deck) {
    if (deck.Cueing || deck.Cued) {
        return;
    }
    deck.Cueing = true;
    deck.Audio->setMuted(true);
    deck.Player->play();
}

void QtMediaPlayer::OnLoaded(Deck& deck, QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::LoadedMedia && !deck.File.empty() && deck.Player->hasVideo()) {
        Cue(deck);
    } else if (status == QMediaPlayer::InvalidMedia) {
        Unload(deck);
    }
}

void QtMediaPlayer::OnFrame(Deck& deck, const QVideoFrame& frame) {
    if (!frame.isValid() || frame.size().isEmpty()) {
        return;
    }
    if (deck.Cueing) {
        if (!deck.Cued && ConvertVideoFrame(frame, deck.FirstFrame)) {
            deck.Cued = true;
            // Changing the pipeline's state inside a frame's delivery stalls it: pause after.
            Deck* d = &deck;
            QTimer::singleShot(0, this, [d] {
                if (d->Cueing) {
                    d->Player->pause();
                    d->Cueing = false;
                }
            });
            if (&deck == Active.get()) {
                SettleOpen();  // the answer is posted: nothing here waits in the frame's delivery
            }
        }
        return;
    }
    if (&deck != Active.get() || !AwaitingEnd || !VideoOut || !VideoOut->isVisible()) {
        return;
    }
    QImage& picture = Frames[NextFrame];
    if (ConvertVideoFrame(frame, picture)) {
        VideoOut->ShowFrame(picture);
        NextFrame = 1 - NextFrame;
    }
}

void QtMediaPlayer::Open(const std::string& file, OpenDone done) {
    Close();
    const QFileInfo info(QString::fromStdString(file));
    if (info.isFile()) {
        if (Standby && !Standby->File.empty() && Standby->File == AbsolutePath(file)) {
            std::swap(Active, Standby);
        } else {
            Active->Player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
            Active->File = AbsolutePath(file);
        }
    }
    // Qt 6.4 keeps the error of an earlier file until another error replaces it: only an error
    // reported after setSource counts for this file.
    Opening = PendingOpen{file, std::move(done)};
    if (!info.isFile()) {
        AnswerOpen(false, std::nullopt);
        return;
    }
    OpenLimit.start(Limit.OpenWait);
    SettleOpen();
}

// Answers the Open under way once its file's state allows: a file that failed, a sound that has
// loaded, a clip whose first frame is cued (a loaded clip is cued here). A cued file has left
// LoadedMedia for good.
void QtMediaPlayer::SettleOpen() {
    if (!Opening) {
        return;
    }
    const Deck& deck = *Active;
    const QMediaPlayer::MediaStatus status = deck.Player->mediaStatus();
    if (status == QMediaPlayer::InvalidMedia) {
        AnswerOpen(false, std::nullopt);
        return;
    }
    if (!deck.Cueing && !deck.Cued && status != QMediaPlayer::LoadedMedia) {
        return;  // still loading
    }
    if (!deck.Player->hasVideo()) {
        AnswerOpen(true, std::nullopt);
    } else if (deck.Cued) {
        AnswerOpen(true, deck.FirstFrame.size());
    } else if (!Opening->AwaitingPicture) {
        Opening->AwaitingPicture = true;
        OpenLimit.start(Limit.FrameWait);
        Cue(*Active);
    }
}

// A file that never finishes loading cannot be opened; a clip whose first frame never comes has
// no picture.
void QtMediaPlayer::OnOpenLimit() {
    if (Opening) {
        AnswerOpen(Opening->AwaitingPicture, std::nullopt);
    }
}

void QtMediaPlayer::AnswerOpen(bool opened, std::optional<QSize> picture) {
    OpenLimit.stop();
    PendingOpen open = std::move(*Opening);
    Opening.reset();
    if (opened) {
        Active->File = open.File;
    } else {
        Unload(*Active);
    }
    const std::uint64_t generation = Generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, done = std::move(open.Done), opened, picture] {
            if (generation == Generation && done) {
                done(opened, picture);
            }
        },
        Qt::QueuedConnection);
}

// The widget changes windows; the decks keep their sinks.
void QtMediaPlayer::SetDisplay(QWidget* window, QRect destination) {
    VideoScreen& screen = Output();
    if (window == nullptr) {
        screen.hide();
        screen.setParent(nullptr);
        return;
    }
    if (screen.parentWidget() != window) {
        screen.setParent(window);
    }
    screen.setGeometry(destination);
    screen.show();
    screen.raise();
}

void QtMediaPlayer::Play() {
    if (AwaitingEnd) {
        EndPlayback(MediaNotification::Superseded);
    }
    AwaitingEnd = true;
    if (Active->File.empty() || Opening) {
        EndPlayback(MediaNotification::Failure);
        return;
    }
    QMediaPlayer& player = *Active->Player;
    if (Active->Cued) {
        // The first frame is on screen from now on, even when the clip is too short to show
        // another one.
        Output().ShowFrame(Active->FirstFrame);
    }
    const bool resume = Active->Cued && player.mediaStatus() != QMediaPlayer::EndOfMedia;
    Active->Cueing = false;
    Active->Cued = false;
    Active->Audio->setMuted(false);
    if (resume) {
        // The playback goes on from where the cue paused, a frame or two in.
        PlayClock.start();
        ArmWatchdog();
        player.play();
        return;
    }
    // play() is safe only once the file is loaded (at once after setSource it hung). A playing
    // file returns to LoadedMedia by stop(); one played to its end only by a seek to its start.
    if (player.mediaStatus() != QMediaPlayer::LoadedMedia) {
        player.stop();
        player.setPosition(0);
    }
    if (player.mediaStatus() != QMediaPlayer::LoadedMedia) {
        EndPlayback(MediaNotification::Failure);
        return;
    }
    PlayClock.start();
    ArmWatchdog();
    player.play();
}

void QtMediaPlayer::Close() {
    ++Generation;  // an answer or a notification already posted is dropped when it arrives
    Opening.reset();
    OpenLimit.stop();
    AwaitingEnd = false;
    Watchdog.stop();
    Unload(*Active);
    if (VideoOut) {
        VideoOut->Clear();  // the next clip starts from black, never from this one's frame
    }
}

void QtMediaPlayer::Preload(const std::string& file) {
    const std::string path = AbsolutePath(file);
    if (file.empty() || path == AbsolutePath(Active->File) ||
        !QFileInfo(QString::fromStdString(file)).isFile()) {
        return;
    }
    if (!Standby) {
        Standby = MakeDeck();
    }
    if (Standby->File == path) {
        return;
    }
    Unload(*Standby);
    Standby->File = path;
    Standby->Audio->setMuted(true);
    Standby->Player->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void QtMediaPlayer::DropPreload() {
    if (Standby) {
        Unload(*Standby);
    }
}

void QtMediaPlayer::OnStatusChanged(QMediaPlayer::MediaStatus status) {
    SettleOpen();
    if (AwaitingEnd && status == QMediaPlayer::EndOfMedia) {
        EndPlayback(MediaNotification::Successful);
    }
}

void QtMediaPlayer::OnError() {
    if (Opening) {
        AnswerOpen(false, std::nullopt);
        return;
    }
    if (AwaitingEnd) {
        Active->Player->stop();
        EndPlayback(MediaNotification::Failure);
    }
}

void QtMediaPlayer::OnDurationChanged() {
    if (AwaitingEnd) {
        ArmWatchdog();
    }
}

void QtMediaPlayer::ArmWatchdog() {
    using std::chrono::milliseconds;
    const qint64 length = Active->Player->duration();
    const milliseconds limit =
        length > 0 ? milliseconds(length) + Limit.Grace : Limit.UnknownLength;
    Watchdog.start(std::max(milliseconds(0), limit - milliseconds(PlayClock.elapsed())));
}

// The file has had its whole length and more: it counts as played to its end.
void QtMediaPlayer::OnWatchdog() {
    if (AwaitingEnd) {
        Active->Player->stop();
        EndPlayback(MediaNotification::Successful);
    }
}

void QtMediaPlayer::EndPlayback(MediaNotification value) {
    AwaitingEnd = false;
    Watchdog.stop();
    const std::uint64_t playback = Generation;
    QMetaObject::invokeMethod(
        this,
        [this, playback, value] {
            if (playback == Generation && OnNotify) {
                OnNotify(value);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace glimmer
