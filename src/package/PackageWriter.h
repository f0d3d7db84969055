// Assembling a content package: the writer behind glimmer-pack and the tests' fixtures.
//
// The author describes the package (option fields, texts, entries with their record fields);
// the writer lays out the sections, compresses what is asked, and fills every count, size and
// offset itself. Entries are streamed from their files, so a package of large videos never sits
// in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/Expected.h"
#include "package/PackageFormat.h"

namespace glimmer {

// The bytes of one entry: held in memory, or read from a file when File is set.
struct EntrySource {
    std::vector<std::uint8_t> Bytes;
    std::filesystem::path File;

    static EntrySource FromBytes(std::vector<std::uint8_t> bytes);
    static EntrySource FromText(std::string_view text);
    static EntrySource FromFile(std::filesystem::path file);
};

struct ItemInput {
    ItemRecord Record;  // Start, Size and PackedSize are filled by the writer
    EntrySource Source;
    bool Compress = false;
};

struct MaskInput {
    MaskRecord Record;
    EntrySource Source;
    bool Compress = false;
};

struct SoundInput {
    SoundRecord Record;
    EntrySource Source;
    bool Compress = false;
};

struct PackageContent {
    PackageHeader Header;  // the author's fields; counts, sizes and offsets are the writer's
    TSCVarSizeInfo Texts;  // Windows-1252 text
    std::optional<EntrySource> Preview;
    std::optional<EntrySource> Banner;
    std::optional<EntrySource> Background;  // compressed always; Header.BackgroundExt names it
    std::vector<ItemInput> Items;
    std::vector<MaskInput> Masks;
    std::vector<SoundInput> Sounds;
};

// Called now and then with the entry bytes written so far and their total.
using WriteProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Appends the package to out (at its current end) and returns the header it wrote.
Expected<PackageHeader, Error> WritePackage(std::ostream& out, const PackageContent& content,
                                            const WriteProgress& progress = {});

// The package alone, in memory: for tests and fuzzing seeds.
Expected<std::vector<std::uint8_t>, Error> BuildPackageBytes(const PackageContent& content);

// The header fields an author leaves out take the designed states of the options panel.
PackageHeader DefaultOptionsHeader();

}  // namespace glimmer
