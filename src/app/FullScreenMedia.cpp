#include "app/FullScreenMedia.h"

#include <QTimer>
#include <algorithm>

#include "app/Slideshow.h"
#include "app/VideoItem.h"
#include "core/Random.h"
#include "display/DevicePixels.h"
#include "display/ImageControl.h"
#include "display/ItemLoader.h"
#include "display/RunState.h"
#include "package/PackageReader.h"
#include "sound/Playlist.h"
#include "transitions/TransitionEngine.h"

namespace glimmer {

namespace {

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
    // The image controls present through native windows, which cover any widget drawn into
    // the window itself: the panel is a native window too, raised above them.
    PanelDisplay->setAttribute(Qt::WA_NativeWindow);
    PanelDisplay->hide();
    MakeVideoItem();
    // The playlist starts once the first item is on screen: starting the media framework takes
    // a while, and the first picture does not wait for it.
    MediaStartPending = Run.MakePlayer && HasSomethingToPlay(Run.Data);
}

FullScreenMedia::~FullScreenMedia() = default;

void FullScreenMedia::SlideshowStarted() {
    if (MediaStartPending && (Run.Data.Header.ItemCount <= 0 || Run.Show.State.VideoPlaying)) {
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
    Melodies = std::make_unique<Playlist>(Run.Data, *MPlay, RunRandom());
    Video->UsePlayer(*MPlay);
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
    // A run that began with a clip: the clip has cut the first sound off already.
    Melodies->Start(!Run.Show.State.VideoPlaying);
    PreloadNextClip();
}

void FullScreenMedia::PrepareNextItem(int next) {
    if (Video->NextChosen(next) && !Run.Transition.Running()) {
        // After the tick that chose it, so that the item just presented paints first.
        QTimer::singleShot(0, this, [this] { PreloadNextClip(); });
    }
}

// Opens the clip that comes next while the item before it is on screen and no transition runs.
void FullScreenMedia::PreloadNextClip() {
    if (!Closed && !Run.Transition.Running()) {
        Video->PreloadNextClip();
    }
}

void FullScreenMedia::StopPlayer() {
    Video->StopPlayer();
}

void FullScreenMedia::Close() {
    Closed = true;
    if (MPlay != nullptr) {
        MPlay->OnNotify = nullptr;
    }
    StopPlayer();
    if (Melodies) {
        Melodies->DeleteCurrentFile();
    }
}

void FullScreenMedia::MPlayNotify(MediaNotification value) {
    if (Closed || Video->Notify(value)) {
        return;  // the clip's end
    }
    // A sound's end moves the playlist on; a sound that fails leaves it where it is.
    if (value == MediaNotification::Successful) {
        MPlay->Close();
        Melodies->PlayNext();
    }
}

bool FullScreenMedia::PlayVideoItem(const ComposedItem& item) {
    return Video->Play(item);
}

// The video item reports to the run: the playlist gives way to a clip and goes on after its
// successful end, and the clock waits for the clip.
void FullScreenMedia::MakeVideoItem() {
    VideoItem::Hooks hooks;
    hooks.MakePlayer = [this] { return EnsurePlayer() ? MPlay : nullptr; };
    hooks.TakesPlayer = [this] {
        if (Melodies) {
            Melodies->CancelLoad();
        }
    };
    hooks.ShowBehind = [this](const ComposedItem& item) {
        // Every screen shows what lies behind the clip, not the picture before it.
        for (ImageControl* image : Run.Targets) {
            image->SetPicture(
                AtDevicePixelRatio(item.Picture, item.Ratio, image->devicePixelRatioF()));
        }
    };
    hooks.Started = [this](const ComposedItem& item) {
        PresentationState& state = Run.Show.State;
        state.WallpaperItem = -1;
        state.ShownItem = item.Index;
        Run.State.DesktopStart = false;
        state.PaintDirect = false;
        Run.Show.Stop();
    };
    hooks.Broken = [this] { Run.Show.VideoBroken(); };
    hooks.Ended = [this](bool successful) {
        if (successful) {
            Melodies->PlayNext();
        }
        Run.Show.VideoEnded();  // the next item follows at once
    };
    Video = std::make_unique<VideoItem>(Run.Data, *PanelDisplay, RunRandom(), std::move(hooks));
}

}  // namespace glimmer
