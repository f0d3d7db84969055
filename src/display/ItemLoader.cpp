#include "display/ItemLoader.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/Random.h"
#include "display/Background.h"
#include "display/Caption.h"
#include "display/DesktopCapture.h"
#include "display/DevicePixels.h"
#include "display/Placement.h"
#include "display/RunState.h"
#include "gfx/Blend.h"
#include "gfx/PictureLoader.h"
#include "package/ExtractEntry.h"
#include "package/PackageReader.h"
#include "package/TempFolder.h"

namespace glimmer {

namespace {

// The item extensions, upper-cased, that play as video clips rather than load as pictures.
// MP4 and MOV hold H.264 or HEVC from phones and cameras; WebM and MKV hold VP8, VP9 or AV1.
constexpr std::array<std::string_view, 9> VideoExtensions = {
    ".ASF", ".WMV", ".AVI", ".MPEG", ".MPG", ".MP4", ".MOV", ".WEBM", ".MKV"};

std::string Upper(const std::string& text) {
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// The composed picture's start: the background at (0, 0) on black, in the device pixels of
// ratio. A background painted at another ratio (for a monitor of another scale) is scaled to it.
QImage StartComposition(const Background& background, QSize screen, qreal ratio) {
    const QImage& bitmap = background.Bitmap();
    QImage composed(DeviceSize(screen, ratio), QImage::Format_RGB32);
    if (composed.isNull()) {
        return composed;
    }
    if (bitmap.size() == composed.size() && bitmap.format() == QImage::Format_RGB32) {
        std::memcpy(composed.bits(), bitmap.constBits(),
                    static_cast<std::size_t>(composed.sizeInBytes()));
        return composed;
    }
    composed.fill(Qt::black);
    if (!bitmap.isNull()) {
        QPainter painter(&composed);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QSize drawn = DeviceSize(bitmap.size() / background.DevicePixelRatio(), ratio);
        painter.drawImage(QRect(QPoint(0, 0), drawn), bitmap);
    }
    return composed;
}

}  // namespace

int RandomEffect(const std::string& selection, RandomGenerator& random) {
    if (selection.empty()) {
        return 0;
    }
    const int position = random.Next(static_cast<int>(selection.size()));
    return static_cast<unsigned char>(selection[static_cast<std::size_t>(position)]);
}

bool IsVideoExtension(const std::string& extension) {
    return std::find(VideoExtensions.begin(), VideoExtensions.end(), Upper(extension)) !=
           VideoExtensions.end();
}

std::string VideoExtensionList() {
    std::string list;
    for (std::string_view ext : VideoExtensions) {
        list += (list.empty() ? "" : ", ") + std::string(ext);
    }
    std::transform(list.begin(), list.end(), list.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return list;
}

ItemLoader::ItemLoader(const Package& package, const RunState& run, Background& background,
                       QSize screen, RandomGenerator& random, std::optional<qint64> cacheBound)
    : Data(package),
      Run(run),
      Backdrop(background),
      Screen(screen),
      Random(random),
      Cache(package.Items.size(), cacheBound.value_or(DefaultPictureCacheBound())),
      CacheFollowsScreen(!cacheBound) {}

Expected<ComposedItem, Error> ItemLoader::LoadImage(int index, bool fromDesktop,
                                                    DesktopSource* desktop) {
    if (index < 0 || static_cast<std::size_t>(index) >= Data.Items.size() ||
        static_cast<std::size_t>(index) >= Cache.Size()) {
        return Fail("there is no item " + std::to_string(index));
    }
    const auto slotIndex = static_cast<std::size_t>(index);
    const ItemRecord& item = Data.Items[slotIndex];
    TRY_ASSIGN(ComposedItem result, StartComposedItem(index, fromDesktop ? desktop : nullptr));
    const std::string file = TempFileName("SSIMG", item.Ext);
    if (IsVideoExtension(item.Ext)) {
        // The clip plays in a panel over the background (or the desktop on a desktop start). It
        // may be as long as a sound: the video item extracts it off the GUI thread.
        result.What = ComposedItem::Kind::Video;
        result.VideoFile = file;
        return result;
    }
    if (fromDesktop) {
        // The item is extracted all the same, so that one that cannot be fails this start as it
        // would any other; only the desktop is shown.
        if (!Cache[slotIndex].Loaded) {
            TRY(ExtractItem(slotIndex, file));
        }
        RemoveTempFile(file);
        result.What = ComposedItem::Kind::Desktop;
        result.Effect = RandomEffect(Run.Effects, Random);
        return result;
    }
    TRY_ASSIGN(result.Placed, EnsureDecoded(slotIndex, file, result.Mode));
    DrawFromSlot(slotIndex, result);
    return result;
}

Expected<ComposedItem, Error> ItemLoader::StartComposedItem(int index, DesktopSource* desktop) {
    const ItemRecord& item = Data.Items[static_cast<std::size_t>(index)];
    const PackageHeader& header = Data.Header;
    if (header.RenewBackground) {
        Backdrop.Renew(header, Random);
    }
    ComposedItem result;
    result.Index = index;
    result.Picture = StartComposition(Backdrop, Screen, Ratio);
    result.Ratio = Ratio;
    if (result.Picture.isNull()) {
        return Fail("cannot make a composed picture of the screen's size");
    }
    if (desktop != nullptr) {
        CaptureDesktop(result.Picture, *desktop);
    }
    result.Mode = item.ItemStretch == -1 ? header.Stretch : item.ItemStretch;
    return result;
}

Expected<Ok, Error> ItemLoader::ExtractItem(std::size_t index, const std::string& file) {
    // A picture file never needs more than the largest decodable picture.
    if (auto extracted = ExtractEntry(Data.FilePath, file, Data.ItemEntry(Data.Items[index]),
                                      MaxPictureFileBytes);
        !extracted) {
        RemoveTempFile(file);
        return MakeUnexpected(extracted.Error().WithContext("item " + std::to_string(index)));
    }
    return Ok{};
}

Expected<Rect, Error> ItemLoader::EnsureDecoded(std::size_t index, const std::string& file,
                                                int mode) {
    std::optional<Rect> placed;
    if (Cache[index].Loaded) {
        placed = Place(mode, Cache[index].NaturalSize);
        const Rect drawn = ToDevicePixels(*placed, Ratio);
        if (!Cache[index].ReducedBelow(QSize(drawn.Width(), drawn.Height()))) {
            return *placed;
        }
        // Decoded smaller than this showing needs (the screen grew): decode again, at the same
        // place.
        Cache.Unload(index);
    }
    TRY(ExtractItem(index, file));
    auto source = PictureSource::Open(file, Data.Items[index].Ext);
    if (!source) {
        RemoveTempFile(file);
        return MakeUnexpected(source.Error().WithContext("item " + std::to_string(index)));
    }
    if (!placed) {
        placed = Place(mode, source->NaturalSize());
    }
    auto decoded = DecodeIntoSlot(index, *source, ToDevicePixels(*placed, Ratio));
    RemoveTempFile(file);
    if (!decoded) {
        return MakeUnexpected(decoded.Error());
    }
    return *placed;
}

Rect ItemLoader::Place(int mode, QSize natural) {
    return PlaceItem(mode, Screen.width(), Screen.height(), natural.width(), natural.height(),
                     Random);
}

void ItemLoader::DrawFromSlot(std::size_t index, ComposedItem& result) {
    Cache.Touch(index);
    const TMemImageSlot& slot = Pending ? *Pending : Cache[index];
    BlendPicture(slot.Image, result.Picture, ToDevicePixels(result.Placed, Ratio),
                 slot.HasMask ? &slot.Mask : nullptr);
    Pending.reset();
    DrawItemCaption(result.Picture, Data.Items[index], Ratio);
    result.Effect = RandomEffect(Run.Effects, Random);
}

Expected<Ok, Error> ItemLoader::DecodeIntoSlot(std::size_t index, PictureSource& source,
                                               const Rect& drawn) {
    const ItemRecord& item = Data.Items[index];
    if (CacheFollowsScreen) {
        Cache.SetBound(ScreenPictureCacheBound(DeviceSize(Screen, Ratio)));
    }
    // Held at the size it is drawn (a picture drawn larger than its own size is held at its own
    // and enlarged as it is drawn), so that drawing it is a plain copy and the slot is no larger
    // than the screen.
    const QSize held = QSize(drawn.Width(), drawn.Height())
                           .boundedTo(source.NaturalSize())
                           .expandedTo(QSize(1, 1));
    const qint64 bytes = static_cast<qint64>(held.width()) * held.height() * 4;
    QImage reusable = Cache.MakeRoom(bytes, index, held);
    auto picture = source.DecodeToSize(held, std::move(reusable));
    if (!picture) {
        return MakeUnexpected(picture.Error().WithContext("item " + std::to_string(index)));
    }
    TMemImageSlot slot;
    slot.Image = std::move(*picture);
    ApplyItemEffect(slot.Image, item.ItemEffect);
    slot.NaturalSize = source.NaturalSize();
    if (item.MaskIndex >= 0) {
        // A mask that cannot be loaded stays empty, which hides the picture: the package asked
        // for a mask, and showing the item without it would show what the author cut away.
        slot.HasMask = true;
        LoadMask(Data, item.MaskIndex, slot.Mask);
        Cache.MakeRoom(slot.Bytes(), index, QSize());
    }
    if (slot.Bytes() > Cache.Bound()) {
        // Too large to keep: shown this once from here, decoded again next time.
        Pending = std::move(slot);
        return Ok{};
    }
    Cache.Store(index, std::move(slot));
    return Ok{};
}

}  // namespace glimmer
