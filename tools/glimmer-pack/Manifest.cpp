/*
 * Reads a JSON manifest into the PackageContent that packing uses. ReadManifest reads the file
 * through a descriptor, parses it with Qt and reports a parse error by line and column. It then
 * hands the root object to a ManifestReader made with the manifest's path and the folder that file
 * paths are resolved against. Read sends each root key to its own reader and stops at the first
 * error, then derives the background extension and checks mask indices. Paths the reader collects
 * in Outside become either warnings or one combined error, depending on AllowOutside.
 */
#include "Manifest.h"

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "ManifestReader.h"
#include "package/PackageFile.h"
#include "package/Windows1252.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

// This limit is checked in ReadTexts on the stored string's size. For Effect, each code counts as
// one byte.
constexpr std::size_t MaxTextFieldBytes = 65535;

// Lowering works on ASCII only, one byte at a time, through unsigned char so bytes above 127 stay
// valid input to tolower.
std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Mask pictures are told apart by their stored format, not their name.
std::optional<std::uint8_t> MaskFormatOf(const std::string& ext) {
    // Case is ignored, so ".PNG" gives 1. The numbers are the ones MaskFormat takes: 0 BMP, 1 PNG,
    // 2 GIF.
    const std::string lowered = Lowered(ext);
    if (lowered == ".bmp") {
        return 0;
    }
    if (lowered == ".png") {
        return 1;
    }
    if (lowered == ".gif") {
        return 2;
    }
    return std::nullopt;
}

// Calls read for each element of a list, with its place ("items[2]").
template <typename Read>
Expected<Ok, Error> ForEachElement(const QJsonValue& value, const std::string& name,
                                   const std::string& manifest, Read read) {
    // The name in every error lets it point at the element, for example "items[2]".
    if (!value.isArray()) {
        return Fail(manifest + ": " + name + ": expected a list");
    }
    const QJsonArray list = value.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The first failing element stops the walk. Elements read before it have already been
        // appended by read.
        TRY(read(list[i], name + "[" + std::to_string(i) + "]"));
    }
    return Ok{};
}

}  // namespace

std::string PlaceOf(const QByteArray& text, qsizetype offset) {
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < std::min(offset, text.size()); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

Expected<Ok, Error> ManifestReader::ReadHeader(const QJsonValue& value, PackageHeader& header,
                                               bool& extGiven) const {
    // Each key goes through ReadField with the header schema, and a key in neither table fails as
    // unknown. extGiven lets Read derive BackgroundExt from the background file only when the
    // manifest did not set it.
    if (!value.isObject()) {
        return Fail("header", "expected an object");
    }
    const Schema<PackageHeader> schema{HeaderNumberFields(), HeaderTextFields()};
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string at = "header." + it.key().toStdString();
        TRY_ASSIGN(auto known, ReadField(header, schema, it.key(), it.value(), at));
        if (!known) {
            return Fail(at, "unknown key");
        }
    }
    extGiven = object.contains(QLatin1String("BackgroundExt"));
    return Ok{};
}

Expected<std::string, Error> ManifestReader::ReadEffects(const QJsonValue& value) const {
    std::string effects;
    // "all" expands to every code from 1 to EffectCount in order. A list keeps the order it is
    // given, duplicates included, and each entry must lie between 1 and EffectCount.
    if (value.isString() && value.toString() == QLatin1String("all")) {
        for (int effect = 1; effect <= EffectCount; ++effect) {
            effects += static_cast<char>(effect);
        }
        return effects;
    }
    if (!value.isArray()) {
        return Fail("texts.Effect", "expected a list of effect numbers or \"all\"");
    }
    const QJsonArray list = value.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const std::string at = "texts.Effect[" + std::to_string(i) + "]";
        TRY_ASSIGN(auto effect, ReadInteger(list[i], at, 1, EffectCount));
        effects += static_cast<char>(effect);
    }
    return effects;
}

Expected<Ok, Error> ManifestReader::ReadTexts(const QJsonValue& value,
                                              TSCVarSizeInfo& texts) const {
    if (!value.isObject()) {
        return Fail("texts", "expected an object");
    }
    const QJsonObject object = value.toObject();
    const auto fields = texts.Fields();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string at = "texts." + it.key().toStdString();
        // The name's position in TextFieldNames picks the matching pointer from Fields(), so the
        // two must list fields in the same order.
        const auto name = std::find_if(TextFieldNames.begin(), TextFieldNames.end(),
                                       [&](std::string_view n) { return Key(n) == it.key(); });
        if (name == TextFieldNames.end()) {
            return Fail(at, "unknown key");
        }
        std::string* field = fields[static_cast<std::size_t>(name - TextFieldNames.begin())];
        TRY_ASSIGN(auto text,
                   *name == "Effect" ? ReadEffects(it.value()) : ReadText(it.value(), at));
        // The limit is checked on the string as read, after Effect has been expanded. For example,
        // "all" gives EffectCount bytes.
        if (text.size() > MaxTextFieldBytes) {
            return Fail(at, "is " + std::to_string(text.size()) + " bytes long; at most " +
                                std::to_string(MaxTextFieldBytes) + " fit");
        }
        *field = std::move(text);
    }
    return Ok{};
}

Expected<Ok, Error> ManifestReader::ReadItems(const QJsonValue& value,
                                              std::vector<ItemInput>& items) const {
    const Schema<ItemRecord> schema{ItemNumberFields(), ItemTextFields()};
    return ForEachElement(
        value, "items", Name,
        [&](const QJsonValue& element, const std::string& where) -> Expected<Ok, Error> {
            // Each item starts from DefaultItemRecord, so keys the manifest leaves out keep those
            // defaults. An Ext key in the manifest wins; otherwise the extension that ReadEntry
            // returns is checked and stored.
            ItemInput item{DefaultItemRecord(), {}, false};
            TRY_ASSIGN(auto ext, ReadEntry(element, where, schema, item));
            if (!element.toObject().contains(QLatin1String("Ext"))) {
                TRY(CheckExtension(ext, where + ".file"));
                item.Record.Ext = ext;
            }
            items.push_back(std::move(item));
            return Ok{};
        });
}

Expected<Ok, Error> ManifestReader::ReadMasks(const QJsonValue& value,
                                              std::vector<MaskInput>& masks) const {
    const Schema<MaskRecord> schema{MaskNumberFields(), {}};
    return ForEachElement(
        value, "masks", Name,
        [&](const QJsonValue& element, const std::string& where) -> Expected<Ok, Error> {
            MaskInput mask;
            TRY_ASSIGN(auto ext, ReadEntry(element, where, schema, mask));
            // A MaskFormat given in the manifest is kept as read. Otherwise the format comes from
            // the extension, and any name other than .bmp, .png or .gif fails.
            if (!element.toObject().contains(QLatin1String("MaskFormat"))) {
                const auto format = MaskFormatOf(ext);
                if (!format) {
                    return Fail(where + ".file",
                                "a mask is a .bmp, .png or .gif picture; give MaskFormat "
                                "(0 BMP, 1 PNG, 2 GIF) for another name");
                }
                mask.Record.MaskFormat = *format;
            }
            masks.push_back(std::move(mask));
            return Ok{};
        });
}

Expected<Ok, Error> ManifestReader::ReadSounds(const QJsonValue& value,
                                               std::vector<SoundInput>& sounds) const {
    const Schema<SoundRecord> schema{SoundNumberFields(), SoundTextFields()};
    return ForEachElement(
        value, "sounds", Name,
        [&](const QJsonValue& element, const std::string& where) -> Expected<Ok, Error> {
            SoundInput sound;
            TRY_ASSIGN(auto ext, ReadEntry(element, where, schema, sound));
            // Sounds start from a default-constructed record rather than a defaults function, and
            // take their Ext the same way items do.
            if (!element.toObject().contains(QLatin1String("Ext"))) {
                TRY(CheckExtension(ext, where + ".file"));
                sound.Record.Ext = ext;
            }
            sounds.push_back(std::move(sound));
            return Ok{};
        });
}

Expected<PackageContent, Error> ManifestReader::Read(const QJsonObject& root) {
    PackageContent content;
    // The header starts from DefaultOptionsHeader, so header keys only override those options.
    content.Header = DefaultOptionsHeader();
    bool backgroundExtGiven = false;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QString key = it.key();
        Expected<Ok, Error> ok = Ok{};
        if (key == QLatin1String("header")) {
            ok = ReadHeader(it.value(), content.Header, backgroundExtGiven);
        } else if (key == QLatin1String("texts")) {
            ok = ReadTexts(it.value(), content.Texts);
        } else if (key == QLatin1String("items")) {
            ok = ReadItems(it.value(), content.Items);
        } else if (key == QLatin1String("masks")) {
            ok = ReadMasks(it.value(), content.Masks);
        } else if (key == QLatin1String("sounds")) {
            ok = ReadSounds(it.value(), content.Sounds);
        } else if (key == QLatin1String("preview") || key == QLatin1String("banner") ||
                   key == QLatin1String("background")) {
            // File slots fail at once through TRY_ASSIGN. The other branches store their result in
            // ok, which is checked after the chain.
            TRY_ASSIGN(auto source, ReadFile(it.value(), key.toStdString()));
            auto& slot = key == QLatin1String("preview")  ? content.Preview
                         : key == QLatin1String("banner") ? content.Banner
                                                          : content.Background;
            slot = std::move(source);
        } else {
            ok = Fail(key.toStdString(), "unknown key");
        }
        TRY(ok);
    }
    // This needs the whole root to have been read, because the header may come after or before the
    // background key.
    if (content.Background && !backgroundExtGiven) {
        const std::string ext =
            ExtensionOf(root.value(QLatin1String("background")).toString().toStdString());
        TRY(CheckExtension(ext, "background"));
        content.Header.BackgroundExt = ext;
    }
    // A mask index past the table would leave the item without its mask at run time.
    for (std::size_t i = 0; i < content.Items.size(); ++i) {
        // A negative MaskIndex means the item has no mask. With 2 masks, index 2 fails while -1
        // and 1 pass.
        const std::int32_t mask = content.Items[i].Record.MaskIndex;
        if (mask >= 0 && static_cast<std::size_t>(mask) >= content.Masks.size()) {
            return Fail("items[" + std::to_string(i) + "].MaskIndex",
                        "there is no mask " + std::to_string(mask) + "; the manifest lists " +
                            std::to_string(content.Masks.size()) + " masks");
        }
    }
    return content;
}

ItemRecord DefaultItemRecord() {
    ItemRecord item;
    item.CaptionColor = 0xFFFFFF;
    item.CaptionSize = 24;
    item.CaptionTransparent = 1;
    item.CaptionSmooth = 1;
    item.ItemSeconds = 0;
    item.ItemStretch = -1;
    item.MaskIndex = -1;
    item.ItemEffect = 0;
    return item;
}

Expected<PackageContent, Error> ReadManifest(const std::string& path,
                                             const ManifestOptions& options) {
    const auto descriptor = OpenRegularFile(path);
    if (!descriptor) {
        // The error from OpenRegularFile keeps its own reason and gains the path as context.
        return MakeUnexpected(descriptor.Error().WithContext("cannot read " + path));
    }
    QByteArray text;
    char buffer[65536];
    ssize_t n = 0;
    // A read interrupted by EINTR appends nothing and retries. The loop ends at end of file (0) or
    // on any other error, and n keeps that error for the check below.
    while ((n = ::read(*descriptor, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno != EINTR) {
            break;
        }
        text.append(buffer, n > 0 ? n : 0);
    }
    // errno is saved before close, which may change it.
    const int readErrno = errno;
    ::close(*descriptor);
    if (n < 0) {
        return Fail("cannot read " + path + ": " + std::strerror(readErrno));
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        return Fail(path + ": " + PlaceOf(text, error.offset) + ": " +
                    error.errorString().toStdString());
    }
    if (!document.isObject()) {
        return Fail(path + ": expected a JSON object");
    }
    // Relative file paths are resolved against options.Folder when it is given, else the
    // manifest's own folder. A bare name like "show.json" has an empty parent, so "." is used.
    fs::path folder =
        options.Folder.empty() ? fs::path(path).parent_path() : fs::path(options.Folder);
    if (folder.empty()) {
        folder = ".";
    }
    ManifestReader reader(path, folder);
    auto content = reader.Read(document.object());
    // An error, or a read with no outside paths, is returned unchanged.
    if (!content || reader.Outside.empty()) {
        return content;
    }
    // With AllowOutside, each outside path becomes a warning line on options.Warnings when a
    // stream is given, and the content is still returned.
    if (options.AllowOutside) {
        for (const std::string& line : reader.Outside) {
            if (options.Warnings != nullptr) {
                *options.Warnings << "glimmer-pack: warning: " << line << "\n";
            }
        }
        return content;
    }
    // Otherwise all outside paths are joined into one error. Each later line carries the
    // glimmer-pack: prefix, so every line reads as a message of its own.
    std::string lines;
    for (const std::string& line : reader.Outside) {
        lines +=
            (lines.empty() ? "" : "\nglimmer-pack: ") + line + "; give --allow-outside to pack it";
    }
    return Fail(lines);
}

}  // namespace glimmer::pack
