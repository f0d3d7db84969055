// Reading a content package from the end of a file.
//
// Reading comes in two halves because the stored options sit between them: the trailer and the
// text fields first (enough for the configuration dialog), then the item, mask and sound tables.
// The package is outside input: every count, size and offset is checked against the file before
// it is used, and anything wrong ends in a Error, never in a crash or a huge allocation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Expected.h"
#include "package/PackageFile.h"
#include "package/PackageFormat.h"

namespace glimmer {

class RandomGenerator;

// The one message a user sees when a package cannot be read.
inline constexpr std::string_view FailureMessage =
    "The screen saver can not run because of one of the following reasons:\r\n\r\n"
    "* The file is corrupted\r\n"
    "* Your computer is out of resources\r\n"
    "* Windows error";

// Where one entry's bytes lie in the file and how they are stored.
struct EntryLocation {
    std::int64_t Position = 0;  // absolute file offset
    std::int64_t PackedSize = 0;
    std::int64_t Size = 0;
    bool Compressed = false;
};

struct Package {
    std::string FilePath;
    std::int64_t FileSize = 0;  // the actual size; every offset is computed from it
    PackageHeader Header;
    TSCVarSizeInfo ExtraData;
    std::vector<ItemRecord> Items;
    std::vector<MaskRecord> Masks;
    std::vector<SoundRecord> Sounds;  // the playlist is the first Header.SoundCount records

    // Section offsets, each the package start plus the lengths of the sections before it.
    std::int64_t PackageStart() const { return FileSize - Header.PackageSize; }
    std::int64_t PreviewOffset() const { return PackageStart() + Header.EntryDataSize; }
    std::int64_t BannerOffset() const { return PreviewOffset() + Header.PreviewSize; }
    std::int64_t ItemTableOffset() const { return BannerOffset() + Header.BannerSize; }
    std::int64_t MaskTableOffset() const { return ItemTableOffset() + Header.ItemTableSize; }
    std::int64_t BackgroundOffset() const { return MaskTableOffset() + Header.MaskTableSize; }
    std::int64_t SoundSectionOffset() const {
        return BackgroundOffset() + Header.BackgroundPackedSize;
    }
    std::int64_t TextBlockOffset() const { return SoundSectionOffset() + Header.SoundSectionSize; }

    EntryLocation ItemEntry(const ItemRecord& item) const;
    EntryLocation MaskEntry(const MaskRecord& mask) const;
    EntryLocation SoundEntry(const SoundRecord& sound) const;
    EntryLocation BackgroundEntry() const;
    EntryLocation PreviewEntry() const;
    EntryLocation BannerEntry() const;  // stored plain; the runtime only tests its size
};

// The first half: trailer, mark, header and the 16 text fields.
Expected<Package, Error> ReadTrailerAndTexts(PackageFile& file);

// The second half: item, mask and sound tables, each from its own section offset.
Expected<Ok, Error> ReadTables(PackageFile& file, Package& package);

// Both halves, for callers that keep no stored options (tools, preview picture, tests).
enum class ReadScope { TrailerAndTexts, Everything };
Expected<Package, Error> ReadPackage(const std::string& path, ReadScope scope);

// Reads one string of the text field block at position, which moves past it.
Expected<std::string, Error> ReadPackageString(PackageFile& file, std::int64_t& position);

// With PlayOneRandom set and more than one sound, keeps one sound drawn at random as the whole
// playlist: its record goes to index 0 and SoundCount becomes 1 (the table keeps its length).
void ReduceToOneRandomSound(Package& package, RandomGenerator& random);

}  // namespace glimmer
