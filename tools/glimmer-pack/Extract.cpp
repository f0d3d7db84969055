/*
 * Unpacks a package into a folder so that it can be built again. Each entry becomes a numbered
 * file, and two more files follow: texts.json and a manifest.json that names those files and
 * carries the author fields. ExtractPackage reads the whole package and makes the folder.
 * EntriesOf then lists each entry with its file name and fills EntryFiles, and each entry is
 * extracted, with its bounds checked before and its size checked after. ManifestOf reuses the same
 * EntryFiles, so the names in the manifest match the files written. Every file gets the mode the
 * umask allows.
 */
#include "Extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>

#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <utility>
#include <vector>

#include "Listing.h"
#include "package/ExtractEntry.h"
#include "package/PackageReader.h"
#include "package/RecordFields.h"
#include "package/Windows1252.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

// Label is like "items[2]" and FileName like "item-0002.png"; Location says where the entry's
// bytes lie and whether they are compressed.
struct Entry {
    std::string Label;  // its place in the package, for messages
    std::string FileName;
    EntryLocation Location;
};

// The files of an extraction that the manifest names, by their place in the package.
struct EntryFiles {
    // These follow the order of the package's tables, so ManifestOf can pair Items[i] with
    // package.Items[i]. An empty Preview, Banner or Background means that entry is absent.
    std::vector<std::string> Items;
    std::vector<std::string> Masks;
    std::vector<std::string> Sounds;
    std::string Preview;
    std::string Banner;
    std::string Background;
};

// ("item", 7, ".jpg") gives "item-0007.jpg". Indexes are padded to four digits and grow wider from
// 10000 on.
std::string Numbered(const char* prefix, std::size_t index, const std::string& ext) {
    char name[32];
    std::snprintf(name, sizeof name, "%s-%04zu", prefix, index);
    return name + ext;
}

std::string Indexed(const char* table, std::size_t index) {
    return std::string(table) + "[" + std::to_string(index) + "]";
}

std::vector<Entry> EntriesOf(const Package& package, EntryFiles& files) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < package.Items.size(); ++i) {
        const ItemRecord& item = package.Items[i];
        entries.push_back({Indexed("items", i), Numbered("item", i, SafeExtension(item.Ext)),
                           package.ItemEntry(item)});
        files.Items.push_back(entries.back().FileName);
    }
    for (std::size_t i = 0; i < package.Masks.size(); ++i) {
        const MaskRecord& mask = package.Masks[i];
        // The same mapping as the checker's: format 0 is .bmp, 1 is .png, anything else is .gif.
        const char* ext = mask.MaskFormat == 0 ? ".bmp" : mask.MaskFormat == 1 ? ".png" : ".gif";
        entries.push_back({Indexed("masks", i), Numbered("mask", i, ext), package.MaskEntry(mask)});
        files.Masks.push_back(entries.back().FileName);
    }
    for (std::size_t i = 0; i < package.Sounds.size(); ++i) {
        const SoundRecord& sound = package.Sounds[i];
        entries.push_back({Indexed("sounds", i), Numbered("sound", i, SafeExtension(sound.Ext)),
                           package.SoundEntry(sound)});
        files.Sounds.push_back(entries.back().FileName);
    }
    const PackageHeader& header = package.Header;
    // The preview and banner are present when their size is above 0, and the background when its
    // packed size is not 0. The banner is always named banner.bin, whatever it holds.
    if (header.PreviewSize > 0) {
        entries.push_back({"preview", "preview.bmp", package.PreviewEntry()});
        files.Preview = entries.back().FileName;
    }
    if (header.BannerSize > 0) {
        entries.push_back({"banner", "banner.bin", package.BannerEntry()});
        files.Banner = entries.back().FileName;
    }
    if (header.BackgroundPackedSize != 0) {
        entries.push_back({"background", "background" + SafeExtension(header.BackgroundExt),
                           package.BackgroundEntry()});
        files.Background = entries.back().FileName;
    }
    return entries;
}

// A record's author fields as a manifest writes them: colours as "#RRGGBB", flags as true or
// false, texts as UTF-8.
template <typename Record>
void AuthorFields(const Record& record, std::span<const NumberField<Record>> numbers,
                  std::span<const TextField<Record>> texts, QJsonObject& object) {
    // Only number fields owned by the author are written; every text field is written, with no
    // owner test.
    for (const auto& field : numbers) {
        if (field.Owner != FieldOwner::Author) {
            continue;
        }
        const std::int64_t value = GetNumber(record, field);
        // A colour is written as a name and a flag as a JSON boolean; any kind not listed here
        // writes nothing.
        switch (KindOf(field)) {
            case ValueKind::Color:
                object.insert(Key(field.Name),
                              QString::fromStdString(ColorName(static_cast<ColorRef>(value))));
                break;
            case ValueKind::Flag:
                object.insert(Key(field.Name), value != 0);
                break;
            case ValueKind::Integer:
            case ValueKind::Byte:
                object.insert(Key(field.Name), static_cast<qint64>(value));
                break;
        }
    }
    for (const auto& field : texts) {
        // Texts are stored in Windows-1252 and converted to UTF-8 for JSON.
        object.insert(Key(field.Name),
                      QString::fromStdString(Windows1252ToUtf8(record.*field.Member)));
    }
}

QJsonObject EntryObject(const std::string& file, std::int32_t packedSize) {
    // "compress" is true only when PackedSize is above 0, so an entry stored with PackedSize 0 is
    // rebuilt uncompressed.
    return QJsonObject{{"file", QString::fromStdString(file)}, {"compress", packedSize > 0}};
}

// The manifest that builds this package again: every author field written out, every entry
// named by its extracted file, compressed as it was.
QJsonObject ManifestOf(const Package& package, const EntryFiles& files) {
    QJsonObject header;
    AuthorFields(package.Header, HeaderNumberFields(), HeaderTextFields(), header);
    QJsonObject manifest{{"header", header}, {"texts", TextsToJson(package.ExtraData)}};
    QJsonArray items;
    for (std::size_t i = 0; i < package.Items.size(); ++i) {
        QJsonObject item = EntryObject(files.Items[i], package.Items[i].PackedSize);
        AuthorFields(package.Items[i], ItemNumberFields(), ItemTextFields(), item);
        items.append(item);
    }
    QJsonArray masks;
    for (std::size_t i = 0; i < package.Masks.size(); ++i) {
        QJsonObject mask = EntryObject(files.Masks[i], package.Masks[i].PackedSize);
        // Masks have no text fields, so the text span is empty. Record is given explicitly because
        // {} alone gives the template nothing to deduce from.
        AuthorFields<MaskRecord>(package.Masks[i], MaskNumberFields(), {}, mask);
        masks.append(mask);
    }
    QJsonArray sounds;
    for (std::size_t i = 0; i < package.Sounds.size(); ++i) {
        QJsonObject sound = EntryObject(files.Sounds[i], package.Sounds[i].PackedSize);
        AuthorFields(package.Sounds[i], SoundNumberFields(), SoundTextFields(), sound);
        sounds.append(sound);
    }
    manifest.insert("items", items);
    manifest.insert("masks", masks);
    manifest.insert("sounds", sounds);
    // The preview, banner and background keys are written only for entries that were extracted.
    for (const auto& [key, file] :
         {std::pair{"preview", &files.Preview}, std::pair{"banner", &files.Banner},
          std::pair{"background", &files.Background}}) {
        if (!file->empty()) {
            manifest.insert(QLatin1String(key), QString::fromStdString(*file));
        }
    }
    return manifest;
}

// Creates folder/name anew with bytes. A name already in the folder is removed first and the
// file made exclusively without following links, so a link planted there is never written
// through.
Expected<Ok, Error> WriteOwnFile(const fs::path& folder, const std::string& name,
                                 const QByteArray& bytes, fs::perms mode) {
    const fs::path path = folder / name;
    ::unlink(path.c_str());
    // O_CREAT with O_EXCL fails when anything is already at the path, and O_NOFOLLOW refuses a
    // link there. The unlink before it clears an old file from an earlier run; if the unlink
    // failed, the open fails with EEXIST.
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               static_cast<mode_t>(mode));
    if (descriptor < 0) {
        return Fail("cannot write " + path.string() + ": " + std::strerror(errno));
    }
    // A single write is made, and a short write counts as a failure.
    const bool written =
        ::write(descriptor, bytes.constData(), static_cast<std::size_t>(bytes.size())) ==
        static_cast<ssize_t>(bytes.size());
    // errno is saved before close, which may change it.
    const int writeErrno = errno;
    ::close(descriptor);
    if (!written) {
        return Fail("cannot write " + path.string() + ": " + std::strerror(writeErrno));
    }
    return Ok{};
}

// A plain copy stops quietly at the end of the file; a tool must say that the entry is broken.
bool InsideFile(const EntryLocation& location, std::int64_t fileSize) {
    // With fileSize 100, Position 90 and Size 10 fit, but Size 11 does not. Comparing against
    // fileSize - Position avoids the overflow that Position + Size could cause.
    return location.Position >= 0 && location.Size >= 0 && location.Position <= fileSize &&
           location.Size <= fileSize - location.Position;
}

// Read and write for everyone the umask allows, as for any file a user creates.
fs::perms UserFileMode() {
    // The umask can only be read by setting it, so it is restored at once; for that moment the
    // whole process has a mask of 0. A umask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<fs::perms>(0666 & ~mask);
}

}  // namespace

Expected<Ok, Error> ExtractPackage(const std::string& path, const std::string& folder) {
    // Everything is read, including every entry table, since the whole package is written out.
    auto package = ReadPackage(path, ReadScope::Everything);
    if (!package) {
        return MakeUnexpected(package.Error().WithContext(path + ": not a readable package"));
    }
    std::error_code error;
    fs::create_directories(folder, error);
    // An existing folder is accepted; is_directory catches a path that exists as something else
    // when create_directories reported no error.
    if (error || !fs::is_directory(folder)) {
        return Fail("cannot make the folder " + folder + ": " +
                    (error ? error.message() : "a file of that name is in the way"));
    }
    const fs::path target(folder);
    const fs::perms fileMode = UserFileMode();
    EntryFiles files;
    for (const Entry& entry : EntriesOf(*package, files)) {
        const std::string where = path + ": " + entry.Label;
        // Only entries stored uncompressed are bounds-checked here; compressed ones are checked by
        // their size after inflating.
        if (!entry.Location.Compressed && !InsideFile(entry.Location, package->FileSize)) {
            return Fail(where + ": its " + std::to_string(entry.Location.Size) + " bytes at " +
                        std::to_string(entry.Location.Position) + " lie outside the file");
        }
        const std::string file = (target / entry.FileName).string();
        if (auto ok = ExtractEntry(path, file, entry.Location); !ok) {
            return MakeUnexpected(ok.Error().WithContext(where));
        }
        // A stream that ends early gives a short file without an error from the extraction.
        const auto written = fs::file_size(file, error);
        if (error) {
            return Fail("cannot check " + file + ": " + error.message());
        }
        // An entry of Size 5000 whose file came out at 4096 bytes fails with "inflates to 4096 of
        // its 5000 bytes".
        if (static_cast<std::int64_t>(written) != entry.Location.Size) {
            return Fail(where + ": inflates to " + std::to_string(written) + " of its " +
                        std::to_string(entry.Location.Size) + " bytes");
        }
        // The extraction makes private files, as befits temporary copies; these are the user's.
        fs::permissions(file, fileMode, error);
    }
    // TRY returns at the first failure, so manifest.json is written last and appears only after
    // every entry and texts.json were written; the manifest also holds the same texts under
    // "texts".
    TRY(WriteOwnFile(target, "texts.json", QJsonDocument(TextsToJson(package->ExtraData)).toJson(),
                     fileMode));
    return WriteOwnFile(target, "manifest.json",
                        QJsonDocument(ManifestOf(*package, files)).toJson(), fileMode);
}

}  // namespace glimmer::pack
