#include "app/VideoItem.h"

#include <malloc.h>

#include <QPointer>
#include <QWidget>
#include <utility>

#include "app/TransitionLog.h"
#include "display/VideoPanel.h"
#include "package/ExtractEntry.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"

namespace glimmer {

namespace {

// A clip's decoders allocate their frames on the media framework's own threads, each of which
// gets its own allocator arena; freed, those pages stay with the process (20 to 35 MB after a
// 1080p clip) until the arenas are trimmed. The player is closed by now, so its frames are free.
void ReturnClipMemory() {
    ::malloc_trim(0);
}

}  // namespace

VideoItem::VideoItem(const Package& package, QWidget& panel, RandomGenerator& random, Hooks hooks)
    : Data(package), Panel(panel), Random(random), Calls(std::move(hooks)) {}

bool VideoItem::IsClip(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < Data.Items.size() &&
           IsVideoExtension(Data.Items[static_cast<std::size_t>(index)].Ext);
}

std::string VideoItem::ClipFile(int index) const {
    return TempFileName("SSIMG", Data.Items[static_cast<std::size_t>(index)].Ext);
}

bool VideoItem::Play(const ComposedItem& item) {
    LogRunEvent("video_turn");
    const bool preloaded = PreloadedClip == item.Index;
    PreloadedClip = -1;
    Turn = item;
    if (Player == nullptr && Calls.MakePlayer) {
        Player = Calls.MakePlayer();
    }
    if (Player == nullptr) {
        Break();
        return false;
    }
    if (!preloaded) {
        Player->DropPreload();
    }
    // This cuts off a sound of the playlist without a notification; the clip's end moves the
    // playlist on.
    Calls.TakesPlayer();
    Player->SetDisplay(nullptr, {});
    Player->Close();
    if (preloaded) {
        OpenClip();
    } else if (Extracting == item.Index) {
        Now = State::Extracting;  // under way ahead of its turn: its answer opens it
    } else {
        Now = State::Extracting;
        Extract(item.Index);
    }
    return true;
}

void VideoItem::Extract(int index) {
    Extracting = index;
    QPointer<VideoItem> self(this);
    Extraction.Start(Data.FilePath, Data.ItemEntry(Data.Items[static_cast<std::size_t>(index)]),
                     ClipFile(index), MaxMediaEntryBytes, [self, index](bool extracted) {
                         if (self) {
                             self->OnExtracted(index, extracted);
                         }
                     });
}

void VideoItem::OnExtracted(int index, bool extracted) {
    Extracting = -1;
    if (Now == State::Extracting && Turn && Turn->Index == index) {
        if (!extracted) {
            Break();
            Calls.Broken();
            return;
        }
        OpenClip();
        return;
    }
    // Extracted ahead of its turn.
    if (extracted && Player != nullptr) {
        Player->Preload(ClipFile(index));
        PreloadedClip = index;
    }
}

void VideoItem::OpenClip() {
    Now = State::Opening;
    QPointer<VideoItem> self(this);
    Player->Open(Turn->VideoFile, [self](bool opened, std::optional<QSize> picture) {
        if (self) {
            self->OnOpened(opened, picture);
        }
    });
}

void VideoItem::OnOpened(bool opened, std::optional<QSize> picture) {
    if (Now != State::Opening) {
        return;
    }
    if (!opened || !picture) {
        Break();  // a clip without a picture is a broken item
        Calls.Broken();
        return;
    }
    Show(*picture);
}

void VideoItem::Show(QSize picture) {
    LogRunEvent("video_start");
    Calls.ShowBehind(*Turn);
    const QSize screen = Panel.parentWidget() != nullptr ? Panel.parentWidget()->size() : QSize();
    Panel.setEnabled(false);
    Panel.setGeometry(PositionVideoPanel(Turn->Mode, picture, screen, Random));
    Player->SetDisplay(&Panel, Panel.rect());
    Player->Play();
    Panel.show();
    Panel.raise();
    Now = State::Playing;
    Calls.Started(*Turn);
}

// The clip cannot be played: every screen shows what lies behind it, as after a broken picture,
// and its file goes.
void VideoItem::Break() {
    const ComposedItem item = std::move(*Turn);
    Turn.reset();
    Now = State::Idle;
    Calls.ShowBehind(item);
    if (Player != nullptr) {
        Player->Close();
    }
    RemoveTempFile(item.VideoFile);
    ReturnClipMemory();
}

bool VideoItem::Notify(MediaNotification value) {
    if (Now == State::Idle) {
        return false;
    }
    // A clip that fails while it plays ends its item; otherwise the clock, stopped for the clip,
    // would never start again. A closed or replaced playback is ignored.
    if (Now == State::Playing &&
        (value == MediaNotification::Successful || value == MediaNotification::Failure)) {
        CloseClip();
        Calls.Ended(value == MediaNotification::Successful);
    }
    return true;
}

// The clip's end: its panel and its file go. The run restarts the clock.
void VideoItem::CloseClip() {
    LogRunEvent("video_end");
    StopPlayer();
    Panel.hide();
    ReturnClipMemory();
}

bool VideoItem::NextChosen(int next) {
    NextClip = IsClip(next) ? next : -1;
    return NextClip >= 0 && Player != nullptr;
}

void VideoItem::PreloadNextClip() {
    const int next = NextClip;
    if (Player == nullptr || next < 0 || next == PreloadedClip || next == Extracting ||
        Now == State::Extracting) {
        return;
    }
    if (Player->FileName() == ClipFile(next)) {
        return;
    }
    Extract(next);
}

void VideoItem::StopPlayer() {
    Extraction.Stop();
    Extracting = -1;
    Now = State::Idle;
    Turn.reset();
    if (Player == nullptr) {
        return;
    }
    const std::string file = Player->FileName();
    Player->DropPreload();
    PreloadedClip = -1;
    Player->Close();
    if (!file.empty()) {
        RemoveTempFile(file);
    }
}

}  // namespace glimmer
