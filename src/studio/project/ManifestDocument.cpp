/*
 * Reads a manifest into a JsonNode tree that keeps each key's and each scalar's text exactly as
 * written, so the studio can edit some values and write the rest back unchanged. ParseManifest
 * first lets QJsonDocument validate the text and report errors. JsonReader then walks the same
 * bytes only to cut out tokens, which is why it checks no syntax. JsonNode looks up, sets and
 * removes keys with duplicates in mind. JsonWriter lays the tree out again, one entry per line for
 * the outer two levels and compact below them.
 */
#include "studio/project/ManifestDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

#include "glimmer-pack/Manifest.h"

namespace glimmer::studio {

namespace {

// A value's compact JSON text, as init writes it.
QByteArray CompactText(const QJsonValue& value) {
    // Wraps the value in a one-element array, then cuts off the brackets: the number 1.5 becomes
    // [1.5] and then 1.5, and a string keeps its quotes and escapes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

}  // namespace

// Reads text that QJsonDocument has accepted already, so it only has to find the tokens.
class JsonReader {
public:
    // Holds a reference, so the text must outlive the reader; ParseManifest keeps it alive for the
    // one Read call.
    explicit JsonReader(const QByteArray& text) : Text(text) {}

    // Dispatches on the first character after whitespace; anything that is not an object or array
    // is kept as raw scalar text.
    JsonNode Read() {
        SkipSpace();
        const char c = Peek();
        if (c == '{') {
            return ReadObject();
        }
        if (c == '[') {
            return ReadArray();
        }
        JsonNode scalar;
        scalar.Raw = ReadScalarText();
        return scalar;
    }

private:
    // Returns a zero byte past the end, which matches no bracket, quote or separator the loops
    // look for.
    char Peek() const { return At < Text.size() ? Text[At] : '\0'; }

    void SkipSpace() {
        while (At < Text.size() &&
               (Text[At] == ' ' || Text[At] == '\t' || Text[At] == '\n' || Text[At] == '\r')) {
            ++At;
        }
    }

    // Starts on the opening quote and keeps both quotes in the result. A backslash skips the next
    // byte too, so an escaped quote does not end the string: for the text "a\"b" it returns all
    // six bytes.
    QByteArray ReadStringText() {
        const qsizetype start = At++;
        while (At < Text.size() && Text[At] != '"') {
            At += Text[At] == '\\' ? 2 : 1;
        }
        ++At;
        return Text.mid(start, At - start);
    }

    // Numbers, true, false and null run up to the next comma, closing bracket or whitespace.
    QByteArray ReadScalarText() {
        if (Peek() == '"') {
            return ReadStringText();
        }
        const qsizetype start = At;
        while (At < Text.size() &&
               std::string_view(",]} \t\r\n").find(Text[At]) == std::string_view::npos) {
            ++At;
        }
        return Text.mid(start, At - start);
    }

    JsonNode ReadObject() {
        JsonNode node = JsonNode::Object();
        ReadMembers('}', [&] {
            const QByteArray rawKey = ReadStringText();
            SkipSpace();
            // Steps over the colon without checking it, relying on the earlier validation.
            ++At;  // ':'
            JsonNode value = Read();
            // The decoded key serves lookups and the raw key serves writing back; the two vectors
            // grow together, index for index.
            node.Fields.emplace_back(KeyOf(rawKey), std::move(value));
            node.RawKeys.push_back(rawKey);
        });
        return node;
    }

    JsonNode ReadArray() {
        JsonNode node = JsonNode::Array();
        ReadMembers(']', [&] { node.Items.push_back(Read()); });
        return node;
    }

    // Steps over the opening bracket, calls readMember at each member up to close, and steps over
    // the commas between them and close itself.
    template <typename ReadMember>
    void ReadMembers(char close, ReadMember readMember) {
        ++At;
        SkipSpace();
        // Loops until the closing character. In validated text a comma is followed by another
        // member, so the loop ends.
        while (Peek() != close) {
            readMember();
            SkipSpace();
            if (Peek() == ',') {
                ++At;
                SkipSpace();
            }
        }
        ++At;
    }

    static QString KeyOf(const QByteArray& rawKey) {
        // Decodes escapes in a raw key by letting QJsonDocument parse it inside an array.
        return QJsonDocument::fromJson("[" + rawKey + "]").array().at(0).toString();
    }

    const QByteArray& Text;
    qsizetype At = 0;
};

class JsonWriter {
public:
    // Init's layout: nesting level 0 and 1 one entry a line, deeper values on their line.
    static void Write(const JsonNode& node, int level, QByteArray& out) {
        // Scalars and anything from level 2 down are written compactly on their line.
        if (node.What == JsonNode::Kind::Scalar || level >= 2) {
            WriteCompact(node, out);
            return;
        }
        // Four spaces per level: members of the root go at 4, items of a root member's array at 8,
        // and the closing bracket goes back to the level's own indent.
        const QByteArray inner(4 * (level + 1), ' ');
        const QByteArray outer(4 * level, ' ');
        const bool object = node.IsObject();
        out += object ? "{\n" : "[\n";
        const std::size_t count = object ? node.Fields.size() : node.Items.size();
        for (std::size_t i = 0; i < count; ++i) {
            out += inner;
            if (object) {
                out += node.RawKeys[i] + ": ";
                Write(node.Fields[i].second, level + 1, out);
            } else {
                Write(node.Items[i], level + 1, out);
            }
            // Every entry but the last is followed by a comma, so no trailing comma is written.
            out += i + 1 < count ? ",\n" : "\n";
        }
        out += outer + (object ? "}" : "]");
    }

    static void WriteCompact(const JsonNode& node, QByteArray& out) {
        switch (node.What) {
            case JsonNode::Kind::Scalar:
                out += node.Raw;
                return;
            case JsonNode::Kind::Object:
                out += '{';
                for (std::size_t i = 0; i < node.Fields.size(); ++i) {
                    // Compact output here still puts a space after commas and colons, unlike
                    // CompactText, and keys keep their raw text.
                    out += (i == 0 ? "" : ", ") + node.RawKeys[i] + ": ";
                    WriteCompact(node.Fields[i].second, out);
                }
                out += '}';
                return;
            case JsonNode::Kind::Array:
                out += '[';
                for (std::size_t i = 0; i < node.Items.size(); ++i) {
                    out += i == 0 ? "" : ", ";
                    WriteCompact(node.Items[i], out);
                }
                out += ']';
                return;
        }
    }
};

JsonNode JsonNode::FromValue(const QJsonValue& value) {
    JsonNode node;
    // Stores only the value's compact text as Raw.
    node.Raw = CompactText(value);
    return node;
}

QJsonValue JsonNode::Value() const {
    // Containers have no single value and give Undefined; scalars are decoded the way KeyOf
    // decodes keys.
    if (What != Kind::Scalar) {
        return QJsonValue(QJsonValue::Undefined);
    }
    return QJsonDocument::fromJson("[" + Raw + "]").array().at(0);
}

const JsonNode* JsonNode::Find(const QString& key) const {
    // Of two equal keys the last is the one glimmer-pack reads, so it is the one edited.
    const auto it = std::find_if(Fields.rbegin(), Fields.rend(),
                                 [&](const auto& field) { return field.first == key; });
    return it == Fields.rend() ? nullptr : &it->second;
}

JsonNode* JsonNode::Find(const QString& key) {
    // Shares the const search, so both overloads find the same, last copy.
    return const_cast<JsonNode*>(std::as_const(*this).Find(key));
}

void JsonNode::Set(const QString& key, JsonNode value) {
    // Replacing in place keeps the key's position and its raw spelling. A new key goes to the end,
    // with a raw key quoted and escaped by CompactText.
    if (JsonNode* existing = Find(key)) {
        *existing = std::move(value);
        return;
    }
    Fields.emplace_back(key, std::move(value));
    RawKeys.push_back(CompactText(key));
}

bool JsonNode::Remove(const QString& key) {
    // Every copy of a repeated key goes: an earlier one left behind would take the removed
    // value's place.
    bool removed = false;
    // Walks backward so an erase never shifts an index still to be visited, erasing from both
    // vectors at the same index to keep them paired.
    for (std::size_t i = Fields.size(); i-- > 0;) {
        if (Fields[i].first == key) {
            Fields.erase(Fields.begin() + static_cast<std::ptrdiff_t>(i));
            RawKeys.erase(RawKeys.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    return removed;
}

bool JsonNode::operator==(const JsonNode& other) const {
    if (What != other.What) {
        return false;
    }
    if (What == Kind::Scalar) {
        return Value() == other.Value();
    }
    return Fields == other.Fields && Items == other.Items;
}

ParsedManifest ParseManifest(const QByteArray& withMark) {
    // A byte-order mark some editors write: glimmer-pack reads past it, and so does the studio.
    const bool mark = withMark.startsWith(Utf8ByteOrderMark);
    const QByteArray text = mark ? withMark.mid(Utf8ByteOrderMark.size()) : withMark;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Offsets, and the place computed from them, count from the first byte after any mark.
    if (error.error != QJsonParseError::NoError) {
        return {std::nullopt, QString::fromStdString(pack::PlaceOf(text, error.offset)) + ": " +
                                  error.errorString()};
    }
    if (!document.isObject()) {
        return {std::nullopt, QStringLiteral("a manifest is a JSON object")};
    }
    // Runs only on text QJsonDocument accepted, which the reader depends on.
    JsonNode root = JsonReader(text).Read();
    if (!root.IsObject()) {
        return {std::nullopt, QStringLiteral("a manifest is a JSON object")};
    }
    // The mark flag is returned with the tree; ManifestText never writes a mark.
    return {std::move(root), {}, mark};
}

QByteArray ManifestText(const JsonNode& root) {
    QByteArray out;
    JsonWriter::Write(root, 0, out);
    return out + "\n";
}

}  // namespace glimmer::studio
