// A studio project: one manifest, as glimmer-pack reads it, with every edit made through an undo
// stack. The manifest's own document is the model (ManifestDocument), so fields the studio shows
// nothing of are kept, in place, when it saves. Entry files are named relative to the manifest's
// folder, as glimmer-pack resolves them. GUI thread only.
#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>

#include <optional>
#include <vector>

#include "studio/project/ManifestDocument.h"

namespace glimmer::studio {

// The manifest's sections of records the inspector edits. Top is the manifest's own object: the
// pictures around the slides ("background", "preview", "banner") are its fields.
enum class Section { Header, Texts, Items, Sounds, Top };

// An entry or picture whose file is not where the manifest says.
struct MissingFile {
    Section In = Section::Items;
    int Index = 0;
    QString File;                          // as the manifest names it
    QString Key = QStringLiteral("file");  // the field that names it
};

class Project : public QObject {
    Q_OBJECT

public:
    explicit Project(QObject* parent = nullptr);

    // Opens the manifest at path; on failure the project is unchanged and the error says why.
    bool Open(const QString& path, QString* error);
    // A new project for a folder: the starter manifest init would write there, not yet saved.
    bool StartFromFolder(const QString& folder, QString* error);
    // Writes the manifest to path (replacing it whole, never half-written) and makes it the
    // project's path; the undo stack is then clean. Saved in another folder, the entries' file
    // names are written from there (files outside it by their absolute names) and the undo
    // history, whose steps hold the old names, starts anew.
    bool Save(const QString& path, QString* error);
    QString Path() const { return ManifestPath; }
    QString Folder() const;
    QByteArray Text() const { return ManifestText(Root); }
    // The manifest with only the items at rows, in that order, and (when given) effects as the
    // effect list: what a preview plays. The project itself stays as it is.
    QByteArray VariantText(const std::vector<int>& rows,
                           const QJsonValue& effects = QJsonValue::Undefined) const;

    QUndoStack& Undo() { return Stack; }
    bool Modified() const { return !Stack.isClean(); }

    // Items and sounds.
    int Count(Section section) const;
    QString File(Section section, int index) const;          // as the manifest names it
    QString AbsoluteFile(Section section, int index) const;  // resolved against Folder()
    // A file's name as the manifest writes it: relative to Folder() when inside it, else absolute.
    QString RelativeName(const QString& absolute) const;
    // A field of an entry (index) or of the header or texts (index ignored); Undefined if unset.
    QJsonValue Field(Section section, int index, const QString& key) const;
    // The field, or the value the runtime uses when the manifest leaves it out.
    QJsonValue FieldOrDefault(Section section, int index, const QString& key) const;

    // Edits, each one undo step. An Undefined value removes the field (its default applies).
    void SetField(Section section, const std::vector<int>& indices, const QString& key,
                  const QJsonValue& value, const QString& what);
    // Moves the entries at rows (any order) so that they stand together, in their order, before
    // the entry that was at destination (Count() for the end).
    // Returns the row where the first moved entry now stands, or -1 when nothing moved.
    int MoveEntries(Section section, std::vector<int> rows, int destination);
    void RemoveEntries(Section section, std::vector<int> rows);
    // Adds files (absolute paths) where they belong: pictures and clips as items, sounds to the
    // playlist; others are returned unadded.
    QStringList AddFiles(const QStringList& files);

    // Entries whose files are missing; Relocate points each one found by name in folder there
    // (one undo step) and returns how many it found.
    std::vector<MissingFile> MissingFiles() const;
    int Relocate(const QString& folder);

signals:
    // An entry list changed in structure (moved, added, removed) or wholly.
    void EntriesChanged(glimmer::studio::Section section);
    // A field changed: of entries (indices) or of the header or texts.
    void FieldChanged(glimmer::studio::Section section, int index, const QString& key);

private:
    friend class FieldCommand;
    friend class EntriesCommand;

    // The value the runtime uses for a number field left out of the manifest (colours and flags
    // as numbers); an empty string for a text.
    static QJsonValue DefaultOf(Section section, const QString& key);
    JsonNode* SectionNode(Section section, bool create);
    const JsonNode* SectionNode(Section section) const;
    JsonNode* Record(Section section, int index, bool create);
    void PutField(Section section, int index, const QString& key, const QJsonValue& value);
    void PutEntries(Section section, const std::vector<JsonNode>& entries);
    // Puts the section back as it was; nullopt removes it.
    void PutSection(Section section, const std::optional<JsonNode>& node);
    void ReplaceEntries(Section section, std::vector<JsonNode> after, const QString& what);
    // The manifest with its relative file names written from folder instead.
    JsonNode NamedFrom(const QString& folder) const;
    void Reset(JsonNode root, const QString& path, bool byteOrderMark = false);

    JsonNode Root = JsonNode::Object();
    QString ManifestPath;
    bool ByteOrderMark = false;  // the manifest began with one: saved as it was read
    QUndoStack Stack;
};

QString SectionKey(Section section);

}  // namespace glimmer::studio
