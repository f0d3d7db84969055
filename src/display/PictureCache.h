// The per-item picture slots and the bound on what they hold.
//
// Each item has a slot that keeps its decoded picture (after its picture effect) and its mask, so
// that the next showing needs neither extraction nor decoding. Keeping every picture for the
// whole run would exhaust memory on a package of a few hundred photos (24 megapixels are 96 MB
// in 32 bits), so the slots together hold at most Bound bytes: before a new picture is decoded,
// the least recently shown slots drop their pictures and go back to not loaded, to be extracted
// and decoded again when they come up. A picture that alone exceeds the bound is shown but not
// kept. The pixels of a dropped picture of the right size are lent to the next decode, since a
// fresh 96 MB picture costs more than decoding into one already mapped.
//
// GUI thread only.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

namespace glimmer {

struct TMemImageSlot {
    bool Loaded = false;
    QImage Image;          // the decoded picture after its effect; reduced when Reduction > 1
    bool HasMask = false;  // the item has a mask; Mask may still be empty when it failed to load
    QImage Mask;
    QSize NaturalSize;  // the picture's own size, which placement uses
    int Reduction = 1;  // the picture was decoded at 1 / Reduction of its size
    std::uint64_t LastShown = 0;

    qint64 Bytes() const { return Image.sizeInBytes() + Mask.sizeInBytes(); }
    // Whether the picture was decoded smaller than a showing at drawn size can use.
    bool ReducedBelow(QSize drawn) const;
};

// An eighth of the physical memory, at most 256 MB.
qint64 DefaultPictureCacheBound();

class TMemImageArray {
public:
    explicit TMemImageArray(std::size_t count = 0, qint64 bound = DefaultPictureCacheBound());

    std::size_t Size() const { return Slots.size(); }
    const TMemImageSlot& operator[](std::size_t index) const { return Slots[index]; }

    qint64 Bound() const { return BoundBytes; }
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
