/*
 * Keeps the manifest's JsonNode tree as the model and routes every edit through QUndoStack
 * commands. FieldCommand records a field's old values when it is built and writes values back
 * through PutField. EntriesCommand swaps a whole section through PutEntries and PutSection. The
 * public edit methods work out the new state and push a command, and push runs the command's redo
 * at once, which changes the tree and emits the signal. Open and StartFromFolder parse text and
 * hand the tree to Reset. Save writes the tree and rewrites relative file names when the folder
 * changes.
 */
#include "studio/project/Project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>
#include <QUndoCommand>

#include <algorithm>
#include <functional>
#include <utility>

#include "display/ItemLoader.h"
#include "gfx/PictureLoader.h"
#include "glimmer-pack/FieldValues.h"
#include "glimmer-pack/Init.h"
#include "glimmer-pack/Manifest.h"
#include "package/PackageWriter.h"
#include "package/RecordFields.h"
#include "sound/SoundFormats.h"

namespace glimmer::studio {

// Top maps to an empty key because it is the root object itself, not a member; SectionNode handles
// Top before any lookup by key.
QString SectionKey(Section section) {
    switch (section) {
        case Section::Header:
            return QStringLiteral("header");
        case Section::Texts:
            return QStringLiteral("texts");
        case Section::Items:
            return QStringLiteral("items");
        case Section::Sounds:
            return QStringLiteral("sounds");
        case Section::Top:
            return {};
    }
    return {};
}

namespace {

// Only these two sections are arrays of records. Header and Texts are single objects, so Record
// ignores the index for them and SectionNode creates them as objects.
bool IsList(Section section) {
    return section == Section::Items || section == Section::Sounds;
}

}  // namespace

// One field of one or more records: the values before, to undo.
class FieldCommand : public QUndoCommand {
public:
    // Before is read here, before QUndoStack::push runs redo, so it holds the values from before
    // the edit. A field that was unset reads as Undefined, so undo removes it again.
    FieldCommand(Project& project, Section section, std::vector<int> indices, QString key,
                 QJsonValue value, const QString& what)
        : QUndoCommand(what),
          Owner(project),
          In(section),
          Indices(std::move(indices)),
          Key(std::move(key)),
          After(std::move(value)) {
        for (const int index : Indices) {
            Before.push_back(Owner.Field(In, index, Key));
        }
    }

    // QUndoStack::push calls this at once, so pushing the command is what applies the edit.
    void redo() override {
        for (const int index : Indices) {
            Owner.PutField(In, index, Key, After);
        }
    }

    // Before[i] pairs with Indices[i], so each record gets back its own old value even when the
    // records differed.
    void undo() override {
        for (std::size_t i = 0; i < Indices.size(); ++i) {
            Owner.PutField(In, Indices[i], Key, Before[i]);
        }
    }

private:
    Project& Owner;
    Section In;
    std::vector<int> Indices;
    QString Key;
    QJsonValue After;
    std::vector<QJsonValue> Before;
};

// A list of entries replaced whole (a move, an addition, a removal): small next to the files it
// names, and a move of many rows undoes exactly.
class EntriesCommand : public QUndoCommand {
public:
    // before is the section as it was (absent, or not even a list), so that undo restores it.
    EntriesCommand(Project& project, Section section, std::optional<JsonNode> before,
                   std::vector<JsonNode> after, const QString& what)
        : QUndoCommand(what),
          Owner(project),
          In(section),
          Before(std::move(before)),
          After(std::move(after)) {}

    // Replaces the list whole; PutEntries turns a section that was not a list into one.
    void redo() override { Owner.PutEntries(In, After); }
    // Restores the exact node that was there, which may not be a list, or removes the key when the
    // section was absent.
    void undo() override { Owner.PutSection(In, Before); }

private:
    Project& Owner;
    Section In;
    std::optional<JsonNode> Before;
    std::vector<JsonNode> After;
};

Project::Project(QObject* parent) : QObject(parent) {}

// The old undo steps point at the old tree, so the stack is cleared, which also leaves it clean.
// Index -1 and an empty key tell listeners that the whole of the header and texts changed.
void Project::Reset(JsonNode root, const QString& path, bool byteOrderMark) {
    Root = std::move(root);
    ByteOrderMark = byteOrderMark;
    ManifestPath = QFileInfo(path).absoluteFilePath();
    Stack.clear();
    emit EntriesChanged(Section::Items);
    emit EntriesChanged(Section::Sounds);
    emit FieldChanged(Section::Texts, -1, {});
    emit FieldChanged(Section::Header, -1, {});
}

// Parsing finishes before Reset, so a read or parse failure leaves the current project untouched.
// On failure error is written, so callers must pass a non-null pointer.
bool Project::Open(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    ParsedManifest parsed = ParseManifest(file.readAll());
    if (!parsed.Root) {
        *error = path + QStringLiteral(": ") + parsed.Error;
        return false;
    }
    Reset(std::move(*parsed.Root), path, parsed.ByteOrderMark);
    return true;
}

// An existing manifest.json is simply opened. Otherwise init's starter text is parsed, and Reset
// gets the path it would have, so Folder() is this folder.
bool Project::StartFromFolder(const QString& folder, QString* error) {
    const QString existing = QDir(folder).filePath(QStringLiteral("manifest.json"));
    if (QFileInfo::exists(existing)) {
        return Open(existing, error);
    }
    auto starter = pack::StarterManifest({folder.toStdString(), {}, false});
    if (!starter) {
        *error = QString::fromStdString(starter.Error().Detail);
        return false;
    }
    ParsedManifest parsed = ParseManifest(QByteArray::fromStdString(starter->Text));
    if (!parsed.Root) {
        *error = parsed.Error;
        return false;
    }
    Reset(std::move(*parsed.Root), existing);
    // Never saved: closing asks about it as about any edit.
    Stack.resetClean();
    return true;
}

namespace {

// Calls name on every file name the manifest holds: the entries' "file" and the package's own
// pictures.
void ForEachFileName(JsonNode& root, const std::function<void(JsonNode&)>& name) {
    // "masks" is visited here though no Section names it, so mask files are renamed on save too.
    for (const char* list : {"items", "masks", "sounds"}) {
        JsonNode* entries = root.Find(QString::fromLatin1(list));
        if (entries == nullptr || !entries->IsArray()) {
            continue;
        }
        for (JsonNode& entry : entries->Elements()) {
            JsonNode* file = entry.IsObject() ? entry.Find(QStringLiteral("file")) : nullptr;
            if (file != nullptr) {
                name(*file);
            }
        }
    }
    // These are top-level fields. A field that is not a string reads as an empty string, so the
    // callback skips it.
    for (const char* picture : {"preview", "banner", "background"}) {
        if (JsonNode* file = root.Find(QString::fromLatin1(picture)); file != nullptr) {
            name(*file);
        }
    }
}

}  // namespace

// Works on a copy, so Root changes only when Save adopts the result. Example: with Folder() at /a,
// "pics/x.png" seen from /a/b gives "../pics/x.png", so "/a/pics/x.png" is written instead; seen
// from /a/pics it gives "x.png".
JsonNode Project::NamedFrom(const QString& folder) const {
    JsonNode root = Root;
    ForEachFileName(root, [&](JsonNode& file) {
        const QString written = file.Value().toString();
        if (written.isEmpty() || QDir::isAbsolutePath(written)) {
            return;
        }
        const QString relative =
            QDir(folder).relativeFilePath(QDir(Folder()).absoluteFilePath(written));
        // Outside the new folder the absolute name says plainly where the file is.
        file = JsonNode::FromValue(relative.startsWith(QLatin1String("../"))
                                       ? QDir(Folder()).absoluteFilePath(written)
                                       : relative);
    });
    return root;
}

bool Project::Save(const QString& path, QString* error) {
    // moved compares absolute folder paths as strings, and Folder() still gives the old folder
    // here.
    const QString folder = QFileInfo(path).absolutePath();
    // Entry names are relative to the manifest's folder: in another folder they are written
    // from there, so that they still name the same files.
    const bool moved = folder != Folder();
    JsonNode root = moved ? NamedFrom(folder) : Root;
    // QSaveFile writes to a temporary file and only replaces path on commit, so a failed write
    // leaves the old file. ManifestPath changes only after success.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write((ByteOrderMark ? Utf8ByteOrderMark : QByteArray()) + ManifestText(root)) < 0 ||
        !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    ManifestPath = QFileInfo(path).absoluteFilePath();
    if (moved) {
        Root = std::move(root);
        // The undo steps hold names written from the old folder; undone here they would name
        // other files.
        Stack.clear();
        emit EntriesChanged(Section::Items);
        emit EntriesChanged(Section::Sounds);
    }
    // Called after any clear, so the saved state is the clean point.
    Stack.setClean();
    return true;
}

// Edits a copy of Root. Rows out of range are dropped, while repeated rows are kept and order
// follows rows: rows {2,0,2} give items e2, e0, e2. When there is no items array, every item
// stays.
QByteArray Project::VariantText(const std::vector<int>& rows, const QJsonValue& effects) const {
    JsonNode root = Root;
    JsonNode* items = root.Find(SectionKey(Section::Items));
    if (items != nullptr && items->IsArray()) {
        std::vector<JsonNode> chosen;
        for (const int row : rows) {
            if (row >= 0 && row < static_cast<int>(items->Elements().size())) {
                chosen.push_back(items->Elements()[static_cast<std::size_t>(row)]);
            }
        }
        items->Elements() = std::move(chosen);
    }
    // Any effects value that is not an array leaves the texts as written. A "texts" that is absent
    // or not an object is replaced by an empty object first.
    if (effects.isArray()) {
        JsonNode* texts = root.Find(SectionKey(Section::Texts));
        if (texts == nullptr || !texts->IsObject()) {
            root.Set(SectionKey(Section::Texts), JsonNode::Object());
            texts = root.Find(SectionKey(Section::Texts));
        }
        JsonNode list = JsonNode::Array();
        for (const QJsonValue effect : effects.toArray()) {
            list.Elements().push_back(JsonNode::FromValue(effect));
        }
        texts->Set(QStringLiteral("Effect"), std::move(list));
    }
    return ManifestText(root);
}

QString Project::Folder() const {
    return QFileInfo(ManifestPath).absolutePath();
}

const JsonNode* Project::SectionNode(Section section) const {
    return section == Section::Top ? &Root : Root.Find(SectionKey(section));
}

// create makes a section only when it is absent. An existing node of the wrong type is returned as
// it is, so callers check its type.
JsonNode* Project::SectionNode(Section section, bool create) {
    if (section == Section::Top) {
        return &Root;
    }
    JsonNode* node = Root.Find(SectionKey(section));
    if (node == nullptr && create) {
        Root.Set(SectionKey(section), IsList(section) ? JsonNode::Array() : JsonNode::Object());
        node = Root.Find(SectionKey(section));
    }
    return node;
}

int Project::Count(Section section) const {
    const JsonNode* node = SectionNode(section);
    return node != nullptr && node->IsArray() ? static_cast<int>(node->Elements().size()) : 0;
}

// Returns null for an absent section, a node of the wrong type, an index out of range or an entry
// that is not an object. For Header and Texts the index is ignored.
JsonNode* Project::Record(Section section, int index, bool create) {
    JsonNode* node = SectionNode(section, create);
    if (node == nullptr) {
        return nullptr;
    }
    if (!IsList(section)) {
        return node->IsObject() ? node : nullptr;
    }
    if (!node->IsArray() || index < 0 || index >= static_cast<int>(node->Elements().size())) {
        return nullptr;
    }
    JsonNode& entry = node->Elements()[static_cast<std::size_t>(index)];
    return entry.IsObject() ? &entry : nullptr;
}

QJsonValue Project::Field(Section section, int index, const QString& key) const {
    // With create false Record changes nothing, so the const_cast does not let Field modify the
    // tree.
    const JsonNode* record = const_cast<Project*>(this)->Record(section, index, false);
    const JsonNode* field = record != nullptr ? record->Find(key) : nullptr;
    if (field == nullptr) {
        return QJsonValue(QJsonValue::Undefined);
    }
    if (field->IsArray()) {
        // Lists are read as such (the effects); nothing else in a record is one.
        QJsonArray array;
        for (const JsonNode& element : field->Elements()) {
            array.append(element.Value());
        }
        return array;
    }
    return field->Value();
}

namespace {

// Finds the number field whose pack key equals key and reads its value from the record; nullopt
// when no number field has that key.
template <typename Record>
std::optional<std::int64_t> NumberOf(const Record& record,
                                     std::span<const NumberField<Record>> fields,
                                     const QString& key) {
    for (const auto& field : fields) {
        if (pack::Key(field.Name) == key) {
            return GetNumber(record, field);
        }
    }
    return std::nullopt;
}

}  // namespace

// Only Items and Header have number tables. For any other section, and for keys that are not
// numbers, the default is an empty string.
QJsonValue Project::DefaultOf(Section section, const QString& key) {
    std::optional<std::int64_t> number;
    if (section == Section::Items) {
        number = NumberOf(pack::DefaultItemRecord(), ItemNumberFields(), key);
    } else if (section == Section::Header) {
        number = NumberOf(DefaultOptionsHeader(), HeaderNumberFields(), key);
    }
    return number ? QJsonValue(static_cast<double>(*number)) : QJsonValue(QString());
}

QJsonValue Project::FieldOrDefault(Section section, int index, const QString& key) const {
    const QJsonValue value = Field(section, index, key);
    return value.isUndefined() ? DefaultOf(section, key) : value;
}

QString Project::File(Section section, int index) const {
    return Field(section, index, QStringLiteral("file")).toString();
}

QString Project::AbsoluteFile(Section section, int index) const {
    return QDir(Folder()).absoluteFilePath(File(section, index));
}

// create is true, so a missing header or texts object is made on first edit. An item index out of
// range does nothing and emits nothing. The signal fires whenever a record is found, even for an
// unchanged value.
void Project::PutField(Section section, int index, const QString& key, const QJsonValue& value) {
    JsonNode* record = Record(section, index, true);
    if (record == nullptr) {
        return;
    }
    if (value.isUndefined()) {
        record->Remove(key);
    } else if (value.isArray()) {
        JsonNode list = JsonNode::Array();
        for (const QJsonValue element : value.toArray()) {
            list.Elements().push_back(JsonNode::FromValue(element));
        }
        record->Set(key, std::move(list));
    } else {
        record->Set(key, JsonNode::FromValue(value));
    }
    emit FieldChanged(section, index, key);
}

// Records whose field already equals value are left out. When none differ no step is pushed, so
// setting a field to its current value leaves the stack clean. An Undefined value compares equal
// to an unset field.
void Project::SetField(Section section, const std::vector<int>& indices, const QString& key,
                       const QJsonValue& value, const QString& what) {
    std::vector<int> changed;
    for (const int index : indices) {
        if (Field(section, index, key) != value) {
            changed.push_back(index);
        }
    }
    if (!changed.empty()) {
        Stack.push(new FieldCommand(*this, section, std::move(changed), key, value, what));
    }
}

void Project::PutEntries(Section section, const std::vector<JsonNode>& entries) {
    JsonNode list = JsonNode::Array();
    list.Elements() = entries;
    // Set, not the node's elements: a section that is there but is no list ("sounds": null)
    // becomes one, in its place, instead of keeping elements its text never shows.
    Root.Set(SectionKey(section), std::move(list));
    emit EntriesChanged(section);
}

void Project::PutSection(Section section, const std::optional<JsonNode>& node) {
    if (node) {
        Root.Set(SectionKey(section), *node);
    } else {
        Root.Remove(SectionKey(section));
    }
    emit EntriesChanged(section);
}

// Two cases push nothing: a list equal to the current one, and an empty list for a section that is
// absent or not a list, which would only add an empty array.
void Project::ReplaceEntries(Section section, std::vector<JsonNode> after, const QString& what) {
    const JsonNode* node = SectionNode(section);
    if (node != nullptr && node->IsArray() && node->Elements() == after) {
        return;
    }
    if ((node == nullptr || !node->IsArray()) && after.empty()) {
        return;
    }
    std::optional<JsonNode> before = node != nullptr ? std::optional(*node) : std::nullopt;
    Stack.push(new EntriesCommand(*this, section, std::move(before), std::move(after), what));
}

// Example with five entries, rows {3,1,1} and destination 2: rows become {1,3}, rest is [e0,e2,e4]
// with insertAt 1 (set when row 2 is reached), moved is [e1,e3], and the result is
// [e0,e1,e3,e2,e4]; 1 is returned.
int Project::MoveEntries(Section section, std::vector<int> rows, int destination) {
    const JsonNode* node = SectionNode(section);
    if (node == nullptr || !node->IsArray()) {
        return -1;
    }
    const std::vector<JsonNode>& entries = node->Elements();
    const int count = static_cast<int>(entries.size());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [&](int row) { return row < 0 || row >= count; }),
        rows.end());
    // A destination beyond the list clamps to count, which the check after the loop turns into
    // insertion at the end.
    destination = std::clamp(destination, 0, count);
    std::vector<JsonNode> moved;
    std::vector<JsonNode> rest;
    int insertAt = 0;
    for (int row = 0; row < count; ++row) {
        // Checked before the row is sorted, so when destination is itself a moved row the block
        // still lands where that row stood.
        if (row == destination) {
            insertAt = static_cast<int>(rest.size());
        }
        const bool isMoved = std::binary_search(rows.begin(), rows.end(), row);
        (isMoved ? moved : rest).push_back(entries[static_cast<std::size_t>(row)]);
    }
    if (destination == count) {
        insertAt = static_cast<int>(rest.size());
    }
    if (moved.empty()) {
        return -1;
    }
    rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
    ReplaceEntries(section, std::move(rest), tr("Move"));
    return insertAt;
}

// rows may be in any order or hold repeats; rows out of range match nothing. When nothing is
// removed the list is unchanged and ReplaceEntries pushes no step.
void Project::RemoveEntries(Section section, std::vector<int> rows) {
    const JsonNode* node = SectionNode(section);
    if (node == nullptr || !node->IsArray()) {
        return;
    }
    std::vector<JsonNode> rest;
    for (int row = 0; row < static_cast<int>(node->Elements().size()); ++row) {
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
            rest.push_back(node->Elements()[static_cast<std::size_t>(row)]);
        }
    }
    ReplaceEntries(section, std::move(rest), tr("Remove"));
}

// Example: with Folder() at /p, /p/a/x.png becomes "a/x.png" and /q/x.png stays "/q/x.png",
// because its relative form would start "../".
QString Project::RelativeName(const QString& absolute) const {
    const QString relative = QDir(Folder()).relativeFilePath(absolute);
    // Outside the folder the absolute name says plainly where the file is.
    return relative.startsWith(QLatin1String("../")) ? absolute : relative;
}

QStringList Project::AddFiles(const QStringList& files) {
    QStringList unadded;
    std::vector<JsonNode> items;
    std::vector<JsonNode> sounds;
    for (const QString& file : files) {
        // The suffix gets a leading dot, so "clip.mp4" is checked as ".mp4"; a file with no suffix
        // is checked as ".".
        const std::string ext = QFileInfo(file).suffix().prepend(QLatin1Char('.')).toStdString();
        JsonNode entry = JsonNode::Object();
        entry.Set(QStringLiteral("file"), JsonNode::FromValue(RelativeName(file)));
        if (IsVideoExtension(ext) || PictureFormatOf(ext) != PictureFormat::None) {
            items.push_back(std::move(entry));
        } else if (IsSoundExtension(ext)) {
            sounds.push_back(std::move(entry));
        } else {
            unadded.push_back(file);
        }
    }
    // Builds the section's whole new list, the current entries followed by the added ones. A
    // section that is not a list starts empty.
    const auto append = [&](Section section, std::vector<JsonNode> added) {
        if (added.empty()) {
            return;
        }
        const JsonNode* node = SectionNode(section);
        std::vector<JsonNode> all =
            node != nullptr && node->IsArray() ? node->Elements() : std::vector<JsonNode>{};
        all.insert(all.end(), added.begin(), added.end());
        ReplaceEntries(section, std::move(all), tr("Add files"));
    };
    // No step at all when nothing is added: an empty one would mark the project modified with an
    // undo that does nothing.
    if (items.empty() && sounds.empty()) {
        return unadded;
    }
    // One macro, so items and sounds added together undo in a single step.
    Stack.beginMacro(tr("Add files"));
    append(Section::Items, std::move(items));
    append(Section::Sounds, std::move(sounds));
    Stack.endMacro();
    return unadded;
}

// An entry with no file name resolves to the folder itself, which is not a file, so it is listed
// with an empty name. Count is 0 for a section that is not a list.
std::vector<MissingFile> Project::MissingFiles() const {
    std::vector<MissingFile> missing;
    for (const Section section : {Section::Items, Section::Sounds}) {
        for (int i = 0; i < Count(section); ++i) {
            if (!QFileInfo(AbsoluteFile(section, i)).isFile()) {
                missing.push_back({section, i, File(section, i)});
            }
        }
    }
    // The pictures around the slides are the project's files too: a build needs them.
    for (const char* key : {"background", "preview", "banner"}) {
        const QString name = Field(Section::Top, -1, QString::fromLatin1(key)).toString();
        if (!name.isEmpty() && !QFileInfo(QDir(Folder()).absoluteFilePath(name)).isFile()) {
            missing.push_back({Section::Top, -1, name, QString::fromLatin1(key)});
        }
    }
    return missing;
}

// Matches by file name only: "old/pics/a.png" is looked for as folder/a.png. Each match is stored
// with RelativeName, so a file inside the project folder gets a relative name.
int Project::Relocate(const QString& folder) {
    std::vector<std::pair<MissingFile, QString>> found;
    for (const MissingFile& file : MissingFiles()) {
        const QString candidate = QDir(folder).filePath(QFileInfo(file.File).fileName());
        if (QFileInfo(candidate).isFile()) {
            found.emplace_back(file, RelativeName(QFileInfo(candidate).absoluteFilePath()));
        }
    }
    // A step only when something was found: an empty one would mark the project modified.
    if (found.empty()) {
        return 0;
    }
    Stack.beginMacro(tr("Find moved files"));
    for (const auto& [file, name] : found) {
        // Each SetField pushes its own command into the open macro, so all the changes undo as one
        // step.
        SetField(file.In, {file.Index}, file.Key, name, tr("Find moved files"));
    }
    Stack.endMacro();
    return static_cast<int>(found.size());
}

}  // namespace glimmer::studio
