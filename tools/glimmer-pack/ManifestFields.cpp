/*
 * Reads single JSON values of a manifest into the typed fields of package records, failing with
 * the manifest's name and a dotted place such as "items[2].CaptionSize". ReadEntry walks an entry
 * object's keys and passes each to ReadField, which looks the key up in the schema's number table,
 * then its text table, and hands the value to ReadNumber or ReadTextField; both rest on
 * ReadInteger and ReadText. ReadFile proves an entry's file readable and, rather than failing,
 * notes in the mutable Outside list any file that resolves outside Folder. The templates are
 * instantiated at the end for the records the manifest fills.
 */
#include <unistd.h>

#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "ManifestReader.h"
#include "package/PackageFile.h"
#include "package/Windows1252.h"

namespace glimmer::pack {

namespace {

namespace fs = std::filesystem;

// Built in place: GCC 12 warns falsely (-Wrestrict) on a literal plus a temporary string.
std::string Quoted(const QString& text) {
    std::string quoted = text.toStdString();
    quoted.insert(quoted.begin(), '"');
    quoted += '"';
    return quoted;
}

// %.17g gives enough digits to tell any two doubles apart, so 2.5 prints as "2.5" and 0.1 as
// "0.10000000000000001".
std::string NumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace

Expected<std::int64_t, Error> ManifestReader::ReadInteger(const QJsonValue& value,
                                                          const std::string& where,
                                                          std::int64_t low,
                                                          std::int64_t high) const {
    // JSON keeps every number as a double, so integers are checked here for being whole and in
    // range before conversion.
    if (!value.isDouble()) {
        return Fail(where, "expected a number");
    }
    const double number = value.toDouble();
    // A fraction such as 2.5 fails here; 3.0 passes.
    if (std::trunc(number) != number) {
        return Fail(where, "expected a whole number, not " + NumberText(number));
    }
    // Both bounds are inclusive. With low 0 and high 255, 300 fails as "300 is out of range (0 to
    // 255)".
    if (number < static_cast<double>(low) || number > static_cast<double>(high)) {
        return Fail(where, NumberText(number) + " is out of range (" + std::to_string(low) +
                               " to " + std::to_string(high) + ")");
    }
    return static_cast<std::int64_t>(number);
}

Expected<std::string, Error> ManifestReader::ReadText(const QJsonValue& value,
                                                      const std::string& where) const {
    if (!value.isString()) {
        return Fail(where, "expected a string");
    }
    const QString text = value.toString();
    // The whole string is converted first, and the slow per-character scan runs only when that
    // fails.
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
    // Reached only when the whole text fails but no single character does.
    return Fail(where, "is not valid text");
}

Expected<bool, Error> ManifestReader::ReadCompress(const QJsonObject& entry,
                                                   const std::string& where) const {
    const QJsonValue value = entry.value(QStringLiteral("compress"));
    // An entry without "compress" is stored uncompressed.
    if (value.isUndefined()) {
        return false;
    }
    if (!value.isBool()) {
        return Fail(where + ".compress", "expected true or false");
    }
    return value.toBool();
}

Expected<EntrySource, Error> ManifestReader::ReadFile(const QJsonValue& value,
                                                      const std::string& where) const {
    // An empty name is refused here because joined to Folder it would name the folder itself.
    if (!value.isString() || value.toString().isEmpty()) {
        return Fail(where, "expected a file name");
    }
    const std::string written = value.toString().toStdString();
    const fs::path path = Folder / fs::path(written);
    // The file is opened only to prove that it is a readable regular file, then closed; the entry
    // keeps just its path.
    const auto descriptor = OpenRegularFile(path.string());
    if (!descriptor) {
        return Fail(where, "cannot read " + written + ": " + descriptor.Error().Detail);
    }
    ::close(*descriptor);
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    const fs::path home = fs::canonical(Folder, error);
    // lexically_relative gives an empty path when the two share no root, and one starting with
    // ".." when real lies above home. Folder "/p" with "../x" gives real "/x" and inside "../x".
    const fs::path inside = real.lexically_relative(home);
    // The entry is still returned: this reader only records the finding in Outside.
    if (error || inside.empty() || *inside.begin() == "..") {
        Outside.push_back(Name + ": " + where + ": " + written + " resolves to " +
                          (error ? path.string() : real.string()) +
                          ", outside the manifest's folder");
    }
    return EntrySource::FromFile(path);
}

template <typename Record>
Expected<std::int64_t, Error> ManifestReader::ReadNumber(const NumberField<Record>& field,
                                                         const QJsonValue& value,
                                                         const std::string& where) const {
    // Colours take "#RRGGBB" names or numbers up to 0xFFFFFF; flags take booleans or numbers in
    // the field's range; bytes take the field's range narrowed to 0..255; plain integers take the
    // field's range.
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
                // true and false become 1 and 0; a number falls through to the field's own range
                // below.
                return value.toBool() ? 1 : 0;
            }
            if (!value.isDouble()) {
                return Fail(where, "expected true, false or a number");
            }
            break;
        case ValueKind::Byte:
            // The field range is narrowed to what a byte holds: Min -5 and Max 1000 give 0 to 255.
            return ReadInteger(value, where, std::max<std::int64_t>(field.Min, 0),
                               std::min<std::int64_t>(field.Max, 255));
        case ValueKind::Integer:
            break;
    }
    // The field table holds the range the runtime gives a meaning to.
    return ReadInteger(value, where, field.Min, field.Max);
}

Expected<Ok, Error> ManifestReader::CheckExtension(const std::string& ext,
                                                   const std::string& where) const {
    // The length is counted in Windows-1252 bytes, since ReadText has already converted the text.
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
Expected<Ok, Error> ManifestReader::ReadTextField(Record& record, const TextField<Record>& field,
                                                  const QJsonValue& value,
                                                  const std::string& where) const {
    TRY_ASSIGN(auto text, ReadText(value, where));
    // Extensions are bounded by ExtLength through CheckExtension; every other text field is
    // bounded by ShortStringCapacity in bytes.
    if (field.Kind == TextKind::Extension) {
        TRY(CheckExtension(text, where));
    } else if (text.size() > static_cast<std::size_t>(ShortStringCapacity)) {
        return Fail(where, "is " + std::to_string(text.size()) + " bytes long; at most " +
                               std::to_string(ShortStringCapacity) + " fit");
    }
    // The field's member pointer picks which string of the record receives the text.
    record.*field.Member = std::move(text);
    return Ok{};
}

template <typename Record>
Expected<bool, Error> ManifestReader::ReadField(Record& record, const Schema<Record>& schema,
                                                const QString& key, const QJsonValue& value,
                                                const std::string& where) const {
    // Number fields are searched before text fields, and the first field whose name matches wins.
    for (const auto& field : schema.Numbers) {
        if (Key(field.Name) != key) {
            continue;
        }
        // A key naming a field the packer fills is an error of its own, not an unknown key.
        if (field.Owner == FieldOwner::Packer) {
            return Fail(where, std::string(field.Name) + " is set by the packer");
        }
        TRY_ASSIGN(auto number, ReadNumber(field, value, where));
        SetNumber(record, field, number);
        return true;
    }
    for (const auto& field : schema.Texts) {
        if (Key(field.Name) == key) {
            TRY(ReadTextField(record, field, value, where));
            return true;
        }
    }
    // false lets the caller report "unknown key" at the place it built.
    return false;
}

template <typename Input>
Expected<std::string, Error> ManifestReader::ReadEntry(
    const QJsonValue& value, const std::string& where,
    const Schema<decltype(Input::Record)>& schema, Input& input) const {
    if (!value.isObject()) {
        return Fail(where, "expected an object with a \"file\"");
    }
    const QJsonObject entry = value.toObject();
    // Record keys are checked before "file", so an unknown key is reported even when "file" is
    // also missing.
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (it.key() == QLatin1String("file") || it.key() == QLatin1String("compress")) {
            continue;
        }
        // Each field's place extends the entry's, e.g. "items[0].Caption".
        const std::string at = where + "." + it.key().toStdString();
        TRY_ASSIGN(auto known, ReadField(input.Record, schema, it.key(), it.value(), at));
        if (!known) {
            return Fail(at, "unknown key");
        }
    }
    if (!entry.contains(QLatin1String("file"))) {
        return Fail(where, "\"file\" is missing");
    }
    TRY_ASSIGN(auto source, ReadFile(entry.value(QLatin1String("file")), where + ".file"));
    TRY_ASSIGN(auto compress, ReadCompress(entry, where));
    // input's source and compression are set only once both the file and "compress" have been
    // read; record fields set above stay set even when a later step fails.
    input.Source = std::move(source);
    input.Compress = compress;
    // The extension comes from the name as written in the manifest, not from the resolved path.
    return ExtensionOf(entry.value(QLatin1String("file")).toString().toStdString());
}

// The records the manifest fills through ReadField and ReadEntry.
template Expected<bool, Error> ManifestReader::ReadField(PackageHeader&,
                                                         const Schema<PackageHeader>&,
                                                         const QString&, const QJsonValue&,
                                                         const std::string&) const;
template Expected<std::string, Error> ManifestReader::ReadEntry(const QJsonValue&,
                                                                const std::string&,
                                                                const Schema<ItemRecord>&,
                                                                ItemInput&) const;
template Expected<std::string, Error> ManifestReader::ReadEntry(const QJsonValue&,
                                                                const std::string&,
                                                                const Schema<MaskRecord>&,
                                                                MaskInput&) const;
template Expected<std::string, Error> ManifestReader::ReadEntry(const QJsonValue&,
                                                                const std::string&,
                                                                const Schema<SoundRecord>&,
                                                                SoundInput&) const;

}  // namespace glimmer::pack
