#include "Extract.h"

#include <sys/stat.h>

#include <QJsonDocument>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Listing.h"
#include "package/ExtractEntry.h"
#include "package/PackageReader.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

struct Entry {
    std::string Label;  // its place in the package, for messages
    std::string FileName;
    EntryLocation Location;
};

std::string Numbered(const char* prefix, std::size_t index, const std::string& ext) {
    char name[32];
    std::snprintf(name, sizeof name, "%s-%04zu", prefix, index);
    return name + ext;
}

std::string Indexed(const char* table, std::size_t index) {
    return std::string(table) + "[" + std::to_string(index) + "]";
}

std::vector<Entry> EntriesOf(const Package& package) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < package.Items.size(); ++i) {
        const ItemRecord& item = package.Items[i];
        entries.push_back({Indexed("items", i), Numbered("item", i, SafeExtension(item.Ext)),
                           package.ItemEntry(item)});
    }
    for (std::size_t i = 0; i < package.Masks.size(); ++i) {
        const MaskRecord& mask = package.Masks[i];
        const char* ext = mask.MaskFormat == 0 ? ".bmp" : mask.MaskFormat == 1 ? ".png" : ".gif";
        entries.push_back({Indexed("masks", i), Numbered("mask", i, ext), package.MaskEntry(mask)});
    }
    for (std::size_t i = 0; i < package.Sounds.size(); ++i) {
        const SoundRecord& sound = package.Sounds[i];
        entries.push_back({Indexed("sounds", i), Numbered("sound", i, SafeExtension(sound.Ext)),
                           package.SoundEntry(sound)});
    }
    const PackageHeader& header = package.Header;
    if (header.PreviewSize > 0) {
        entries.push_back({"preview", "preview.bmp", package.PreviewEntry()});
    }
    if (header.BannerSize > 0) {
        entries.push_back({"banner", "banner.bin", package.BannerEntry()});
    }
    if (header.BackgroundPackedSize != 0) {
        entries.push_back({"background", "background" + SafeExtension(header.BackgroundExt),
                           package.BackgroundEntry()});
    }
    return entries;
}

// A plain copy stops quietly at the end of the file; a tool must say that the entry is broken.
bool InsideFile(const EntryLocation& location, std::int64_t fileSize) {
    return location.Position >= 0 && location.Size >= 0 && location.Position <= fileSize &&
           location.Size <= fileSize - location.Position;
}

// Read and write for everyone the umask allows, as for any file a user creates.
fs::perms UserFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<fs::perms>(0666 & ~mask);
}

}  // namespace

Expected<Ok, ToolError> ExtractPackage(const std::string& path, const std::string& folder) {
    auto package = ReadPackage(path, ReadScope::Everything);
    if (!package) {
        return Failure(path + ": not a readable package: " + package.Error().Detail);
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder)) {
        return Failure("cannot make the folder " + folder + ": " +
                       (error ? error.message() : "a file of that name is in the way"));
    }
    const fs::path target(folder);
    const fs::perms fileMode = UserFileMode();
    for (const Entry& entry : EntriesOf(*package)) {
        const std::string where = path + ": " + entry.Label;
        if (!entry.Location.Compressed && !InsideFile(entry.Location, package->FileSize)) {
            return Failure(where + ": its " + std::to_string(entry.Location.Size) + " bytes at " +
                           std::to_string(entry.Location.Position) + " lie outside the file");
        }
        const std::string file = (target / entry.FileName).string();
        if (auto ok = ExtractEntry(path, file, entry.Location); !ok) {
            return Failure(where + ": " + ok.Error().Detail);
        }
        // A stream that ends early gives a short file without an error from the extraction.
        const auto written = fs::file_size(file, error);
        if (error) {
            return Failure("cannot check " + file + ": " + error.message());
        }
        if (static_cast<std::int64_t>(written) != entry.Location.Size) {
            return Failure(where + ": inflates to " + std::to_string(written) + " of its " +
                           std::to_string(entry.Location.Size) + " bytes");
        }
        // The extraction makes private files, as befits temporary copies; these are the user's.
        fs::permissions(file, fileMode, error);
    }
    const QByteArray texts = QJsonDocument(TextsToJson(package->ExtraData)).toJson();
    std::ofstream out(target / "texts.json", std::ios::binary | std::ios::trunc);
    out.write(texts.constData(), texts.size());
    out.close();
    if (!out) {
        return Failure("cannot write " + (target / "texts.json").string());
    }
    return Ok{};
}

}  // namespace glimmer::pack
