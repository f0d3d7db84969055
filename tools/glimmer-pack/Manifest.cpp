#include "Manifest.h"

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "package/PackageFile.h"
#include "package/Windows1252.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t MaxTextFieldBytes = 65535;

template <typename Record>
struct Schema {
    std::span<const NumberField<Record>> Numbers;
    std::span<const TextField<Record>> Texts;
};

// Built in place: GCC 12 warns falsely (-Wrestrict) on a literal plus a temporary string.
std::string Quoted(const QString& text) {
    std::string quoted = text.toStdString();
    quoted.insert(quoted.begin(), '"');
    quoted += '"';
    return quoted;
}

std::string NumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Mask pictures are told apart by their stored format, not their name.
std::optional<std::uint8_t> MaskFormatOf(const std::string& ext) {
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

class ManifestReader {
public:
    ManifestReader(std::string name, fs::path folder)
        : Name(std::move(name)), Folder(std::move(folder)) {}

    Expected<PackageContent, ToolError> Read(const QJsonObject& root);

private:
    Unexpected<ToolError> Fail(const std::string& where, const std::string& message) const {
        return Failure(Name + ": " + where + ": " + message);
    }

    Expected<std::int64_t, ToolError> ReadInteger(const QJsonValue& value, const std::string& where,
                                                  std::int64_t low, std::int64_t high) const;
    Expected<std::string, ToolError> ReadText(const QJsonValue& value,
                                              const std::string& where) const;
    Expected<bool, ToolError> ReadCompress(const QJsonObject& entry,
                                           const std::string& where) const;
    Expected<EntrySource, ToolError> ReadFile(const QJsonValue& value,
                                              const std::string& where) const;

    template <typename Record>
    Expected<std::int64_t, ToolError> ReadNumber(const NumberField<Record>& field,
                                                 const QJsonValue& value,
                                                 const std::string& where) const;
    template <typename Record>
    Expected<Ok, ToolError> ReadTextField(Record& record, const TextField<Record>& field,
                                          const QJsonValue& value, const std::string& where) const;
    // Sets record's field named key; false when key names no field of the schema.
    template <typename Record>
    Expected<bool, ToolError> ReadField(Record& record, const Schema<Record>& schema,
                                        const QString& key, const QJsonValue& value,
                                        const std::string& where) const;
    // Reads an entry object: its record fields, "file" and "compress". The file name's
    // extension is returned so that the caller can fill fields the author left out.
    template <typename Input>
    Expected<std::string, ToolError> ReadEntry(const QJsonValue& value, const std::string& where,
                                               const Schema<decltype(Input::Record)>& schema,
                                               Input& input) const;

    Expected<Ok, ToolError> ReadHeader(const QJsonValue& value, PackageHeader& header,
                                       bool& extGiven) const;
    Expected<Ok, ToolError> ReadTexts(const QJsonValue& value, TSCVarSizeInfo& texts) const;
    Expected<std::string, ToolError> ReadEffects(const QJsonValue& value) const;
    Expected<Ok, ToolError> ReadItems(const QJsonValue& value, std::vector<ItemInput>& items) const;
    Expected<Ok, ToolError> ReadMasks(const QJsonValue& value, std::vector<MaskInput>& masks) const;
    Expected<Ok, ToolError> ReadSounds(const QJsonValue& value,
                                       std::vector<SoundInput>& sounds) const;
    Expected<Ok, ToolError> CheckExtension(const std::string& ext, const std::string& where) const;

    std::string Name;
    fs::path Folder;

public:
    // Where each entry whose file lies outside Folder really is: "items[0].file: ... resolves
    // to ..., outside the manifest's folder".
    mutable std::vector<std::string> Outside;
};

Expected<std::int64_t, ToolError> ManifestReader::ReadInteger(const QJsonValue& value,
                                                              const std::string& where,
                                                              std::int64_t low,
                                                              std::int64_t high) const {
    if (!value.isDouble()) {
        return Fail(where, "expected a number");
    }
    const double number = value.toDouble();
    if (std::trunc(number) != number) {
        return Fail(where, "expected a whole number, not " + NumberText(number));
    }
    if (number < static_cast<double>(low) || number > static_cast<double>(high)) {
        return Fail(where, NumberText(number) + " is out of range (" + std::to_string(low) +
                               " to " + std::to_string(high) + ")");
    }
    return static_cast<std::int64_t>(number);
}

Expected<std::string, ToolError> ManifestReader::ReadText(const QJsonValue& value,
                                                          const std::string& where) const {
    if (!value.isString()) {
        return Fail(where, "expected a string");
    }
    const QString text = value.toString();
    if (auto stored = Utf8ToWindows1252(text.toStdString())) {
        return *stored;
    }
    // Name the first character that has no place in the code page.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (!Utf8ToWindows1252(one.toStdString())) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            return Fail(where, Quoted(one) + " (" + code + ") is not in Windows-1252");
        }
    }
    return Fail(where, "is not valid text");
}

Expected<bool, ToolError> ManifestReader::ReadCompress(const QJsonObject& entry,
                                                       const std::string& where) const {
    const QJsonValue value = entry.value(QStringLiteral("compress"));
    if (value.isUndefined()) {
        return false;
    }
    if (!value.isBool()) {
        return Fail(where + ".compress", "expected true or false");
    }
    return value.toBool();
}

Expected<EntrySource, ToolError> ManifestReader::ReadFile(const QJsonValue& value,
                                                          const std::string& where) const {
    if (!value.isString() || value.toString().isEmpty()) {
        return Fail(where, "expected a file name");
    }
    const std::string written = value.toString().toStdString();
    const fs::path path = Folder / fs::path(written);
    const auto descriptor = OpenRegularFile(path.string());
    if (!descriptor) {
        return Fail(where, "cannot read " + written + ": " + descriptor.Error());
    }
    ::close(*descriptor);
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    const fs::path home = fs::canonical(Folder, error);
    const fs::path inside = real.lexically_relative(home);
    if (error || inside.empty() || *inside.begin() == "..") {
        Outside.push_back(Name + ": " + where + ": " + written + " resolves to " +
                          (error ? path.string() : real.string()) +
                          ", outside the manifest's folder");
    }
    return EntrySource::FromFile(path);
}

template <typename Record>
Expected<std::int64_t, ToolError> ManifestReader::ReadNumber(const NumberField<Record>& field,
                                                             const QJsonValue& value,
                                                             const std::string& where) const {
    switch (KindOf(field)) {
        case ValueKind::Color:
            if (value.isString()) {
                if (auto color = ParseColorName(value.toString().toStdString())) {
                    return *color;
                }
                return Fail(where, "expected a colour as \"#RRGGBB\" or a number, not " +
                                       Quoted(value.toString()));
            }
            if (!value.isDouble()) {
                return Fail(where, "expected a colour as \"#RRGGBB\" or a number");
            }
            return ReadInteger(value, where, 0, 0xFFFFFF);
        case ValueKind::Flag:
            if (value.isBool()) {
                return value.toBool() ? 1 : 0;
            }
            if (!value.isDouble()) {
                return Fail(where, "expected true, false or a number");
            }
            break;
        case ValueKind::Byte:
            return ReadInteger(value, where, std::max<std::int64_t>(field.Min, 0),
                               std::min<std::int64_t>(field.Max, 255));
        case ValueKind::Integer:
            break;
    }
    // The field table holds the range the runtime gives a meaning to.
    return ReadInteger(value, where, field.Min, field.Max);
}

Expected<Ok, ToolError> ManifestReader::CheckExtension(const std::string& ext,
                                                       const std::string& where) const {
    if (ext.size() > static_cast<std::size_t>(ExtLength)) {
        return Fail(where,
                    "\"" + ext + "\" is longer than " + std::to_string(ExtLength) + " characters");
    }
    // The runtime names its temporary copy of an entry by this extension.
    if (!ext.empty() &&
        (ext[0] != '.' || ext.find_first_of(std::string("/\0", 2)) != std::string::npos)) {
        return Fail(where, "\"" + ext + "\" is not an extension like \".jpg\"");
    }
    return Ok{};
}

template <typename Record>
Expected<Ok, ToolError> ManifestReader::ReadTextField(Record& record,
                                                      const TextField<Record>& field,
                                                      const QJsonValue& value,
                                                      const std::string& where) const {
    auto text = ReadText(value, where);
    if (!text) {
        return MakeUnexpected(text.Error());
    }
    if (field.Kind == TextKind::Extension) {
        if (auto ok = CheckExtension(*text, where); !ok) {
            return ok;
        }
    } else if (text->size() > static_cast<std::size_t>(ShortStringCapacity)) {
        return Fail(where, "is " + std::to_string(text->size()) + " bytes long; at most " +
                               std::to_string(ShortStringCapacity) + " fit");
    }
    record.*field.Member = std::move(*text);
    return Ok{};
}

template <typename Record>
Expected<bool, ToolError> ManifestReader::ReadField(Record& record, const Schema<Record>& schema,
                                                    const QString& key, const QJsonValue& value,
                                                    const std::string& where) const {
    for (const auto& field : schema.Numbers) {
        if (Key(field.Name) != key) {
            continue;
        }
        if (field.Owner == FieldOwner::Packer) {
            return Fail(where, std::string(field.Name) + " is set by the packer");
        }
        auto number = ReadNumber(field, value, where);
        if (!number) {
            return MakeUnexpected(number.Error());
        }
        SetNumber(record, field, *number);
        return true;
    }
    for (const auto& field : schema.Texts) {
        if (Key(field.Name) == key) {
            if (auto ok = ReadTextField(record, field, value, where); !ok) {
                return MakeUnexpected(ok.Error());
            }
            return true;
        }
    }
    return false;
}

template <typename Input>
Expected<std::string, ToolError> ManifestReader::ReadEntry(
    const QJsonValue& value, const std::string& where,
    const Schema<decltype(Input::Record)>& schema, Input& input) const {
    if (!value.isObject()) {
        return Fail(where, "expected an object with a \"file\"");
    }
    const QJsonObject entry = value.toObject();
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (it.key() == QLatin1String("file") || it.key() == QLatin1String("compress")) {
            continue;
        }
        const std::string at = where + "." + it.key().toStdString();
        auto known = ReadField(input.Record, schema, it.key(), it.value(), at);
        if (!known) {
            return MakeUnexpected(known.Error());
        }
        if (!*known) {
            return Fail(at, "unknown key");
        }
    }
    if (!entry.contains(QLatin1String("file"))) {
        return Fail(where, "\"file\" is missing");
    }
    auto source = ReadFile(entry.value(QLatin1String("file")), where + ".file");
    if (!source) {
        return MakeUnexpected(source.Error());
    }
    auto compress = ReadCompress(entry, where);
    if (!compress) {
        return MakeUnexpected(compress.Error());
    }
    input.Source = std::move(*source);
    input.Compress = *compress;
    return ExtensionOf(entry.value(QLatin1String("file")).toString().toStdString());
}

Expected<Ok, ToolError> ManifestReader::ReadHeader(const QJsonValue& value, PackageHeader& header,
                                                   bool& extGiven) const {
    if (!value.isObject()) {
        return Fail("header", "expected an object");
    }
    const Schema<PackageHeader> schema{HeaderNumberFields(), HeaderTextFields()};
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string at = "header." + it.key().toStdString();
        auto known = ReadField(header, schema, it.key(), it.value(), at);
        if (!known) {
            return MakeUnexpected(known.Error());
        }
        if (!*known) {
            return Fail(at, "unknown key");
        }
    }
    extGiven = object.contains(QLatin1String("BackgroundExt"));
    return Ok{};
}

Expected<std::string, ToolError> ManifestReader::ReadEffects(const QJsonValue& value) const {
    std::string effects;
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
        auto effect = ReadInteger(list[i], at, 1, EffectCount);
        if (!effect) {
            return MakeUnexpected(effect.Error());
        }
        effects += static_cast<char>(*effect);
    }
    return effects;
}

Expected<Ok, ToolError> ManifestReader::ReadTexts(const QJsonValue& value,
                                                  TSCVarSizeInfo& texts) const {
    if (!value.isObject()) {
        return Fail("texts", "expected an object");
    }
    const QJsonObject object = value.toObject();
    const auto fields = texts.Fields();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string at = "texts." + it.key().toStdString();
        const auto name = std::find_if(TextFieldNames.begin(), TextFieldNames.end(),
                                       [&](std::string_view n) { return Key(n) == it.key(); });
        if (name == TextFieldNames.end()) {
            return Fail(at, "unknown key");
        }
        std::string* field = fields[static_cast<std::size_t>(name - TextFieldNames.begin())];
        auto text = *name == "Effect" ? ReadEffects(it.value()) : ReadText(it.value(), at);
        if (!text) {
            return MakeUnexpected(text.Error());
        }
        if (text->size() > MaxTextFieldBytes) {
            return Fail(at, "is " + std::to_string(text->size()) + " bytes long; at most " +
                                std::to_string(MaxTextFieldBytes) + " fit");
        }
        *field = std::move(*text);
    }
    return Ok{};
}

// Calls read for each element of a list, with its place ("items[2]").
template <typename Read>
Expected<Ok, ToolError> ForEachElement(const QJsonValue& value, const std::string& name,
                                       const std::string& manifest, Read read) {
    if (!value.isArray()) {
        return Failure(manifest + ": " + name + ": expected a list");
    }
    const QJsonArray list = value.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (auto ok = read(list[i], name + "[" + std::to_string(i) + "]"); !ok) {
            return ok;
        }
    }
    return Ok{};
}

Expected<Ok, ToolError> ManifestReader::ReadItems(const QJsonValue& value,
                                                  std::vector<ItemInput>& items) const {
    const Schema<ItemRecord> schema{ItemNumberFields(), ItemTextFields()};
    return ForEachElement(
        value, "items", Name,
        [&](const QJsonValue& element, const std::string& where) -> Expected<Ok, ToolError> {
            ItemInput item{DefaultItemRecord(), {}, false};
            auto ext = ReadEntry(element, where, schema, item);
            if (!ext) {
                return MakeUnexpected(ext.Error());
            }
            if (!element.toObject().contains(QLatin1String("Ext"))) {
                if (auto ok = CheckExtension(*ext, where + ".file"); !ok) {
                    return ok;
                }
                item.Record.Ext = *ext;
            }
            items.push_back(std::move(item));
            return Ok{};
        });
}

Expected<Ok, ToolError> ManifestReader::ReadMasks(const QJsonValue& value,
                                                  std::vector<MaskInput>& masks) const {
    const Schema<MaskRecord> schema{MaskNumberFields(), {}};
    return ForEachElement(
        value, "masks", Name,
        [&](const QJsonValue& element, const std::string& where) -> Expected<Ok, ToolError> {
            MaskInput mask;
            auto ext = ReadEntry(element, where, schema, mask);
            if (!ext) {
                return MakeUnexpected(ext.Error());
            }
            if (!element.toObject().contains(QLatin1String("MaskFormat"))) {
                const auto format = MaskFormatOf(*ext);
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

Expected<Ok, ToolError> ManifestReader::ReadSounds(const QJsonValue& value,
                                                   std::vector<SoundInput>& sounds) const {
    const Schema<SoundRecord> schema{SoundNumberFields(), SoundTextFields()};
    return ForEachElement(
        value, "sounds", Name,
        [&](const QJsonValue& element, const std::string& where) -> Expected<Ok, ToolError> {
            SoundInput sound;
            auto ext = ReadEntry(element, where, schema, sound);
            if (!ext) {
                return MakeUnexpected(ext.Error());
            }
            if (!element.toObject().contains(QLatin1String("Ext"))) {
                if (auto ok = CheckExtension(*ext, where + ".file"); !ok) {
                    return ok;
                }
                sound.Record.Ext = *ext;
            }
            sounds.push_back(std::move(sound));
            return Ok{};
        });
}

Expected<PackageContent, ToolError> ManifestReader::Read(const QJsonObject& root) {
    PackageContent content;
    content.Header = DefaultOptionsHeader();
    bool backgroundExtGiven = false;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QString key = it.key();
        Expected<Ok, ToolError> ok = Ok{};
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
            auto source = ReadFile(it.value(), key.toStdString());
            if (!source) {
                return MakeUnexpected(source.Error());
            }
            auto& slot = key == QLatin1String("preview")  ? content.Preview
                         : key == QLatin1String("banner") ? content.Banner
                                                          : content.Background;
            slot = std::move(*source);
        } else {
            ok = Fail(key.toStdString(), "unknown key");
        }
        if (!ok) {
            return MakeUnexpected(ok.Error());
        }
    }
    if (content.Background && !backgroundExtGiven) {
        const std::string ext =
            ExtensionOf(root.value(QLatin1String("background")).toString().toStdString());
        if (auto ok = CheckExtension(ext, "background"); !ok) {
            return MakeUnexpected(ok.Error());
        }
        content.Header.BackgroundExt = ext;
    }
    // A mask index past the table would leave the item without its mask at run time.
    for (std::size_t i = 0; i < content.Items.size(); ++i) {
        const std::int32_t mask = content.Items[i].Record.MaskIndex;
        if (mask >= 0 && static_cast<std::size_t>(mask) >= content.Masks.size()) {
            return Fail("items[" + std::to_string(i) + "].MaskIndex",
                        "there is no mask " + std::to_string(mask) + "; the manifest lists " +
                            std::to_string(content.Masks.size()) + " masks");
        }
    }
    return content;
}

// "line 3, column 14" of a byte offset, for JSON syntax errors.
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

}  // namespace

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

Expected<PackageContent, ToolError> ReadManifest(const std::string& path,
                                                 const ManifestOptions& options) {
    const auto descriptor = OpenRegularFile(path);
    if (!descriptor) {
        return Failure("cannot read " + path + ": " + descriptor.Error());
    }
    QByteArray text;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(*descriptor, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno != EINTR) {
            break;
        }
        text.append(buffer, n > 0 ? n : 0);
    }
    const int readErrno = errno;
    ::close(*descriptor);
    if (n < 0) {
        return Failure("cannot read " + path + ": " + std::strerror(readErrno));
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        return Failure(path + ": " + PlaceOf(text, error.offset) + ": " +
                       error.errorString().toStdString());
    }
    if (!document.isObject()) {
        return Failure(path + ": expected a JSON object");
    }
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    ManifestReader reader(path, folder);
    auto content = reader.Read(document.object());
    if (!content || reader.Outside.empty()) {
        return content;
    }
    if (options.AllowOutside) {
        for (const std::string& line : reader.Outside) {
            if (options.Warnings != nullptr) {
                *options.Warnings << "glimmer-pack: warning: " << line << "\n";
            }
        }
        return content;
    }
    std::string lines;
    for (const std::string& line : reader.Outside) {
        lines +=
            (lines.empty() ? "" : "\nglimmer-pack: ") + line + "; give --allow-outside to pack it";
    }
    return Failure(lines);
}

}  // namespace glimmer::pack
