// The per-item picture slots and the bound on what they hold.
//
// Each item has a slot that keeps its decoded picture (after its picture effect) and its mask, so
// that the next showing needs neither extraction nor decoding. A slot holds the picture at the
// size it is drawn on screen, never larger than its own: a 24-megapixel photo takes 96 MB in 32
// bits at its own size and 7 MB fitted to a 1920x1080 screen. Keeping every picture for the
// whole run would still exhaust memory on a package of a few hundred photos, so the slots
// together hold at most Bound bytes: before a new picture is decoded, the least recently shown
// slots drop their pictures and go back to not loaded, to be extracted and decoded again when
// they come up. A picture that alone exceeds the bound is shown but not kept. The pixels of a
// dropped picture of the right size are lent to the next decode, since a fresh picture costs
// more than decoding into one already mapped.
//
// GUI thread only.
#pragma once

#include <QImage>
#include <QSize>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace glimmer {

struct TMemImageSlot {
    bool Loaded = false;
    QImage Image;          // the decoded picture after its effect, shrunk to the size it is drawn
    bool HasMask = false;  // the item has a mask; Mask may still be empty when it failed to load
    QImage Mask;
    QSize NaturalSize;  // the picture's own size, which placement uses
    std::uint64_t LastShown = 0;

    qint64 Bytes() const { return Image.sizeInBytes() + Mask.sizeInBytes(); }
    // Whether the picture is held smaller than a showing at drawn size (device pixels) can use.
    bool ReducedBelow(QSize drawn) const;
};

// An eighth of the physical memory, at most 256 MB.
qint64 DefaultPictureCacheBound();

// How many screens of pictures a run's cache keeps: the pictures held are the size they are
// shown, so this many screens hold at least this many pictures. A run shows one picture at a
// time and the cache only saves decoding the pictures it shows again: a package of two pictures
// decodes each once, and a package of many, shown in order, would find none of them again
// before it dropped them, however many screens it kept. Each screen kept is memory the run holds
// all along, beside the screen-sized pictures of the composition, the transition and the
// window: on a 3840x2160 screen each is 32 MB, and those alone take some 260 MB there, so the
// cache then keeps at most PictureCacheMaxBytes, one picture fitted to that screen.
inline constexpr int PictureCacheScreens = 2;
inline constexpr qint64 PictureCacheMaxBytes = 48LL * 1024 * 1024;

// The bound of a run's cache on a screen of device pixels screen: PictureCacheScreens such
// screens in 32 bits, at most PictureCacheMaxBytes, and never above DefaultPictureCacheBound().
qint64 ScreenPictureCacheBound(QSize screen);

class TMemImageArray {
public:
    explicit TMemImageArray(std::size_t count = 0, qint64 bound = DefaultPictureCacheBound());

    std::size_t Size() const { return Slots.size(); }
    const TMemImageSlot& operator[](std::size_t index) const { return Slots[index]; }

    qint64 Bound() const { return BoundBytes; }
    // A new bound, kept from the next MakeRoom on.
    void SetBound(qint64 bound) { BoundBytes = std::max<qint64>(bound, 0); }
    // Bytes the loaded slots hold now, and the most they ever held.
    qint64 Held() const { return HeldBytes; }
    qint64 PeakHeld() const { return PeakBytes; }

    // Before bytes more are decoded for slot keep: unloads the least recently shown other slots
    // until they fit under the bound. Returns the pixels of a dropped picture of exactly
    // reuseSize (32-bit), if there was one, for the decoder to fill.
    QImage MakeRoom(qint64 bytes, std::size_t keep, QSize reuseSize);

    // Stores a decoded picture (and mask) in slot index and marks it loaded. When the slot alone
    // is larger than the bound it is not kept and the result is false.
    bool Store(std::size_t index, TMemImageSlot slot);

    // Marks slot index shown now.
    void Touch(std::size_t index);

    // Drops the slot's pictures; it is not loaded any more.
    QImage Unload(std::size_t index);

private:
    std::vector<TMemImageSlot> Slots;
    qint64 BoundBytes;
    qint64 HeldBytes = 0;
    qint64 PeakBytes = 0;
    std::uint64_t Clock = 0;
};

}  // namespace glimmer
