/*
 * Reads a package that sits at the end of a file, working backwards from a fixed-size trailer.
 * ReadTrailerAndTexts decodes the header and the text fields, and ReadTables then reads the item,
 * mask and sound tables into the Package that the first half returned. Every section offset comes
 * from the Package helpers, which add header sizes onto FileSize minus PackageSize. The Entry
 * methods turn a record's relative Start into an absolute file position. ReduceToOneRandomSound
 * works on a Package whose tables have already been read.
 */
#include "package/PackageReader.h"

#include <array>
#include <cstring>
#include <span>

#include "core/Random.h"

namespace glimmer {

namespace {

// An offset equal to the file size is accepted, so an empty table or text block that ends exactly
// at the end of the file still passes.
bool InsideFile(std::int64_t offset, const PackageFile& file) {
    return offset >= 0 && offset <= file.Size();
}

// Reads count records of RecordSize bytes at offset. The whole table must lie inside the file
// before anything is allocated, so a huge count costs nothing.
template <typename Record, int RecordSize, typename Decode>
Expected<std::vector<Record>, Error> ReadTable(const PackageFile& file, std::int64_t offset,
                                               std::int32_t count, std::string_view name,
                                               Decode decode) {
    if (count < 0) {
        return Fail(std::string(name) + " count is negative");
    }
    if (!InsideFile(offset, file)) {
        return Fail(std::string(name) + " table lies outside the file");
    }
    // count is widened to 64 bits before multiplying, so the product cannot overflow. With count 3
    // and a record size of 16 the table needs 48 bytes, and it is accepted only if at least 48
    // bytes follow offset. Subtracting on the file side keeps the comparison free of overflow as
    // well, because offset was already checked to lie within the file.
    const std::int64_t bytes = static_cast<std::int64_t>(count) * RecordSize;
    if (bytes > file.Size() - offset) {
        return Fail(std::string(name) + " table runs past the end of the file");
    }
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
    if (!file.ReadExactly(offset, raw.data(), bytes)) {
        return Fail(std::string(name) + " table cannot be read");
    }
    std::vector<Record> records;
    records.reserve(static_cast<std::size_t>(count));
    // Record i is decoded from its own fixed-size span, which starts at byte i times RecordSize of
    // the raw buffer.
    for (std::int32_t i = 0; i < count; ++i) {
        records.push_back(decode(
            std::span<const std::uint8_t, RecordSize>(raw.data() + i * RecordSize, RecordSize)));
    }
    return records;
}

}  // namespace

EntryLocation Package::ItemEntry(const ItemRecord& item) const {
    // Item and mask Start values count from the package start, not the file start. A PackedSize
    // above zero marks the entry as compressed, with PackedSize as the stored byte count and Size
    // as the unpacked one.
    return {PackageStart() + item.Start, item.PackedSize, item.Size, item.PackedSize > 0};
}

EntryLocation Package::MaskEntry(const MaskRecord& mask) const {
    return {PackageStart() + mask.Start, mask.PackedSize, mask.Size, mask.PackedSize > 0};
}

EntryLocation Package::SoundEntry(const SoundRecord& sound) const {
    // Sound Start values count from the start of the sound section. That section begins with the
    // sound records themselves, so the first sound's Start already lies past those records.
    return {SoundSectionOffset() + sound.Start, sound.PackedSize, sound.Size, sound.PackedSize > 0};
}

EntryLocation Package::BackgroundEntry() const {
    // The background is always treated as compressed, whatever its sizes are.
    return {BackgroundOffset(), Header.BackgroundPackedSize, Header.BackgroundSize, true};
}

EntryLocation Package::PreviewEntry() const {
    // The preview is stored plain, so its stored size and its unpacked size are both PreviewSize.
    return {PreviewOffset(), Header.PreviewSize, Header.PreviewSize, false};
}

EntryLocation Package::BannerEntry() const {
    return {BannerOffset(), Header.BannerSize, Header.BannerSize, false};
}

Expected<std::string, Error> ReadPackageString(PackageFile& file, std::int64_t& position) {
    std::array<std::uint8_t, 2> lengthBytes{};
    if (!file.ReadExactly(position, lengthBytes.data(), 2)) {
        return Fail("text field block runs past the end of the file");
    }
    // The length is two little-endian bytes: 0x34 followed by 0x12 gives 0x1234, which is 4660
    // bytes. A field therefore holds at most 65535 bytes.
    const std::int64_t length = lengthBytes[0] | lengthBytes[1] << 8;
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!file.ReadExactly(position + 2, text.data(), length)) {
        return Fail("text field runs past the end of the file");
    }
    // position moves only after both reads succeed, so on failure the caller's position still
    // points at this field's length bytes.
    position += 2 + length;
    return text;
}

Expected<Package, Error> ReadTrailerAndTexts(PackageFile& file) {
    Package package;
    package.FilePath = file.Path();
    package.FileSize = file.Size();

    std::array<std::uint8_t, TrailerSize> trailer{};
    // A failed read here is reported as a file too short to hold the trailer. The header fills the
    // trailer's first HeaderSize bytes, and the mark follows it.
    if (!file.ReadExactly(file.Size() - TrailerSize, trailer.data(), TrailerSize)) {
        return Fail("file is too short to hold a package");
    }
    package.Header =
        DecodeHeader(std::span<const std::uint8_t, HeaderSize>(trailer.data(), HeaderSize));
    if (std::memcmp(trailer.data() + HeaderSize, PackageMark.data(), PackageMark.size()) != 0) {
        return Fail("no package at the end of the file (mark missing)");
    }
    // Keeping PackageSize between zero and FileSize keeps PackageStart inside the file. The later
    // section offsets still add header sizes that are not checked here, which is why the text
    // block and each table are checked again before they are read.
    if (package.Header.PackageSize > package.FileSize || package.Header.PackageSize < 0) {
        return Fail("package size does not fit the file");
    }

    std::int64_t position = package.TextBlockOffset();
    if (!InsideFile(position, file)) {
        return Fail("text field block lies outside the file");
    }
    // Fields are read in the order Fields yields them, and each one starts where the previous one
    // ended.
    for (std::string* field : package.ExtraData.Fields()) {
        TRY_ASSIGN(*field, ReadPackageString(file, position));
    }
    return package;
}

Expected<Ok, Error> ReadTables(PackageFile& file, Package& package) {
    const PackageHeader& header = package.Header;
    // The package is changed only when all three tables were read.
    TRY_ASSIGN(auto items,
               (ReadTable<ItemRecord, ItemRecordSize>(file, package.ItemTableOffset(),
                                                      header.ItemCount, "item", DecodeItem)));
    TRY_ASSIGN(auto masks,
               (ReadTable<MaskRecord, MaskRecordSize>(file, package.MaskTableOffset(),
                                                      header.MaskCount, "mask", DecodeMask)));
    TRY_ASSIGN(auto sounds,
               (ReadTable<SoundRecord, SoundRecordSize>(file, package.SoundSectionOffset(),
                                                        header.SoundCount, "sound", DecodeSound)));
    package.Items = std::move(items);
    package.Masks = std::move(masks);
    package.Sounds = std::move(sounds);
    return Ok{};
}

Expected<Package, Error> ReadPackage(const std::string& path, ReadScope scope) {
    auto file = PackageFile::Open(path);
    if (!file) {
        return MakeUnexpected(file.Error().WithContext("cannot open " + path));
    }
    auto package = ReadTrailerAndTexts(*file);
    // A failed first half is returned as it is. With TrailerAndTexts the tables are left empty.
    if (!package || scope == ReadScope::TrailerAndTexts) {
        return package;
    }
    TRY(ReadTables(*file, *package));
    return package;
}

void ReduceToOneRandomSound(Package& package, RandomGenerator& random) {
    PackageHeader& header = package.Header;
    // With zero or one sound there is nothing to choose from, so the playlist stays as it is.
    if (!header.PlayOneRandom || header.SoundCount <= 1) {
        return;
    }
    // Example: with SoundCount 4, a draw of 2 copies record 2 over record 0 and sets SoundCount to
    // 1. The drawn value indexes Sounds directly, so Sounds must already hold the table's records,
    // which means this runs after ReadTables.
    const int chosen = random.Next(header.SoundCount);
    package.Sounds[0] = package.Sounds[static_cast<std::size_t>(chosen)];
    header.SoundCount = 1;
}

}  // namespace glimmer
