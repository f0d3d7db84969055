// A manifest as a document: the JSON tree in the order its author wrote it, every value kept as
// its own text until it is changed, so that opening and saving a manifest changes only what was
// edited. Keys the studio does not know stay where they are (glimmer-pack names them on build).
//
// Written in the layout `glimmer-pack init` uses: the top level and the header and texts one
// key a line, each item, mask and sound one object a line. A manifest from init therefore saves
// byte for byte as it was read; one written by hand keeps its content and order, not its spacing.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace glimmer::studio {

class JsonNode {
public:
    enum class Kind { Scalar, Object, Array };

    JsonNode() = default;
    static JsonNode Object() { return JsonNode(Kind::Object); }
    static JsonNode Array() { return JsonNode(Kind::Array); }
    // A string, number, true, false or null; never an object or array.
    static JsonNode FromValue(const QJsonValue& value);

    Kind Type() const { return What; }
    bool IsObject() const { return What == Kind::Object; }
    bool IsArray() const { return What == Kind::Array; }

    // A scalar's value (Undefined for an object or array).
    QJsonValue Value() const;

    // Object members, in order.
    const JsonNode* Find(const QString& key) const;
    JsonNode* Find(const QString& key);
    // Sets key's value, keeping its place; a new key goes last.
    void Set(const QString& key, JsonNode value);
    // Removes key; false when it was not there.
    bool Remove(const QString& key);
    const std::vector<std::pair<QString, JsonNode>>& Members() const { return Fields; }

    // Array elements.
    std::vector<JsonNode>& Elements() { return Items; }
    const std::vector<JsonNode>& Elements() const { return Items; }

    bool operator==(const JsonNode& other) const;

private:
    friend class JsonReader;
    friend class JsonWriter;
    explicit JsonNode(Kind kind) : What(kind) {}

    Kind What = Kind::Scalar;
    QByteArray Raw{"null"};  // a scalar's JSON text as read or made
    std::vector<std::pair<QString, JsonNode>> Fields;
    std::vector<QByteArray> RawKeys;  // each member's key as written, beside Fields
    std::vector<JsonNode> Items;
};

// The document of a manifest's text; an error (with line and column) when the text is not a
// JSON object.
struct ParsedManifest {
    std::optional<JsonNode> Root;
    QString Error;
    bool ByteOrderMark = false;  // the text began with one (saved again with it)
};
// UTF-8's byte-order mark.
inline const QByteArray Utf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
ParsedManifest ParseManifest(const QByteArray& text);

// The manifest's text in init's layout.
QByteArray ManifestText(const JsonNode& root);

}  // namespace glimmer::studio
