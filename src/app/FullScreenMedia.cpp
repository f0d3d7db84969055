#include "app/FullScreenMedia.h"

#include <QTimer>
#include <algorithm>
#include <optional>

#include "app/Slideshow.h"
#include "app/TransitionLog.h"
#include "core/Random.h"
#include "display/ImageControl.h"
#include "display/ItemLoader.h"
#include "display/VideoPanel.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"
#include "sound/Playlist.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

// Counts a media command that may wait for the player in a local event loop; the slideshow's
// clock holds its ticks meanwhile, so that no item change reaches the player in the middle.
class MediaCommand {
public:
    explicit MediaCommand(int& waits) : Waits(waits) { ++Waits; }
    ~MediaCommand() { --Waits; }
    MediaCommand(const MediaCommand&) = delete;
    MediaCommand& operator=(const MediaCommand&) = delete;

private:
    int& Waits;
};

// How long the media framework waits for the first item to reach the screen: a package whose
// items all fail to load still plays its sounds.
constexpr int MediaStartLimitMs = 3000;

}  // namespace

bool HasSomethingToPlay(const Package& package) {
    if (package.Header.SoundCount > 0 && !package.Header.Mute) {
        return true;
    }
    return std::any_of(package.Items.begin(), package.Items.end(),
                       [](const ItemRecord& item) { return IsVideoExtension(item.Ext); });
}

FullScreenMedia::FullScreenMedia(Parts parts) : Run(std::move(parts)) {
    PanelDisplay = new QWidget(&Run.Window);
    PanelDisplay->setObjectName(QStringLiteral("PanelDisplay"));
    QPalette black = PanelDisplay->palette();
    black.setColor(QPalette::Window, Qt::black);
    PanelDisplay->setPalette(black);
    PanelDisplay->setAutoFillBackground(true);
    PanelDisplay->hide();
    // The playlist starts once the first item is on screen: starting the media framework takes
    // a while, and the first picture does not wait for it.
    MediaStartPending = Run.MakePlayer && HasSomethingToPlay(Run.Data);
}

FullScreenMedia::~FullScreenMedia() = default;

void FullScreenMedia::SlideshowStarted() {
    if (MediaStartPending && (Run.Data.Header.ItemCount <= 0 || Run.Slideshow.State.VideoPlaying)) {
        StartMediaWhenShown();  // nothing to wait for
    }
    if (MediaStartPending) {
        QTimer::singleShot(MediaStartLimitMs, this, [this] {
            if (!Run.Transition.Running()) {
                StartPlaylist();
            }
        });
    }
}

// Makes the player and the playlist on their first need.
bool FullScreenMedia::EnsurePlayer() {
    if (MPlay != nullptr) {
        return true;
    }
    if (!Run.MakePlayer || !HasSomethingToPlay(Run.Data) || Closed) {
        return false;
    }
    MPlay = Run.MakePlayer();
    if (MPlay == nullptr) {
        return false;
    }
    MPlay->OnNotify = [this](MediaNotification value) { MPlayNotify(value); };
    Playlist_ = std::make_unique<TPlaylist>(Run.Data, *MPlay, RunRandom());
    return true;
}

void FullScreenMedia::StartMediaWhenShown() {
    if (!MediaStartPending) {
        PreloadNextClip();
        return;
    }
    // The item is painted now, so that it is on screen before the player's start holds the
    // thread for a while.
    for (ImageControl* image : Run.Targets) {
        image->repaint();
    }
    QTimer::singleShot(0, this, [this] { StartPlaylist(); });
}

void FullScreenMedia::StartPlaylist() {
    if (!MediaStartPending) {
        return;
    }
    MediaStartPending = false;
    if (!EnsurePlayer()) {
        return;
    }
    {
        const MediaCommand command(MediaWaits);
        // A run that began with a clip: the clip has cut the first sound off already.
        Playlist_->Start(!Run.Slideshow.State.VideoPlaying);
    }
    PreloadNextClip();
}

void FullScreenMedia::PrepareNextItem(int next) {
    const auto& items = Run.Data.Items;
    const bool clip = next >= 0 && static_cast<std::size_t>(next) < items.size() &&
                      IsVideoExtension(items[static_cast<std::size_t>(next)].Ext);
    NextClip = clip ? next : -1;
    if (clip && MPlay != nullptr && !Run.Transition.Running()) {
        // After the tick that chose it, so that the item just presented paints first.
        QTimer::singleShot(0, this, [this] { PreloadNextClip(); });
    }
}

// Opens the clip that comes next while the item before it is on screen, so that it starts at
// once when its turn comes. A clip that plays from the same file name keeps its file.
void FullScreenMedia::PreloadNextClip() {
    const int next = NextClip;
    if (MPlay == nullptr || Closed || next < 0 || next == PreloadedClip ||
        Run.Transition.Running()) {
        return;
    }
    const ItemRecord& item = Run.Data.Items[static_cast<std::size_t>(next)];
    if (MPlay->FileName() == TempFileName("SSIMG", item.Ext)) {
        return;
    }
    auto file = Run.Loader.PrepareVideo(next);
    if (!file) {
        return;
    }
    MPlay->Preload(*file);
    PreloadedClip = next;
}

void FullScreenMedia::StopPlayer() {
    if (MPlay == nullptr) {
        return;
    }
    const std::string file = MPlay->FileName();
    MPlay->DropPreload();
    PreloadedClip = -1;
    MPlay->Close();
    if (!file.empty()) {
        RemoveTempFile(file);
    }
}

void FullScreenMedia::Close() {
    Closed = true;
    if (MPlay != nullptr) {
        MPlay->OnNotify = nullptr;
    }
    StopPlayer();
    if (Playlist_) {
        Playlist_->DeleteCurrentFile();
    }
}

void FullScreenMedia::MPlayNotify(MediaNotification value) {
    if (Closed) {
        return;
    }
    TSlideshow& show = Run.Slideshow;
    if (value != MediaNotification::Successful) {
        // A clip that fails while it plays ends its item; otherwise the clock, stopped for the
        // clip, would never start again. A sound that fails leaves the playlist where it is.
        if (value == MediaNotification::Failure && show.State.VideoPlaying) {
            CloseClip();
            show.VideoEnded();
        }
        return;
    }
    const bool clipEnded = show.State.VideoPlaying;
    if (clipEnded) {
        CloseClip();
    } else {
        MPlay->Close();
    }
    {
        const MediaCommand command(MediaWaits);
        Playlist_->PlayNext();
    }
    if (clipEnded && !Closed) {
        show.VideoEnded();  // the next item follows at once
    }
}

// The clip's end: its panel and its file go. The caller restarts the clock.
void FullScreenMedia::CloseClip() {
    LogRunEvent("video_end");
    StopPlayer();
    PanelDisplay->hide();
}

// Every screen shows what lies behind the clip, not the picture before it.
void FullScreenMedia::ShowBehindClip(const ComposedItem& item) {
    for (ImageControl* image : Run.Targets) {
        image->SetPicture(item.Picture);
    }
}

// The item before stays on screen until the clip's first frame is ready; then the background,
// the panel and that frame reach the screen together.
bool FullScreenMedia::PlayVideoItem(const ComposedItem& item) {
    LogRunEvent("video_turn");
    const bool preloaded = PreloadedClip == item.Index;
    PreloadedClip = -1;
    auto broken = [&] {
        ShowBehindClip(item);
        if (MPlay != nullptr) {
            MPlay->Close();
        }
        RemoveTempFile(item.VideoFile);
        return false;
    };
    if (!EnsurePlayer()) {
        return broken();
    }
    if (!preloaded) {
        MPlay->DropPreload();
    }
    // This cuts off a sound of the playlist without a notification; the clip's end moves the
    // playlist on.
    MPlay->SetDisplay(nullptr, {});
    MPlay->Close();
    const MediaCommand command(MediaWaits);
    if (!MPlay->Open(item.VideoFile) || Closed) {
        return broken();
    }
    const std::optional<QSize> video = MPlay->VideoSize();
    if (!video || Closed) {
        return broken();  // a clip without a picture is a broken item
    }
    LogRunEvent("video_start");
    ShowBehindClip(item);
    PanelDisplay->setEnabled(false);
    PanelDisplay->setGeometry(
        PositionVideoPanel(item.Mode, *video, Run.Window.size(), RunRandom()));
    MPlay->SetDisplay(PanelDisplay, PanelDisplay->rect());
    MPlay->Play();
    PanelDisplay->show();
    PanelDisplay->raise();
    Run.Slideshow.Stop();
    return true;
}

}  // namespace glimmer
