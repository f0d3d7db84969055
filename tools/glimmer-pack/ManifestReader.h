// The manifest's reader, shared by the two files that hold it: ManifestFields.cpp reads values
// and the record fields of the package's tables; Manifest.cpp reads the sections and the file.
// Used by Manifest.cpp and ManifestFields.cpp only.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "FieldValues.h"
#include "package/PackageWriter.h"
#include "package/RecordFields.h"

namespace glimmer::pack {

template <typename Record>
struct Schema {
    std::span<const NumberField<Record>> Numbers;
    std::span<const TextField<Record>> Texts;
};

// Reads one manifest into the writer's content; errors name the manifest and the place in it.
class ManifestReader {
public:
    ManifestReader(std::string name, std::filesystem::path folder)
        : Name(std::move(name)), Folder(std::move(folder)) {}

    Expected<PackageContent, Error> Read(const QJsonObject& root);

private:
    Unexpected<Error> Fail(const std::string& where, const std::string& message) const {
        return glimmer::Fail(Name + ": " + where + ": " + message);
    }

    Expected<std::int64_t, Error> ReadInteger(const QJsonValue& value, const std::string& where,
                                              std::int64_t low, std::int64_t high) const;
    Expected<std::string, Error> ReadText(const QJsonValue& value, const std::string& where) const;
    Expected<bool, Error> ReadCompress(const QJsonObject& entry, const std::string& where) const;
    Expected<EntrySource, Error> ReadFile(const QJsonValue& value, const std::string& where) const;

    template <typename Record>
    Expected<std::int64_t, Error> ReadNumber(const NumberField<Record>& field,
                                             const QJsonValue& value,
                                             const std::string& where) const;
    template <typename Record>
    Expected<Ok, Error> ReadTextField(Record& record, const TextField<Record>& field,
                                      const QJsonValue& value, const std::string& where) const;
    // Sets record's field named key; false when key names no field of the schema.
    template <typename Record>
    Expected<bool, Error> ReadField(Record& record, const Schema<Record>& schema,
                                    const QString& key, const QJsonValue& value,
                                    const std::string& where) const;
    // Reads an entry object: its record fields, "file" and "compress". The file name's
    // extension is returned so that the caller can fill fields the author left out.
    template <typename Input>
    Expected<std::string, Error> ReadEntry(const QJsonValue& value, const std::string& where,
                                           const Schema<decltype(Input::Record)>& schema,
                                           Input& input) const;

    Expected<Ok, Error> ReadHeader(const QJsonValue& value, PackageHeader& header,
                                   bool& extGiven) const;
    Expected<Ok, Error> ReadTexts(const QJsonValue& value, TSCVarSizeInfo& texts) const;
    Expected<std::string, Error> ReadEffects(const QJsonValue& value) const;
    Expected<Ok, Error> ReadItems(const QJsonValue& value, std::vector<ItemInput>& items) const;
    Expected<Ok, Error> ReadMasks(const QJsonValue& value, std::vector<MaskInput>& masks) const;
    Expected<Ok, Error> ReadSounds(const QJsonValue& value, std::vector<SoundInput>& sounds) const;
    Expected<Ok, Error> CheckExtension(const std::string& ext, const std::string& where) const;

    std::string Name;
    std::filesystem::path Folder;

public:
    // Where each entry whose file lies outside Folder really is: "items[0].file: ... resolves
    // to ..., outside the manifest's folder".
    mutable std::vector<std::string> Outside;
};

}  // namespace glimmer::pack
