/*
 * Checks every entry of a package before it is written, and gathers one message per entry that
 * cannot be used instead of stopping at the first. CheckEntries walks the items, masks and sounds,
 * then the background, preview and banner, and hands each one to an EntryChecker. The checker
 * judges sounds and video items by extension and the banner by its first bytes. It opens every
 * other picture with the runtime's picture loader and checks it there. Each problem becomes a line
 * naming the manifest, the entry, its file and the reason, and Verdict either joins these lines
 * into one error or returns Ok.
 */
#include "EntryCheck.h"

#include <array>
#include <fstream>
#include <vector>

#include "config/BannerPicture.h"
#include "display/ItemLoader.h"
#include "gfx/PictureLoader.h"
#include "sound/SoundFormats.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

// The smallest decode the loader offers is enough when a picture must be decoded to be checked.
constexpr int CheckReduction = 8;

// Holds the manifest path for messages, its folder for naming files, and the lines gathered so
// far. Each check call adds at most one line, and the calls may come in any order.
class EntryChecker {
public:
    explicit EntryChecker(std::string manifest)
        : Manifest(std::move(manifest)), Folder(fs::path(Manifest).parent_path()) {}

    void Item(const std::string& where, const ItemInput& item) {
        const std::string& ext = item.Record.Ext;
        // Video items pass on their extension alone; their content is never opened.
        if (IsVideoExtension(ext)) {
            return;
        }
        if (PictureFormatOf(ext) == PictureFormat::None) {
            Problem(where, item.Source,
                    Unsupported(ext) + "; items are pictures (" + PictureExtensionList() +
                        ") or video clips (" + VideoExtensionList() + ")");
            return;
        }
        Picture(where, item.Source, ext);
    }

    void Mask(const std::string& where, const MaskInput& mask) {
        const std::uint8_t format = mask.Record.MaskFormat;
        // Mask format 0 is checked as .bmp, 1 as .png and any other value as .gif.
        Picture(where, mask.Source, format == 0 ? ".bmp" : format == 1 ? ".png" : ".gif");
    }

    void Sound(const std::string& where, const SoundInput& sound) {
        if (!IsSoundExtension(sound.Record.Ext)) {
            Problem(where, sound.Source,
                    Unsupported(sound.Record.Ext) + "; sounds are " + SoundExtensionList());
        }
    }

    void Picture(const std::string& where, const EntrySource& source, const std::string& ext) {
        if (source.File.empty()) {
            return;  // bytes made by a program, not a file of the author's
        }
        // Picture is also reached from Mask, the background and the preview, with an extension
        // chosen by the caller, so the extension is tested again here.
        if (PictureFormatOf(ext) == PictureFormat::None) {
            Problem(where, source, Unsupported(ext) + "; pictures are " + PictureExtensionList());
            return;
        }
        auto opened = PictureSource::Open(source.File.string(), ext);
        if (opened) {
            // A loader that can decode at reduced size is checked at reduction CheckReduction; any
            // other loader is checked at full size (1). Both an open failure and a check failure
            // give the same message, with the loader's detail appended.
            auto checked = opened->Check(opened->CanReduce() ? CheckReduction : 1);
            if (checked) {
                return;
            }
            Problem(where, source,
                    "cannot be shown as a " + ext + " picture: " + checked.Error().Detail);
            return;
        }
        Problem(where, source,
                "cannot be shown as a " + ext + " picture: " + opened.Error().Detail);
    }

    void Banner(const EntrySource& source) {
        if (source.File.empty()) {
            return;
        }
        std::error_code error;
        // When the size cannot be read, the limit test is skipped and the file is still judged by
        // its first bytes. The limit is shown in whole megabytes, by integer division.
        const auto size = fs::file_size(source.File, error);
        if (!error && size > static_cast<std::uintmax_t>(MaxBannerBytes)) {
            Problem("banner", source,
                    "is larger than the " + std::to_string(MaxBannerBytes / (1024 * 1024)) +
                        " MB a banner may have");
            return;
        }
        std::array<char, 16> head{};
        std::ifstream in(source.File, std::ios::binary);
        // Only the gcount() bytes actually read are passed on, so a file shorter than 16 bytes is
        // judged by what it holds.
        in.read(head.data(), head.size());
        const std::string_view ext = PictureExtensionOfContent(
            std::string_view(head.data(), static_cast<std::size_t>(in.gcount())));
        if (ext.empty()) {
            Problem("banner", source,
                    "is not a BMP, JPEG, GIF, PNG, TIFF or icon picture by its first bytes");
            return;
        }
        // The banner is decoded under the extension its content implies, not under one taken from
        // the manifest.
        Picture("banner", source, std::string(ext));
    }

    Expected<Ok, Error> Verdict() const {
        if (Lines.empty()) {
            return Ok{};
        }
        std::string joined;
        for (const std::string& line : Lines) {
            // main prefixes the first line with the program's name; the others get it here.
            joined += (joined.empty() ? "" : "\nglimmer-pack: ") + line;
        }
        return Fail(joined);
    }

private:
    static std::string Unsupported(const std::string& ext) {
        if (ext.empty()) {
            return "has no extension, so its format is unknown";
        }
        return "the format " + ext + " is not supported";
    }

    // The file as the manifest names it, relative to the manifest's folder.
    std::string Named(const EntrySource& source) const {
        // With Folder "shows" and File "shows/pics/a.jpg" the result is "pics/a.jpg". A file that
        // can only be reached with "..", or one that cannot be related to the folder at all (an
        // empty result), is shown as its normalised path instead. An empty Folder is compared
        // against ".".
        const fs::path relative = source.File.lexically_relative(Folder.empty() ? "." : Folder);
        if (relative.empty() || *relative.begin() == "..") {
            return source.File.lexically_normal().string();
        }
        return relative.string();
    }

    void Problem(const std::string& where, const EntrySource& source, const std::string& why) {
        // Each line reads like "show.json: items[3]: pics/a.txt: the format .txt is not
        // supported".
        Lines.push_back(Manifest + ": " + where + ": " + Named(source) + ": " + why);
    }

    std::string Manifest;
    fs::path Folder;
    std::vector<std::string> Lines;
};

// Indexed("items", 3) gives "items[3]".
std::string Indexed(const char* table, std::size_t index) {
    return std::string(table) + "[" + std::to_string(index) + "]";
}

}  // namespace

// Messages come out in this fixed order: items, masks, sounds, background, preview, banner. The
// preview is always checked as .bmp, whatever its file is called.
Expected<Ok, Error> CheckEntries(const PackageContent& content, const std::string& manifest) {
    EntryChecker checker(manifest);
    for (std::size_t i = 0; i < content.Items.size(); ++i) {
        checker.Item(Indexed("items", i), content.Items[i]);
    }
    for (std::size_t i = 0; i < content.Masks.size(); ++i) {
        checker.Mask(Indexed("masks", i), content.Masks[i]);
    }
    for (std::size_t i = 0; i < content.Sounds.size(); ++i) {
        checker.Sound(Indexed("sounds", i), content.Sounds[i]);
    }
    if (content.Background) {
        checker.Picture("background", *content.Background, content.Header.BackgroundExt);
    }
    if (content.Preview) {
        // The host's preview is always read as a Windows bitmap.
        checker.Picture("preview", *content.Preview, ".bmp");
    }
    if (content.Banner) {
        checker.Banner(*content.Banner);
    }
    return checker.Verdict();
}

}  // namespace glimmer::pack
