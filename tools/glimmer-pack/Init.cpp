/*
 * Builds a starter manifest for a folder. MediaFilesIn sorts the folder's entries into playable
 * media, classified by the runtime's extension tables, and skipped files with a reason, and sorts
 * both lists naturally. ManifestText writes the JSON by hand from the packer's default options and
 * those media, and StarterManifest adds a human-readable listing of what was found and left out.
 * WriteStarterManifest checks for an existing manifest, builds the text and writes it atomically,
 * so that without --force an existing manifest is kept.
 */
#include "Init.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/AtomicFile.h"
#include "display/ItemLoader.h"
#include "gfx/PictureLoader.h"
#include "package/PackageWriter.h"
#include "package/Windows1252.h"
#include "sound/SoundFormats.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

// Used both as the written file's name and as the one folder entry MediaFilesIn ignores, so a
// replaced manifest never lists itself.
constexpr std::string_view ManifestName = "manifest.json";

// Decides the list a file lands in: Picture and Video go to "items", Sound to "sounds".
enum class MediaKind { Picture, Video, Sound };

// Formats stored without compression of their own, which deflate well in the package.
constexpr std::array<std::string_view, 10> WorthDeflating = {
    ".bmp", ".dib", ".tif", ".tiff", ".wmf", ".emf", ".svg", ".wav", ".mid", ".midi"};

// The options a builder most often changes, written out at the packer's defaults so that they
// are there to edit.
constexpr std::array StarterOptions{
    std::string_view("Seconds"),       std::string_view("DisplayOrder"),
    std::string_view("Stretch"),       std::string_view("EffectSpeed"),
    std::string_view("BackColor1"),    std::string_view("BackColor2"),
    std::string_view("GradientKind"),  std::string_view("Loop"),
    std::string_view("ShuffleMelody"), std::string_view("ExitMouseMove"),
};

// Compress is true when the lowered extension is in WorthDeflating, and is then written as
// "compress": true.
struct MediaFile {
    std::string Name;  // UTF-8
    MediaKind Kind = MediaKind::Picture;
    bool Compress = false;
};

// A file of the folder that is not listed, and why.
struct SkippedFile {
    // The bare file name, also shown to the user in the listing and in errors.
    std::string Name;
    std::string Reason;
};

struct FolderContents {
    std::vector<MediaFile> Media;
    std::vector<SkippedFile> Skipped;
};

// Each byte passes through unsigned char, so bytes above 0x7F never reach tolower as negative
// values.
std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// What the runtime makes of a file by its extension, asked of the runtime's own tables.
std::optional<MediaKind> Classify(const fs::path& file) {
    // Video is tried first, then picture, then sound, so an extension in more than one table takes
    // the earlier kind.
    const std::string ext = file.extension().string();
    if (IsVideoExtension(ext)) {
        return MediaKind::Video;
    }
    if (PictureFormatOf(ext) != PictureFormat::None) {
        return MediaKind::Picture;
    }
    if (IsSoundExtension(ext)) {
        return MediaKind::Sound;
    }
    return std::nullopt;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Names as people read them: case aside, and runs of digits by their value.
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && IsDigit(a[endA])) {
                ++endA;
            }
            while (endB < b.size() && IsDigit(b[endB])) {
                ++endB;
            }
            std::string_view numberA(a.data() + i, endA - i);
            std::string_view numberB(b.data() + j, endB - j);
            // find_first_not_of gives npos on an all-zero run, and the min clamps it, so "000" and
            // "0" both become empty and compare equal.
            numberA.remove_prefix(std::min(numberA.find_first_not_of('0'), numberA.size()));
            numberB.remove_prefix(std::min(numberB.find_first_not_of('0'), numberB.size()));
            // With leading zeros gone, a longer run is a larger number. Runs of equal length
            // compare character by character, which is numeric order.
            if (numberA.size() != numberB.size()) {
                return numberA.size() < numberB.size();
            }
            if (numberA != numberB) {
                return numberA < numberB;
            }
            i = endA;
            j = endB;
            continue;
        }
        // Other characters compare case-insensitively, byte by byte.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) {
            return ca < cb;
        }
        ++i;
        ++j;
    }
    // One name ran out, so the shorter remainder comes first: "a" sorts before "a1".
    if (a.size() - i != b.size() - j) {
        return a.size() - i < b.size() - j;
    }
    return a < b;  // only case or leading zeros differ: still one fixed order
}

bool IsUtf8(const std::string& name) {
    // A QString decodes invalid UTF-8 into replacement characters, so any such name fails this
    // round trip.
    return QString::fromStdString(name).toStdString() == name;
}

// Only regular files of the folder itself are listed: a link may point anywhere, at a private
// file too, and the author would not see that in the manifest.
std::optional<std::string> SkipReason(const fs::directory_entry& entry, const std::string& name) {
    std::error_code error;
    // symlink_status does not follow a link, so a link is reported as a link and not as its
    // target.
    const fs::file_status status = entry.symlink_status(error);
    if (error) {
        return "cannot be read: " + error.message();
    }
    if (fs::is_symlink(status)) {
        return std::string("a symbolic link; only files inside the folder are listed");
    }
    if (fs::is_directory(status)) {
        return std::string("a folder");
    }
    if (!fs::is_regular_file(status)) {
        return std::string("not a regular file");
    }
    // Comes after the type checks, so a hidden folder is reported as a folder.
    if (name.front() == '.') {
        return std::string("a hidden file");
    }
    if (!Classify(entry.path())) {
        // Classify is asked here as well, so an entry that passes SkipReason always has a kind.
        return std::string("not a picture, video clip or sound that glimmer-saver plays");
    }
    if (!IsUtf8(name)) {
        return std::string("its name is not UTF-8 text");
    }
    return std::nullopt;
}

Expected<FolderContents, Error> MediaFilesIn(const fs::path& folder) {
    FolderContents contents;
    std::error_code error;
    // An error opening the folder leaves the loop empty, and the error is reported once the loop
    // ends.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name == ManifestName) {
            continue;  // the manifest itself, when --force replaces it
        }
        if (auto reason = SkipReason(entry, name)) {
            contents.Skipped.push_back({name, *reason});
            continue;
        }
        // Lowered, so ".BMP" and ".bmp" both match WorthDeflating.
        const std::string ext = Lowered(entry.path().extension().string());
        contents.Media.push_back(
            {name, *Classify(entry.path()),
             std::find(WorthDeflating.begin(), WorthDeflating.end(), ext) != WorthDeflating.end()});
    }
    if (error) {
        return Fail("cannot read the folder " + folder.string() + ": " + error.message());
    }
    // Directory order is unspecified. Sorting both lists makes the manifest and the listing come
    // out the same on every run.
    std::sort(contents.Media.begin(), contents.Media.end(),
              [](const MediaFile& a, const MediaFile& b) { return NaturalLess(a.Name, b.Name); });
    std::sort(
        contents.Skipped.begin(), contents.Skipped.end(),
        [](const SkippedFile& a, const SkippedFile& b) { return NaturalLess(a.Name, b.Name); });
    return contents;
}

// Wraps the text in a one-element array, serialises it compactly and cuts off the brackets. This
// leaves a quoted, escaped JSON string: a"b gives "a\"b".
std::string JsonString(const std::string& text) {
    const QByteArray array =
        QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();  // the string without "[" and "]"
}

std::string OptionValue(const PackageHeader& header, std::string_view name) {
    // Looks up the header field by name. Colours become quoted "#RRGGBB" strings, flags become
    // true or false, and bytes and integers become plain numbers. A name no field has gives null.
    for (const auto& field : HeaderNumberFields()) {
        if (field.Name != name) {
            continue;
        }
        const std::int64_t value = GetNumber(header, field);
        switch (KindOf(field)) {
            case ValueKind::Color:
                return JsonString(ColorName(static_cast<ColorRef>(value)));
            case ValueKind::Flag:
                return value != 0 ? "true" : "false";
            case ValueKind::Byte:
            case ValueKind::Integer:
                break;
        }
        return std::to_string(value);
    }
    return "null";
}

// Written by hand rather than through QJsonDocument, which would sort the keys: "file" first
// and the options in a reading order make the starter easier to edit.
std::string ManifestText(const std::string& title, const std::vector<MediaFile>& files) {
    // The options are written at the packer's defaults, read from one default header.
    const PackageHeader defaults = DefaultOptionsHeader();
    std::string text = "{\n    \"header\": {\n";
    // Every option line but the last ends with a comma, so the object stays valid JSON.
    for (std::size_t i = 0; i < StarterOptions.size(); ++i) {
        text += "        " + JsonString(std::string(StarterOptions[i])) + ": " +
                OptionValue(defaults, StarterOptions[i]) +
                (i + 1 < StarterOptions.size() ? ",\n" : "\n");
    }
    text += "    },\n    \"texts\": {\n";
    // The title fills both Title and AboutText.
    text += "        \"Title\": " + JsonString(title) + ",\n";
    text += "        \"AboutText\": " + JsonString(title) + ",\n";
    text += "        \"Effect\": \"all\"\n    },\n";

    // Appends one named array with a line for each file whose kind wanted accepts. Only pictures
    // get an empty Caption for the author to fill, and only lines before the last get a comma.
    auto list = [&](const char* key, auto wanted, bool withCaption) {
        std::vector<std::string> lines;
        for (const MediaFile& file : files) {
            if (!wanted(file.Kind)) {
                continue;
            }
            std::string line = "        {\"file\": " + JsonString(file.Name);
            if (file.Compress) {
                line += ", \"compress\": true";
            }
            if (withCaption && file.Kind == MediaKind::Picture) {
                line += ", \"Caption\": \"\"";
            }
            lines.push_back(line + "}");
        }
        text += "    \"" + std::string(key) + "\": [\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
        }
        text += "    ]";
    };
    // Pictures and video clips together form the items, in the sorted order of files.
    list(
        "items",
        [](MediaKind kind) { return kind == MediaKind::Picture || kind == MediaKind::Video; },
        true);
    // The comma between the two arrays; neither array adds a trailing one.
    text += ",\n";
    list(
        "sounds", [](MediaKind kind) { return kind == MediaKind::Sound; }, false);
    return text + "\n}\n";
}

// Writes beside the target and moves into place: a replaced manifest is never half-written,
// and without force an existing one is never replaced, even by a race.
Expected<Ok, Error> WriteNewFile(const fs::path& target, const std::string& text, bool replace) {
    // The temporary name is made from the pattern beside the target. KeepExisting fails with the
    // Exists step when a manifest appeared after the check in WriteStarterManifest.
    auto written = WriteFileAtomically(
        target, text, 0644,
        replace ? AtomicFile::Placement::Replace : AtomicFile::Placement::KeepExisting,
        ".manifest.json.XXXXXX");
    if (written) {
        return Ok{};
    }
    const auto [step, error] = written.Error();
    // Each failing step gets its own message: Create means the folder itself could not be written
    // in.
    if (step == AtomicFileError::Step::Create) {
        return Fail("cannot write in " + target.parent_path().string() + ": " +
                    std::strerror(error));
    }
    if (step == AtomicFileError::Step::Exists) {
        return Fail(target.string() + " already exists; give --force to replace it");
    }
    return Fail("cannot write " + target.string() + ": " + std::strerror(error));
}

// The folder's own name ("photos" for "photos/" or "."), as a title people recognise.
std::string FolderTitle(const fs::path& folder) {
    // Trace: "photos/" becomes ".../photos/", whose filename is empty, so the parent gives
    // "photos". "." becomes ".../x/" and gives "x". The root "/" has no name at all and gives
    // "Slideshow".
    fs::path normal = fs::absolute(folder).lexically_normal();
    if (normal.filename().empty()) {
        normal = normal.parent_path();
    }
    const std::string name = normal.filename().string();
    return name.empty() ? "Slideshow" : name;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    // Example: Counted(1, "sound", "sounds") gives "1 sound", and a count of 0 gives "0 sounds".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

Expected<Ok, Error> WriteStarterManifest(const InitRequest& request, std::ostream& out) {
    const fs::path folder(request.Folder);
    const fs::path target = folder / ManifestName;
    // An early check, so an existing manifest is reported before the folder is scanned. A folder
    // that does not exist falls through to StarterManifest's own error.
    if (fs::is_directory(folder) && !request.Force && fs::exists(target)) {
        return Fail(target.string() + " already exists; give --force to replace it");
    }
    TRY_ASSIGN(auto starter, StarterManifest(request));
    // The Force flag is passed on as well, so the atomic write still refuses to replace a manifest
    // that appears meanwhile.
    TRY(WriteNewFile(target, starter.Text, request.Force));
    out << "Wrote " << target.string() << ": " << starter.Listing;
    out << "Build it with: glimmer-pack build " << target.string() << " -o my-saver\n";
    return Ok{};
}

Expected<StarterManifestText, Error> StarterManifest(const InitRequest& request) {
    const fs::path folder(request.Folder);
    if (!fs::is_directory(folder)) {
        return Fail(request.Folder + " is not a folder");
    }
    // A title, given or taken from the folder, must convert to Windows-1252, which is what the
    // package stores.
    const std::string title = request.Title.empty() ? FolderTitle(folder) : request.Title;
    if (!Utf8ToWindows1252(title)) {
        return Fail("the title \"" + title +
                    "\" has characters a package cannot hold (Windows-1252 only); give "
                    "--title");
    }
    TRY_ASSIGN(auto contents, MediaFilesIn(folder));
    const std::vector<MediaFile>& files = contents.Media;
    const auto count = [&](MediaKind kind) {
        return static_cast<std::size_t>(std::count_if(
            files.begin(), files.end(), [&](const MediaFile& f) { return f.Kind == kind; }));
    };
    // Sounds alone are not enough. The error names only the first skipped file with its reason and
    // adds ", ..." when there are more.
    if (count(MediaKind::Picture) + count(MediaKind::Video) == 0) {
        return Fail(request.Folder + " holds no pictures or video clips to show" +
                    (contents.Skipped.empty()
                         ? std::string()
                         : " (" + Counted(contents.Skipped.size(), "file", "files") +
                               " skipped: " + contents.Skipped.front().Name + ": " +
                               contents.Skipped.front().Reason +
                               (contents.Skipped.size() > 1 ? ", ..." : "") + ")"));
    }
    // The summary always gives all three counts, zeros included, then a line for each skipped
    // file.
    std::ostringstream out;
    out << Counted(count(MediaKind::Picture), "picture", "pictures") << ", "
        << Counted(count(MediaKind::Video), "video clip", "video clips") << ", "
        << Counted(count(MediaKind::Sound), "sound", "sounds") << ".\n";
    if (!contents.Skipped.empty()) {
        out << "Skipped " << Counted(contents.Skipped.size(), "file", "files") << ":\n";
        for (const SkippedFile& skipped : contents.Skipped) {
            out << "  " << skipped.Name << ": " << skipped.Reason << "\n";
        }
    }
    return StarterManifestText{ManifestText(title, files), out.str()};
}

}  // namespace glimmer::pack
