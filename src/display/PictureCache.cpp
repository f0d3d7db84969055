/*
 * Keeps each item's decoded picture in a slot while the slots together stay under a byte bound.
 * MakeRoom unloads the least recently shown slots before a decode, Store adds a slot's bytes to
 * the running total, and Unload takes them off. Touch stamps a slot from a rising counter, which
 * orders the slots by their last showing.
 */
#include "display/PictureCache.h"

#include <unistd.h>

#include <algorithm>

namespace glimmer {

bool TMemImageSlot::ReducedBelow(QSize drawn) const {
    // Natural 4000x3000 drawn at 1920x1440 needs 1920x1440, so a slot held at 960x720 is reduced
    // and one held at 1920x1440 is not.
    const QSize usable = drawn.boundedTo(NaturalSize);
    return Image.width() < usable.width() || Image.height() < usable.height();
}

qint64 DefaultPictureCacheBound() {
    constexpr qint64 MaxBound = 256LL * 1024 * 1024;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // When sysconf cannot tell, it returns -1, and the cap is used.
    if (pages <= 0 || pageSize <= 0) {
        return MaxBound;
    }
    // 1 GB of memory gives 128 MB, and 4 GB is capped at 256 MB.
    return std::min(MaxBound, static_cast<qint64>(pages) * pageSize / 8);
}

qint64 ScreenPictureCacheBound(QSize screen) {
    // 1920x1080 is 8,294,400 bytes; two screens make 16,588,800, below 48 MB.
    const qint64 screenBytes =
        static_cast<qint64>(std::max(screen.width(), 0)) * std::max(screen.height(), 0) * 4;
    return std::min(
        {DefaultPictureCacheBound(), PictureCacheMaxBytes, PictureCacheScreens * screenBytes});
}

TMemImageArray::TMemImageArray(std::size_t count, qint64 bound)
    : Slots(count), BoundBytes(std::max<qint64>(bound, 0)) {}

QImage TMemImageArray::Unload(std::size_t index) {
    TMemImageSlot& slot = Slots[index];
    if (slot.Loaded) {
        HeldBytes -= slot.Bytes();
    }
    QImage image = std::move(slot.Image);
    // Recency survives the unload, so the slot keeps its place when it is loaded again.
    const std::uint64_t lastShown = slot.LastShown;
    slot = TMemImageSlot();
    slot.LastShown = lastShown;
    return image;
}

QImage TMemImageArray::MakeRoom(qint64 bytes, std::size_t keep, QSize reuseSize) {
    QImage reusable;
    // Stops once the bytes fit, or when no other slot is loaded, which may leave the total above
    // the bound.
    while (HeldBytes + bytes > BoundBytes) {
        std::size_t oldest = Slots.size();
        for (std::size_t i = 0; i < Slots.size(); ++i) {
            if (i != keep && Slots[i].Loaded &&
                (oldest == Slots.size() || Slots[i].LastShown < Slots[oldest].LastShown)) {
                oldest = i;
            }
        }
        if (oldest == Slots.size()) {
            break;
        }
        QImage dropped = Unload(oldest);
        if (reusable.isNull() && dropped.size() == reuseSize &&
            dropped.format() == QImage::Format_RGB32) {
            reusable = std::move(dropped);
        }
    }
    return reusable;
}

bool TMemImageArray::Store(std::size_t index, TMemImageSlot slot) {
    Unload(index);
    // The old picture's bytes leave the total even when the new one is refused.
    if (slot.Bytes() > BoundBytes) {
        return false;
    }
    slot.Loaded = true;
    slot.LastShown = Slots[index].LastShown;
    HeldBytes += slot.Bytes();
    PeakBytes = std::max(PeakBytes, HeldBytes);
    Slots[index] = std::move(slot);
    return true;
}

void TMemImageArray::Touch(std::size_t index) {
    // The counter rises before use, so a slot never shown (0) counts as the oldest.
    Slots[index].LastShown = ++Clock;
}

}  // namespace glimmer
